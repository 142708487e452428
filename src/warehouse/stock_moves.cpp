/*
 * Reassigns stock rows of table sklad, matched by id_ttn, to a warehouse or a category through
 * batched UPDATE statements run inside one transaction. MoveGoodsToWarehouse and
 * AssignGoodsCategory do this directly. The two "ВСЁ" flows first ask for confirmation when there
 * are more than 50 items, then run the same update while a wait window shows progress.
 */
#include "warehouse/stock_moves.h"

#include "core/interaction.h"
#include "db/connection.h"
#include "warehouse/goods.h"
#include "warehouse/stock_texts.h"

namespace {

// Splits ids into slices of chunkSize and sends each as one UPDATE ... IN (...) with the value
// bound. For example, 2500 ids at 1000 give three statements of 1000, 1000 and 500 ids. The column
// name goes into the statement text, so only the fixed column names are passed. chunkSize must be
// positive, or the loop never advances.
void updateChunked(Database& db, const QString& column, const QList<int>& ids, int value, int chunkSize,
                   const std::function<void(int)>& progress = {})
{
    RunInTransaction(db, [&] {
        for (int from = 0; from < ids.size(); from += chunkSize) {
            db.exec(QStringLiteral("UPDATE sklad SET %1=? WHERE id_ttn IN (%2)").arg(column, IdList(ids.mid(from, chunkSize))),
                    {value});
            // progress gets the number of items done so far, capped at ids.size(): 1000, then
            // 2000, then 2500 rather than 3000.
            if (progress)
                progress(int(std::min<qsizetype>(from + chunkSize, ids.size())));
        }
    });
}

// Up to 50 items go ahead without a question; above that the user's answer decides.
bool confirmed(Interaction& ui, int count, const QString& question)
{
    return count <= 50 || ui.question(question).accepted;
}

} // namespace

void MoveGoodsToWarehouse(Database& db, const QList<int>& ids, int warehouseId, int chunkSize)
{
    updateChunked(db, QStringLiteral("id_skladname"), ids, warehouseId, chunkSize);
}

void AssignGoodsCategory(Database& db, const QList<int>& ids, int categoryId, int chunkSize)
{
    updateChunked(db, QStringLiteral("id_skladkateg"), ids, categoryId, chunkSize);
}

bool MoveAllToWarehouse(Database& db, Interaction& ui, const QList<int>& ids, int warehouseId, int chunkSize)
{
    if (!confirmed(ui, int(ids.size()), StockText::MoveAllQuestion(int(ids.size()))))
        return false;
    // The wait window's maximum is the item count, the same scale the progress callback reports
    // in.
    WaitScope wait(ui, StockText::Moving, int(ids.size()));
    updateChunked(db, QStringLiteral("id_skladname"), ids, warehouseId, chunkSize, [&](int n) { wait.progress(n); });
    return true;
}

bool AssignAllToCategory(Database& db, Interaction& ui, const QList<int>& ids, int categoryId, int chunkSize)
{
    if (!confirmed(ui, int(ids.size()), StockText::GroupAllQuestion(int(ids.size()))))
        return false;
    WaitScope wait(ui, StockText::Moving, int(ids.size()));
    updateChunked(db, QStringLiteral("id_skladkateg"), ids, categoryId, chunkSize, [&](int n) { wait.progress(n); });
    return true;
}
