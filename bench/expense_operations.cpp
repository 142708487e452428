/*
 * Builds the expense and fixed-asset benchmark operations. The first two share one year pointer,
 * and each of their prepares recomputes it with BusiestYear. The sort operation reads the year's
 * list untimed and times only the key building and the stable sort. The fixed-assets operation has
 * no prepare and works from the server's current date.
 */
#include "expense_operations.h"

#include "core/clock.h"
#include "db/server_clock.h"
#include "db/value_helpers.h"
#include "sales/expenses.h"
#include "warehouse/fixed_assets.h"

#include <QSqlQuery>
#include <algorithm>
#include <memory>

namespace {

// table and column are pasted into the SQL text; the callers here pass literals. An empty table
// gives NULL, which reads as 0.
int BusiestYear(Database& db, const char* table, const char* column)
{
    return db
        .scalar(QStringLiteral("SELECT YEAR(%2) FROM %1 GROUP BY YEAR(%2) ORDER BY COUNT(*) DESC LIMIT 1")
                    .arg(QString::fromLatin1(table), QString::fromLatin1(column)))
        .toInt();
}

} // namespace

std::vector<BenchOperation> ExpenseOperations()
{
    std::vector<BenchOperation> ops;
    auto year = std::make_shared<int>(0);
    {
        BenchOperation op;
        op.key = QStringLiteral("expenses_year");
        op.title = QStringLiteral("Расходы за год");
        op.prepare = [year](OpContext& c) { *year = BusiestYear(*c.db, "rashodi", "date"); };
        op.run = [year](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            r.rows = int(RefreshExpenseList(*c.db, *year).size());
            r.statements = c.db->statementCount() - before;
            // For 2022 the range is '2022-01-01' up to, but not including, '2023-01-01'.
            r.comparisonSql = QStringLiteral("SELECT * FROM rashodi WHERE date>='%1-01-01' AND date<'%2-01-01' ORDER BY date DESC")
                                  .arg(*year)
                                  .arg(*year + 1);
            return r;
        };
        ops.push_back(op);
    }
    {
        // A header click: the keys computed once per row, then the sort.
        auto rows = std::make_shared<QList<ExpenseRow>>();
        BenchOperation op;
        op.key = QStringLiteral("expenses_sort");
        op.title = QStringLiteral("Расходы за год: сортировка по сумме");
        op.prepare = [year, rows](OpContext& c) {
            *year = BusiestYear(*c.db, "rashodi", "date");
            *rows = RefreshExpenseList(*c.db, *year);
        };
        op.run = [rows](OpContext&) {
            OpRun r;
            const int column = int(ExpenseColumn::Sum);
            QList<std::pair<QVariant, int>> keys;
            keys.reserve(rows->size());
            // Each row's key is computed once and paired with its index, so the comparator never
            // reads the rows.
            for (int i = 0; i < rows->size(); ++i)
                keys.append({ExpenseSortKey(column, (*rows)[i].cell(column)), i});
            // stable_sort keeps rows with equal sums in their list order.
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return ExpenseSortLess(a.first, b.first); });
            QList<ExpenseRow> sorted;
            sorted.reserve(rows->size());
            // Rebuilds the list in sorted order from the saved indices.
            for (const auto& k : keys)
                sorted.append((*rows)[k.second]);
            r.rows = int(sorted.size());
            return r;
        };
        ops.push_back(op);
    }
    {
        BenchOperation op;
        op.key = QStringLiteral("fixed_assets");
        op.title = QStringLiteral("Основные средства с суммой за квартал");
        op.run = [](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            const QDate today = ServerClock(*c.db).today();
            r.rows = int(ReadFixedAssets(*c.db, true, false, today).size());
            (void)QuarterDepreciation(*c.db, today.year(), (today.month() - 1) / 3, false);
            r.statements = c.db->statementCount() - before;
            return r;
        };
        ops.push_back(op);
    }
    return ops;
}
