/*
 * Keeps the cashier's book in the kkassira table, with one row per date and section. Section 0 is
 * the day's summary: accumulation in nakonrab, returned, banked, and balance in ostatok. Every
 * other section holds a meter reading with its cash and card takings. LoadCashDay and
 * ResolveCashOpening give the tab a day and its opening figures, and DayCalc derives the day's
 * figures from them. SaveCashDay upserts the day and shifts every later row by the change, so the
 * chain stays continuous. CashBookChainProblems walks that chain again, and CashBookSheet builds a
 * cell model that WriteCashBookSheet renders through XlsxWriter for ExportCashBook.
 */
#include "payroll/cash_book.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "core/rights.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/doc_texts.h"
#include "documents/document_output.h"
#include "documents/documents.h"
#include "documents/docx.h"
#include "documents/xlsx_writer.h"
#include "payroll/texts.h"
#include "shell/grid_clipboard.h"

#include <QHash>
#include <QSet>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Section numbers from pasted lists and from saves are accepted only in 1..kMaxSection. Section 0
// is kept for the summary row.
constexpr int kMaxSection = 9999;

Amount Kopecks(const Amount& a) { return RoundCurrency(a, -2); }

// Amounts reach SQL as plain decimal text with two places, so the driver gets digits rather than a
// floating value.
QString Dec(const Amount& a) { return a.toPlainText(2); }

// The latest row before `date` of every section (0 included), as (nakonrab, ostatok).
// The inner maximum walks the (kksekc, kkdate) index once per section.
QString PreviousRowsSql(bool forUpdate)
{
    // With forUpdate the rows read are locked until the transaction ends.
    return QStringLiteral("SELECT k.kksekc, k.nakonrab, k.ostatok FROM kkassira k "
                          "JOIN (SELECT kksekc, MAX(kkdate) AS d FROM kkassira WHERE kkdate<? GROUP BY kksekc) m "
                          "ON m.kksekc=k.kksekc AND m.d=k.kkdate")
           + (forUpdate ? QStringLiteral(" FOR UPDATE") : QString());
}

// In a section row, SaveCashDay stores returned, banked and balance as zero. In the summary row it
// stores cash and card as zero.
struct StoredRow {
    int section = 0;
    Amount reading, cash, card, returned, banked, balance;
};

struct StoredDay {
    QHash<int, CashTotals> previous; // section -> latest earlier row
    QList<StoredRow> rows;           // the day's rows, by section
    // Returns a pointer into `rows`, valid only while this StoredDay lives unchanged. It is null
    // when the day has no section 0 row.
    const StoredRow* summary() const
    {
        for (const StoredRow& r : rows)
            if (r.section == 0)
                return &r;
        return nullptr;
    }
};

StoredDay ReadStoredDay(Database& db, const QDate& date, bool forUpdate)
{
    StoredDay d;
    QSqlQuery prev = db.exec(PreviousRowsSql(forUpdate), {date});
    while (prev.next())
        d.previous.insert(prev.value(0).toInt(), {AmountValue(prev, 1), AmountValue(prev, 2), true});
    // With forUpdate the day's own rows are locked as well, so the rows that SaveCashDay
    // recomputes from stay fixed until it commits.
    QSqlQuery q = db.exec(QStringLiteral("SELECT kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok "
                                         "FROM kkassira WHERE kkdate=? ORDER BY kksekc")
                              + (forUpdate ? QStringLiteral(" FOR UPDATE") : QString()),
                          {date});
    while (q.next())
        d.rows.append({q.value(0).toInt(), AmountValue(q, 1), AmountValue(q, 2), AmountValue(q, 3), AmountValue(q, 4),
                       AmountValue(q, 5), AmountValue(q, 6)});
    return d;
}

// The book's first stored day has no earlier summary row: its opening figures are its
// stored closing figures less its own takings and cash flow.
void StoredOpening(const StoredDay& d, Amount& P, Amount& R)
{
    // Callers reach this only when the day has a summary row, so s is never null here.
    const StoredRow* s = d.summary();
    Amount takings, cash;
    for (const StoredRow& r : d.rows)
        if (r.section != 0) {
            takings += r.cash + r.card;
            cash += r.cash;
        }
    // Example: summary reading 1500 and balance 800, sections with cash 300 and card 200, returned
    // 50, banked 100. Then P = 1500 - 500 = 1000 and R = 800 - (300 - 50 - 100) = 650, and DayCalc
    // on these gives back 1500 and 800.
    P = s->reading - takings;
    R = s->balance - (cash - s->returned - s->banked);
}

// Thrown inside the saving transaction to roll it back when the user may not save.
struct SaveRefused {};

} // namespace

QList<int> CashSectionNumbers(const QStringList& lines)
{
    QList<int> sections;
    QSet<int> seen;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        bool ok = false;
        const int n = t.toInt(&ok);
        // Digits only: "-5", "+5", "1 OR 1=1" and the like are no section numbers.
        const bool digits = !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
        // Overflowing numbers fail toInt, and the first copy of a repeated number wins. Example: "
        // 3", "3", "0", "12a", "7" gives [3, 7].
        if (!ok || !digits || n < 1 || n > kMaxSection || seen.contains(n))
            continue;
        seen.insert(n);
        sections.append(n);
    }
    return sections;
}

CashDayFigures DayCalc(const Amount& P, const Amount& R, const QList<CashSectionInput>& sections,
                       const Amount& returned, const Amount& banked)
{
    CashDayFigures f;
    for (const CashSectionInput& s : sections) {
        // Each side is rounded before summing, so the day's takings, the end reading and the
        // totals all use the rounded amounts.
        const Amount cash = Kopecks(s.cash);
        const Amount day = cash + Kopecks(s.card);
        // Sections are appended in input order, so f.sections[i] belongs to sections[i]. Example:
        // start 200, cash 300, card 200 gives {500, 700}. With P 1000, R 650, returned 50 and
        // banked 100, the accumulation is 1500 and the balance 800.
        f.sections.append({day, Kopecks(s.start) + day});
        f.takings += day;
        f.cash += cash;
    }
    f.accumulation = P + f.takings;
    f.balance = R + f.cash - Kopecks(returned) - Kopecks(banked);
    return f;
}

CashTotals PrevCashTotals(Database& db, int section, const QDate& date)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT nakonrab, ostatok FROM kkassira WHERE kksekc=? AND kkdate<? "
                                         "ORDER BY kkdate DESC LIMIT 1"),
                          {section, date});
    // With no earlier row for the section, default-constructed totals come back.
    if (!q.next())
        return {};
    return {AmountValue(q, 0), AmountValue(q, 1), true};
}

CashDay LoadCashDay(Database& db, const QDate& date, const QList<int>& sections)
{
    const StoredDay stored = ReadStoredDay(db, date, false);
    CashDay day;
    day.date = date;
    // Requested sections come first, in their given order. Stored sections that were not requested
    // follow, in kksekc order, so a section stored from another workstation still shows.
    QList<int> shown = sections;
    for (const StoredRow& r : stored.rows)
        if (r.section != 0 && !shown.contains(r.section))
            shown.append(r.section);
    for (const int section : std::as_const(shown)) {
        CashDayLine line;
        line.section = section;
        // A section with no earlier row starts from a default reading.
        line.start = stored.previous.value(section).reading;
        for (const StoredRow& r : stored.rows)
            if (r.section == section) {
                line.cash = r.cash;
                line.card = r.card;
                // The stored end reading is kept apart from the end the tab recomputes.
                line.storedEnd = r.reading;
                line.stored = true;
            }
        day.lines.append(line);
    }
    if (const StoredRow* s = stored.summary()) {
        day.stored = true;
        day.returned = s->returned;
        day.banked = s->banked;
        day.storedAccumulation = s->reading;
        day.storedBalance = s->balance;
    }
    // An earlier summary row gives the opening. Failing that, a stored day back-computes its own
    // opening. Otherwise `opening` keeps its default, and ResolveCashOpening deals with it.
    if (stored.previous.contains(0)) {
        day.opening = CashOpening::Previous;
        day.P = stored.previous.value(0).reading;
        day.R = stored.previous.value(0).balance;
    } else if (day.stored) {
        day.opening = CashOpening::StoredFirst;
        StoredOpening(stored, day.P, day.R);
    }
    return day;
}

bool ResolveCashOpening(const CashDay& day, Session& session, Interaction& ui, bool& asked, Amount& P, Amount& R)
{
    if (day.opening != CashOpening::Initial) {
        P = day.P;
        R = day.R;
        return true;
    }
    // With no stored opening, the balance starts at zero and the accumulation comes from the
    // session.
    R = Amount();
    P = session.InitialAccumulation;
    // A nonzero session value means no question is asked, and `asked` stops a second question
    // while the caller keeps it true.
    if (!P.isZero() || asked)
        return true;
    asked = true;
    // Answering no keeps zero and still returns true. Only cancelling the amount dialog returns
    // false, leaving P at the session value and R at zero.
    if (!ui.yesNo(CashText::NoInitialCaption, CashText::NoInitial))
        return true;
    const Interaction::Answer a = ui.question(CashText::AskInitial, QStringLiteral("0"));
    if (!a.accepted)
        return false;
    P = Kopecks(ParseDecimal(a.input));
    ui.notify(CashText::InitialTitle, GroupThousands(P.toText(2)) + CashText::Roubles);
    // Stored in the session, so later calls with no stored opening take this value without asking.
    session.InitialAccumulation = P;
    ui.information(CashText::NoInitialCaption, CashText::ChooseStartDate);
    return true;
}

CashDayFigures RecalcCashDay(const CashDay& day, const Amount& P, const Amount& R)
{
    QList<CashSectionInput> inputs;
    // Line order is kept, so figures.sections[i] matches day.lines[i].
    for (const CashDayLine& l : day.lines)
        inputs.append({l.section, l.start, l.cash, l.card});
    return DayCalc(P, R, inputs, day.returned, day.banked);
}

int PasteIntoCashDay(CashDay& day, int row, int column, const QString& text)
{
    // The columns mirror the tab: the section, three columns that a paste does not change here
    // (left empty), then cash and card.
    constexpr int columns = 6;
    constexpr int cashColumn = 4;
    QList<QStringList> grid;
    for (const CashDayLine& l : std::as_const(day.lines))
        grid.append({QString::number(l.section), QString(), QString(), QString(), l.cash.toText(2), l.card.toText(2)});
    // The copy is compared after the paste, so only cells the paste changed are parsed again.
    // Untouched amounts keep their exact value instead of round-tripping through text.
    const QList<QStringList> before = grid;
    const int written = PasteIntoGrid(grid, columns, row, column, GridTextToCells(text), false);
    // Reading back by index relies on the grid still holding one row per line, in the same order.
    for (qsizetype r = 0; r < grid.size(); ++r) {
        if (grid[r][cashColumn] != before[r][cashColumn])
            day.lines[r].cash = ParseDecimal(grid[r][cashColumn]);
        if (grid[r][cashColumn + 1] != before[r][cashColumn + 1])
            day.lines[r].card = ParseDecimal(grid[r][cashColumn + 1]);
    }
    return written;
}

QDate GoToLastCashDay(Database& db, const Clock& serverClock)
{
    // MAX over no rows is NULL, which converts to an invalid QDate. Rows dated after the server's
    // today are ignored.
    return db.scalar(QStringLiteral("SELECT MAX(kkdate) FROM kkassira WHERE kkdate<=?"), {serverClock.today()}).toDate();
}

CashSaveOutcome SaveCashDay(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                            const CashSaveInput& input)
{
    try {
        // The server's date decides what counts as today, not the workstation's clock.
        const QDate today = serverClock.today();
        RunInTransaction(db, Isolation::ReadCommitted, [&] {
            // Every save of the book waits here for the one before it, so a day is never
            // computed from figures another workstation is changing.
            db.exec(QStringLiteral("INSERT INTO torv_locks (name) VALUES ('kkassira') ON DUPLICATE KEY UPDATE name=name"));
            // This read comes after the lock row, so it sees the figures left by the previous
            // save.
            const StoredDay stored = ReadStoredDay(db, input.date, true);
            const StoredRow* summary = stored.summary();
            // Only a day that is already stored, is not today, and belongs to a non-admin is
            // refused. A new past day passes this check.
            if (summary && input.date != today && !IsAdmin(session))
                throw SaveRefused();

            // The typed initial accumulation is used only when there is neither an earlier summary
            // nor a stored day, and R then stays zero.
            Amount P = input.initialAccumulation, R;
            if (stored.previous.contains(0)) {
                P = stored.previous.value(0).reading;
                R = stored.previous.value(0).balance;
            } else if (summary) {
                StoredOpening(stored, P, R);
            }

            // The typed sections, then those another workstation stored for the day.
            struct Line {
                int section;
                Amount cash, card, oldEnd;
            };
            QList<Line> lines;
            QList<CashSectionInput> inputs;
            QSet<int> seen;
            // The first occurrence of a section wins, so typed figures override stored ones.
            // Stored sections that were not typed keep their stored cash and card.
            auto add = [&](int section, const Amount& cash, const Amount& card) {
                if (section < 1 || section > kMaxSection || seen.contains(section))
                    return;
                seen.insert(section);
                const Amount start = stored.previous.value(section).reading;
                // oldEnd is the reading stored for this day, or the start when the section has no
                // row that day. A new section therefore shifts its later rows by its full takings.
                Amount oldEnd = start;
                for (const StoredRow& r : stored.rows)
                    if (r.section == section)
                        oldEnd = r.reading;
                // lines and inputs grow together, so index i matches across them and in
                // f.sections.
                lines.append({section, cash, card, oldEnd});
                inputs.append({section, start, cash, card});
            };
            for (const CashSaveInput::Line& l : input.lines)
                add(l.section, l.cash, l.card);
            for (const StoredRow& r : stored.rows)
                add(r.section, r.cash, r.card);

            const CashDayFigures f = DayCalc(P, R, inputs, input.returned, input.banked);
            // A day not stored yet moves the later days by its own takings and cash flow.
            const Amount oldAccumulation = summary ? summary->reading : P;
            const Amount oldBalance = summary ? summary->balance : R;

            // The summary row comes first, with nalik and beznal set to zero. Each section adds a
            // tuple with vozvrat, sdanovbank and ostatok set to zero, and params follow the
            // placeholder order. Existing rows for the date and section are overwritten by the ON
            // DUPLICATE KEY clause.
            QString sql = QStringLiteral("INSERT INTO kkassira (kkdate,kksekc,nakonrab,nalik,beznal,vozvrat,sdanovbank,ostatok) "
                                         "VALUES (?,0,?,0,0,?,?,?)");
            QVariantList params{input.date, Dec(f.accumulation), Dec(Kopecks(input.returned)), Dec(Kopecks(input.banked)),
                                Dec(f.balance)};
            for (qsizetype i = 0; i < lines.size(); ++i) {
                sql += QStringLiteral(",(?,?,?,?,?,0,0,0)");
                params << input.date << lines[i].section << Dec(f.sections[i].end) << Dec(Kopecks(lines[i].cash))
                       << Dec(Kopecks(lines[i].card));
            }
            sql += QStringLiteral(" ON DUPLICATE KEY UPDATE nakonrab=VALUES(nakonrab), nalik=VALUES(nalik), "
                                  "beznal=VALUES(beznal), vozvrat=VALUES(vozvrat), sdanovbank=VALUES(sdanovbank), "
                                  "ostatok=VALUES(ostatok)");
            db.exec(sql, params);

            // Example: a new day with P 1000 and takings 500 gives oldAccumulation 1000 and
            // f.accumulation 1500. Every later summary row then gains 500. Saving a stored day
            // again unchanged gives zero and skips the update.
            const Amount dA = f.accumulation - oldAccumulation;
            const Amount dB = f.balance - oldBalance;
            if (!dA.isZero() || !dB.isZero())
                db.exec(QStringLiteral("UPDATE kkassira SET nakonrab=nakonrab+?, ostatok=ostatok+? WHERE kksekc=0 AND kkdate>?"),
                        {Dec(dA), Dec(dB), input.date});
            // Each section's delta moves only that section's later readings, and their cash and
            // card stay as they are. Each later reading still equals the previous one plus its
            // takings.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const Amount d = f.sections[i].end - lines[i].oldEnd;
                if (!d.isZero())
                    db.exec(QStringLiteral("UPDATE kkassira SET nakonrab=nakonrab+? WHERE kksekc=? AND kkdate>?"),
                            {Dec(d), lines[i].section, input.date});
            }
        });
    } catch (const SaveRefused&) {
        ui.notify(CashText::AttentionTitle, CashText::AdminOnlyPast);
        return CashSaveOutcome::Refused;
    } catch (const DbError& e) {
        // Only SaveRefused and DbError are caught here; other exception types leave the function.
        AppendLog(session.ProgramFolder, session.CurrentUserName, CashText::OperationSave, e.text());
        ui.error(CashText::ErrorTitle, e.text());
        return CashSaveOutcome::Failed;
    }
    // Reached only when RunInTransaction returned without throwing.
    ui.notify(CashText::SavedTitle, CashText::Saved);
    return CashSaveOutcome::Saved;
}

QStringList CashBookChainProblems(Database& db)
{
    // Walks the whole book in date and section order. Section readings are carried across days in
    // `last`, and summary figures are carried in accumulation and balance.
    QStringList problems;
    QHash<int, Amount> last;
    // `first` stays true until the first day that has a summary row. That day is not checked and
    // only sets the base.
    bool first = true;
    Amount accumulation, balance;
    QDate day;
    bool summary = false;
    Amount dayA, dayB, returned, banked, takings, cash;
    QStringList wrong;
    // Runs at each change of date and once after the loop, to judge the day just finished.
    auto flush = [&] {
        if (!day.isValid())
            return;
        if (!summary)
            wrong << QStringLiteral("нет итоговой строки");
        else if (!first) {
            if (dayA != accumulation + takings)
                wrong << QStringLiteral("накопление %1, ожидалось %2").arg(dayA.toText(2), (accumulation + takings).toText(2));
            if (dayB != balance + cash - returned - banked)
                wrong << QStringLiteral("остаток %1, ожидалось %2")
                             .arg(dayB.toText(2), (balance + cash - returned - banked).toText(2));
        }
        if (!wrong.isEmpty())
            problems << day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(": ") + wrong.join(QStringLiteral("; "));
        // A day without a summary leaves the base untouched, so the next day is compared with the
        // last day that had one.
        if (summary) {
            accumulation = dayA;
            balance = dayB;
            first = false;
        }
        wrong.clear();
        summary = false;
        takings = cash = Amount();
    };
    QSqlQuery q = db.exec(QStringLiteral("SELECT kkdate, kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok "
                                         "FROM kkassira ORDER BY kkdate, kksekc"));
    while (q.next()) {
        const QDate d = q.value(0).toDate();
        if (d != day) {
            flush();
            day = d;
        }
        const int section = q.value(1).toInt();
        if (section == 0) {
            summary = true;
            dayA = AmountValue(q, 2);
            returned = AmountValue(q, 5);
            banked = AmountValue(q, 6);
            dayB = AmountValue(q, 7);
            continue;
        }
        const Amount reading = AmountValue(q, 2);
        const Amount taken = AmountValue(q, 3) + AmountValue(q, 4);
        // The first row of a section only sets its base. Example: last reading 700 and takings 300
        // expect 1000; any other reading is reported.
        if (last.contains(section) && reading != last.value(section) + taken)
            wrong << QStringLiteral("секция %1: показание %2, ожидалось %3")
                         .arg(section)
                         .arg(reading.toText(2), (last.value(section) + taken).toText(2));
        last[section] = reading;
        takings += taken;
        cash += AmountValue(q, 3);
    }
    flush();
    return problems;
}

QString CashOrderItem::caption() const
{
    return CashText::RkoItem(number, date.toString(QStringLiteral("dd.MM.yyyy")), returned.toText(2));
}

QList<CashOrderItem> CashOrderList(Database& db, int year)
{
    QList<CashOrderItem> items;
    // Only summary rows with a positive returned amount within the calendar year are listed.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, vozvrat, kkdate FROM kkassira WHERE kksekc=0 AND vozvrat>0 "
                                         "AND kkdate BETWEEN ? AND ? ORDER BY kkdate, id"),
                          {QDate(year, 1, 1), QDate(year, 12, 31)});
    while (q.next())
        items.append({q.value(0).toInt(), int(items.size()) + 1, q.value(2).toDate(), AmountValue(q, 1)});
    return items;
}

namespace {

CashSheetCell Text(int row, int col, const QString& text)
{
    // The kind is left at its default; only Money and Integer set it.
    CashSheetCell c;
    c.row = row;
    c.col = col;
    c.text = text;
    return c;
}

CashSheetCell Money(int row, int col, const Amount& a)
{
    CashSheetCell c;
    c.row = row;
    c.col = col;
    c.kind = CashSheetCell::Kind::Money;
    c.money = a;
    return c;
}

CashSheetCell Integer(int row, int col, qint64 n)
{
    CashSheetCell c;
    c.row = row;
    c.col = col;
    c.kind = CashSheetCell::Kind::Integer;
    c.integer = n;
    return c;
}

// Columns A through K.
constexpr int kColumns = 11;
constexpr int kFirstDataRow = 5; // row 6 of the sheet

} // namespace

CashSheet CashBookSheet(Database& db, const QDate& first, const QDate& last)
{
    CashSheet s;
    // Row 0 holds the title, merged across all eleven columns.
    s.header << Text(0, 0, CashText::SheetTitle);
    s.merges << CashSheetMerge{0, 0, 0, 10};
    // The three header rows (sheet rows 2-4).
    const struct {
        int r, c;
        const char* text;
    } head[] = {
        {1, 0, "Дата"},
        {1, 1, "Показания  нарастающего оборота"},
        {2, 1, "на начало рабочего дня"},
        {3, 1, "сумма"},
        {3, 2, "подпись"},
        {2, 3, "на конец дня"},
        {1, 4, "Сумма выручки за день"},
        {2, 4, "всего"},
        {2, 5, "в том числе"},
        {3, 5, "наличными денежными средствами"},
        {3, 6, "при расчете с использованием банковских карт"},
        {1, 7, "Возвращено денежных сумм"},
        {1, 8, "Сдано в кассу банка"},
        {1, 9, "остаток на конец дня"},
        {1, 10, "подпись кассира"},
    };
    for (const auto& h : head)
        s.header << Text(h.r, h.c, QString::fromUtf8(h.text));
    // "A2:A4", "B2:D2", "E2:G2", "F3:G3", "E3:E4", "B3:C3", "D3:D4", "H2:H4" ... "K2:K4"
    s.merges << CashSheetMerge{1, 0, 3, 0} << CashSheetMerge{1, 1, 1, 3} << CashSheetMerge{1, 4, 1, 6}
             << CashSheetMerge{2, 5, 2, 6} << CashSheetMerge{2, 4, 3, 4} << CashSheetMerge{2, 1, 2, 2}
             << CashSheetMerge{2, 3, 3, 3};
    // Columns H to K are each merged down over header rows 1 to 3.
    for (int c = 7; c < kColumns; ++c)
        s.merges << CashSheetMerge{1, c, 3, c};
    // Row 4 numbers the columns 1 to 11.
    for (int c = 0; c < kColumns; ++c)
        s.header << Integer(4, c, c + 1);

    // Seeded from the rows before `first` and updated as each day is emitted, so a row's start is
    // the previous reading even across the period's days.
    QHash<int, Amount> reading; // the latest reading of each section (0: the accumulation)
    QSqlQuery prev = db.exec(PreviousRowsSql(false), {first});
    while (prev.next())
        reading.insert(prev.value(0).toInt(), AmountValue(prev, 1));

    struct Row {
        int section;
        Amount reading, cash, card, returned, banked, balance;
    };
    int row = kFirstDataRow;
    QDate day;
    QList<Row> rows;
    auto flush = [&] {
        if (!day.isValid())
            return;
        // Every date with rows counts, whether or not it has a summary.
        ++s.days;
        Amount cash, card;
        for (const Row& r : std::as_const(rows))
            if (r.section != 0) {
                cash += r.cash;
                card += r.card;
            }
        // The summary row is emitted first, then each section row.
        for (const Row& r : std::as_const(rows)) {
            if (r.section != 0)
                continue;
            CashSheetCell d;
            d.row = row;
            d.kind = CashSheetCell::Kind::Date;
            d.date = day;
            // The book's first day opens with its own figures less its takings, as the tab shows it.
            const Amount start = reading.contains(0) ? reading.value(0) : r.reading - cash - card;
            s.body << d << Money(row, 1, start) << Money(row, 3, r.reading) << Money(row, 4, cash + card)
                   << Money(row, 5, cash) << Money(row, 6, card) << Money(row, 7, r.returned) << Money(row, 8, r.banked)
                   << Money(row, 9, r.balance);
            // The next day's summary starts from this day's end.
            reading.insert(0, r.reading);
            ++row;
        }
        for (const Row& r : std::as_const(rows)) {
            if (r.section == 0)
                continue;
            // A section with no earlier reading starts from a default amount. Columns 2 and 10
            // (the signatures) stay empty in both kinds of row.
            s.body << Integer(row, 0, r.section) << Money(row, 1, reading.value(r.section)) << Money(row, 3, r.reading)
                   << Money(row, 4, r.cash + r.card) << Money(row, 5, r.cash) << Money(row, 6, r.card)
                   << Text(row, 7, CashText::Dash) << Text(row, 8, CashText::Dash) << Text(row, 9, CashText::Dash);
            reading.insert(r.section, r.reading);
            ++row;
        }
        rows.clear();
    };
    QSqlQuery q = db.exec(QStringLiteral("SELECT kkdate, kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok "
                                         "FROM kkassira WHERE kkdate BETWEEN ? AND ? ORDER BY kkdate, kksekc"),
                          {first, last});
    while (q.next()) {
        const QDate d = q.value(0).toDate();
        if (d != day) {
            flush();
            day = d;
        }
        rows.append({q.value(1).toInt(), AmountValue(q, 2), AmountValue(q, 3), AmountValue(q, 4), AmountValue(q, 5),
                     AmountValue(q, 6), AmountValue(q, 7)});
    }
    flush();
    // With no rows, lastRow is 4, so only the header gets borders.
    s.lastRow = row - 1;
    return s;
}

void WriteCashBookSheet(const CashSheet& sheet, const QString& path)
{
    // In-memory mode is needed because the blank fill, the merges and the header writes revisit
    // earlier rows, and merges refuse streaming.
    XlsxWriter x(path, XlsxWriter::Mode::InMemory);
    XlsxFormat base;
    base.font = QStringLiteral("Arial");
    base.size = 10;
    XlsxFormat f = base;
    f.align = XlsxFormat::Align::Center;
    f.valign = XlsxFormat::VAlign::Center;
    // The title format is centred with no border. The heading format adds wrap and a border, and
    // `f = base` then resets so later formats do not inherit the wrap.
    const int title = x.format(f);
    f.wrap = true;
    f.border = XlsxFormat::Border::Continuous;
    const int head = x.format(f);
    f = base;
    f.border = XlsxFormat::Border::Continuous;
    const int text = x.format(f);
    f.align = XlsxFormat::Align::Center;
    const int centred = x.format(f);
    f = base;
    f.border = XlsxFormat::Border::Continuous;
    f.numberFormat = XlsxMoneyFormat;
    const int money = x.format(f);
    f.numberFormat = XlsxDateFormat;
    const int date = x.format(f);

    const double widths[kColumns] = {11, 14, 9, 14, 13, 13, 13, 12, 12, 12, 10};
    for (int c = 0; c < kColumns; ++c)
        x.columnWidth(c, c, widths[c]);
    x.fitToPageWidth();
    // Heights apply to the three heading rows 1 to 3.
    x.rowHeight(1, 47);
    x.rowHeight(2, 15);
    x.rowHeight(3, 15);

    // Every cell of the table gets its border, filled or not.
    for (int r = 1; r <= qMax(sheet.lastRow, kFirstDataRow - 1); ++r)
        for (int c = 0; c < kColumns; ++c)
            x.blank(r, c, r < kFirstDataRow ? head : text);
    // Merges are written over the blank-filled heading cells. Their text comes from the header
    // cell at the merge's top-left, and row 0 takes the title format.
    for (const CashSheetMerge& m : sheet.merges) {
        QString t;
        for (const CashSheetCell& c : sheet.header)
            if (c.row == m.firstRow && c.col == m.firstCol)
                t = c.text;
        x.merge(m.firstRow, m.firstCol, m.lastRow, m.lastCol, t, m.firstRow == 0 ? title : head);
    }
    // Header cells inside a merge were already written with it and are skipped, so no plain write
    // lands inside a merged range.
    auto inMerge = [&](int r, int c) {
        for (const CashSheetMerge& m : sheet.merges)
            if (r >= m.firstRow && r <= m.lastRow && c >= m.firstCol && c <= m.lastCol)
                return true;
        return false;
    };
    for (const CashSheetCell& c : sheet.header) {
        if (inMerge(c.row, c.col))
            continue;
        if (c.kind == CashSheetCell::Kind::Integer)
            x.integer(c.row, c.col, c.integer, centred);
        else
            x.string(c.row, c.col, c.text, head);
    }
    // Dashes are written centred, amounts use the money format, section numbers are written
    // centred, and dates use the date format.
    for (const CashSheetCell& c : sheet.body) {
        switch (c.kind) {
        case CashSheetCell::Kind::Text:
            x.string(c.row, c.col, c.text, centred);
            break;
        case CashSheetCell::Kind::Money:
            x.number(c.row, c.col, c.money, money);
            break;
        case CashSheetCell::Kind::Integer:
            x.integer(c.row, c.col, c.integer, centred);
            break;
        case CashSheetCell::Kind::Date:
            x.date(c.row, c.col, c.date, date);
            break;
        }
    }
    // If close() throws, the file is already removed, and the XlsxError reaches the caller.
    x.close();
}

QString ExportCashBook(DocumentContext& ctx, const QDate& first, const QDate& last)
{
    // The kind name is passed to WriteNewDocument with the period and the time.
    const QString kind = QStringLiteral("kniga_kassira");
    QString file;
    try {
        // The wait scope object is destroyed when the try block is left, before any error or open
        // call below.
        WaitScope wait(ctx.ui, CashText::ExportProgress);
        const CashSheet sheet = CashBookSheet(ctx.db, first, last);
        // A period with no stored dates writes nothing and returns an empty string.
        if (sheet.days == 0) {
            ctx.ui.information(DocTexts::Attention, CashText::NothingInPeriod);
            return {};
        }
        // The temporary directory and the file in it are removed when `temp` goes out of scope, so
        // the bytes are read into memory first.
        QTemporaryDir temp;
        if (!temp.isValid())
            throw XlsxError(DocTexts::CannotWrite.arg(temp.path()));
        const QString path = temp.filePath(QStringLiteral("kniga.xlsx"));
        WriteCashBookSheet(sheet, path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw XlsxError(DocTexts::CannotWrite.arg(path));
        // The name part is the two period ends as yyyyMMdd stamps joined by a hyphen.
        file = WriteNewDocument(ctx.programFolder, kind, first.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-")
                                    + last.toString(QStringLiteral("yyyyMMdd")),
                                ctx.clock.now(), f.readAll(), QStringLiteral("xlsx"));
    } catch (const XlsxError& e) {
        // All three error kinds are logged with the user's name, shown, and answered with an empty
        // string.
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, CashText::OperationExport, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    } catch (const DocxError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, CashText::OperationExport, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    } catch (const DbError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, CashText::OperationExport, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    }
    // The sheet is opened only after a successful write.
    if (ctx.open)
        OpenProducedSheet(ctx.ui, file);
    return file;
}
