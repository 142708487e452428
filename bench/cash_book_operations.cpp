/*
 * Builds three cashier-book operations on the kkassira table. Each prepare picks a stored day or
 * year with StoredDayBefore, and the run lambda reads it through a shared pointer. The save
 * operation also uses beforeEach, outside the timed part, to load the day and build the input that
 * run saves.
 */
#include "cash_book_operations.h"

#include "core/session.h"
#include "db/server_clock.h"
#include "payroll/cash_book.h"

#include <QDir>
#include <memory>

namespace {

// Sections passed to every LoadCashDay call here.
const QList<int> kSections = {1, 4};

// A stored day about `yearsBack` years before the book's last one.
QDate StoredDayBefore(Database& db, int yearsBack)
{
    // An empty book throws, which stops the operation's prepare.
    const QDate last = db.scalar(QStringLiteral("SELECT MAX(kkdate) FROM kkassira")).toDate();
    if (!last.isValid())
        throw DbError(QStringLiteral("книга кассира пуста"));
    // Finds the latest day with a section-0 row on or before the last day moved back yearsBack
    // years. For example, a last day of 2024-06-30 with yearsBack 3 gives the latest such day up
    // to 2021-06-30.
    const QDate day = db.scalar(QStringLiteral("SELECT MAX(kkdate) FROM kkassira WHERE kksekc=0 AND kkdate<=?"),
                                {last.addYears(-yearsBack)})
                          .toDate();
    // A smaller book than that: its first day.
    return day.isValid() ? day : db.scalar(QStringLiteral("SELECT MIN(kkdate) FROM kkassira WHERE kksekc=0")).toDate();
}

// Formats dates for the literals in the comparison queries.
QString Dashed(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

BenchOperation CashDayLoadOperation()
{
    auto day = std::make_shared<QDate>();
    BenchOperation op;
    op.key = QStringLiteral("cash_day_load");
    op.title = QStringLiteral("Книга кассира: загрузить день");
    op.prepare = [day](OpContext& c) { *day = StoredDayBefore(*c.db, 1); };
    op.run = [day](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        const CashDay d = LoadCashDay(*c.db, *day, kSections);
        r.statements = c.db->statementCount() - before;
        // Counts the day's lines, plus one when the day itself is stored.
        r.rows = int(d.lines.size()) + (d.stored ? 1 : 0);
        r.comparisonSql = QStringLiteral("SELECT kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok FROM kkassira "
                                         "WHERE kkdate='%1'")
                              .arg(Dashed(*day));
        return r;
    };
    return op;
}

BenchOperation CashDaySaveOperation()
{
    // Target lives across runs, so edits keeps counting from one run to the next.
    struct Target {
        QDate day;
        CashSaveInput input;
        int edits = 0;
    };
    auto target = std::make_shared<Target>();
    BenchOperation op;
    op.key = QStringLiteral("cash_day_save");
    op.title = QStringLiteral("Книга кассира: сохранить изменённый день 3 года назад");
    op.prepare = [target](OpContext& c) { target->day = StoredDayBefore(*c.db, 3); };
    // Every run changes the day's cash of section 1 by a kopeck, up and back down, so the
    // book is restored after every second run.
    op.beforeEach = [target](OpContext& c) {
        const CashDay d = LoadCashDay(*c.db, target->day, kSections);
        CashSaveInput in;
        in.date = d.date;
        for (const CashDayLine& l : d.lines)
            in.lines.append({l.section, l.cash, l.card});
        in.returned = d.returned;
        in.banked = d.banked;
        if (in.lines.isEmpty())
            throw DbError(QStringLiteral("у дня нет секций"));
        // Only the first line changes: +100 raw when edits is even, -100 when it is odd.
        in.lines[0].cash += Amount::fromRaw(target->edits++ % 2 == 0 ? 100 : -100);
        target->input = in;
    };
    op.run = [target](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        // The admin session and server clock are built inside the timed run, after the statement
        // counter is read.
        Session admin;
        admin.CurrentUserId = 1;
        admin.CurrentUserGroup = GroupAdmin;
        admin.AdminMode = true;
        admin.ProgramFolder = c.programFolder;
        const ServerClock clock(*c.db);
        // Any outcome other than Saved is reported as an error. The statements are still counted.
        if (SaveCashDay(*c.db, admin, clock, c.ui, target->input) != CashSaveOutcome::Saved)
            r.error = QStringLiteral("день не сохранён");
        r.statements = c.db->statementCount() - before;
        return r;
    };
    return op;
}

BenchOperation CashExportYearOperation()
{
    auto year = std::make_shared<int>(0);
    BenchOperation op;
    op.key = QStringLiteral("cash_export_year");
    op.title = QStringLiteral("Книга кассира в Excel за год");
    op.prepare = [year](OpContext& c) { *year = StoredDayBefore(*c.db, 1).year(); };
    op.run = [year](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        const QDate first(*year, 1, 1), last(*year, 12, 31);
        const CashSheet sheet = CashBookSheet(*c.db, first, last);
        r.statements = c.db->statementCount() - before;
        // The row count is taken from the sheet's last row less four, so it follows the layout
        // that CashBookSheet fills.
        r.rows = sheet.lastRow - 4;
        r.comparisonSql = QStringLiteral("SELECT kkdate, kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok "
                                         "FROM kkassira WHERE kkdate BETWEEN '%1' AND '%2' ORDER BY kkdate, kksekc")
                              .arg(Dashed(first), Dashed(last));
        // The spreadsheet is written after the statement count is taken, into the data folder. The
        // same file name is overwritten on every run.
        WriteCashBookSheet(sheet, QDir(c.folder).filePath(QStringLiteral("kniga_kassira.xlsx")));
        return r;
    };
    return op;
}
