/*
 * Benchmark operations for the stock movement tab and for the repair phase of the consistency
 * check. Each movement operation picks its target year and goods code once in prepare. The target
 * is kept behind a shared_ptr that the prepare and run lambdas both capture, so every copy of the
 * BenchOperation sees it. Each run performs the search as the tab does, then renders the tab's own
 * statement with its values written in as the comparison query. The repair operation seeds broken
 * lines before each run, untimed, and times only the repair.
 */
#include "movement_operations.h"

#include "db/consistency.h"
#include "db/value_helpers.h"
#include "warehouse/stock_movement.h"
#include "warehouse/ui/movement_tab.h"

#include <QDate>
#include <memory>

namespace {

// The statement with its values written in, for the mariadb client.
QString Inlined(const QString& sql, const QVariantList& params)
{
    // Each '?' takes the next parameter in order. Dates become quoted dashed dates, strings are
    // quoted, and any other type is written as its toString() text, so numbers go in bare.
    QString out;
    int next = 0;
    for (const QChar c : sql) {
        if (c != u'?') {
            out += c;
            continue;
        }
        const QVariant v = params.value(next++);
        out += v.typeId() == QMetaType::QDate ? SqlQuote(SqlDateDashed(v.toDate()))
               : v.typeId() == QMetaType::QString ? SqlQuote(v.toString())
                                                  : v.toString();
    }
    return out;
}

// The latest year with sales, and the goods sold most often.
struct MovementTarget {
    int year = 0;
    qint64 goods = 0;
};

// year is the year of the latest sale. goods is the id_ttn with the most prodal rows, with ties
// going to the smallest id.
void FindTarget(OpContext& c, MovementTarget& t)
{
    t.year = c.db->scalar(QStringLiteral("SELECT YEAR(MAX(dateprod)) FROM prodal")).toInt();
    t.goods = c.db->scalar(QStringLiteral("SELECT id_ttn FROM prodal GROUP BY id_ttn ORDER BY COUNT(*) DESC, id_ttn LIMIT 1")).toLongLong();
}

BenchOperation ListOperation()
{
    auto target = std::make_shared<MovementTarget>();
    BenchOperation op;
    op.key = QStringLiteral("movement_year");
    op.title = QStringLiteral("Движение по складу за год");
    op.prepare = [target](OpContext& c) { FindTarget(c, *target); };
    op.run = [target](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            MovementQuery q;
            q.filter.year = target->year;
            // This call and the first page are both inside the timed work. Only the page's size is
            // kept, as the row count.
            MovementWaybillItems(*c.db, target->year);
            r.rows = int(MovementSearchPage(*c.db, q, 0, MovementListModel::FirstPageSize).size());
            QVariantList params;
            // MovementPageSql fills params for its placeholders, which Inlined then writes in.
            r.comparisonSql = Inlined(MovementPageSql(q, params, 0, MovementListModel::FirstPageSize), params);
        });
    };
    return op;
}

BenchOperation TotalsOperation(const QString& key, const QString& title, bool allYears, bool byCode)
{
    auto target = std::make_shared<MovementTarget>();
    BenchOperation op;
    op.key = key;
    op.title = title;
    op.prepare = [target](OpContext& c) { FindTarget(c, *target); };
    // Captures the target pointer and both flags by value, so each operation built here keeps its
    // own settings.
    op.run = [=](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            MovementFilter f;
            // byCode also loads the first page before the totals, and allYears is then ignored.
            // With neither flag set, the filter is limited to the target year. With allYears
            // alone, the filter stays empty.
            if (byCode) {
                f.code = target->goods;
                MovementQuery q;
                q.filter = f;
                MovementSearchPage(*c.db, q, 0, MovementListModel::FirstPageSize);
            } else if (!allYears) {
                f.year = target->year;
            }
            const MovementTotals t = MovementSearchTotals(*c.db, f);
            r.rows = int(t.records);
            // Zero records counts as a failure, so an empty data set cannot pass as a fast run.
            if (t.records == 0)
                r.error = QStringLiteral("нет записей");
            QVariantList params;
            r.comparisonSql = Inlined(MovementTotalsSql(f, params), params);
        });
    };
    return op;
}

// 1 000 findings seeded before each run (untimed) and found; the repair alone is timed.
// They are lines that only the repair removes again, so the data stay as generated.
BenchOperation RepairOperation()
{
    // Shared by beforeEach and run: the findings gathered before a run are exactly the ones that
    // run repairs.
    auto found = std::make_shared<QList<ConsistencyFinding>>();
    BenchOperation op;
    op.key = QStringLiteral("consistency_repair");
    op.title = QStringLiteral("Проверить ошибки: исправление 1 000 находок");
    op.beforeEach = [found](OpContext& c) {
        // Both offsets lie 1 000 000 past the current largest id. For example, with a largest
        // korzsp id of 40 000, the basket lines point at baskets 1 040 000 + ttn id, which do not
        // exist. 500 basket lines plus 500 stock rows give the 1 000 findings the run expects,
        // provided ttn has at least 500 rows.
        const qint64 lostBasket = c.db->scalar(QStringLiteral("SELECT IFNULL(MAX(id),0)+1000000 FROM korzsp")).toLongLong();
        const qint64 lostGoods = c.db->scalar(QStringLiteral("SELECT IFNULL(MAX(id),0)+1000000 FROM ttn")).toLongLong();
        c.db->exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) "
                                  "SELECT ?+id, id, naim, 1, cena FROM ttn ORDER BY id LIMIT 500"),
                   {lostBasket});
        c.db->exec(QStringLiteral("INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim, status) "
                                  "SELECT ?+id, 1, 0, naim, 0 FROM ttn ORDER BY id LIMIT 500"),
                   {lostGoods});
        *found = FindConsistencyFaults(*c.db);
    };
    op.run = [found](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            // Repairs are given a backup folder under the program folder.
            const ConsistencyRepairResult result = RepairConsistencyFaults(*c.db, *found, c.programFolder + QStringLiteral("backup/"));
            r.rows = result.repairedFindings;
            // Anything other than exactly 1000 repaired findings is reported as an error with the
            // count.
            if (result.repairedFindings != 1000)
                r.error = QStringLiteral("исправлено %1 из 1000").arg(result.repairedFindings);
        });
    };
    return op;
}

} // namespace

// The order of these pushes is the order of the rows in the report.
void AddMovementOperations(std::vector<BenchOperation>& ops)
{
    ops.push_back(ListOperation());
    ops.push_back(TotalsOperation(QStringLiteral("movement_year_totals"), QStringLiteral("Движение по складу: итоги за год"), false, false));
    ops.push_back(TotalsOperation(QStringLiteral("movement_all_totals"), QStringLiteral("Движение по складу: итоги за все годы"), true, false));
    ops.push_back(TotalsOperation(QStringLiteral("movement_code"), QStringLiteral("Движение по складу по коду товара"), false, true));
}

std::vector<BenchOperation> MovementRepairOperations()
{
    return {RepairOperation()};
}
