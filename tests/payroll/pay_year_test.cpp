/*
 * Tests how one employee's pay year is loaded, edited, recalculated and saved, and how dated
 * rates, the month summary, the schema upgrade and the rates command behave. Each test loads a
 * PayYear with LoadPayYear, changes cells through SetPayCell or SetDayCell, then checks the
 * SaveOutcome of SavePayYear and the stored rows that rows() reads back. The chief session's
 * ProgramFolder is a temporary folder, so the log file is written there. A ScriptedInteraction
 * records what would be shown to the user in its log.
 */
#include "core/session.h"
#include "db/connection.h"
#include "db/texts.h"
#include "db/upgrade.h"
#include "app/ctl_payroll.h"
#include "payroll/pay_rates.h"
#include "payroll/pay_year.h"
#include "payroll/texts.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "version.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

class PayYearTest : public DbTest {
protected:
    // Inserts an active user (status 1) whose login equals its name and returns the new id. The
    // group defaults to GroupSeller.
    int addEmployee(const QString& name, int group = GroupSeller)
    {
        return int(db().insert(QStringLiteral("INSERT INTO users (name, login, usergroup, doljnost, status) VALUES (?,?,?,?,1)"),
                               {name, name, group, QStringLiteral("продавец")}));
    }
    // GroupChief is the group SavePayYear accepts. ProgramFolder ends with a slash because the log
    // path further down is built by plain concatenation with "data/torv.log".
    Session chief() const
    {
        Session s;
        s.CurrentUserId = 1;
        s.CurrentUserName = QStringLiteral("admin");
        s.CurrentUserGroup = GroupChief;
        s.ProgramFolder = folder.path() + u'/';
        return s;
    }
    // Every stored row of the employee, month by month, as one text each.
    QStringList rows(Database& d, int employee)
    {
        QStringList out;
        // Ordering by date_zp and then id keeps duplicate rows of one month apart and in insertion
        // order, so comparing two lists also catches an extra row.
        QSqlQuery q = d.exec(QStringLiteral("SELECT id, date_zp, oklad, bolnichn, otpysk, summa, standart_vichit, social_vichit, "
                                            "fszn, nalog, pens, uderjano, tabel FROM zarplata WHERE id_users=? ORDER BY date_zp, id"),
                             {employee});
        while (q.next()) {
            QStringList r;
            // 13 is the number of columns in the SELECT above; a new column there needs this bound
            // changed too.
            for (int i = 0; i < 13; ++i)
                r << q.value(i).toString();
            out << r.join(u'|');
        }
        return out;
    }
    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    // A year with a salary typed in every month and the days off filled.
    static void typeYear(PayYear& y, const char* salary = "1000")
    {
        // Days off go in first, so the loop below types 8 hours only on the days FillYearDaysOff
        // left empty.
        FillYearDaysOff(y);
        for (int m = 1; m <= 12; ++m) {
            // An ASSERT inside this void helper returns only from the helper; the calling test
            // keeps running after a failed cell.
            ASSERT_TRUE(SetPayCell(y, m, ColOklad, QString::fromLatin1(salary)));
            for (int d = 1; d <= QDate(y.year, m, 1).daysInMonth(); ++d) {
                if (y.months[m - 1].tabel[d - 1].isEmpty()) {
                    ASSERT_TRUE(SetDayCell(y, m, d, QStringLiteral("8")));
                }
            }
        }
    }

    QTemporaryDir folder;
};

TEST_F(PayYearTest, MonthsUseTheRatesInForceOnTheirDayAndUneditedMonthsStayAsStored)
{
    const int e = addEmployee(QStringLiteral("Иванов"));
    // EnsureRates returns the parameters it had to insert: nine on an empty table and none on the
    // second call.
    EXPECT_EQ(EnsureRates(db(), PayRates()).size(), 9);
    EXPECT_TRUE(EnsureRates(db(), PayRates()).isEmpty());
    // 12 holds from 1 July 2024; a value text that does not parse throws std::invalid_argument.
    SetRate(db(), RateParam::NalogFizich, QStringLiteral("12"), QDate(2024, 7, 1));
    EXPECT_THROW(SetRate(db(), RateParam::NalogFizich, QStringLiteral("abc"), QDate(2024, 7, 1)), std::invalid_argument);

    ScriptedInteraction ui;
    PayYear y = *LoadPayYear(db(), chief(), ui, e, 2024);
    typeYear(y);
    // June still sees the 13 that EnsureRates stored, and July sees the new 12. The two months of
    // one typed year differ only in the rate date, and nalog is rounded half up.
    const Amount june = y.months[5].base(), july = y.months[6].base();
    EXPECT_EQ(y.months[5].nalog, MulDivHalfUp(june, Amount::fromInt(13), Amount::fromInt(100), 2));
    EXPECT_EQ(y.months[6].nalog, MulDivHalfUp(july, Amount::fromInt(12), Amount::fromInt(100), 2));
    ASSERT_EQ(SavePayYear(db(), chief(), ui, y), SaveOutcome::Saved);
    const QStringList before = rows(db(), e);
    ASSERT_EQ(before.size(), 12);

    // The social fund changes from January; only March is edited and saved.
    SetRate(db(), RateParam::FSZN, QStringLiteral("35"), QDate(2024, 1, 1));
    PayYear again = *LoadPayYear(db(), chief(), ui, e, 2024);
    // Loading shows the stored figures: the 35 dated January does not recalculate March until
    // March is edited.
    EXPECT_EQ(again.months[2].fszn, y.months[2].fszn); // loading shows what is stored
    ASSERT_TRUE(SetPayCell(again, 3, ColOtpysk, QStringLiteral("100")));
    ASSERT_EQ(SavePayYear(db(), chief(), ui, again), SaveOutcome::Saved);
    const QStringList after = rows(db(), e);
    ASSERT_EQ(after.size(), 12);
    // After the save only March differs; the other eleven rows keep their stored text and are not
    // rewritten with the new rate.
    for (int m = 0; m < 12; ++m) {
        if (m != 2) {
            EXPECT_EQ(after[m], before[m]) << m + 1;
        }
    }
    EXPECT_NE(after[2], before[2]);
    // The edited March is recalculated with the FSZN rate in force on its pay day, 35, and rounded
    // half to even, unlike nalog.
    EXPECT_EQ(again.months[2].fszn, MulDivHalfEven(again.months[2].summa, Amount::fromInt(35), Amount::fromInt(100), 2));

    // A change made the same month replaces its row; the listing keeps one row per day.
    SetRate(db(), RateParam::FSZN, QStringLiteral("34,5"), QDate(2024, 1, 1));
    // Two FSZN rows: the one EnsureRates wrote, and the one dated 2024-01-01 whose 35 was replaced
    // by 34,5 rather than joined by a second row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE param='FSZN'")), 2);
    // The comma in "34,5" is taken as the decimal sign. The 20th is the pay day that every stored
    // row carries.
    EXPECT_EQ(LoadDatedRates(db()).at(QDate(2024, 1, 20)).fszn, Amount::parse(u"34.5"));
    // A day before the new date still finds the older rate, 34.
    EXPECT_EQ(LoadDatedRates(db()).at(QDate(2023, 12, 20)).fszn, Amount::fromInt(34));
}

TEST_F(PayYearTest, ASavedYearHasTwelveRowsWhateverWasThereBefore)
{
    const int e = addEmployee(QStringLiteral("Петров"));
    ScriptedInteraction ui;
    PayYear y = *LoadPayYear(db(), chief(), ui, e, 2023);
    // Editing one month of an empty year is enough: the save writes all twelve months, each dated
    // the 20th.
    ASSERT_TRUE(SetPayCell(y, 2, ColOklad, QStringLiteral("800")));
    ASSERT_EQ(SavePayYear(db(), chief(), ui, y), SaveOutcome::Saved);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zarplata WHERE id_users=?"), {e}), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zarplata WHERE id_users=? AND DAY(date_zp)=20"), {e}), 12);
    // With no edit since the last save there is nothing to write, and the outcome says
    // NothingToSave rather than Saved.
    EXPECT_EQ(SavePayYear(db(), chief(), ui, y), SaveOutcome::NothingToSave);
    ASSERT_TRUE(SetPayCell(y, 2, ColOklad, QStringLiteral("900")));
    ASSERT_EQ(SavePayYear(db(), chief(), ui, y), SaveOutcome::Saved);
    // The second save updates the rows in place, so the count stays twelve.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zarplata WHERE id_users=?"), {e}), 12);

    // Deleting May directly leaves eleven rows. The reloaded year still saves twelve, so the
    // missing month is created again.
    db().exec(QStringLiteral("DELETE FROM zarplata WHERE id_users=? AND MONTH(date_zp)=5"), {e});
    PayYear reloaded = *LoadPayYear(db(), chief(), ui, e, 2023);
    EXPECT_EQ(reloaded.months[1].oklad, Amount::fromInt(900));
    ASSERT_EQ(SavePayYear(db(), chief(), ui, reloaded), SaveOutcome::Saved);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zarplata WHERE id_users=?"), {e}), 12);
    EXPECT_TRUE(ui.log.filter(QStringLiteral("error")).isEmpty()) << qPrintable(ui.log.join(u'\n'));
}

TEST_F(PayYearTest, AChangeMadeElsewhereRefusesTheSaveAndWritesNothing)
{
    const int e = addEmployee(QStringLiteral("Сидоров"));
    // The second connection plays another workstation working on the same rows.
    std::unique_ptr<Database> other = openSecondConnection();
    ScriptedInteraction a, b;

    // Both workstations open the same new year; the first save wins.
    PayYear ya = *LoadPayYear(db(), chief(), a, e, 2024);
    PayYear yb = *LoadPayYear(*other, chief(), b, e, 2024);
    ASSERT_TRUE(SetPayCell(ya, 1, ColOklad, QStringLiteral("500")));
    ASSERT_TRUE(SetPayCell(yb, 1, ColOklad, QStringLiteral("700")));
    ASSERT_EQ(SavePayYear(db(), chief(), a, ya), SaveOutcome::Saved);
    // Both copies were loaded while the year had no rows. After A's save, B's January no longer
    // matches what B loaded, so B's save is refused as Stale.
    ASSERT_EQ(SavePayYear(*other, chief(), b, yb), SaveOutcome::Stale);
    // The first message names January as the stale month.
    EXPECT_EQ(b.messages().value(0), PayText::StaleMonth(QStringLiteral("Январь")));
    const QStringList afterFirst = rows(db(), e);
    EXPECT_EQ(afterFirst.size(), 12);
    // rows() prints amounts with two decimals, so A's 500 appears as 500.00 in January.
    EXPECT_TRUE(afterFirst[0].contains(QStringLiteral("|500.00|")));

    // B reopens and edits May; A, still on its old copy, edits May and June.
    yb = *LoadPayYear(*other, chief(), b, e, 2024);
    ASSERT_TRUE(SetPayCell(yb, 5, ColBolnichn, QStringLiteral("10")));
    ASSERT_EQ(SavePayYear(*other, chief(), b, yb), SaveOutcome::Saved);
    const QStringList afterB = rows(db(), e);
    ASSERT_TRUE(SetPayCell(ya, 5, ColOklad, QStringLiteral("1")));
    ASSERT_TRUE(SetPayCell(ya, 6, ColOklad, QStringLiteral("2")));
    // B saved May after A loaded, so A's copy is stale in May. June was not touched by B, yet A's
    // save is refused as a whole.
    EXPECT_EQ(SavePayYear(db(), chief(), a, ya), SaveOutcome::Stale);
    EXPECT_EQ(a.messages().last(), PayText::StaleMonth(QStringLiteral("Май")));
    // Nothing from A was written, June included: the rows equal those right after B's save.
    EXPECT_EQ(rows(db(), e), afterB);

    // A month nobody else touched saves over the others' work without undoing it.
    PayYear yc = *LoadPayYear(db(), chief(), a, e, 2024);
    ASSERT_TRUE(SetPayCell(yc, 6, ColOklad, QStringLiteral("2")));
    yb = *LoadPayYear(*other, chief(), b, e, 2024);
    ASSERT_TRUE(SetPayCell(yb, 7, ColOklad, QStringLiteral("3")));
    ASSERT_EQ(SavePayYear(*other, chief(), b, yb), SaveOutcome::Saved);
    // yc edits only June, and B saved only July after yc was loaded. No month yc edits changed
    // since loading, so the save goes through.
    ASSERT_EQ(SavePayYear(db(), chief(), a, yc), SaveOutcome::Saved);
    const QStringList last = rows(db(), e);
    // June holds A's 2.00, July keeps B's 3.00 and May keeps B's 10.00.
    EXPECT_TRUE(last[5].contains(QStringLiteral("|2.00|")));
    EXPECT_TRUE(last[6].contains(QStringLiteral("|3.00|")));
    EXPECT_TRUE(last[4].contains(QStringLiteral("|10.00|")));
}

TEST_F(PayYearTest, AFailingMonthLeavesEveryRowAsItWasAndIsShownAndLogged)
{
    const int e = addEmployee(QStringLiteral("Кузнецов"));
    ScriptedInteraction ui;
    PayYear y = *LoadPayYear(db(), chief(), ui, e, 2024);
    typeYear(y);
    ASSERT_EQ(SavePayYear(db(), chief(), ui, y), SaveOutcome::Saved);
    const QStringList before = rows(db(), e);

    // The trigger makes any update of a July row fail with the given message, so one month of an
    // otherwise valid save fails in the database.
    db().exec(QStringLiteral("CREATE TRIGGER zp_refuse_july BEFORE UPDATE ON zarplata FOR EACH ROW "
                             "BEGIN IF MONTH(NEW.date_zp)=7 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='month 7 is closed'; "
                             "END IF; END"));
    // The guard drops the trigger even when an ASSERT below ends the test early.
    const auto drop = qScopeGuard([&] { db().exec(QStringLiteral("DROP TRIGGER IF EXISTS zp_refuse_july")); });
    RecalcYear(y);
    // Every month is edited, so the save must update July along with the others.
    for (int m = 1; m <= 12; ++m)
        ASSERT_TRUE(SetPayCell(y, m, ColUderjano, QStringLiteral("1")));
    EXPECT_EQ(SavePayYear(db(), chief(), ui, y), SaveOutcome::Failed);
    // None of the twelve rows changed, including the eleven the trigger would allow.
    EXPECT_EQ(rows(db(), e), before);
    ASSERT_FALSE(ui.log.isEmpty());
    // The database's message reaches the last log entry of the interaction and also the log file
    // under ProgramFolder, which names the save operation too.
    EXPECT_TRUE(ui.log.last().startsWith(QStringLiteral("error"))) << qPrintable(ui.log.last());
    EXPECT_TRUE(ui.log.last().contains(QStringLiteral("month 7 is closed"))) << qPrintable(ui.log.last());
    QFile log(chief().ProgramFolder + QStringLiteral("data/torv.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("month 7 is closed")));
    EXPECT_TRUE(logged.contains(PayText::OperationSave));
    // The months stay edited: a later save writes them.
    EXPECT_TRUE(y.months[0].edited);
}

TEST_F(PayYearTest, OnlyTheHeadOrAnAdministratorSavesAndAnEmployeeMustBeChosen)
{
    const int e = addEmployee(QStringLiteral("Смирнов"));
    Session seller = chief();
    // The same session with only the group changed to GroupSeller.
    seller.CurrentUserGroup = GroupSeller;
    ScriptedInteraction ui;
    PayYear y = *LoadPayYear(db(), seller, ui, e, 2024);
    ASSERT_TRUE(SetPayCell(y, 1, ColOklad, QStringLiteral("100")));
    // A seller may load the year but not save it.
    EXPECT_EQ(SavePayYear(db(), seller, ui, y), SaveOutcome::Refused);
    // Exactly one notify with the error title and the ChiefOnly text, and zarplata stays empty.
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("notify: ") + PayText::ErrorTitle + QStringLiteral(" | ") + PayText::ChiefOnly});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zarplata")), 0);

    ScriptedInteraction none;
    // Employee id 0 means no employee is chosen: no year is returned and the user is asked to
    // choose one.
    EXPECT_FALSE(LoadPayYear(db(), chief(), none, 0, 2024).has_value());
    EXPECT_EQ(none.messages(), QStringList{PayText::ChooseEmployee});
    // A year built by hand with only its year set is also refused at save, with the information
    // title instead of the error title.
    PayYear nobody;
    nobody.year = 2024;
    ScriptedInteraction save;
    EXPECT_EQ(SavePayYear(db(), chief(), save, nobody), SaveOutcome::Refused);
    EXPECT_EQ(save.messages(), QStringList{PayText::InfoTitle + QStringLiteral(" | ") + PayText::ChooseEmployee});
}

TEST_F(PayYearTest, MonthSummaryQuartersAndTheInsuranceRateOfEachMonth)
{
    const int a = addEmployee(QStringLiteral("А")), b = addEmployee(QStringLiteral("Б"));
    // Writes a stored row directly, with oklad 1 and an empty tabel, so MonthSummary works from
    // the stored figures alone.
    auto add = [&](int user, const char* date, const char* summa, const char* bolnichn, const char* nalog, const char* pens,
                   const char* uderjano, const char* fszn) {
        db().exec(QStringLiteral("INSERT INTO zarplata (id_users, date_zp, oklad, summa, bolnichn, nalog, pens, uderjano, fszn, "
                                 "tabel) VALUES (?,?,1,?,?,?,?,?,?,'')"),
                  {user, QString::fromLatin1(date), QString::fromLatin1(summa), QString::fromLatin1(bolnichn),
                   QString::fromLatin1(nalog), QString::fromLatin1(pens), QString::fromLatin1(uderjano),
                   QString::fromLatin1(fszn)});
    };
    add(a, "2024-03-20", "1000.00", "100.00", "117.00", "9.00", "0.00", "340.00");
    add(b, "2024-03-20", "1234.56", "0.00", "160.49", "12.35", "10.00", "419.75");
    add(a, "2024-04-20", "2000.00", "0.00", "260.00", "20.00", "0.00", "680.00");
    // This 2023 row shares April with a 2024 row and must stay out of every total below.
    add(a, "2023-04-20", "9999.00", "0.00", "1.00", "1.00", "0.00", "1.00"); // another year
    // The insurance rate rises from April.
    db().exec(QStringLiteral("INSERT INTO settings (param, value2, sdate) VALUES ('bgstrax', 1.25, '2024-04-01')"));

    // months is indexed from January at 0. stats holds the quarters at 0 to 3 and the year at 4,
    // as the figures below show.
    const YearSummary s = MonthSummary(db(), 2024);
    const SummaryTexts march = MonthSummaryTexts(s.months[2]);
    // March adds both employees: 340 + 419,75 = 759,75 for fszn and 9 + 12,35 = 21,35 for pensiya.
    // summa is the sum of the two, 781,10.
    EXPECT_EQ(march.fszn, QStringLiteral("759,75 р."));
    EXPECT_EQ(march.pensiya, QStringLiteral("21,35 р."));
    EXPECT_EQ(march.summa, QStringLiteral("781,10 р."));
    // 117 + 160,49 = 277,49.
    EXPECT_EQ(march.nalog, QStringLiteral("277,49 р."));
    // (900 + 1234,56) × 0,6 % = 12,80736
    EXPECT_EQ(march.strahovanie, QStringLiteral("12,81 р. (0,6%)"));
    // nachisleno is 1000 + 1234,56. kVidache subtracts nalog 277,49, pensiya 21,35 and uderjano
    // 10,00 to give 1 925,72; thousands are separated by a space.
    EXPECT_EQ(march.nachisleno, QStringLiteral("2 234,56 р."));
    EXPECT_EQ(march.kVidache, QStringLiteral("1 925,72 р."));
    const SummaryTexts april = MonthSummaryTexts(s.months[3]);
    // April uses the 1,25 % row dated 1 April: 2000 × 1,25 % = 25,00. Each month shows its own
    // rate.
    EXPECT_EQ(april.strahovanie, QStringLiteral("25,00 р. (1,25%)"));
    const SummaryTexts february = MonthSummaryTexts(s.months[1]);
    // A month without rows prints "0 р." with no decimals.
    EXPECT_EQ(february.fszn, QStringLiteral("0 р."));
    EXPECT_EQ(february.strahovanie, QStringLiteral("0 р."));
    EXPECT_EQ(february.kVidache, QStringLiteral("0 р."));

    // The first quarter holds only March's figures.
    EXPECT_EQ(s.stats[0].nachisleno, Amount::parse(u"2234.56"));
    EXPECT_EQ(s.stats[0].fsznPens, Amount::parse(u"781.10"));
    EXPECT_EQ(s.stats[0].strahovka, Amount::parse(u"12.81"));
    EXPECT_EQ(s.stats[1].nalog, Amount::fromInt(260));
    EXPECT_EQ(s.stats[1].strahovka, Amount::fromInt(25));
    EXPECT_TRUE(s.stats[2].nachisleno.isZero());
    // For the year, nachisleno is 2234,56 + 2000 = 4234,56 and strahovka is 12,81 + 25 = 37,81,
    // the sum of each month's rounded figure.
    EXPECT_EQ(s.stats[4].nachisleno, Amount::parse(u"4234.56"));
    EXPECT_EQ(s.stats[4].strahovka, Amount::parse(u"37.81"));

    // The data of the documents: everyone paid that month, a salary for the timesheet sheet.
    db().exec(QStringLiteral("UPDATE users SET status=0 WHERE id=?"), {b});
    const QList<StatementLine> statement = PayrollStatement(db(), 2024, 3);
    ASSERT_EQ(statement.size(), 2);
    EXPECT_EQ(statement[1].name, QStringLiteral("Б"));
    // 1234,56 − 160,49 − 12,35 − 10,00 = 1051,72.
    EXPECT_EQ(statement[1].toPay, Amount::parse(u"1051.72"));
    // Only А has an April row, so the April timesheet sheet has one row.
    EXPECT_EQ(TimesheetSheetRows(db(), 2024, 4).size(), 1);
}

TEST_F(PayYearTest, TheUpgradeKeepsTheLatestOfRepeatedMonths)
{
    const int e = addEmployee(QStringLiteral("Повтор"));
    // Dropping the unique index lets three rows share March 2022.
    db().exec(QStringLiteral("ALTER TABLE zarplata DROP INDEX uq_user_month"));
    for (const char* s : {"100", "200", "300"})
        db().exec(QStringLiteral("INSERT INTO zarplata (id_users, date_zp, oklad) VALUES (?, '2022-03-20', ?)"),
                  {e, QString::fromLatin1(s)});
    db().exec(QStringLiteral("INSERT INTO zarplata (id_users, date_zp, oklad) VALUES (?, '2022-04-20', 5)"), {e});
    // Setting verDB back to 391 makes UpgradeSchema see an older schema and upgrade it.
    db().exec(QStringLiteral("UPDATE settings SET value='391' WHERE param='verDB'"));
    ScriptedInteraction ui;
    const UpgradeResult r = UpgradeSchema(db(), TORV_BUILD, {}, ui);
    EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded) << qPrintable(r.error);
    // Three March rows leave two to remove, and each removal gives one notice.
    EXPECT_EQ(r.notices.filter(QStringLiteral("повторная строка зарплаты")).size(), 2) << qPrintable(r.notices.join(u'\n'));
    EXPECT_EQ(rows(db(), e).size(), 2);
    // The row kept is the last one inserted, oklad 300. April's single row stays.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT oklad FROM zarplata WHERE MONTH(date_zp)=3")).toString(),
              QStringLiteral("300.00"));
    // The index is back after the upgrade, so a second April row for the same employee throws
    // DbError.
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO zarplata (id_users, date_zp) VALUES (?, '2022-04-20')"), {e}), DbError);
}

} // namespace

namespace {

TEST_F(PayYearTest, TorvctlListsAndDatesRates)
{
    EnsureRates(db(), PayRates());
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // Without --from the rate is dated from the first of the month of the given day: 14.03.2025
    // gives 01.03.2025. 0 means success.
    EXPECT_EQ(CtlPayrollRates(db(), {QStringLiteral("FSZN"), QStringLiteral("35")}, QDate(2025, 3, 14), out, err), 0);
    // --from takes a dd.MM.yyyy date. The lower-case name is accepted and listed as Pensiya.
    EXPECT_EQ(CtlPayrollRates(db(), {QStringLiteral("pensiya"), QStringLiteral("1,5"), QStringLiteral("--from"),
                                     QStringLiteral("01.07.2025")},
                              QDate(2025, 3, 14), out, err),
              0);
    // A value that does not parse, or an unknown parameter, returns 2.
    EXPECT_EQ(CtlPayrollRates(db(), {QStringLiteral("FSZN"), QStringLiteral("abc")}, QDate(2025, 3, 14), out, err), 2);
    EXPECT_EQ(CtlPayrollRates(db(), {QStringLiteral("Nope"), QStringLiteral("1")}, QDate(2025, 3, 14), out, err), 2);
    // With no arguments the command lists the rates in columns: name, date, and the value written
    // with a comma.
    EXPECT_EQ(CtlPayrollRates(db(), {}, QDate(2025, 3, 14), out, err), 0);
    out.flush();
    EXPECT_TRUE(outText.contains(QStringLiteral("FSZN            01.03.2025  35"))) << qPrintable(outText);
    EXPECT_TRUE(outText.contains(QStringLiteral("Pensiya         01.07.2025  1,5"))) << qPrintable(outText);
    const PayRates july = LoadDatedRates(db()).at(QDate(2025, 7, 20));
    EXPECT_EQ(july.pensiya, Amount::parse(u"1.5"));
    EXPECT_EQ(july.fszn, Amount::fromInt(35));
    // Before 1 March 2025 the older FSZN, 34, still holds.
    EXPECT_EQ(LoadDatedRates(db()).at(QDate(2025, 2, 20)).fszn, Amount::fromInt(34));
}

} // namespace
