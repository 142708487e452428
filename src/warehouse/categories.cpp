/*
 * Implements the rename, add and delete actions of the categories and warehouses window on
 * skladkateg or skladname, picked by kind. Each action checks its preconditions and rights first,
 * shows any refusal through Interaction and returns false before the database is touched.
 */
#include "warehouse/categories.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "warehouse/stock_texts.h"

namespace {

// Only these two literals are spliced into the SQL through arg, so the table name never comes from
// input.
QString table(KategoryKind kind)
{
    return kind == KategoryKind::Categories ? QStringLiteral("skladkateg") : QStringLiteral("skladname");
}

bool mayEditWarehouses(const Session& s, Interaction& ui)
{
    // Any group value at or above GroupSeller is refused. Categories never pass through this
    // check.
    if (s.CurrentUserGroup >= GroupSeller) {
        ui.information(StockText::MessageCaption, StockText::OnlyChiefWarehouses);
        return false;
    }
    return true;
}

} // namespace

bool RenameKategoryItem(Database& db, const Session& session, Interaction& ui, KategoryKind kind, int id,
                        const QString& name)
{
    if (id == 0) {
        ui.information(StockText::MessageCaption, StockText::ChooseCategory);
        return false;
    }
    if (kind == KategoryKind::Warehouses && !mayEditWarehouses(session, ui))
        return false;
    db.exec(QStringLiteral("UPDATE %1 SET naim=? WHERE id=?").arg(table(kind)), {name, id});
    return true;
}

bool AddKategoryItem(Database& db, const Session& session, Interaction& ui, KategoryKind kind, const QString& name)
{
    if (kind == KategoryKind::Warehouses && !mayEditWarehouses(session, ui))
        return false;
    db.insert(QStringLiteral("INSERT INTO %1 (naim) VALUES (?)").arg(table(kind)), {name});
    return true;
}

bool DeleteKategoryItem(Database& db, const Session& session, Interaction& ui, KategoryKind kind, int id)
{
    if (id == 0) {
        ui.information(StockText::MessageCaption, StockText::ChooseCategory);
        return false;
    }
    if (kind == KategoryKind::Warehouses) {
        if (!mayEditWarehouses(session, ui))
            return false;
        // Deleting a warehouse also needs admin mode. The group check runs first, so a seller sees
        // the group message instead.
        if (!session.AdminMode) {
            ui.information(StockText::MessageCaption, StockText::OnlyAdmin);
            return false;
        }
        // The goods of a deleted warehouse go to warehouse 1, which must therefore stay.
        if (id == 1) {
            ui.information(StockText::MessageCaption, StockText::WarehouseOneStays);
            return false;
        }
    }
    // The confirmation comes after every rights check, so a refused user is never asked.
    if (!ui.question(StockText::ConfirmDelete).accepted)
        return false;
    // Each branch's statements run in one transaction, so no goods keep pointing at a deleted row
    // when a later statement fails.
    RunInTransaction(db, [&] {
        if (kind == KategoryKind::Categories) {
            db.exec(QStringLiteral("DELETE FROM skladkateg WHERE id=?"), {id});
            // Goods of the deleted category get category 0, that is none.
            db.exec(QStringLiteral("UPDATE sklad SET id_skladkateg=0 WHERE id_skladkateg=?"), {id});
        } else {
            db.exec(QStringLiteral("DELETE FROM skladname WHERE id=?"), {id});
            db.exec(QStringLiteral("UPDATE sklad SET id_skladname=1 WHERE id_skladname=?"), {id});
            db.exec(QStringLiteral("DELETE FROM access_sklad WHERE id_skladname=?"), {id});
        }
    });
    ui.information(StockText::MessageCaption, StockText::Deleted);
    return true;
}
