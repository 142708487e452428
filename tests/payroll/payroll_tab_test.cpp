/*
 * Drives the payroll tab as a user would: log-in, choosing a year and employee, typing in the
 * timesheet and pay grids, saving, and changing rates in the options. Every test gets a chief
 * session bound to the fixture's database, its own Settings, a scripted interaction and one active
 * employee. afterLogin runs before anything else; in these tests it writes the workstation's rates
 * to the database or reads the database's rates into Settings. The screenshot test runs only when
 * TORV_SCREENSHOT_DIR is set.
 */
#include "core/session.h"
#include "payroll/texts.h"
#include "payroll/ui/payroll_models.h"
#include "payroll/ui/payroll_tab.h"
#include "shell/settings.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

namespace {

class PayrollTabTest : public DbTest {
protected:
    // The session points at the fixture's database, so the tab and the direct queries in the tests
    // see the same rows.
    void SetUp() override
    {
        DbTest::SetUp();
        session.CurrentUserId = 1;
        session.CurrentUserName = QStringLiteral("admin");
        session.CurrentUserGroup = GroupChief;
        session.ProgramFolder = folder.path() + u'/';
        session.DbConnection = &db();
        employee = int(db().insert(QStringLiteral("INSERT INTO users (name, login, usergroup, doljnost, status) "
                                                  "VALUES ('Иванова Мария', 'maria', 2, 'кассир', 1)")));
    }
    Session session;
    Settings settings;
    ScriptedInteraction ui;
    QTemporaryDir folder;
    int employee = 0;
};

TEST_F(PayrollTabTest, TypingSavingAndTheSummary)
{
    PayrollTab tab(settings, session, ui);
    // afterLogin stored the workstation's rates as dated rows; bgstrax is left out of the count of
    // nine.
    tab.afterLogin();
    // The rates of this workstation became the database's, dated 01.01.2000.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE sdate='2000-01-01' AND param<>'bgstrax'")).toInt(), 9);
    // Before any pay exists, the first summary field reads "0 р.".
    EXPECT_EQ(tab.summaryText(0), QStringLiteral("0 р."));
    tab.setYear(2024);
    tab.chooseEmployee(employee);
    ASSERT_EQ(tab.payYear().employeeId, employee);

    // The timesheet page fills the days off; January 2024 then has a norm of 196 hours.
    tab.showPage(1);
    TimesheetModel* sheet = tab.timesheetModel();
    // The norm is read from the model after showPage(1) has filled the days off.
    EXPECT_EQ(sheet->index(0, TabelNormField).data().toString(), QStringLiteral("196"));
    EXPECT_TRUE(sheet->setData(sheet->index(0, 1), QStringLiteral("8")));
    // A value containing '|' is rejected; the hours field below still counts only the 8 typed
    // before it.
    EXPECT_FALSE(sheet->setData(sheet->index(0, 2), QStringLiteral("8|")));
    EXPECT_FALSE(sheet->flags(sheet->index(1, 29)) & Qt::ItemIsEditable); // 30 February
    EXPECT_EQ(sheet->index(0, TabelHoursField).data().toString(), QStringLiteral("8"));

    PayGridModel* pay = tab.payModel();
    // ColSumma is not editable; its value comes from the other columns.
    EXPECT_FALSE(pay->flags(pay->index(0, ColSumma)) & Qt::ItemIsEditable);
    ASSERT_TRUE(pay->setData(pay->index(0, ColOklad), QStringLiteral("1960")));
    // The 1960 is spread over the January norm of 196 hours for the 8 hours typed: 1960 × 8 / 196
    // = 80,00.
    EXPECT_EQ(pay->index(0, ColSumma).data().toString(), QStringLiteral("80,00"));
    // 80,00 less 11,20 of deductions leaves 68,80 to pay.
    EXPECT_EQ(pay->index(0, ColToPay).data().toString(), QStringLiteral("68,80"));

    // January is the month selected when the summary is read after the save.
    tab.setMonth(1);
    tab.save();
    EXPECT_TRUE(ui.log.isEmpty()) << qPrintable(ui.log.join(u'\n'));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zarplata WHERE id_users=?"), {employee}).toInt(), 12);
    // 27,20 is 34 % of 80,00, and field 6 repeats the 68,80 to pay.
    EXPECT_EQ(tab.summaryText(0), QStringLiteral("27,20 р."));
    EXPECT_EQ(tab.summaryText(6), QStringLiteral("68,80 р."));
    EXPECT_EQ(tab.statModel()->index(0, 0).data().toString(), QStringLiteral("80,00"));

    // The outputs of other parts are hooks: without them their buttons are off.
    auto buttons = tab.findChildren<QPushButton*>();
    // The hook buttons are found by their captions, so a changed caption fails the count of 2
    // rather than passing unnoticed.
    int hooks = 0;
    for (QPushButton* b : buttons) {
        if (b->text() == QStringLiteral("ПУ-3") || b->text() == QStringLiteral("Выгрузить в MsExcel")) {
            EXPECT_FALSE(b->isEnabled()) << qPrintable(b->text());
            ++hooks;
        }
    }
    EXPECT_EQ(hooks, 2);
}

TEST_F(PayrollTabTest, ARateChangedInTheOptionsHoldsFromThisMonth)
{
    PayrollTab tab(settings, session, ui);
    tab.afterLogin();
    // setRate in Settings also writes a database row dated the first of the current month.
    settings.setRate(SettingKey::FsznRate, QStringLiteral("35"));
    // The first of the month is computed by the database itself, so the comparison uses the
    // database server's date.
    const QDate first = db().scalar(QStringLiteral("SELECT DATE_FORMAT(CURDATE(), '%Y-%m-01')")).toDate();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT value2 FROM settings WHERE param='FSZN' AND sdate=?"), {first}).toString(),
              QStringLiteral("35.00"));
    // Another workstation's options follow the database at its next log-in.
    Settings other;
    // A second tab with fresh Settings picks up the 35 from the database at afterLogin.
    PayrollTab second(other, session, ui);
    second.afterLogin();
    EXPECT_EQ(other.text(SettingKey::FsznRate), QStringLiteral("35"));
}

TEST_F(PayrollTabTest, SavesScreenshots)
{
    // Without the variable the test is skipped, so ordinary runs write no pictures.
    const QString shots = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(shots);
    // A second employee with a few saved months gives the summary more than one person.
    const int second = int(db().insert(QStringLiteral("INSERT INTO users (name, login, usergroup, status) "
                                                      "VALUES ('Петров Олег', 'oleg', 2, 1)")));
    PayrollTab tab(settings, session, ui);
    tab.resize(1240, 620);
    tab.afterLogin();
    tab.setYear(2024);
    tab.chooseEmployee(employee);
    tab.showPage(1);
    // payYear returns a reference, so SetDayCell below changes the tab's own year.
    PayYear& y = tab.payYear();
    for (int m = 1; m <= 6; ++m) {
        for (int d = 1; d <= QDate(2024, m, 1).daysInMonth(); ++d) {
            // Only cells still empty after the days off are filled: Saturdays get "в" and every
            // other day 8.
            if (y.months[m - 1].tabel[d - 1].isEmpty())
                SetDayCell(y, m, d, QDate(2024, m, d).dayOfWeek() == 6 ? QStringLiteral("в") : QStringLiteral("8"));
        }
    }
    SetDayCell(y, 3, 12, QStringLiteral("Б"));
    SetDayCell(y, 3, 13, QStringLiteral("Б"));
    for (int d = 3; d <= 14; ++d) {
        if (QDate(2024, 5, d).dayOfWeek() < 6)
            SetDayCell(y, 5, d, QStringLiteral("О"));
    }
    SetDayCell(y, 4, 16, QStringLiteral("К"));
    SetDayCell(y, 6, 10, QStringLiteral("О*"));
    SetDayCell(y, 2, 5, QStringLiteral("8,5"));
    for (int m = 1; m <= 6; ++m) {
        SetPayCell(y, m, ColOklad, QStringLiteral("1850"));
        SetPayCell(y, m, ColStandart, QStringLiteral("117"));
    }
    SetPayCell(y, 3, ColBolnichn, QStringLiteral("96,40"));
    SetPayCell(y, 5, ColOtpysk, QStringLiteral("743,15"));
    SetPayCell(y, 2, ColUderjano, QStringLiteral("50"));
    tab.save();
    // The second employee's year is read, given its id, filled with days off and saved directly,
    // without going through the tab.
    PayYear other = ReadPayYear(db(), second, 2024);
    other.employeeId = second;
    FillYearDaysOff(other);
    for (int m = 1; m <= 3; ++m)
        SetPayCell(other, m, ColOklad, QStringLiteral("0"));
    SavePayYear(db(), session, ui, other);
    // open, setMonth and refreshSummary put March and both employees' figures on screen before the
    // pictures are taken.
    tab.open();
    tab.setMonth(3);
    tab.refreshSummary();
    tab.timesheetGrid()->setCurrentIndex(tab.timesheetModel()->index(2, 11));

    // Events are processed a few times after show, so the widget is laid out and painted before
    // grab.
    auto save = [&](const char* name) {
        tab.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(tab.grab().save(QDir(shots).filePath(QString::fromLatin1(name))));
    };
    tab.showPage(0);
    save("payroll_pay.png");
    tab.showPage(1);
    save("payroll_timesheet.png");
    tab.showPage(2);
    save("payroll_statistics.png");
}

} // namespace
