/*
 * Tests the PU-3 export: finding periods of insured work in a timesheet, splitting FSZN into
 * pension and social parts, and writing the quarterly file from the database through the dialog
 * path ExportPU3 and the command CtlPu3. Pu3Test sets up client 1 as the own organisation, default
 * rates and Pu3Options, and adds employees and zarplata rows directly. A FixedClock pins the
 * report date to 5 July 2024. Exports are compared with golden text, with header totals recomputed
 * by ExpectConsistent, and with refusals that must leave no file behind.
 */
#include "core/clock.h"
#include "core/codec.h"
#include "db/connection.h"
#include "app/ctl_pu3.h"
#include "payroll/pay_rates.h"
#include "payroll/pay_year.h"
#include "payroll/pu3.h"
#include "payroll/texts.h"
#include "payroll/timesheet.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

namespace {

QString S(const char* text)
{
    // The Cyrillic literals in this file are UTF-8, so they go through fromUtf8.
    return QString::fromUtf8(text);
}

Amount A(const char* text)
{
    // Parses decimal text with a point, as stored in the database, unlike the comma used in the
    // exported lines.
    return Amount::fromDecimalText(QString::fromLatin1(text));
}

// ---- Periods of insured work ----

// Consecutive days from `first`, one code each.
QList<TimesheetDay> Days(const QDate& first, const QStringList& codes)
{
    // Dates run on from first, so a list may cross a month end.
    QList<TimesheetDay> days;
    for (int i = 0; i < codes.size(); ++i)
        days.append({first.addDays(i), codes.at(i)});
    return days;
}

QStringList Codes(const char* spaced)
{
    // Codes are separated by single spaces; a lone underscore stands for a day with no code.
    QStringList codes = S(spaced).split(u' ');
    for (QString& c : codes)
        if (c == QStringLiteral("_"))
            c.clear(); // an empty day
    return codes;
}

// Each case starts on 1 June 2024. The expected periods show these rules: a day with hours opens a
// period, and up to seven days off just before it are counted back. Days off, holidays and zero
// hours extend an open period. Sick days, business trips, О* and empty days close it. Codes match
// in either case.
TEST(PeriodFinder, FindsThePeriodsOfATimesheet)
{
    struct Case {
        const char* what;
        const char* codes;                 // from 1 June 2024, "_" an empty day
        QList<std::pair<int, int>> periods; // days of June
    };
    const Case cases[] = {
        {"two days off before work start it", "В В 8 8 8", {{1, 5}}},
        {"at most seven days off count back", "В В В В В В В В 8 8", {{2, 10}}},
        {"sick days close a period; the next worked day opens one", "8 8 Б Б В 8 8", {{1, 2}, {5, 7}}},
        {"a holiday extends a period but never starts one", "О О 8 О 8", {{3, 5}}},
        {"no worked day ahead: no period", "В О В О* В", {}},
        {"one worked day between sick days is a period", "Б 8 Б", {{2, 2}}},
        {"codes in any case", "8 б 8 к 8 о* 8 в 8", {{1, 1}, {3, 3}, {5, 5}, {7, 9}}},
        {"an empty day closes", "8 8 _ 8", {{1, 2}, {4, 4}}},
        {"zero hours extend but do not start", "0 8 0 8", {{2, 4}}},
        {"a business trip closes", "8 К 7,5", {{1, 1}, {3, 3}}},
    };
    for (const Case& c : cases) {
        QList<InsuredPeriod> expected;
        for (const auto& [from, to] : c.periods)
            expected.append({QDate(2024, 6, from), QDate(2024, 6, to)});
        // On a mismatch the case is named by its description.
        EXPECT_EQ(PeriodFinder(Days(QDate(2024, 6, 1), Codes(c.codes))), expected) << c.what;
    }
}

// pension is fszn × pensStrah / (pensStrah + socStrah), rounded half to even to the kopeck, and
// social is fszn minus pension. For example, 123,45 × 28 / 34 = 101,6647 gives 101,66, leaving
// 21,79.
TEST(Pu3Split, PensionPartIsRoundedHalfToEvenAndTheRestIsSocial)
{
    struct Case {
        const char *fszn, *pensStrah, *socStrah, *pension, *social;
    };
    const Case cases[] = {
        {"340.00", "28", "6", "280.00", "60.00"},
        {"123.45", "28", "6", "101.66", "21.79"},
        {"0.01", "1", "1", "0.00", "0.01"}, // 0,005 to the even kopeck
        {"0.03", "1", "1", "0.02", "0.01"}, // 0,015 to the even kopeck
        {"0.00", "28", "6", "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        const FsznSplit s = SplitFszn(A(c.fszn), A(c.pensStrah), A(c.socStrah));
        EXPECT_EQ(s.pension, A(c.pension)) << c.fszn;
        EXPECT_EQ(s.social, A(c.social)) << c.fszn;
    }
}

// ---- The file from the database ----

const QString kUnpf = QStringLiteral("500123456");

// A timesheet month: `code(day)` for each day of the month.
QStringList Month(int year, int month, const std::function<QString(const QDate&)>& code)
{
    // Starts from EmptyTabel and fills only the days the month has; the cells after the month's
    // last day keep what EmptyTabel gave them.
    QStringList cells = EmptyTabel();
    const QDate first(year, month, 1);
    for (int d = 0; d < first.daysInMonth(); ++d)
        cells[d] = code(first.addDays(d));
    return cells;
}

QStringList WorkWeek(int year, int month)
{
    // Sundays are days off; every other day has 8 hours.
    return Month(year, month, [](const QDate& d) { return d.dayOfWeek() == Qt::Sunday ? S("В") : S("8"); });
}

QStringList Each(int year, int month, const char* code)
{
    return Month(year, month, [code](const QDate&) { return S(code); });
}

// Table-driven tests call TearDown and SetUp themselves, so one test can run over several fresh
// databases.
class Pu3Test : public DbTest {
public:
    // The case tables reach the fixture through a reference.
    using DbTest::db;

protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Client 1 is the own organisation. Its name, UNP and phone go into the file, and the name
        // is written in upper case.
        db().exec(S("UPDATE klients SET organization='ООО \"Ромашка\"', unn=191234567, phone='+375 17 123-45-67' WHERE id=1"));
        EnsureRates(db(), PayRates());
        // kodMmzp is written on months whose summa is below oklad, as April in halfYear and March
        // in firstQuarter show.
        options.unpf = kUnpf;
        options.kodMmzp = QStringLiteral("02");
    }

public:
    int employee(const char* name, const char* lnom)
    {
        // Logins are numbered u1, u2 and so on by a counter, so one test can add several
        // employees.
        return int(db().insert(QStringLiteral("INSERT INTO users (name, lnom, login, usergroup, status) VALUES (?,?,?,2,1)"),
                               {S(name), S(lnom), QStringLiteral("u%1").arg(++logins)}));
    }
    void pay(int user, int month, const char* oklad, const char* summa, const char* pens, const char* fszn,
             const QStringList& tabel, int year = 2024)
    {
        // Only oklad, summa, fszn, pens and tabel vary; every other money column is 0.
        db().exec(QStringLiteral("INSERT INTO zarplata (id_users, date_zp, oklad, bolnichn, otpysk, summa, standart_vichit, "
                                 "social_vichit, fszn, nalog, pens, uderjano, tabel) VALUES (?,?,?,0,0,?,0,0,?,0,?,0,?)"),
                  {user, PayDate(year, month), QString::fromLatin1(oklad), QString::fromLatin1(summa),
                   QString::fromLatin1(fszn), QString::fromLatin1(pens), EncodeTabel(tabel)});
    }

    // Иванов, paid January to June 2024; April below the salary; the pension rate typed
    // "2" from April.
    void halfYear()
    {
        const int e = employee("Иванов Иван Иванович", "3010180A001PB5");
        for (int m = 1; m <= 6; ++m) {
            if (m == 4)
                pay(e, m, "1000", "600", "12", "204", WorkWeek(2024, m));
            else
                pay(e, m, "1000", "1000", m < 4 ? "10" : "20", "340", WorkWeek(2024, m));
        }
        // Because of this dated rate, months 4 to 6 carry 2 in their НЧСЛ lines instead of 1,
        // while the pens reported is each row's stored figure.
        SetRate(db(), RateParam::Pensiya, QStringLiteral("2"), QDate(2024, 4, 1));
    }

    // Петров (no patronymic) paid January and March, no February row; Сидорова on
    // unpaid leave all January.
    void firstQuarter()
    {
        // The extra spaces around and inside the name check that the record uses only the words:
        // ПЕТРОВ, П and an empty patronymic.
        const int petrov = employee("  Петров   Пётр ", "4020290B002PB3");
        const int sidorova = employee("Сидорова Анна Петровна", "4150375C003PB1");
        // О* and о* alternate, so Сидорова has no worked day and gets no СТАЖ line.
        pay(sidorova, 1, "1000", "0", "0", "0",
            Month(2024, 1, [](const QDate& d) { return d.day() % 2 ? S("О*") : S("о*"); }));
        // Days 1–3 Б, day 5 б and day 11 к close periods, leaving the СТАЖ ranges 4–4, 6–10 and
        // 12–31 January.
        pay(petrov, 1, "500", "500", "5", "170", Month(2024, 1, [](const QDate& d) {
                const int n = d.day();
                return n <= 3 ? S("Б") : n == 5 ? S("б") : n == 11 ? S("к") : S("8");
            }));
        pay(petrov, 3, "500", "363.09", "3.63", "123.45", Each(2024, 3, "8"));
    }

    // What ExportPU3 wrote, through the scripted dialogs, for quarter `q` of 2024.
    QByteArray exportQuarter(int q, ScriptedInteraction& ui, bool expectWritten = true)
    {
        // The quarter goes into the answer zero-based, so quarter 2 becomes 1.
        ui.answerPeriod(Interaction::Period{{}, {}, 2024, q - 1, true});
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        ui.answerSaveFile(path);
        // The interaction log is printed only when the return value differs from the one expected.
        EXPECT_EQ(ExportPU3(db(), ui, clock, options, 2024, dir.path()), expectWritten) << ui.log.join(u'\n').toStdString();
        QFile f(path);
        // A file that was not written reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs the command with the fixture's clock and options. Standard output is discarded, and err
    // collects the messages.
    int ctl(const QStringList& args, QString& err)
    {
        QString outText;
        QTextStream out(&outText), errStream(&err);
        const int rc = CtlPu3(db(), clock, options, args, out, errStream);
        errStream.flush();
        return rc;
    }

    FixedClock clock{QDateTime(QDate(2024, 7, 5), QTime(10, 0))};
    Pu3Options options;
    QTemporaryDir dir;
    int logins = 0;
};

// The header's N and totals are the records' sums; each record's K and R are its own
// "НЧСЛ" and "СТАЖ" lines, and its last line closes it.
void ExpectConsistent(const QStringList& lines)
{
    // Indices 0 to 2 hold ЗГЛВ, <ПАЧК and ТИПД; records start at index 3.
    ASSERT_GE(lines.size(), 4);
    const QStringList header = lines.at(2).split(u'=');
    int records = 0;
    Amount summa, fsznPens;
    // Each record runs from its <ПУ-3 line up to the next one. Its fields 10, 12 and 16 are added
    // into the totals that the header must carry in fields 3 and 5; in halfYear that is 82 + 1904
    // = 1986.
    for (int i = 3; i < lines.size();) {
        const QStringList rec = lines.at(i).split(u'=');
        ASSERT_EQ(rec.value(0), S("<ПУ-3")) << lines.at(i).toStdString();
        ++records;
        summa += Amount::fromDecimalText(rec.value(10));
        fsznPens += Amount::fromDecimalText(rec.value(12)) + Amount::fromDecimalText(rec.value(16));
        int k = 0, r = 0;
        Amount monthSumma;
        int j = i + 1;
        for (; j < lines.size() && !lines.at(j).startsWith(S("<ПУ-3")); ++j) {
            if (lines.at(j).startsWith(S("НЧСЛ="))) {
                ++k;
                monthSumma += Amount::fromDecimalText(lines.at(j).split(u'=').value(2));
            } else if (lines.at(j).startsWith(S("СТАЖ="))) {
                ++r;
            }
        }
        EXPECT_EQ(rec.value(17).toInt(), k);
        EXPECT_EQ(rec.value(18).toInt(), r);
        EXPECT_EQ(Amount::fromDecimalText(rec.value(10)), monthSumma);
        // The last line of each record ends with '>'.
        EXPECT_TRUE(lines.at(j - 1).endsWith(u'>')) << lines.at(j - 1).toStdString();
        i = j;
    }
    EXPECT_EQ(header.value(2).toInt(), records);
    EXPECT_EQ(Amount::fromDecimalText(header.value(3)), summa);
    EXPECT_EQ(Amount::fromDecimalText(header.value(5)), fsznPens);
}

TEST_F(Pu3Test, GoldenFiles)
{
    struct Case {
        const char* what;
        std::function<void(Pu3Test&)> fixture;
        int quarter;
        const char* proposedName;
        QStringList expected;
    };
    // The part of <ПАЧК taken from the own organisation and options: UNP, UNPF and the name in
    // upper case.
    const QString own = S("=191234567=500123456=ООО \"РОМАШКА\"=");
    // halfYear: summa is 5 × 1000 + 600 = 5600, pens is 10+10+10+12+20+20 = 82 and fszn is 5 × 340
    // + 204 = 1904. Quarter 2 still carries months 1 to 6, so K is 6 and one СТАЖ line spans 01/01
    // to 30/06.
    const Case cases[] = {
        {"half a year, April below the salary, pension rate 2 from April",
         [](Pu3Test& t) { t.halfYear(); },
         2,
         "PU3_500123456_191234567_202402.txt",
         {S("ЗГЛВ=1.7="),
          S("<ПАЧК") + own + S("PU3_500123456_191234567_202402= = =1="),
          S("ТИПД=ПУ-3=1=5600,00=0,00=1986,00=1986,00=>"),
          S("<ПУ-3=И=500123456=3010180A001PB5=ИВАНОВ=И=И=01= = =5600,00=0,00=82,00=1568,00=336,00=82,00=1904,00="
            "6=1=05/07/2024=2=2024=+375 17 123-45-67="),
          S("НЧСЛ=1=1000,00=0,00=10,00=280,00=60,00=10,00=340,00=1=28=6= = ="),
          S("НЧСЛ=2=1000,00=0,00=10,00=280,00=60,00=10,00=340,00=1=28=6= = ="),
          S("НЧСЛ=3=1000,00=0,00=10,00=280,00=60,00=10,00=340,00=1=28=6= = ="),
          S("НЧСЛ=4=600,00=0,00=12,00=168,00=36,00=12,00=204,00=2=28=6= =02="),
          S("НЧСЛ=5=1000,00=0,00=20,00=280,00=60,00=20,00=340,00=2=28=6= = ="),
          S("НЧСЛ=6=1000,00=0,00=20,00=280,00=60,00=20,00=340,00=2=28=6= = ="),
          S("СТАЖ=01/01/2024=30/06/2024= =ВЗНОСЫВРЕМ= = =>")}},
        {"no patronymic, missing February, sick days and a trip, a single worked day; no worked day at all",
         [](Pu3Test& t) { t.firstQuarter(); },
         1,
         "PU3_500123456_191234567_202401.txt",
         {S("ЗГЛВ=1.7="),
          S("<ПАЧК") + own + S("PU3_500123456_191234567_202401= = =1="),
          S("ТИПД=ПУ-3=2=863,09=0,00=302,08=302,08=>"),
          S("<ПУ-3=И=500123456=4020290B002PB3=ПЕТРОВ=П==01= = =863,09=0,00=8,63=241,66=51,79=8,63=293,45="
            "2=4=05/07/2024=1=2024=+375 17 123-45-67="),
          S("НЧСЛ=1=500,00=0,00=5,00=140,00=30,00=5,00=170,00=1=28=6= = ="),
          S("НЧСЛ=3=363,09=0,00=3,63=101,66=21,79=3,63=123,45=1=28=6= =02="),
          S("СТАЖ=04/01/2024=04/01/2024= =ВЗНОСЫВРЕМ= = ="),
          S("СТАЖ=06/01/2024=10/01/2024= =ВЗНОСЫВРЕМ= = ="),
          S("СТАЖ=12/01/2024=31/01/2024= =ВЗНОСЫВРЕМ= = ="),
          S("СТАЖ=01/03/2024=31/03/2024= =ВЗНОСЫВРЕМ= = =>"),
          S("<ПУ-3=И=500123456=4150375C003PB1=СИДОРОВА=А=П=01= = =0,00=0,00=0,00=0,00=0,00=0,00=0,00="
            "1=0=05/07/2024=1=2024=+375 17 123-45-67="),
          S("НЧСЛ=1=0,00=0,00=0,00=0,00=0,00=0,00=0,00=1=28=6= =02=>")}},
    };
    // firstQuarter: summa is 500 + 363,09 = 863,09 and 8,63 + 293,45 = 302,08, with Сидорова
    // adding only zeros. Two records, and February has no НЧСЛ line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh database and options because SetUp is run again by hand.
        TearDown();
        SetUp();
        c.fixture(*this);
        ScriptedInteraction ui;
        const QByteArray bytes = exportQuarter(c.quarter, ui);
        // The dialogs come in this order: the quarter notice, the period picker showing the
        // clock's current quarter with the year locked, the save dialog proposing a name built
        // from UNPF, UNP, year and quarter, and the saved notice.
        EXPECT_EQ(ui.log.value(0).toStdString(), "notify: Torv - выгрузка ФСЗН | Укажите квартал");
        EXPECT_EQ(ui.log.value(1).toStdString(), "period: 2024 2 locked"); // the current quarter shown, the year fixed
        EXPECT_EQ(ui.log.value(2), S("save: ") + dir.filePath(S(c.proposedName)) + S(" | Пачка ФСЗН (*.txt)"))
            << ui.log.value(2).toStdString();
        EXPECT_EQ(ui.log.value(3).toStdString(), "notify: Torv - информация | Файл сохранён.");
        EXPECT_TRUE(ui.allAnswersUsed());

        // Every line, including the last, ends with CR LF.
        const QString text = c.expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        EXPECT_EQ(DecodeText(bytes, TextCodec::Windows1251).toStdString(), text.toStdString());
        // The raw bytes are checked as well as the decoded text; the fixed prefix below does not
        // go through the codec helpers.
        EXPECT_EQ(bytes, EncodeText(text, TextCodec::Windows1251));
        EXPECT_TRUE(bytes.startsWith(QByteArray("\xC7\xC3\xCB\xC2\x3D\x31\x2E\x37\x3D\x0D\x0A")));
        EXPECT_TRUE(bytes.endsWith(QByteArray("\x0D\x0A")));
        // The expected text contains no '?', so none may appear in the bytes.
        EXPECT_FALSE(bytes.contains('?'));
        const QString decoded = DecodeText(bytes, TextCodec::Windows1251);
        // The trailing CR LF leaves one empty piece after the split.
        EXPECT_EQ(decoded.split(QStringLiteral("\r\n")).size(), c.expected.size() + 1);
        ExpectConsistent(c.expected);
    }
}

TEST_F(Pu3Test, CancelInEitherDialogWritesNothing)
{
    halfYear();
    {
        ScriptedInteraction ui;
        // Cancelling the period picker returns false after two log entries: the notice and the
        // picker.
        ui.answerPeriod(std::nullopt);
        EXPECT_FALSE(ExportPU3(db(), ui, clock, options, 2024, dir.path()));
        EXPECT_EQ(ui.log.size(), 2);
    }
    {
        ScriptedInteraction ui;
        ui.answerPeriod(Interaction::Period{{}, {}, 2024, 1, true});
        // Cancelling the save dialog also returns false, and no saved message is shown.
        ui.answerSaveFile(std::nullopt);
        EXPECT_FALSE(ExportPU3(db(), ui, clock, options, 2024, dir.path()));
        EXPECT_FALSE(ui.log.join(u'\n').contains(Pu3Text::Saved));
    }
    // Neither cancelled path left a file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Pu3Test, PayWithoutSalaryIsNamedAndAskedAbout)
{
    halfYear();
    // The lowest id with a personal number is Иванов, the only employee halfYear adds.
    const int e = db().scalar(QStringLiteral("SELECT MIN(id) FROM users WHERE lnom<>''")).toInt();
    // oklad 0 in February and May marks those months as pay without oklad.
    db().exec(QStringLiteral("UPDATE zarplata SET oklad=0 WHERE id_users=? AND MONTH(date_zp) IN (2,5)"), {e});
    // Someone with pay but never a salary is not reported either.
    pay(employee("Козлов Олег Олегович", "3111111A111PB1"), 3, "0", "300", "3", "102", WorkWeek(2024, 3));
    // A single question names each person together with the months left out.
    const QString question = S("question: Начисления за месяцы без оклада (Иванов Иван Иванович: февраль, май; "
                               "Козлов Олег Олегович: март) не попадут в отчёт. Продолжить?");
    {
        ScriptedInteraction ui;
        ui.answerPeriod(Interaction::Period{{}, {}, 2024, 1, true});
        // Answering no writes nothing.
        ui.answerQuestion(false);
        EXPECT_FALSE(ExportPU3(db(), ui, clock, options, 2024, dir.path()));
        EXPECT_EQ(ui.log.value(2).toStdString(), question.toStdString());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
    ScriptedInteraction ui;
    ui.answerQuestion(true);
    const QStringList lines = DecodeText(exportQuarter(2, ui), TextCodec::Windows1251).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    // Without February and May, summa is 3600. fszn is 1904 − 340 − 340 = 1224 and pens is 82 − 10
    // − 20 = 52, which gives 1276. The count is 1 because Козлов is left out.
    EXPECT_EQ(lines.at(2).toStdString(), "ТИПД=ПУ-3=1=3600,00=0,00=1276,00=1276,00=>");
    // K is 4 months and R is one СТАЖ line.
    EXPECT_TRUE(lines.at(3).contains(S("=4=1=05/07/2024=2=2024=")));
    EXPECT_FALSE(lines.join(u'\n').contains(S("НЧСЛ=2=")));
    // The file, and the command line, still say what was left out.
    QString err;
    // The command asks nothing: it reports the left-out months on err, returns 0 and writes the
    // same ТИПД line.
    EXPECT_EQ(ctl({S("--year"), S("2024"), S("--quarter"), S("2"), S("--out"), dir.filePath(S("ctl.txt"))}, err), 0);
    EXPECT_TRUE(err.contains(S("Иванов Иван Иванович: февраль, май"))) << err.toStdString();
    QFile ctlFile(dir.filePath(S("ctl.txt")));
    ASSERT_TRUE(ctlFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(DecodeText(ctlFile.readAll(), TextCodec::Windows1251).split(QStringLiteral("\r\n")).value(2), lines.at(2));
}

TEST_F(Pu3Test, RefusalsWriteNothingAndLeaveAnExistingFileAlone)
{
    struct Case {
        const char* what;
        std::function<void(Pu3Test&, int employee)> spoil;
        const char* message;
    };
    // Each case spoils one thing in the halfYear data, the options or the rates, and gives the
    // text the error must contain.
    const Case cases[] = {
        {"no UNPF", [](Pu3Test& t, int) { t.options.unpf.clear(); }, "В опциях не указан УНПФ"},
        {"UNPF with a letter", [](Pu3Test& t, int) { t.options.unpf = S("50012345А"); },
         "УНПФ «50012345А» должен состоять только из цифр."},
        {"own UNP 0", [](Pu3Test& t, int) { t.db().exec(S("UPDATE klients SET unn=0 WHERE id=1")); },
         "У своей организации (клиент №1) не указан УНП."},
        {"no personal number", [](Pu3Test& t, int e) { t.db().exec(S("UPDATE users SET lnom=NULL WHERE id=?"), {e}); },
         "Иванов Иван Иванович: не указан личный номер."},
        {"Cyrillic look-alikes in the personal number",
         [](Pu3Test& t, int e) { t.db().exec(S("UPDATE users SET lnom='3010180А001РВ5' WHERE id=?"), {e}); },
         "Иванов Иван Иванович: личный номер «3010180А001РВ5» может содержать только латинские заглавные буквы и цифры."},
        {"no first name", [](Pu3Test& t, int e) { t.db().exec(S("UPDATE users SET name='Иванов' WHERE id=?"), {e}); },
         "Иванов: в ФИО нет имени."},
        {"= in the name", [](Pu3Test& t, int e) { t.db().exec(S("UPDATE users SET name='Иванов Иван=Иванович' WHERE id=?"), {e}); },
         "Иванов Иван=Иванович: в поле «ФИО» есть знак «=»."},
        {"= in the organisation", [](Pu3Test& t, int) { t.db().exec(S("UPDATE klients SET organization='ООО =Ромашка=' WHERE id=1")); },
         "Своя организация: в поле «Организация» есть знак «=»."},
        {"a letter outside Windows-1251 in the name",
         [](Pu3Test& t, int e) { t.db().exec(S("UPDATE users SET name='Иванов Ŭладзімір' WHERE id=?"), {e}); },
         "Иванов Ŭладзімір: в поле «ФИО» есть знаки, которых нет в кодировке Windows-1251: «Ŭ»."},
        {"a sign outside Windows-1251 in the phone",
         [](Pu3Test& t, int) { t.db().exec(S("UPDATE klients SET phone='☎ 123-45-67' WHERE id=1")); },
         "Своя организация: в поле «Телефон» есть знаки, которых нет в кодировке Windows-1251: «☎»."},
        {"insurance rates not adding up to the fund's rate",
         [](Pu3Test& t, int) { SetRate(t.db(), RateParam::SocStrah, S("5"), QDate(2024, 2, 1)); },
         "Ставки за февраль 2024: пенсионное (28) + социальное (5) страхование должны составлять ставку ФСЗН (34)"},
        {"insurance rates of 0",
         [](Pu3Test& t, int) {
             // All three rates are set to 0 from March, so they add up but are zero.
             for (RateParam p : {RateParam::PensStrah, RateParam::SocStrah, RateParam::FSZN})
                 SetRate(t.db(), p, S("0"), QDate(2024, 3, 1));
         },
         "Ставки за март 2024: пенсионное (0) + социальное (0) страхование должны составлять ставку ФСЗН (0) и не быть нулём."},
        {"an employee no longer among the users",
         [](Pu3Test& t, int e) { t.db().exec(S("DELETE FROM users WHERE id=?"), {e}); },
         "не найден среди пользователей."},
        {"no salary in the period (N = 0)",
         [](Pu3Test& t, int) { t.db().exec(S("UPDATE zarplata SET oklad=0, summa=0, fszn=0")); },
         "За выбранный период нет начисленной зарплаты. Файл не создан."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database, fresh options and halfYear for every case.
        TearDown();
        SetUp();
        halfYear();
        const int e = db().scalar(S("SELECT MIN(id) FROM users WHERE lnom<>''")).toInt();
        c.spoil(*this, e);
        // A file already at the output path must come through each refusal unchanged.
        const QString path = dir.filePath(S("old.txt"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QString err;
        // Every refusal returns 1 and puts its reason on err.
        EXPECT_EQ(ctl({S("--year"), S("2024"), S("--quarter"), S("1"), S("--out"), path}, err), 1);
        EXPECT_TRUE(err.contains(S(c.message))) << err.toStdString();
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
        // The folder holds nothing besides the old file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{S("old.txt")});
    }
}

TEST_F(Pu3Test, AllProblemsAreShownInOneMessageBeforeAnyDialog)
{
    halfYear();
    options.unpf.clear();
    // Two problems at once: no UNPF and no personal number.
    db().exec(S("UPDATE users SET lnom='' WHERE lnom<>''"));
    ScriptedInteraction ui;
    ui.answerPeriod(Interaction::Period{{}, {}, 2024, 1, true});
    EXPECT_FALSE(ExportPU3(db(), ui, clock, options, 2024, dir.path()));
    const QStringList errors = ui.log.filter(S("error: "));
    // Both problems are reported in a single error entry.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).contains(Pu3Text::UnpfMissing));
    EXPECT_TRUE(errors.at(0).contains(S("Иванов Иван Иванович: не указан личный номер.")));
    EXPECT_TRUE(ui.allAnswersUsed()); // no save dialog
}

TEST_F(Pu3Test, AFailedWriteIsShownAndLeavesNothing)
{
    halfYear();
    // A folder that cannot be made: its parent is a file (whatever the user's rights).
    const QString blocker = dir.filePath(S("file"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The output path lies under a regular file, so the file cannot be created there.
    const QString path = blocker + S("/PU3.txt");
    ScriptedInteraction ui;
    ui.answerPeriod(Interaction::Period{{}, {}, 2024, 0, true});
    ui.answerSaveFile(path);
    EXPECT_FALSE(ExportPU3(db(), ui, clock, options, 2024, dir.path()));
    // The error names the path it could not write.
    EXPECT_TRUE(ui.log.last().startsWith(S("error: Не удалось записать файл ") + path)) << ui.log.last().toStdString();
    EXPECT_FALSE(ui.log.join(u'\n').contains(Pu3Text::Saved));

    QString err;
    // The command fails the same way and returns 1.
    EXPECT_EQ(ctl({S("--year"), S("2024"), S("--quarter"), S("1"), S("--out"), path}, err), 1);
    EXPECT_TRUE(err.contains(S("Не удалось записать файл"))) << err.toStdString();
    // Only the blocking file remains in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{S("file")});
}

TEST_F(Pu3Test, CommandLineChecksItsArguments)
{
    halfYear();
    // Argument lists that must be rejected: none at all, quarter 5, a year that is not a number,
    // and no --out.
    const QStringList bad[] = {
        {},
        {S("--year"), S("2024"), S("--quarter"), S("5"), S("--out"), S("x.txt")},
        {S("--year"), S("двадцать"), S("--quarter"), S("1"), S("--out"), S("x.txt")},
        {S("--year"), S("2024"), S("--quarter"), S("1")},
    };
    for (const QStringList& args : bad) {
        QString err;
        // Bad arguments return 2 and print the usage line on err, while refusals return 1.
        EXPECT_EQ(ctl(args, err), 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(err.startsWith(S("Использование: torvctl pu3")));
    }
}

} // namespace
