/*
 * Tests the cash book kept in the kkassira table. It covers the pure day calculation, the parsing
 * of section lists, and saving, loading and resolving a day's opening against a database. It also
 * covers the order list, the period sheet, the schema upgrade and the command-line controller. The
 * CashBookTest fixture holds an admin and a seller session and a clock fixed at noon on 20 March
 * 2024. Its helpers read the table back: a day's summary row, a section's reading, a text snapshot
 * of every row, and a check that each row continues its predecessor. CashBookRaceTest runs saves
 * on their own connections and threads.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "../sales/print_qstring.h"

#include "app/ctl_cash_book.h"
#include "core/clock.h"
#include "support/xlsx_reader.h"
#include "core/session.h"
#include "db/upgrade.h"
#include "db/value_helpers.h"
#include "payroll/cash_book.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <map>
#include <thread>

namespace {

// Test texts use a comma as the decimal mark, as in "15,50".
Amount A(const char* text)
{
    return Amount::parse(QString::fromUtf8(text)).value();
}

// Every date built here falls in 2024; only the raw SQL row in the order-list test lies outside
// it.
QDate D(int month, int day) { return QDate(2024, month, day); }

// The card amount defaults to "0", so L(1, "100") is 100 in cash and nothing by card.
CashSaveInput::Line L(int section, const char* cash, const char* card = "0")
{
    return {section, A(cash), A(card)};
}

// Returns, money banked and the initial accumulation default to "0", so most calls name only the
// date and lines.
CashSaveInput Day(const QDate& date, QList<CashSaveInput::Line> lines, const char* returned = "0",
                  const char* banked = "0", const char* initial = "0")
{
    CashSaveInput in;
    in.date = date;
    in.lines = std::move(lines);
    in.returned = A(returned);
    in.banked = A(banked);
    in.initialAccumulation = A(initial);
    return in;
}

class CashBookTest : public DbTest {
protected:
    // Both users are needed by the permission test. User 1 is an administrator with AdminMode on,
    // user 2 a seller without it.
    void SetUp() override
    {
        DbTest::SetUp();
        admin.CurrentUserId = 1;
        admin.CurrentUserGroup = GroupAdmin;
        admin.AdminMode = true;
        seller.CurrentUserId = 2;
        seller.CurrentUserGroup = GroupSeller;
    }

    // Each save gets a fresh ScriptedInteraction, so lastMessages holds only the messages of the
    // latest save.
    CashSaveOutcome save(const CashSaveInput& in, const Session& s)
    {
        ScriptedInteraction ui;
        const CashSaveOutcome o = SaveCashDay(db(), s, clock, ui, in);
        lastMessages = ui.messages();
        return o;
    }
    // Saves as admin and requires Saved, putting the collected messages, joined by '|', into the
    // failure text. ASSERT_EQ in a helper returns only from the helper, so the calling test goes
    // on.
    void saved(const CashSaveInput& in) { ASSERT_EQ(save(in, admin), CashSaveOutcome::Saved) << lastMessages.join(u'|').toStdString(); }

    // (accumulation, balance) of a day's summary row.
    std::pair<Amount, Amount> summary(const QDate& d)
    {
        // Section 0 is the day's summary row; there nakonrab is the accumulation and ostatok the
        // balance.
        QSqlQuery q = db().exec("SELECT nakonrab, ostatok FROM kkassira WHERE kksekc=0 AND kkdate=?", {d});
        // A missing summary row yields -1 for both figures, so a comparison fails instead of
        // quietly matching zero.
        if (!q.next())
            return {A("-1"), A("-1")};
        return {AmountValue(q, 0), AmountValue(q, 1)};
    }
    Amount reading(const QDate& d, int section)
    {
        // In a section row nakonrab is that section's running reading at the end of the day.
        return AmountValue(db().scalar("SELECT nakonrab FROM kkassira WHERE kksekc=? AND kkdate=?", {section, d}));
    }
    // Every row as text, for "nothing changed".
    QStringList book()
    {
        QStringList rows;
        // Ordering by date, then section, makes two snapshots equal exactly when the stored rows
        // are equal, whatever order they were written in.
        QSqlQuery q = db().exec("SELECT kkdate, kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok FROM kkassira "
                                "ORDER BY kkdate, kksekc");
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 8; ++i)
                cells << q.value(i).toString();
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Every row after the first of its kind equals its predecessor plus its own figures:
    // a section's reading grows by its takings, the accumulation by the day's takings, the
    // balance by the day's cash less returns and money banked.
    void expectChain()
    {
        // One entry per date: the summary figures from the section-0 row, plus the takings and
        // cash summed over that day's section rows.
        struct DayRows {
            Amount accumulation, balance, returned, banked, takings, cash;
            bool summary = false;
        };
        std::map<QDate, DayRows> days;
        // Holds each section's latest reading. A section with no row on some day, like section 7
        // on 6 March, is checked against its latest earlier row.
        QHash<int, Amount> last;
        QSqlQuery q = db().exec("SELECT kkdate, kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok FROM kkassira "
                                "ORDER BY kkdate, kksekc");
        while (q.next()) {
            const QDate d = q.value(0).toDate();
            const int s = q.value(1).toInt();
            // The query is ordered, so a day's section-0 row comes before its section rows.
            DayRows& r = days[d];
            if (s == 0) {
                r.summary = true;
                r.accumulation = AmountValue(q, 2);
                r.returned = AmountValue(q, 5);
                r.banked = AmountValue(q, 6);
                r.balance = AmountValue(q, 7);
                continue;
            }
            // Takings are cash (nalik) plus card (beznal); only the cash part goes into the
            // balance below.
            const Amount takings = AmountValue(q, 3) + AmountValue(q, 4);
            // A section's first row has no predecessor and only seeds last.
            if (last.contains(s)) {
                EXPECT_EQ(AmountValue(q, 2), last.value(s) + takings) << d.toString(Qt::ISODate).toStdString() << " section " << s;
            }
            last[s] = AmountValue(q, 2);
            r.takings += takings;
            r.cash += AmountValue(q, 3);
        }
        // The first day is skipped because its accumulation starts from the initial value: 1000 +
        // 60 + 240 = 1300 on 10 January.
        bool first = true;
        DayRows prev;
        for (const auto& [d, r] : days) {
            EXPECT_TRUE(r.summary) << d.toString(Qt::ISODate).toStdString();
            if (!first) {
                EXPECT_EQ(r.accumulation, prev.accumulation + r.takings) << d.toString(Qt::ISODate).toStdString();
                // Card money never reaches the balance. The 10 January day with 60 cash and 240
                // card ends at a balance of 60.
                EXPECT_EQ(r.balance, prev.balance + r.cash - r.returned - r.banked) << d.toString(Qt::ISODate).toStdString();
            }
            prev = r;
            first = false;
        }
    }

    // Ten days, Monday 4 to Friday 15 March without the weekend; sections 1, 4 and 7;
    // returns on the 5th and the 12th; section 7 missing on the 6th.
    void fillFortnight()
    {
        int i = 0;
        // i counts the weekdays from 1 to 10. On 4 March (i = 1) section 1 takes 101 cash and 10
        // card, section 4 51 and 5, and section 7 20 and 1.
        for (QDate d = D(3, 4); d <= D(3, 15); d = d.addDays(1)) {
            // Qt numbers Monday as 1, so 6 and 7 are the weekend, 9 and 10 March.
            if (d.dayOfWeek() > 5)
                continue;
            ++i;
            QList<CashSaveInput::Line> lines = {{1, Amount::fromInt(100 + i), Amount::fromInt(10 * i)},
                                                {4, Amount::fromInt(50 + i), Amount::fromInt(5)}};
            if (d != D(3, 6))
                lines.append({7, Amount::fromInt(20), Amount::fromInt(i)});
            // Money is banked where i is a multiple of 3: on the 6th, 11th and 14th. The initial
            // 1000 is passed every day.
            CashSaveInput in = Day(d, lines, d == D(3, 5) ? "20" : d == D(3, 12) ? "15,50" : "0", i % 3 == 0 ? "200" : "0",
                                   "1000");
            saved(in);
        }
    }

    Session admin, seller;
    // With this clock, dates before 20 March are past days for the permission check, and 20 March
    // is today.
    FixedClock clock{QDateTime(QDate(2024, 3, 20), QTime(12, 0))};
    QStringList lastMessages;
};

// First case: takings 100 + 50 = 150, balance 10 + 100 - 20 - 30 = 60. Third case, rounding half
// to even: 0,125 becomes 0,12, 0,135 becomes 0,14 and the return 0,015 becomes 0,02, so the
// balance is 0,12 - 0,02 = 0,10.
TEST(CashDayCalc, FiguresOfTheDay)
{
    struct Case {
        const char* P;
        const char* R;
        QList<CashSectionInput> sections;
        const char* returned;
        const char* banked;
        const char* takings;
        const char* accumulation;
        const char* balance;
    } cases[] = {
        {"0", "10", {{1, A("0"), A("100"), A("50")}}, "20", "30", "150", "150", "60"},
        {"1000", "0", {{1, A("500"), A("200"), A("100")}}, "0", "0", "300", "1300", "200"},
        // Each typed value in kopecks, halves to even, before anything is added.
        {"0", "0", {{1, A("0,005"), A("0,125"), A("0,135")}}, "0,015", "0", "0,26", "0,26", "0,10"},
        {"100", "5", {{1, A("10"), A("1"), A("2")}, {4, A("20"), A("3"), A("-1")}}, "1", "1", "5", "105", "7"},
    };
    for (const Case& c : cases) {
        const CashDayFigures f = DayCalc(A(c.P), A(c.R), c.sections, A(c.returned), A(c.banked));
        EXPECT_EQ(f.takings, A(c.takings));
        EXPECT_EQ(f.accumulation, A(c.accumulation));
        EXPECT_EQ(f.balance, A(c.balance));
        Amount sum;
        for (int i = 0; i < c.sections.size(); ++i) {
            // Each section ends at its start, rounded by RoundCurrency, plus its own takings.
            EXPECT_EQ(f.sections[i].end, RoundCurrency(c.sections[i].start, -2) + f.sections[i].takings);
            sum += f.sections[i].takings;
        }
        EXPECT_EQ(sum, f.takings);
    }
    // Eleven sections all count.
    QList<CashSectionInput> eleven;
    // Section s starts at s and takes s in cash and 1 by card. The takings are 1 + … + 11 = 66,
    // plus 11. Section 11 ends at 11 + 11 + 1 = 23.
    for (int s = 1; s <= 11; ++s)
        eleven.append({s, Amount::fromInt(s), Amount::fromInt(s), Amount::fromInt(1)});
    const CashDayFigures f = DayCalc(A("0"), A("0"), eleven, A("0"), A("0"));
    EXPECT_EQ(f.takings, Amount::fromInt(66 + 11));
    EXPECT_EQ(f.sections[10].end, Amount::fromInt(11 + 12));
}

TEST(CashDayCalc, SectionListGivesUniqueNumbersFrom1To9999)
{
    // Spaces around a number are trimmed and repeats keep their first place. Zero, negatives,
    // values above 9999, a leading '+' and non-numeric text are dropped; the input order is kept.
    EXPECT_EQ(CashSectionNumbers({"1", "4", " 200 ", "4", "-5", "0", "1 OR 1=1", "abc", "", "9999", "10000", "+3", "7"}),
              (QList<int>{1, 4, 200, 9999, 7}));
    EXPECT_TRUE(CashSectionNumbers({}).isEmpty());
}

TEST_F(CashBookTest, BackfillMovesTheLaterDayByItsOwnFigures)
{
    // The 11th is saved last, after the 12th. The 12th must then grow by the 11th's 100 of takings
    // and 100 of cash, while its own figures stay the same.
    saved(Day(D(1, 10), {L(1, "60", "240")}, "0", "0", "1000"));
    EXPECT_EQ(summary(D(1, 10)), std::make_pair(A("1300"), A("60")));
    saved(Day(D(1, 12), {L(1, "40", "160")}));
    EXPECT_EQ(summary(D(1, 12)), std::make_pair(A("1500"), A("100")));
    saved(Day(D(1, 11), {L(1, "100")}));
    EXPECT_EQ(summary(D(1, 11)), std::make_pair(A("1400"), A("160")));
    EXPECT_EQ(summary(D(1, 12)), std::make_pair(A("1600"), A("200")));
    // Section 1 reads 300 on the 10th, 400 on the 11th and 600 on the 12th.
    EXPECT_EQ(reading(D(1, 12), 1), A("600"));
    expectChain();
    EXPECT_EQ(lastMessages, QStringList{"Torv - книга кассира | Успешно сохранено!"});
}

TEST_F(CashBookTest, PastEditsKeepTheChain)
{
    fillFortnight();
    expectChain();
    const QStringList before = book();
    const auto last = summary(D(3, 15));

    // Only "Возврат:" on a past day: the balances move, the accumulations do not.
    saved(Day(D(3, 11), {L(1, "106", "60"), L(4, "56", "5"), L(7, "20", "6")}, "7", "200"));
    EXPECT_EQ(summary(D(3, 15)).first, last.first);
    EXPECT_EQ(summary(D(3, 15)).second, last.second - A("7"));
    expectChain();

    // Before the weekend: 5 more by card on the 7th moves the days after the gap.
    const auto eighth = summary(D(3, 8));
    // On the 7th (i = 4) section 1's card goes from 40 to 45. Accumulations rise by 5, but
    // balances do not, since card money is left out of the balance.
    saved(Day(D(3, 7), {L(1, "104", "45"), L(4, "54", "5"), L(7, "20", "4")}));
    EXPECT_EQ(summary(D(3, 8)).first, eighth.first + A("5"));
    EXPECT_EQ(summary(D(3, 8)).second, eighth.second);
    EXPECT_EQ(summary(D(3, 15)).first, last.first + A("5"));
    EXPECT_EQ(summary(D(3, 15)).second, last.second - A("7"));
    expectChain();

    // 50 moved from section 1 to section 4 on the 5th: the totals stay, the readings move.
    const Amount r1 = reading(D(3, 15), 1), r4 = reading(D(3, 15), 4);
    // The 5th (i = 2) had 102 in section 1 and 52 in section 4 in cash; swapping them moves 50
    // between the readings with the totals unchanged.
    saved(Day(D(3, 5), {L(1, "52", "20"), L(4, "102", "5"), L(7, "20", "2")}, "20"));
    EXPECT_EQ(summary(D(3, 15)).first, last.first + A("5"));
    EXPECT_EQ(summary(D(3, 15)).second, last.second - A("7"));
    EXPECT_EQ(reading(D(3, 15), 1), r1 - A("50"));
    EXPECT_EQ(reading(D(3, 15), 4), r4 + A("50"));
    expectChain();

    // A section that had no row that day gets one; the later days and its later rows move.
    const Amount r7 = reading(D(3, 15), 7);
    // Section 7 had no row on the 6th. Adding 30 in cash raises later accumulations and balances
    // by 30 and gives it a row that continues from the 5th.
    saved(Day(D(3, 6), {L(1, "103", "30"), L(4, "53", "5"), L(7, "30")}, "0", "200"));
    EXPECT_EQ(reading(D(3, 6), 7), reading(D(3, 5), 7) + A("30"));
    EXPECT_EQ(reading(D(3, 15), 7), r7 + A("30"));
    EXPECT_EQ(summary(D(3, 15)).first, last.first + A("35"));
    EXPECT_EQ(summary(D(3, 15)).second, last.second - A("7") + A("30"));
    expectChain();

    // Eleven sections on the 13th: all eleven count and every later day moves by the new ones.
    QList<CashSaveInput::Line> eleven;
    for (int section = 1; section <= 11; ++section)
        eleven.append({section, Amount::fromInt(section), Amount::fromInt(1)});
    const auto fifteenth = summary(D(3, 15));
    saved(Day(D(3, 13), eleven));
    // The count is eleven section rows plus the summary row.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM kkassira WHERE kkdate=?", {D(3, 13)}).toInt(), 12);
    const auto thirteenth = summary(D(3, 13));
    EXPECT_EQ(thirteenth.first, summary(D(3, 12)).first + A("77"));
    // The 13th took 108 + 80, 58 + 5 and 20 + 8 before.
    EXPECT_EQ(summary(D(3, 15)).first - fifteenth.first, A("77") - A("279"));
    expectChain();
    EXPECT_NE(book(), before);
}

TEST_F(CashBookTest, FirstDayResavedUnchangedChangesNothing)
{
    fillFortnight();
    const QStringList before = book();
    // The first stored day loads with its stored opening, the initial 1000 saved by fillFortnight.
    const CashDay first = LoadCashDay(db(), D(3, 4), {1, 4, 7});
    EXPECT_EQ(first.opening, CashOpening::StoredFirst);
    EXPECT_EQ(first.P, A("1000"));
    CashSaveInput in = Day(D(3, 4), {}, "0", "0", "0"); // the initial accumulation is not asked again
    for (const CashDayLine& l : first.lines)
        in.lines.append({l.section, l.cash, l.card});
    // The input carries an initial accumulation of 0, yet the unchanged snapshot shows the stored
    // opening of the first day is kept.
    saved(in);
    EXPECT_EQ(book(), before);
    // The window shows what is stored.
    Session s;
    ScriptedInteraction ui;
    bool asked = false;
    Amount P, R;
    ASSERT_TRUE(ResolveCashOpening(first, s, ui, asked, P, R));
    const CashDayFigures f = RecalcCashDay(first, P, R);
    EXPECT_EQ(f.accumulation, summary(D(3, 4)).first);
    EXPECT_EQ(f.balance, summary(D(3, 4)).second);
    // An empty log means the stored opening was used without asking anything.
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(CashBookTest, LoadShowsConfiguredAndStoredSectionsWithTheirOwnStartReadings)
{
    fillFortnight();
    // Section 7 has no row on the 6th: on the 7th it starts from the 5th.
    const CashDay d = LoadCashDay(db(), D(3, 7), {1, 7});
    ASSERT_EQ(d.lines.size(), 3);
    EXPECT_EQ(d.lines[0].section, 1);
    EXPECT_EQ(d.lines[1].section, 7);
    EXPECT_EQ(d.lines[2].section, 4); // stored that day, not in this workstation's list
    EXPECT_EQ(d.lines[1].start, reading(D(3, 5), 7));
    EXPECT_EQ(d.lines[0].start, reading(D(3, 6), 1));
    EXPECT_EQ(d.opening, CashOpening::Previous);
    // An opening of Previous takes P from the latest earlier day's accumulation.
    EXPECT_EQ(d.P, summary(D(3, 6)).first);
    const CashDayFigures f = RecalcCashDay(d, d.P, d.R);
    EXPECT_EQ(f.accumulation, summary(D(3, 7)).first);
    EXPECT_EQ(f.balance, summary(D(3, 7)).second);

    // Section 200 is stored and read back.
    saved(Day(D(3, 18), {L(200, "12,34")}));
    const CashDay later = LoadCashDay(db(), D(3, 18), {200});
    ASSERT_EQ(later.lines.size(), 1);
    EXPECT_EQ(later.lines[0].section, 200);
    EXPECT_EQ(later.lines[0].cash, A("12,34"));
    // 18 March is the latest stored day and lies before the clock's 20 March.
    EXPECT_EQ(GoToLastCashDay(db(), clock), D(3, 18));
    // A workstation with a shorter list keeps the other sections' rows and figures.
    saved(Day(D(3, 15), {L(1, "999")}));
    // Still the summary plus sections 1, 4 and 7, so sections left out of the input keep their
    // rows.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM kkassira WHERE kkdate=?", {D(3, 15)}).toInt(), 4);
    expectChain();
}

TEST_F(CashBookTest, InitialAccumulationIsAskedOncePerLoadedDay)
{
    const CashDay d = [&] {
        // No day is stored before 1 February, so the opening is Initial.
        CashDay day = LoadCashDay(db(), D(2, 1), {1});
        day.lines[0].cash = A("300");
        return day;
    }();
    EXPECT_EQ(d.opening, CashOpening::Initial);
    {
        Session s;
        ScriptedInteraction ui;
        ui.answerYesNo(true);
        // The answer "1 000" is read as 1000. The field's prefilled text is "0", as questionInputs
        // shows.
        ui.answerQuestion(true, "1 000");
        bool asked = false;
        Amount P, R;
        ASSERT_TRUE(ResolveCashOpening(d, s, ui, asked, P, R));
        EXPECT_EQ(RecalcCashDay(d, P, R).accumulation, A("1300"));
        EXPECT_EQ(s.InitialAccumulation, A("1000"));
        EXPECT_EQ(ui.questionInputs, QStringList{"0"});
        EXPECT_TRUE(ui.log.contains("notify: Начальное накопление | 1 000,00 р.")) << ui.log.join(u'|').toStdString();
        EXPECT_EQ(ui.messages().last(), "Теперь выберите начальную дату и внесите данные.");
        // Known for the session now: not asked again.
        bool again = false;
        ScriptedInteraction quiet;
        // The session now holds the initial accumulation, so the same day resolves without any
        // dialog.
        ASSERT_TRUE(ResolveCashOpening(d, s, quiet, again, P, R));
        EXPECT_EQ(P, A("1000"));
        EXPECT_TRUE(quiet.log.isEmpty());
    }
    {
        Session s;
        ScriptedInteraction ui;
        ui.answerYesNo(false);
        bool asked = false;
        // Answering no sets P to 0, even though it came in as 5.
        Amount P = A("5"), R;
        ASSERT_TRUE(ResolveCashOpening(d, s, ui, asked, P, R));
        EXPECT_EQ(P, A("0"));
        EXPECT_EQ(RecalcCashDay(d, P, R).accumulation, A("300"));
        // The next edit of the same day does not ask again.
        ASSERT_TRUE(ResolveCashOpening(d, s, ui, asked, P, R));
        EXPECT_TRUE(ui.allAnswersUsed());
        EXPECT_EQ(ui.log.size(), 1);
    }
    {
        Session s;
        ScriptedInteraction ui;
        ui.answerYesNo(true);
        ui.answerQuestion(false);
        bool asked = false;
        Amount P, R;
        // Cancelling the amount question makes the resolution fail and leaves the session's
        // initial accumulation at zero.
        EXPECT_FALSE(ResolveCashOpening(d, s, ui, asked, P, R));
        EXPECT_TRUE(s.InitialAccumulation.isZero());
    }
}

TEST_F(CashBookTest, OnlyAnAdministratorChangesAStoredPastDay)
{
    saved(Day(D(3, 18), {L(1, "10")}, "0", "0", "100"));
    saved(Day(D(3, 20), {L(1, "10")}));
    const QStringList before = book();
    struct Case {
        QDate date;
        const Session* who;
        CashSaveOutcome outcome;
    } cases[] = {
        {D(3, 18), &seller, CashSaveOutcome::Refused},
        {D(3, 18), &admin, CashSaveOutcome::Saved},
        {D(3, 20), &seller, CashSaveOutcome::Saved}, // today
        {D(3, 19), &seller, CashSaveOutcome::Saved}, // a new past day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save(Day(c.date, {L(1, "11")}), *c.who), c.outcome) << c.date.toString(Qt::ISODate).toStdString();
        if (c.outcome == CashSaveOutcome::Refused) {
            EXPECT_EQ(lastMessages, QStringList{"Torv - Внимание! | Только Администратор может корректировать прошлые даные."});
            EXPECT_EQ(book(), before);
        }
    }
    expectChain();
}

TEST_F(CashBookTest, AFaultAtAnyWriteLeavesTheBookUnchanged)
{
    fillFortnight();
    const QStringList before = book();
    db().exec("DROP TRIGGER IF EXISTS kk_fault_i");
    db().exec("DROP TRIGGER IF EXISTS kk_fault_u");
    // Each INSERT or UPDATE on kkassira bumps the session counter @kk_writes. The write whose
    // number equals @kk_fail_at raises an error, and the triggers are named kk_fault_i and
    // kk_fault_u from the first letter of the statement.
    for (const char* when : {"INSERT", "UPDATE"})
        db().exec(QStringLiteral("CREATE TRIGGER kk_fault_%1 BEFORE %2 ON kkassira FOR EACH ROW BEGIN "
                                 "SET @kk_writes=IFNULL(@kk_writes,0)+1; "
                                 "IF @kk_writes=@kk_fail_at THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='injected failure'; END IF; END")
                      .arg(QString::fromLatin1(when).left(1).toLower(), QString::fromLatin1(when)));
    // Drops the triggers when the test ends, even if an assertion returns early.
    struct DropTriggers {
        Database& db;
        ~DropTriggers()
        {
            db.exec("DROP TRIGGER IF EXISTS kk_fault_i");
            db.exec("DROP TRIGGER IF EXISTS kk_fault_u");
        }
    } drop{db()};
    // A changed past day writes its four rows and moves every later row.
    const CashSaveInput change = Day(D(3, 6), {L(1, "1"), L(4, "2"), L(7, "3")}, "1", "0");
    // Faults land on the first write, inside the day's rows, and among the later rows. An
    // unchanged snapshot each time shows that writes done before the fault do not stay in the
    // book.
    for (int k : {1, 3, 4, 6, 20}) {
        db().exec("SET @kk_writes=0");
        db().exec(QStringLiteral("SET @kk_fail_at=%1").arg(k));
        EXPECT_EQ(save(change, admin), CashSaveOutcome::Failed) << k;
        EXPECT_EQ(lastMessages, QStringList{"injected failure"}) << k;
        EXPECT_EQ(book(), before) << k;
    }
    // The counter is at least 1 after any write, so a target of 0 never fires.
    db().exec("SET @kk_fail_at=0");
    saved(change);
    expectChain();
}

// Two workstations, each on its own connection and thread.
class CashBookRaceTest : public CashBookTest {
protected:
    // The input and settings are copied into the thread; the outcome is written through a
    // reference, so the caller must join before reading it. The thread opens its own Database and
    // uses the fixture's admin session and clock.
    std::thread saveOnOwnConnection(const CashSaveInput& in, CashSaveOutcome& out)
    {
        const DbSettings dbs = settings();
        return std::thread([this, in, &out, dbs] {
            std::unique_ptr<Database> db = Database::open(dbs);
            ScriptedInteraction ui;
            out = SaveCashDay(*db, admin, clock, ui, in);
        });
    }
};

TEST_F(CashBookRaceTest, TheSameNewDayTwiceGivesOneSetOfRows)
{
    saved(Day(D(3, 4), {L(1, "10"), L(4, "5")}, "0", "0", "100"));
    saved(Day(D(3, 8), {L(1, "10"), L(4, "5")}));
    for (int round = 0; round < 3; ++round) {
        // The new days are the 5th, 6th and 7th, between the stored 4th and 8th.
        const QDate day = D(3, 5 + round);
        CashSaveOutcome a = CashSaveOutcome::Failed, b = CashSaveOutcome::Failed;
        std::thread ta = saveOnOwnConnection(Day(day, {L(1, "7"), L(4, "3")}), a);
        std::thread tb = saveOnOwnConnection(Day(day, {L(1, "7"), L(4, "3")}), b);
        ta.join();
        tb.join();
        EXPECT_EQ(a, CashSaveOutcome::Saved);
        EXPECT_EQ(b, CashSaveOutcome::Saved);
        // The count is the summary row plus sections 1 and 4: both saves report Saved, yet only
        // one set of rows exists.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM kkassira WHERE kkdate=?", {day}).toInt(), 3);
        expectChain();
    }
    EXPECT_EQ(summary(D(3, 8)).first, A("160")); // 100 + 15 on the 4th, 10 on each of three new days, 15 on the 8th
}

TEST_F(CashBookRaceTest, TwoPastDaysAtOnceEndAsOneAfterTheOther)
{
    fillFortnight();
    const CashSaveInput first = Day(D(3, 5), {L(1, "1"), L(4, "2"), L(7, "3")}, "4", "0");
    const CashSaveInput second = Day(D(3, 12), {L(1, "5"), L(4, "6")}, "0", "1");
    saved(first);
    saved(second);
    const QStringList sequential = book();
    // Back to the fortnight, then both at once.
    db().exec("DELETE FROM kkassira");
    fillFortnight();
    CashSaveOutcome a = CashSaveOutcome::Failed, b = CashSaveOutcome::Failed;
    std::thread ta = saveOnOwnConnection(first, a);
    std::thread tb = saveOnOwnConnection(second, b);
    ta.join();
    tb.join();
    EXPECT_EQ(a, CashSaveOutcome::Saved);
    EXPECT_EQ(b, CashSaveOutcome::Saved);
    // The concurrent result must equal the result of saving the 5th and then the 12th one after
    // the other.
    EXPECT_EQ(book(), sequential);
    expectChain();
}

TEST_F(CashBookTest, OrderListNumbersTheYearsDaysWithReturns)
{
    fillFortnight();
    saved(Day(D(12, 31), {L(1, "10")}, "1,5"));
    // This return lies in 2023, so the 2024 list leaves it out.
    db().exec("INSERT INTO kkassira (kkdate, kksekc, nakonrab, vozvrat) VALUES ('2023-12-29', 0, 0, 9)");
    const QList<CashOrderItem> items = CashOrderList(db(), 2024);
    // Only days of the year with a return are listed, numbered in date order: 5 March, 12 March
    // and 31 December.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].caption(), "№1 от 05.03.2024, сумма: 20,00");
    EXPECT_EQ(items[1].caption(), "№2 от 12.03.2024, сумма: 15,50");
    EXPECT_EQ(items[2].caption(), "№3 от 31.12.2024, сумма: 1,50");
}

TEST_F(CashBookTest, SheetOfAPeriod)
{
    fillFortnight();
    const CashSheet s = CashBookSheet(db(), D(3, 6), D(3, 7));
    EXPECT_EQ(s.days, 2);
    auto cell = [](const QList<CashSheetCell>& cells, int row, int col) -> const CashSheetCell* {
        for (const CashSheetCell& c : cells)
            if (c.row == row && c.col == col)
                return &c;
        return nullptr;
    };
    ASSERT_TRUE(cell(s.header, 0, 0));
    EXPECT_EQ(cell(s.header, 0, 0)->text, "Книга кассира-операциониста (электронный вариант)");
    EXPECT_EQ(cell(s.header, 1, 1)->text, "Показания  нарастающего оборота");
    EXPECT_EQ(cell(s.header, 3, 6)->text, "при расчете с использованием банковских карт");
    EXPECT_EQ(cell(s.header, 1, 10)->text, "подпись кассира");
    EXPECT_EQ(cell(s.header, 4, 10)->integer, 11);
    QStringList merges;
    for (const CashSheetMerge& m : s.merges)
        merges << QStringLiteral("%1%2:%3%4").arg(QChar(u'A' + m.firstCol)).arg(m.firstRow + 1).arg(QChar(u'A' + m.lastCol)).arg(m.lastRow + 1);
    EXPECT_EQ(merges, (QStringList{"A1:K1", "A2:A4", "B2:D2", "E2:G2", "F3:G3", "E3:E4", "B3:C3", "D3:D4", "H2:H4",
                                   "I2:I4", "J2:J4", "K2:K4"}));
    // The 6th: its line, then sections 1 and 4 (7 has no row); the 7th: its line and three sections.
    EXPECT_EQ(s.lastRow, 5 + 3 + 4 - 1);
    EXPECT_EQ(cell(s.body, 5, 0)->date, D(3, 6));
    EXPECT_EQ(cell(s.body, 5, 1)->money, summary(D(3, 5)).first);
    EXPECT_EQ(cell(s.body, 5, 3)->money, summary(D(3, 6)).first);
    // Cash on the 6th is 103 + 53; section 7 has no row that day.
    EXPECT_EQ(cell(s.body, 5, 5)->money, A("103") + A("53"));
    EXPECT_EQ(cell(s.body, 5, 9)->money, summary(D(3, 6)).second);
    EXPECT_EQ(cell(s.body, 6, 0)->integer, 1);
    EXPECT_EQ(cell(s.body, 6, 1)->money, reading(D(3, 5), 1));
    EXPECT_EQ(cell(s.body, 6, 3)->money, reading(D(3, 6), 1));
    // Section 1 on the 6th took 103 cash and 30 card, 133 in all.
    EXPECT_EQ(cell(s.body, 6, 4)->money, A("133"));
    for (int c : {7, 8, 9})
        EXPECT_EQ(cell(s.body, 6, c)->text, "-");
    EXPECT_EQ(cell(s.body, 8, 1)->money, summary(D(3, 6)).first);
    EXPECT_EQ(cell(s.body, 11, 0)->integer, 7);
    EXPECT_EQ(cell(s.body, 11, 1)->money, reading(D(3, 5), 7)); // its latest earlier row
    EXPECT_EQ(CashBookSheet(db(), D(3, 9), D(3, 10)).days, 0);
}

TEST_F(CashBookTest, UpgradeKeepsTheLatestOfRepeatedRows)
{
    // Rebuilds an older schema, without the unique key and with a narrow section column, so that
    // repeated rows can be stored.
    db().exec("ALTER TABLE kkassira DROP INDEX uq_day_section");
    db().exec("ALTER TABLE kkassira DROP INDEX ix_section_day");
    db().exec("ALTER TABLE kkassira MODIFY kksekc TINYINT NOT NULL");
    db().exec("INSERT INTO kkassira (kkdate, kksekc, nakonrab) VALUES ('2024-01-09',1,1),('2024-01-09',1,2),"
              "('2024-01-09',0,5),('2024-01-10',1,3)");
    QStringList notices;
    ApplyOwnUpgradeSteps(db(), QString(), &notices);
    // Of the two 9 January rows for section 1, the one inserted last, with 2, survives.
    EXPECT_EQ(db().scalar("SELECT nakonrab FROM kkassira WHERE kkdate='2024-01-09' AND kksekc=1").toString(), "2.00");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM kkassira").toInt(), 3);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.join(u' ').contains("09.01.2024")) << notices.join(u' ').toStdString();
    // Section 300 does not fit the signed TINYINT set above, so this insert shows the column was
    // widened. The failing repeat shows the unique key is back.
    db().exec("INSERT INTO kkassira (kkdate, kksekc, nakonrab) VALUES ('2024-01-10',300,1)");
    EXPECT_THROW(db().exec("INSERT INTO kkassira (kkdate, kksekc, nakonrab) VALUES ('2024-01-10',300,1)"), DbError);
}

TEST_F(CashBookTest, CommandLineExportCheckAndOrders)
{
    fillFortnight();
    QTemporaryDir folder;
    const QString program = folder.path() + u'/';
    auto run = [&](const QStringList& args, QString& out) {
        QString o, e;
        QTextStream so(&o), se(&e);
        const int code = CtlCashBook(db(), args, program, so, se);
        so.flush();
        se.flush();
        // The caller sees standard output and error together.
        out = o + e;
        return code;
    };
    QString out;
    EXPECT_EQ(run({"check"}, out), 0) << out.toStdString();
    EXPECT_EQ(out, "Книга кассира сходится.\n");
    EXPECT_EQ(run({"rko", "2024"}, out), 0);
    EXPECT_TRUE(out.contains("№2 от 12.03.2024, сумма: 15,50")) << out.toStdString();
    // Exit code 2 marks bad arguments: a missing year, or a period ending before it starts. Exit
    // code 1 marks a period with nothing to write.
    EXPECT_EQ(run({"rko"}, out), 2);
    EXPECT_EQ(run({"export", "31.03.2024", "01.03.2024"}, out), 2);
    EXPECT_EQ(run({"export", "09.03.2024", "10.03.2024"}, out), 1); // a weekend: nothing to write

    const QString file = folder.filePath("kniga.xlsx");
    // The start date is in dd.MM.yyyy and the end in ISO form; both are accepted.
    ASSERT_EQ(run({"export", "01.03.2024", "2024-03-05", "--out", file}, out), 0) << out.toStdString();
    const XlsxSheet sheet = ReadXlsx(file);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_EQ(sheet.cell("A1").value, "Книга кассира-операциониста (электронный вариант)");
    EXPECT_EQ(sheet.cell("A1").font, "Arial");
    EXPECT_TRUE(sheet.merges.contains("B2:D2"));
    EXPECT_EQ(sheet.cell("E3").value, "всего");
    EXPECT_EQ(sheet.cell("K5").value, "11");
    EXPECT_EQ(sheet.cell("B6").value, "1000"); // the opening of the first day
    EXPECT_EQ(sheet.cell("A7").value, "1");
    EXPECT_EQ(sheet.cell("H7").value, "-");
    EXPECT_TRUE(sheet.cell("D7").border);
    // Five header rows, then the 4th and the 5th with a line and three sections each: 13 rows.
    EXPECT_EQ(sheet.maxRow, 5 + 4 + 4);

    // Breaking section 4's reading on the 12th breaks both its own row and the step from the 12th
    // to the 13th, so check reports both days.
    db().exec("UPDATE kkassira SET nakonrab=nakonrab+1 WHERE kkdate='2024-03-12' AND kksekc=4");
    EXPECT_EQ(run({"check"}, out), 1);
    EXPECT_TRUE(out.startsWith("12.03.2024: секция 4: показание")) << out.toStdString();
    EXPECT_TRUE(out.contains("13.03.2024: секция 4")) << out.toStdString();
}

} // namespace
