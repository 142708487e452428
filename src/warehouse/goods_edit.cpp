/*
 * Reads the editable warehouse fields of an item and writes back only the fields the user changed.
 * The new status is checked against the remaining stock read under the item's row lock.
 * LoadGoodsEdit gives the `loaded` snapshot that ApplyGoodsEdit later compares with the edited
 * copy; a pair from different items writes nothing.
 */
#include "warehouse/goods_edit.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "warehouse/goods.h"
#include "warehouse/stock_texts.h"

#include <QSqlQuery>

bool LoadGoodsEdit(Database& db, int goodsId, GoodsEdit& edit)
{
    // A NULL status or extra info is read as 0 or empty, so a later comparison with the edited
    // copy does not see it as changed.
    QSqlQuery q = db.exec(QStringLiteral("SELECT naim, IFNULL(status,0), IFNULL(dopinf,''), bonus FROM sklad WHERE id_ttn=?"),
                          {goodsId});
    if (!q.next())
        return false;
    edit.id = goodsId;
    edit.naim = q.value(0).toString();
    edit.status = q.value(1).toInt();
    edit.dopinf = q.value(2).toString();
    edit.bonus = AmountValue(q, 3);
    return true;
}

ApplyResult ApplyGoodsEdit(Database& db, const Session& session, Interaction& ui, const GoodsEdit& loaded,
                           const GoodsEdit& edited, bool checks)
{
    // A blank name is never written, and the whole edit is dropped.
    if (edited.id == 0 || edited.id != loaded.id || edited.naim.trimmed().isEmpty())
        return ApplyResult::NothingChanged;
    const bool mayBonus = session.CurrentUserGroup == GroupAdmin || session.CurrentUserGroup == GroupChief;
    QStringList sets;
    QVariantList params;
    // Compared trimmed, so added spaces alone change nothing. `sets` and `params` grow in step, so
    // each placeholder meets its own value.
    if (edited.naim.trimmed() != loaded.naim.trimmed()) {
        sets << QStringLiteral("naim=?");
        params << edited.naim.trimmed();
    }
    if (edited.dopinf.trimmed() != loaded.dopinf.trimmed()) {
        sets << QStringLiteral("dopinf=?");
        params << edited.dopinf.trimmed();
    }
    const bool statusChanged = edited.status != loaded.status;
    if (statusChanged) {
        sets << QStringLiteral("status=?");
        params << edited.status;
    }
    if (mayBonus && edited.bonus != loaded.bonus) {
        sets << QStringLiteral("bonus=?");
        params << edited.bonus.toPlainText(2);
    }
    if (sets.isEmpty())
        return ApplyResult::NothingChanged;
    // The id goes last, for the WHERE placeholder after the SET list.
    params << edited.id;

    ApplyResult result = ApplyResult::Written;
    QString notice;
    QString message;
    RunInTransaction(db, Isolation::ReadCommitted, [&] {
        // The body starts from Written with no texts each time it runs.
        result = ApplyResult::Written;
        notice.clear();
        message.clear();
        LockGoods(db, {edited.id});
        TTovarInfo now;
        if (!GoodsInfo(db, edited.id, now)) {
            result = ApplyResult::NothingChanged;
            return;
        }
        // Uses the remaining quantity read after the lock, not the panel's. A remainder of 0 with
        // a change to in stock is refused.
        if (statusChanged && checks && edited.status == GoodsInStock && !(now.ostatok > Amount())) {
            notice = StockText::CannotSetInStock;
            result = ApplyResult::Refused;
            return;
        }
        if (statusChanged && checks && edited.status == GoodsNone && now.ostatok > Amount()) {
            notice = StockText::CannotSetNone;
            result = ApplyResult::Refused;
            return;
        }
        // Decided by the stored status, so a fixed asset leaves that state only in admin mode,
        // even without checks.
        if (statusChanged && now.status == GoodsFixedAsset) {
            if (!session.AdminMode) {
                message = StockText::OnlyAdminFixedAssets;
                result = ApplyResult::Refused;
                return;
            }
            db.exec(QStringLiteral("DELETE FROM osn_sredstva WHERE id_ttn=?"), {edited.id});
        }
        db.exec(QStringLiteral("UPDATE sklad SET ") + sets.join(u',') + QStringLiteral(" WHERE id_ttn=?"), params);
    });
    // The dialogs come after the transaction, so no lock is held while the user reads them.
    if (!notice.isEmpty())
        ui.notify(StockText::InfoTitle, notice);
    if (!message.isEmpty())
        ui.information(StockText::MessageCaption, message);
    return result;
}
