/*
 * Holds the basket-tab actions that read stock and prices and write a basket's stored header or
 * its warehouse rows. Additions go from a goods lookup through the stock check in MayAddToBasket
 * and the serial choice into a row picked by TargetRow, then recalculate the draft. Header writes
 * go through GuardedWrite, which row-locks the stored header and checks the edit rule and open
 * period inside the same transaction before running the change. Each action reports refusals and
 * database errors to the user itself and returns false, so callers only act on a true result.
 */
#include "sales/basket_actions.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "db/value_helpers.h"
#include "sales/texts.h"
#include "warehouse/goods.h"

#include <QSqlQuery>

namespace {

// A rule refusal thrown inside a transaction; `notification` selects notify() over information()
// when it is shown.
struct Refusal {
    QString text;
    bool notification = false;
};

void Show(Interaction& ui, const Refusal& r)
{
    if (r.notification)
        ui.notify(BasketText::ErrorTitle, r.text);
    else
        ui.information(BasketText::Attention, r.text);
}

// Locks the stored header and applies the edit rule and the open period to it.
void LockForWrite(BasketContext& c, int id)
{
    // FOR UPDATE keeps the header row locked until the transaction ends, so status, owner and date
    // can't change between these checks and the caller's write.
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT status, IFNULL(id_users,0), date FROM korzsp WHERE id=? FOR UPDATE"), {id});
    if (!q.next())
        throw Refusal{BasketText::NotFound.arg(id)};
    // BasketEditRefusal returns a non-empty text when the edit is not allowed; that text becomes a
    // notification-style refusal.
    if (const QString r = BasketEditRefusal(c.session, q.value(0).toInt(), q.value(1).toInt()); !r.isEmpty())
        throw Refusal{r, true};
    // The stored date is checked against the server's date, not the local clock.
    if (!InOpenPeriod(c.session, q.value(2).toDate(), c.serverClock.today()))
        throw Refusal{RightsText::ClosedPeriodEdit};
}

// Runs `work` after LockForWrite in one transaction; refusals and errors are shown.
bool GuardedWrite(BasketContext& c, int id, const std::function<void()>& work)
{
    // A Refusal from LockForWrite or `work` leaves RunInTransaction and is caught below, so the
    // result is false and the UI has already been told why.
    try {
        RunInTransaction(c.db, [&] {
            LockForWrite(c, id);
            work();
        });
        return true;
    } catch (const Refusal& r) {
        Show(c.ui, r);
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
    }
    return false;
}

// The goods' own row, else the first empty one, else a new row at the end.
int TargetRow(BasketDraft& d, int goodsId)
{
    // Precedence: an existing line for the same goods is reused first, so adding the same item
    // again increases its quantity instead of adding a duplicate line.
    for (int i = 0; i < d.rows.size(); ++i)
        if (d.rows[i].isLine() && d.rows[i].goods() == goodsId)
            return i;
    for (int i = 0; i < d.rows.size(); ++i)
        if (!d.rows[i].isLine())
            return i;
    // Can grow d.rows; callers must take references into d.rows only after this call.
    d.rows.append(BasketRow());
    return int(d.rows.size() - 1);
}

} // namespace

bool MayAddToBasket(const Amount& quantity, const Amount& inRow, const Amount& remaining, const Amount& reserve,
                    const Amount& ownReserve)
{
    // Reserve held by this basket's own stored lines is not counted against it. Example: remaining
    // 10, reserve 6, own 2 gives available 6; adding 4 to a row holding 3 passes the first test (4
    // ≤ 6) but fails the second (7 > 6).
    const Amount available = remaining - (reserve - ownReserve);
    return quantity <= available && inRow + quantity <= available;
}

bool AddGoodsToBasket(BasketContext& c, BasketDraft& d, int goodsId, const Amount& quantity,
                      const SerialChooser& chooseSerial)
{
    try {
        TTovarInfo info;
        QSqlQuery g = c.db.exec(QStringLiteral("SELECT sklad.naim, ttn.cena, IFNULL(ttn.sn,''), ttn.nds FROM sklad "
                                               "JOIN ttn ON ttn.id=sklad.id_ttn WHERE sklad.id_ttn=?"),
                                {goodsId});
        // The query runs before this test, so a non-positive id is still sent to the database but
        // is always rejected here.
        if (goodsId <= 0 || !g.next() || !GoodsInfo(c.db, goodsId, info)) {
            c.ui.information(BasketText::Attention, BasketText::GoodsNotFound.arg(goodsId));
            return false;
        }
        const QString name = g.value(0).toString();
        const Amount gross = AmountValue(g, 1);
        const QString sn = g.value(2).toString();
        const Amount rate = AmountValue(g, 3);

        const int row = TargetRow(d, goodsId);
        // An empty target row counts as zero already held.
        const Amount inRow = d.rows[row].isLine() ? ParseDecimal(d.rows[row].quantity) : Amount();
        Amount own;
        // Only a saved basket (d.id non-zero) can have stored lines; for an unsaved one `own`
        // stays zero, so all of the reserve counts against the addition.
        if (d.id != 0) {
            own = AmountValue(c.db.scalar(QStringLiteral("SELECT IFNULL(SUM(korzina.kolvo),0) FROM korzina JOIN korzsp "
                                                         "ON korzsp.id=korzina.id_korzsp WHERE korzsp.id=? AND "
                                                         "korzsp.status IN (1,2) AND korzina.id_ttn=?"),
                                          {d.id, goodsId}));
        }
        if (!MayAddToBasket(quantity, inRow, info.ostatok, info.rezerv, own)) {
            c.ui.information(BasketText::Attention, NotInStockText(name, quantity, info.rezerv));
            return false;
        }
        QString serial;
        // A chooser is used only when the goods have no serial of their own but the serial table
        // lists some for them. A missing chooser or Cancel ends without any message.
        if (sn.isEmpty() && c.db.scalar(QStringLiteral("SELECT id FROM serial WHERE id_ttn=? LIMIT 1"), {goodsId}).isValid()) {
            const std::optional<int> chosen = chooseSerial ? chooseSerial(goodsId) : std::nullopt;
            if (!chosen)
                return false;
            QSqlQuery s = c.db.exec(QStringLiteral("SELECT ser, status FROM serial WHERE id=? AND id_ttn=?"), {*chosen, goodsId});
            if (!s.next())
                return false;
            // A serial with status 2 is refused with the SerialSold text.
            if (s.value(1).toInt() == 2) {
                c.ui.information(BasketText::Attention, BasketText::SerialSold);
                return false;
            }
            serial = s.value(0).toString();
        }
        BasketRow& r = d.rows[row];
        // A reused empty row is reset first, so no leftover fields from earlier edits remain.
        if (!r.isLine())
            r = BasketRow();
        r.goodsId = QString::number(goodsId);
        r.name = name;
        // A chosen serial always wins. Otherwise a serial already on the row is kept, and the
        // goods' own serial fills only a blank one.
        if (!serial.isEmpty())
            r.serial = serial;
        else if (r.serial.isEmpty())
            r.serial = sn;
        r.quantity = (inRow + quantity).toText();
        // The goods' VAT rate is stored in the draft for the later recalc().
        d.rates.goods.insert(goodsId, rate);
        if (d.layout == BasketLayout::Vat) {
            // In the VAT layout the net price comes from NetFromGross with the quantity being
            // added, and the rate goes into its own column. The plain layout keeps the gross
            // price.
            r.price = NetFromGross(gross, quantity, rate).net.toText(2);
            r.rate = rate.toText();
        } else {
            r.price = gross.toText(2);
        }
        d.dirty = true;
        d.recalc();
        return true;
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
}

bool AddTypedGoods(BasketContext& c, BasketDraft& d, int goodsId, const SerialChooser& chooseSerial)
{
    if (goodsId <= 0)
        return false;
    try {
        // No warehouse value is treated as unknown goods. The warehouse-access check runs before
        // AddGoodsToBasket, which then adds a quantity of 1.
        const QVariant warehouse = c.db.scalar(QStringLiteral("SELECT id_skladname FROM sklad WHERE id_ttn=?"), {goodsId});
        if (!warehouse.isValid()) {
            c.ui.information(BasketText::Attention, BasketText::GoodsNotFound.arg(goodsId));
            return false;
        }
        if (!HasWarehouseAccess(c.db, warehouse.toInt(), c.session.CurrentUserId)) {
            c.ui.information(BasketText::Attention, RightsText::NoWarehouseAccess);
            return false;
        }
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
    return AddGoodsToBasket(c, d, goodsId, Amount::fromInt(1), chooseSerial);
}

int AddAllListed(Database& db, BasketDraft& d, const QList<ListedGoods>& items)
{
    QList<int> ids;
    for (const ListedGoods& g : items)
        ids.append(g.id);
    // Rates for all items are fetched in one call and merged into the draft before any row is
    // filled.
    const QHash<int, Amount> rates = GoodsRates(db, ids);
    for (auto it = rates.cbegin(); it != rates.cend(); ++it)
        d.rates.goods.insert(it.key(), it.value());
    // Appends one more empty row than there are items, so TargetRow always finds an empty row and
    // at least one empty row is left afterwards.
    for (int i = 0; i <= items.size(); ++i)
        d.rows.append(BasketRow());
    for (const ListedGoods& g : items) {
        BasketRow& r = d.rows[TargetRow(d, g.id)];
        if (!r.isLine())
            r = BasketRow();
        r.goodsId = QString::number(g.id);
        r.name = g.name;
        r.serial = g.serial;
        r.quantity = g.remaining.toText();
        if (d.layout == BasketLayout::Vat) {
            const Amount rate = d.rates.of(g.id);
            // A zero or negative remaining quantity gets price "0,00" instead of a net computed
            // from it.
            r.price = g.remaining > Amount() ? NetFromGross(ParseDecimal(g.priceText), g.remaining, rate).net.toText(2)
                                             : QStringLiteral("0,00");
            r.rate = rate.toText();
        } else {
            r.price = g.priceText;
        }
    }
    d.dirty = true;
    d.recalc();
    // Counts items, not rows: items that share an id land on one row, and the later item
    // overwrites it.
    return int(items.size());
}

QHash<int, Amount> GoodsRetailPrices(Database& db, const QList<int>& ids)
{
    QHash<int, Amount> out;
    QList<int> goods;
    // Drops non-positive and duplicate ids; with none left, no query runs and the result is empty.
    // Ids missing from ttn are simply absent from the hash.
    for (int id : ids)
        if (id > 0 && !goods.contains(id))
            goods.append(id);
    if (goods.isEmpty())
        return out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, cena FROM ttn WHERE id IN (%1)").arg(IdList(goods)));
    while (q.next())
        out.insert(q.value(0).toInt(), AmountValue(q, 1));
    return out;
}

void UsePurchasePrices(Database& db, BasketDraft& d)
{
    QList<int> ids;
    for (const BasketRow& r : d.rows)
        if (r.goods() != 0 && !ids.contains(r.goods()))
            ids.append(r.goods());
    if (ids.isEmpty())
        return;
    QHash<int, QPair<Amount, Amount>> prices; // net, with VAT
    // The second column rounds net plus VAT to two places, e.g. stoim 100 with nds 20 gives
    // 120.00.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, stoim, ROUND(stoim+(stoim*nds/100),2) FROM ttn WHERE id IN (%1)")
                              .arg(IdList(ids)));
    while (q.next())
        prices.insert(q.value(0).toInt(), {AmountValue(q, 1), AmountValue(q, 2)});
    for (BasketRow& r : d.rows) {
        // Lines whose goods have no ttn row keep their current price.
        if (r.goods() == 0 || !prices.contains(r.goods()))
            continue;
        const auto p = prices.value(r.goods());
        r.price = (d.layout == BasketLayout::Vat ? p.first : p.second).toText(2);
    }
    d.dirty = true;
    d.recalc();
}

bool MoveToWarehouse(BasketContext& c, const BasketDraft& d, int warehouseId)
{
    QList<int> ids;
    for (const BasketRow& r : d.rows)
        if (r.goods() != 0 && !ids.contains(r.goods()))
            ids.append(r.goods());
    // The confirmation is asked only after the cheap checks pass, so an empty basket or a bad
    // warehouse id never prompts.
    if (ids.isEmpty() || warehouseId <= 0 || !c.ui.question(BasketText::MoveConfirm).accepted)
        return false;
    try {
        // The wait indicator lives for the whole try block and ends before the error or success
        // message is shown.
        WaitScope wait(c.ui, BasketText::MoveWait);
        RunInTransaction(c.db, [&] {
            // Moves every warehouse row of those goods, not just the quantities in the basket.
            c.db.execute(QStringLiteral("UPDATE sklad SET id_skladname=? WHERE id_ttn IN (%1)").arg(IdList(ids)), {warehouseId});
        });
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
    c.ui.notify(BasketText::InfoTitle, BasketText::Moved);
    return true;
}

bool BindBasketClient(BasketContext& c, BasketDraft& d, int clientId)
{
    if (d.id == 0 || clientId <= 0)
        return false;
    QString name;
    // Uses the organization name, or the person's name when the organization is empty. If the
    // client row is missing, the name stays empty but the binding is still written.
    const bool ok = GuardedWrite(c, d.id, [&] {
        c.db.execute(QStringLiteral("UPDATE korzsp SET id_klients=? WHERE id=?"), {clientId, d.id});
        QSqlQuery q = c.db.exec(QStringLiteral("SELECT organization, fio FROM klients WHERE id=?"), {clientId});
        if (q.next())
            name = q.value(0).toString().isEmpty() ? q.value(1).toString() : q.value(0).toString();
    });
    // The draft changes only after the transaction has committed, so a refusal or error leaves it
    // unchanged.
    if (ok) {
        d.clientId = clientId;
        d.clientName = name;
    }
    return ok;
}

bool UnbindBasketClient(BasketContext& c, BasketDraft& d)
{
    if (d.id == 0)
        return false;
    const bool ok = GuardedWrite(c, d.id, [&] {
        c.db.execute(QStringLiteral("UPDATE korzsp SET id_klients=0 WHERE id=?"), {d.id});
    });
    if (ok) {
        d.clientId = 0;
        d.clientName = BasketText::ClientRemoved;
    }
    return ok;
}

bool ChangeBasketOwner(BasketContext& c, BasketDraft& d, int userId)
{
    if (d.id == 0 || userId <= 0)
        return false;
    // Administrator only. Unlike the other header writes, this one skips LockForWrite, so the edit
    // rule and open period are not checked.
    if (!IsAdmin(c.session)) {
        c.ui.notify(BasketText::ErrorTitle, BasketText::AdminOnlyOwner);
        return false;
    }
    try {
        QString name;
        RunInTransaction(c.db, [&] {
            // A count other than 1 alone is not a refusal. A second lookup confirms the header is
            // really gone, so setting the owner to the current value (which may report zero
            // affected rows) still succeeds.
            if (c.db.execute(QStringLiteral("UPDATE korzsp SET id_users=? WHERE id=?"), {userId, d.id}) != 1 &&
                !c.db.scalar(QStringLiteral("SELECT id FROM korzsp WHERE id=?"), {d.id}).isValid())
                throw Refusal{BasketText::NotFound.arg(d.id)};
            name = c.db.scalar(QStringLiteral("SELECT name FROM users WHERE id=?"), {userId}).toString();
        });
        d.ownerId = userId;
        d.ownerName = name;
        return true;
    } catch (const Refusal& r) {
        Show(c.ui, r);
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
    }
    return false;
}

bool RequireBasketClient(BasketContext& c, BasketDraft& d, const std::function<void()>& bind)
{
    int stored = 0;
    try {
        // An unsaved basket counts as having no client.
        if (d.id != 0)
            stored = c.db.scalar(QStringLiteral("SELECT id_klients FROM korzsp WHERE id=?"), {d.id}).toInt();
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
    if (stored != 0)
        return true;
    c.ui.notify(BasketText::InfoTitle, BasketText::ChooseClient);
    // Returns false even after `bind` has run, so the caller has to check again before going on.
    if (bind)
        bind();
    return false;
}

QList<ReservingBasket> ReservingBasketList(Database& db, int goodsId)
{
    QList<ReservingBasket> out;
    // DISTINCT lists each basket once, even when it holds several lines of the goods. Baskets
    // without a client get an empty organization.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT k.id, k.date, IFNULL(c.organization,'') FROM korzina "
                                         "JOIN korzsp k ON k.id=korzina.id_korzsp LEFT JOIN klients c ON c.id=k.id_klients "
                                         "WHERE k.status IN (1,2) AND korzina.id_ttn=? ORDER BY k.id"),
                          {goodsId});
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toString()});
    return out;
}
