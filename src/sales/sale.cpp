/*
 * Carries out the sale operations: selling a basket, selling paid invoices, direct sales and
 * write-offs of one goods, cancelling a basket's sale, correcting or deleting a sale record, and
 * turning a basket into a return to the supplier. SaleBatch is the shared core. It locks the goods
 * in ascending order, reads stock, reserve and waybill date once, checks each line against what
 * earlier lines left, then writes every record together. Entry points work inside ReadCommitted
 * transactions and lock rows FOR UPDATE. Refusals are thrown as Refusal so the transaction rolls
 * back, and are shown afterwards.
 */
#include "sales/sale.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "counterparties/discount_cards.h"
#include "db/bulk_insert.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "sales/texts.h"
#include "warehouse/goods.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

const Amount Hundred = Amount::fromInt(100);

// A refusal found inside a transaction: thrown to roll it back, then shown.
struct Refusal {
    // Box is shown with information(), Notification with notify(). A Refusal with empty text shows
    // only the caller's cancellation notice.
    enum Kind { Box, Notification };
    QString text;
    Kind kind = Box;
};

void Show(Interaction& ui, const Refusal& r)
{
    if (r.kind == Refusal::Notification)
        ui.notify(SaleText::ErrorTitle, r.text);
    else
        ui.information(SaleText::Attention, r.text);
}

bool QuantityInRange(const Amount& q)
{
    // A quantity must be positive, at most 9999.999, and have no more than three decimals. 1.2345
    // fails because rounding it to three places changes it.
    return q > Amount() && q <= MaxSaleQuantity() && q.roundedHalfEven(3) == q;
}

// "12; 15; " of the baskets of status 1 or 2 holding the goods, `except` left out.
QString ReservingBasketsExcept(Database& db, int goodsId, int except)
{
    // Each basket id is followed by "; ", so the text keeps a trailing separator. The text is
    // empty when no other basket holds the goods.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT korzsp.id FROM korzina JOIN korzsp ON korzsp.id=korzina.id_korzsp "
                                         "WHERE korzsp.status IN (1,2) AND korzina.id_ttn=? AND korzsp.id<>? ORDER BY korzsp.id"),
                          {goodsId, except});
    QString text;
    while (q.next())
        text += q.value(0).toString() + QStringLiteral("; ");
    return text;
}

// The checks and the writes of sale records over a set of goods, in one transaction: the
// goods are locked and read once, each line is checked against what the lines before it
// left, and the records are written together. The lines may belong to several baskets sold
// one after the other (paid invoices): `setBasket` names the basket of the lines that follow.
class SaleBatch {
public:
    // A basket id of 0 means the lines belong to no basket. Such lines get no own-reserve
    // adjustment and no already-sold check.
    SaleBatch(Database& db, int basketId) : db_(db), basketId_(basketId) {}

    // Locks the goods (ascending) and reads their state. `ownReserve`: the basket's stored
    // lines count as reserve and are left out of it.
    void load(QList<int> ids, bool ownReserve)
    {
        const QString in = loadGoods(ids);
        // With no goods, or no basket, there is nothing basket-specific to read.
        if (in.isEmpty() || basketId_ == 0)
            return;
        if (ownReserve) {
            // The basket's own korzina quantities are taken off the reserve so that its own
            // reservation does not block its sale. For example, a reserve of 5, of which this
            // basket holds 3, leaves 2 counting against the line.
            QSqlQuery own = db_.exec(QStringLiteral("SELECT id_ttn, SUM(kolvo) FROM korzina WHERE id_korzsp=? AND id_ttn IN (%1) "
                                                    "GROUP BY id_ttn")
                                         .arg(in),
                                     {basketId_});
            while (own.next())
                if (auto it = states_.find(own.value(0).toInt()); it != states_.end())
                    it->reserve -= AmountValue(own, 1);
        }
        // Fills soldHere_, so a goods this basket has already sold is refused again.
        readSoldHere(in, QString::number(basketId_));
    }

    // The same for the lines of several baskets sold in turn as non-cash sales, which never
    // consult the reserve: the reserve is not adjusted per basket.
    void loadForNonCash(QList<int> ids, const QList<int>& baskets)
    {
        const QString in = loadGoods(ids);
        if (!in.isEmpty() && !baskets.isEmpty())
            readSoldHere(in, IdList(baskets));
        // Records that the reserve was not adjusted; add() asserts that only non-cash lines
        // follow.
        reserveExact_ = false;
    }

    // The already-sold check and the records that follow use this basket.
    void setBasket(int basketId) { basketId_ = basketId; }

    // The checks of one line in their order; on success the line is taken into the batch.
    QString add(int goodsId, int kind, const QDate& date, const Amount& q, int sellerId)
    {
        // The checks run in the order id, zero, range, known goods, waybill date, reserve, stock,
        // already sold, and the first failure returns its text. State changes only when every
        // check passes, so a refused line leaves the remaining stock untouched.
        Q_ASSERT(kind == SaleNonCash || reserveExact_);
        if (goodsId == 0)
            return SaleText::NoGoodsId;
        if (q.isZero())
            return SaleText::ZeroQuantity;
        if (!QuantityInRange(q))
            return SaleText::BadQuantity;
        auto it = states_.find(goodsId);
        if (it == states_.end())
            return SaleText::GoodsMissing.arg(goodsId);
        State& s = *it;
        const Amount after = s.remaining - q;
        if (s.waybillDate > date)
            return SaleText::BeforeWaybill;
        // For sales other than non-cash, the stock left after the line must cover the reserve.
        // With 10 remaining, a reserve of 4 and a quantity of 7, 3 is left, which is below 4. The
        // line is refused with the reserve text and the other reserving baskets.
        if (kind != SaleNonCash && after - s.reserve < Amount()) {
            if (s.reserve > Amount())
                return SaleText::InReserve.arg(s.reserve.toText(), ReservingBasketsExcept(db_, goodsId, basketId_));
            return SaleText::Oversell;
        }
        // Non-cash sales skip the reserve (the invoice is the reserving basket) but never
        // sell what is not there.
        if (after < Amount())
            return SaleText::Oversell;
        if (basketId_ != 0 && soldHere_.contains(SoldKey(basketId_, goodsId)))
            return SaleText::AlreadySold;
        // Later lines of the same goods see the reduced stock. With a basket set, a goods is taken
        // only once: with 10 left, a second line of 3 passes the stock check and fails as
        // AlreadySold. With basket 0, repeated lines pass until stock runs out.
        s.remaining = after;
        if (basketId_ != 0)
            soldHere_.insert(SoldKey(basketId_, goodsId));
        records_.append({goodsId, sellerId, basketId_, q, date, kind});
        return {};
    }

    bool empty() const { return records_.isEmpty(); }
    // What is left of the goods after the lines taken so far; nullopt for unknown goods.
    std::optional<Amount> remaining(int goodsId) const
    {
        const auto it = states_.constFind(goodsId);
        return it == states_.cend() ? std::nullopt : std::optional<Amount>(it->remaining);
    }
    // Unknown goods give a default, invalid QDate.
    QDate waybillDate(int goodsId) const { return states_.value(goodsId).waybillDate; }

    // Writes the records and the sold-out statuses; the id of the last record.
    int write()
    {
        if (records_.isEmpty())
            return 0;
        int last = 0;
        // A single record goes through a plain insert so its id can be returned. With several
        // records BulkInsert is used and the returned id stays 0.
        if (records_.size() == 1) {
            const Record& r = records_.first();
            // Quantities are stored as plain text with three decimals.
            last = int(db_.insert(QStringLiteral("INSERT INTO prodal (id_ttn,id_users,id_korzsp,kol,dateprod,typeprod) "
                                                 "VALUES (?,?,?,?,?,?)"),
                                  {r.goodsId, r.sellerId, r.basketId, r.quantity.toPlainText(3), r.date, r.kind}));
        } else {
            BulkInsert insert(db_, QStringLiteral("prodal"),
                              {QStringLiteral("id_ttn"), QStringLiteral("id_users"), QStringLiteral("id_korzsp"),
                               QStringLiteral("kol"), QStringLiteral("dateprod"), QStringLiteral("typeprod")});
            for (const Record& r : records_)
                insert.add({r.goodsId, r.sellerId, r.basketId, r.quantity.toPlainText(3), r.date, r.kind});
            insert.flush();
        }
        // A goods counts as sold out when nothing remains and its status is not GoodsNone;
        // sold-out goods get sklad status 2.
        QList<int> soldOut;
        for (auto it = states_.cbegin(); it != states_.cend(); ++it)
            if (it->remaining <= Amount() && it->status != GoodsNone)
                soldOut.append(it.key());
        if (!soldOut.isEmpty()) {
            std::sort(soldOut.begin(), soldOut.end());
            // Only goods this batch sold: the others keep their status.
            QSet<int> touched;
            for (const Record& r : records_)
                touched.insert(r.goodsId);
            soldOut.erase(std::remove_if(soldOut.begin(), soldOut.end(), [&](int id) { return !touched.contains(id); }),
                          soldOut.end());
            if (!soldOut.isEmpty())
                db_.execute(QStringLiteral("UPDATE sklad SET status=2 WHERE id_ttn IN (%1)").arg(IdList(soldOut)));
        }
        return last;
    }

private:
    struct State {
        int status = 0;
        Amount remaining;
        Amount reserve;
        QDate waybillDate;
    };
    struct Record {
        int goodsId;
        int sellerId;
        int basketId;
        Amount quantity;
        QDate date;
        int kind;
    };

    // The basket id fills the upper 32 bits and the goods id the lower 32. The goods id is cast to
    // unsigned so a sign bit cannot spread upward. Basket 3 with goods 7 gives 3·2³² + 7 =
    // 12884901895.
    static qint64 SoldKey(int basketId, int goodsId) { return (qint64(basketId) << 32) | quint32(goodsId); }

    // Locks and reads the goods; the id list for further reads, empty when there are none.
    QString loadGoods(QList<int> ids)
    {
        // Zeros are dropped and the ids sorted and deduplicated, so every batch takes its goods
        // locks in the same ascending order.
        ids.removeAll(0);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        if (ids.isEmpty())
            return {};
        LockGoods(db_, ids);
        const QString in = IdList(ids);
        // Goods without matching sklad and ttnsp rows never enter states_, so add() reports them
        // as GoodsMissing.
        QSqlQuery q = db_.exec(QStringLiteral("SELECT ttn.id, sklad.status, %1, %2, ttnsp.date FROM ttn "
                                              "JOIN sklad ON sklad.id_ttn=ttn.id JOIN ttnsp ON ttnsp.id=ttn.idsp %3"
                                              "WHERE ttn.id IN (%4)")
                                   .arg(GoodsRemainingSql(), GoodsReserveSql(), GoodsStockJoins(in), in));
        while (q.next()) {
            State s;
            s.status = q.value(1).toInt();
            s.remaining = AmountValue(q, 2);
            s.reserve = AmountValue(q, 3);
            s.waybillDate = q.value(4).toDate();
            states_.insert(q.value(0).toInt(), s);
        }
        return in;
    }

    // The goods the baskets have sold already (a second sale of them is refused).
    void readSoldHere(const QString& goodsIn, const QString& basketsIn)
    {
        // Reads (basket, goods) pairs already present in prodal for the given baskets.
        QSqlQuery sold = db_.exec(QStringLiteral("SELECT DISTINCT id_korzsp, id_ttn FROM prodal WHERE id_korzsp IN (%1) "
                                                 "AND id_ttn IN (%2)")
                                      .arg(basketsIn, goodsIn));
        while (sold.next())
            soldHere_.insert(SoldKey(sold.value(0).toInt(), sold.value(1).toInt()));
    }

    Database& db_;
    int basketId_;
    // False after loadForNonCash, when reserves still include the baskets' own lines.
    bool reserveExact_ = true;
    QHash<int, State> states_;
    // Pairs from SoldKey, both already stored and taken in this batch.
    QSet<qint64> soldHere_;
    // Records waiting for write(); nothing reaches prodal before it.
    QList<Record> records_;
};

// The stored header of a basket, read with its row locked.
struct StoredHeader {
    // Stays false when no korzsp row has the id.
    bool found = false;
    int status = 0;
    int owner = 0;
    QDate date;
};
// FOR UPDATE holds the basket row until the surrounding transaction ends. A NULL owner reads as 0.
StoredHeader LockBasket(Database& db, int id)
{
    StoredHeader h;
    QSqlQuery q = db.exec(QStringLiteral("SELECT status, IFNULL(id_users,0), date FROM korzsp WHERE id=? FOR UPDATE"), {id});
    if (q.next()) {
        h.found = true;
        h.status = q.value(0).toInt();
        h.owner = q.value(1).toInt();
        h.date = q.value(2).toDate();
    }
    return h;
}

} // namespace

QStringList BasketSaleKindNames()
{
    // These names differ from WarehouseSaleKindNames only in their last entry.
    return {QStringLiteral("Наличный"), QStringLiteral("Безналичный"), QStringLiteral("Карта"),
            QStringLiteral("Карта ХАЛВА"), QStringLiteral("Кредит"), QStringLiteral("Списать")};
}

QStringList WarehouseSaleKindNames()
{
    return {QStringLiteral("Наличный"), QStringLiteral("Безналичный"), QStringLiteral("Карта"),
            QStringLiteral("Карта ХАЛВА"), QStringLiteral("Кредит"), QStringLiteral("Собств. потребл.")};
}

Amount MaxSaleQuantity()
{
    // The upper bound QuantityInRange checks against.
    return Amount::fromDecimalText(u"9999.999");
}

Amount RoundSaleQuantity(const Amount& typed)
{
    // Half-even to three places: 1.0005 gives 1.000 and 1.0015 gives 1.002.
    return typed.roundedHalfEven(3);
}

SoldLine SellGoodsLine(Database& db, int goodsId, int kind, int basketId, const QDate& date, const Amount& quantity,
                       int sellerId)
{
    SoldLine result;
    const auto work = [&] {
        // Each run of the work starts from an empty result.
        result = {};
        SaleBatch batch(db, basketId);
        // Loading is skipped for id 0 or an out-of-range quantity. add() then returns NoGoodsId,
        // ZeroQuantity or BadQuantity before any goods lookup.
        if (goodsId != 0 && QuantityInRange(quantity)) {
            bool ownReserve = false;
            if (basketId != 0) {
                const QVariant status = db.scalar(QStringLiteral("SELECT status FROM korzsp WHERE id=?"), {basketId});
                // The own reserve is subtracted only when the basket exists and its status holds a
                // reserve.
                ownReserve = status.isValid() && BasketHoldsReserve(status.toInt());
            }
            batch.load({goodsId}, ownReserve);
        }
        result.error = batch.add(goodsId, kind, date, quantity, sellerId);
        if (result.ok())
            result.recordId = batch.write();
    };
    // Joins the caller's transaction when one is open; otherwise it opens its own.
    if (db.inTransaction())
        work();
    else
        RunInTransaction(db, Isolation::ReadCommitted, work);
    return result;
}

// Runs inside SellBasket's transaction. When any line fails it writes nothing and returns every
// failure, leaving the rollback to the caller.
QList<UnsoldLine> SellLines(Database& db, const BasketDraft& d, int kind, int sellerId, const QDate& today, int cardId,
                            int cardPercent)
{
    const int b = d.id;
    QList<int> ids;
    for (const BasketRow& r : d.rows)
        if (r.isLine() && r.goods() != 0)
            ids << r.goods();
    SaleBatch batch(db, b);
    batch.load(ids, b != 0 && BasketHoldsReserve(d.status));

    QList<UnsoldLine> unsold;
    QList<std::pair<int, QString>> serials;
    Amount purchase, discount;
    const Amount p = Amount::fromInt(cardId > 0 ? cardPercent : 0);
    for (const BasketRow& r : d.rows) {
        if (!r.isLine())
            continue;
        const Amount q = ParseDecimal(r.quantity);
        if (r.goods() != 0) {
            const QString error = batch.add(r.goods(), kind, d.date, q, sellerId);
            // Checking continues after a failure so that every unsold line is reported at once.
            if (!error.isEmpty())
                unsold.append({r.goods(), error});
            else if (!r.serial.trimmed().isEmpty())
                serials.append({r.goods(), r.serial});
        }
        if (p > Amount())
            discount += (p * q * ParseDecimal(r.price) / Hundred).roundedHalfUp(2);
        purchase += ParseDecimal(r.cost);
    }
    if (!unsold.isEmpty())
        return unsold;
    batch.write();
    // Serials are marked sold only after the records are written, and only for lines that carry
    // one.
    for (const auto& [goodsId, serial] : serials)
        db.execute(QStringLiteral("UPDATE serial SET status=2 WHERE id_ttn=? AND ser=?"), {goodsId, serial});
    if (b != 0)
        db.execute(QStringLiteral("UPDATE korzsp SET status=3, dateoplati=? WHERE id=?"), {d.date, b});
    if (p > Amount())
        db.execute(QStringLiteral("INSERT INTO client_shops (date,id_card,summ,skidka) VALUES (?,?,?,?)"),
                   {today, cardId, purchase.toPlainText(2), discount.toPlainText(2)});
    return {};
}

bool SellBasket(BasketContext& c, BasketDraft& d, int kind, const ActiveDiscountCard& card, QList<UnsoldLine>& unsold)
{
    unsold.clear();
    const QDate today = c.serverClock.today();
    // These checks run before the question, so a refused sale never asks.
    if (d.id != 0 && d.status == BasketClosed) {
        c.ui.notify(SaleText::ErrorTitle, SaleText::Closed);
        return false;
    }
    if (!InOpenPeriod(c.session, d.date, today)) {
        c.ui.notify(SaleText::InfoTitle, RightsText::ClosedPeriodSell);
        return false;
    }
    // A non-cash sale needs a saved basket.
    if (kind == SaleNonCash && d.id == 0) {
        c.ui.information(SaleText::Attention, SaleText::NonCashUnsaved);
        return false;
    }
    QString question = kind == SaleWriteOff ? SaleText::ConfirmWriteOff : SaleText::ConfirmSale;
    if (card.isSet())
        question += SaleText::ConfirmCard.arg(card.ownerName.isEmpty() ? QString()
                                                                        : QStringLiteral(" ( ") + card.ownerName + QStringLiteral(" )"));
    if (!c.ui.question(question).accepted)
        return false;
    // Edits of a saved basket reach the database first; the sale then reads what is stored.
    if (d.id != 0 && d.dirty && !SaveBasket(c, d, false))
        return false;

    // The lines actually sold: the stored basket for a saved one, the grid for an unsaved one.
    BasketDraft sold = d;
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            unsold.clear();
            sold = d;
            // For a saved basket, the row is locked, and status, rights and period are checked
            // again against the stored header. The stamp comparison catches edits made elsewhere
            // since the draft was read. The stored rows are then sold, keeping only the draft's
            // card percent.
            if (d.id != 0) {
                const StoredHeader h = LockBasket(c.db, d.id);
                if (!h.found)
                    throw Refusal{SaleText::NotFound.arg(d.id)};
                if (h.status == BasketClosed)
                    throw Refusal{SaleText::Closed, Refusal::Notification};
                if (const QString r = BasketEditRefusal(c.session, h.status, h.owner); !r.isEmpty())
                    throw Refusal{r, Refusal::Notification};
                if (!InOpenPeriod(c.session, h.date, today))
                    throw Refusal{RightsText::ClosedPeriodSell, Refusal::Notification};
                if (StoredBasketStamp(c.db, d.id) != d.stamp)
                    throw Refusal{BasketText::ChangedElsewhere};
                std::optional<BasketDraft> stored = ReadStoredBasket(c.db, d.id, d.rates.defaultRate);
                if (!stored)
                    throw Refusal{SaleText::NotFound.arg(d.id)};
                sold = *stored;
                sold.cardPercent = d.cardPercent;
            } else {
                // The grid as it would be saved: quantities of three decimals.
                for (BasketRow& r : sold.rows)
                    if (r.isLine())
                        r.quantity = ParseDecimal(r.quantity).roundedHalfEven(3).toPlainText();
                sold.recalc();
            }
            unsold = SellLines(c.db, sold, kind, c.session.CurrentUserId, today, card.cardId, card.percent);
            // The empty text shows only the cancellation notice. The caller still receives the
            // filled unsold list, since it is captured by reference.
            if (!unsold.isEmpty())
                throw Refusal{};
        });
    } catch (const Refusal& r) {
        if (!r.text.isEmpty())
            Show(c.ui, r);
        c.ui.notify(SaleText::ErrorTitle, SaleText::SaleCancelled);
        return false;
    } catch (const DbError& e) {
        c.ui.error(SaleText::ErrorTitle, e.text());
        c.ui.notify(SaleText::ErrorTitle, SaleText::SaleCancelled);
        return false;
    }
    if (d.id != 0) {
        // The sale is committed by now, so failing to re-read the stamp is ignored and the draft
        // still counts as closed.
        d.status = BasketClosed;
        try {
            d.stamp = StoredBasketStamp(c.db, d.id);
        } catch (const DbError&) {
        }
    }
    c.ui.notify(SaleText::BasketTitle, SaleText::Sold);
    return true;
}

QList<UnsoldLine> SellInvoiceOnPayment(Database& db, int basketId, const QDate& payDate)
{
    return SellInvoicesOnPayment(db, {{basketId, payDate}}).first();
}

QList<QList<UnsoldLine>> SellInvoicesOnPayment(Database& db, const QList<PaidInvoice>& invoices)
{
    // One list per invoice, at the same index as in `invoices`.
    QList<QList<UnsoldLine>> unsold(invoices.size());
    if (invoices.isEmpty())
        return unsold;
    if (!db.inTransaction()) {
        // Runs itself again inside a new transaction, where the inTransaction branch is taken.
        RunInTransaction(db, Isolation::ReadCommitted, [&] { unsold = SellInvoicesOnPayment(db, invoices); });
        return unsold;
    }
    QList<int> ids;
    for (const PaidInvoice& i : invoices)
        ids << i.basketId;
    // Basket headers are locked in ascending id order; id 0 and duplicates are dropped.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids.removeAll(0);
    if (ids.isEmpty())
        return unsold;

    QHash<int, StoredHeader> headers;
    QSqlQuery h = db.exec(QStringLiteral("SELECT id, status, IFNULL(id_users,0), date FROM korzsp WHERE id IN (%1) "
                                         "ORDER BY id FOR UPDATE")
                              .arg(IdList(ids)));
    QList<int> open;
    while (h.next()) {
        StoredHeader s;
        s.found = true;
        s.status = h.value(1).toInt();
        s.owner = h.value(2).toInt();
        s.date = h.value(3).toDate();
        headers.insert(h.value(0).toInt(), s);
        if (s.status != BasketClosed)
            open << h.value(0).toInt();
    }
    if (open.isEmpty())
        return unsold;

    struct Line {
        int goodsId;
        Amount quantity;
    };
    QHash<int, QList<Line>> linesOf;
    QList<int> goods;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id_korzsp, id_ttn, kolvo FROM korzina WHERE id_korzsp IN (%1) "
                                         "ORDER BY id_korzsp, id")
                              .arg(IdList(open)));
    while (q.next()) {
        linesOf[q.value(0).toInt()].append({q.value(1).toInt(), AmountValue(q, 2)});
        goods << q.value(1).toInt();
    }
    // Basket 0 at first: setBasket names each invoice's basket before its lines are added.
    SaleBatch batch(db, 0);
    batch.loadForNonCash(goods, open);

    // Each invoice in its turn sees what those before it sold; one listed twice is closed
    // by its first turn.
    QList<int> closed;
    for (int n = 0; n < invoices.size(); ++n) {
        const int basketId = invoices.at(n).basketId;
        const StoredHeader header = headers.value(basketId);
        // Missing, closed, or already handled baskets are skipped; their unsold lists stay empty.
        if (!header.found || header.status == BasketClosed || closed.contains(basketId))
            continue;
        closed << basketId;
        batch.setBasket(basketId);
        for (const Line& l : linesOf.value(basketId)) {
            if (l.goodsId == 0) // a free-text line: nothing to sell
                continue;
            const std::optional<Amount> left = batch.remaining(l.goodsId);
            Amount qty = l.quantity;
            // The quantity is capped at what remains: a line of 5 with 3 left sells 3. With
            // nothing left, the line is Oversell. Unknown goods have no remaining value, so add()
            // reports GoodsMissing.
            if (left && *left < qty)
                qty = *left;
            const QDate waybill = batch.waybillDate(l.goodsId);
            const QDate payDate = invoices.at(n).payDate;
            // The sale is dated on the pay date, or on the waybill date when that is later.
            const QDate date = waybill.isValid() && waybill > payDate ? waybill : payDate;
            const QString error = left && qty <= Amount() ? SaleText::Oversell
                                                          : batch.add(l.goodsId, SaleNonCash, date, qty, header.owner);
            if (!error.isEmpty())
                unsold[n].append({l.goodsId, error});
        }
    }
    // The lines that passed are written and every handled basket is closed, even when some of its
    // lines could not be sold.
    batch.write();
    std::sort(closed.begin(), closed.end());
    db.execute(QStringLiteral("UPDATE korzsp SET status=3 WHERE id IN (%1)").arg(IdList(closed)));
    return unsold;
}

// Returns the new record id, or 0 on any refusal or error.
int DirectSale(BasketContext& c, int goodsId, int kind, const QDate& date, const Amount& quantity,
               const WriteOffHooks& writeOff)
{
    if (goodsId == 0)
        return 0;
    if (!InOpenPeriod(c.session, date, c.serverClock.today())) {
        c.ui.information(SaleText::Attention, RightsText::ClosedPeriodSell);
        return 0;
    }
    if (kind == SaleNonCash) {
        c.ui.information(SaleText::Attention, SaleText::NonCashDirect);
        return 0;
    }
    WriteOffChoice choice;
    // The write-off choice is asked before the transaction; a nullopt answer cancels.
    if (kind == SaleWriteOff && writeOff.ask) {
        const std::optional<WriteOffChoice> asked = writeOff.ask(goodsId, quantity);
        if (!asked)
            return 0;
        choice = *asked;
    }
    SoldLine line;
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            // SellGoodsLine joins this transaction, so the record and the write-off booking commit
            // or roll back together.
            line = SellGoodsLine(c.db, goodsId, kind, 0, date, quantity, c.session.CurrentUserId);
            if (!line.ok())
                throw Refusal{line.error};
            // The recordId passed to book is the single record's id from write().
            if (kind == SaleWriteOff && writeOff.book)
                writeOff.book(c.db, line.recordId, goodsId, date, choice);
        });
    } catch (const Refusal& r) {
        c.ui.information(SaleText::Attention, QStringLiteral("ОШИБКА! ") + r.text);
        return 0;
    } catch (const DbError& e) {
        c.ui.error(SaleText::ErrorTitle, e.text());
        return 0;
    }
    if (kind == SaleWriteOff)
        c.ui.notify(SaleText::InfoTitle, SaleText::WrittenOff);
    else
        c.ui.notify(SaleText::InfoTitle, SaleText::SoldDirect);
    return line.recordId;
}

// Opens no transaction of its own; the caller supplies one, as CancelFromRegister does.
void CancelBasketSale(Database& db, int basketId)
{
    if (basketId == 0)
        return;
    QList<int> goods;
    // The basket's goods are read in ascending order so they are locked in the order SaleBatch
    // uses.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT id_ttn FROM prodal WHERE id_korzsp=? ORDER BY id_ttn"), {basketId});
    while (q.next())
        goods << q.value(0).toInt();
    LockGoods(db, goods);
    db.execute(QStringLiteral("DELETE FROM korzina_pay WHERE id_korzsp=?"), {basketId});
    // The serials this basket sold are for sale again.
    db.execute(QStringLiteral("UPDATE serial JOIN korzina ON korzina.id_ttn=serial.id_ttn AND korzina.serial=serial.ser "
                              "JOIN prodal ON prodal.id_korzsp=korzina.id_korzsp AND prodal.id_ttn=korzina.id_ttn "
                              "SET serial.status=0 WHERE korzina.id_korzsp=? AND serial.status=2"),
               {basketId});
    db.execute(QStringLiteral("DELETE FROM prodal WHERE id_korzsp=?"), {basketId});
    // Reopens the basket by setting status 0.
    db.execute(QStringLiteral("UPDATE korzsp SET status=0 WHERE id=?"), {basketId});
    if (!goods.isEmpty()) {
        const QString in = IdList(goods);
        // Sold-out goods (status 2) that have stock again after the deletion return to status 0.
        db.execute(QStringLiteral("UPDATE sklad JOIN ttn ON ttn.id=sklad.id_ttn %1SET sklad.status=0 "
                                  "WHERE sklad.status=2 AND %2>0 AND sklad.id_ttn IN (%3)")
                       .arg(GoodsStockJoins(in), GoodsRemainingSql(), in));
    }
}

bool CancelFromRegister(BasketContext& c, int basketId)
{
    if (basketId == 0)
        return false;
    const QDate today = c.serverClock.today();
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            const StoredHeader h = LockBasket(c.db, basketId);
            if (!h.found)
                throw Refusal{SaleText::NotFound.arg(basketId)};
            if (!InOpenPeriod(c.session, h.date, today))
                throw Refusal{RightsText::ClosedPeriodEdit};
            // Administrators may always cancel. Anyone else must own the basket and belong to a
            // group no higher than GroupChief.
            if (!IsAdmin(c.session) &&
                (h.owner != c.session.CurrentUserId || c.session.CurrentUserGroup > GroupChief))
                throw Refusal{SaleText::NoCancelRight};
            CancelBasketSale(c.db, basketId);
        });
    } catch (const Refusal& r) {
        Show(c.ui, r);
        return false;
    } catch (const DbError& e) {
        c.ui.error(SaleText::ErrorTitle, e.text());
        return false;
    }
    return true;
}

namespace {

struct StoredRecord {
    bool found = false;
    int goodsId = 0;
    int seller = 0;
    int kind = 0;
    int basketId = 0;
    QDate date;
    Amount quantity;
};
StoredRecord LockRecord(Database& db, int id)
{
    StoredRecord r;
    // Locks the record row; a NULL seller reads as 0.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id_ttn, IFNULL(id_users,0), typeprod, id_korzsp, dateprod, kol "
                                         "FROM prodal WHERE id=? FOR UPDATE"),
                          {id});
    if (q.next()) {
        r.found = true;
        r.goodsId = q.value(0).toInt();
        r.seller = q.value(1).toInt();
        r.kind = q.value(2).toInt();
        r.basketId = q.value(3).toInt();
        r.date = q.value(4).toDate();
        r.quantity = AmountValue(q, 5);
    }
    return r;
}

} // namespace

bool CorrectSaleRecord(BasketContext& c, int recordId, const Amount& quantity, int kind, const QDate& date)
{
    if (recordId == 0)
        return false;
    if (!IsAdmin(c.session)) {
        c.ui.information(SaleText::Attention, SaleText::CorrectAdminOnly);
        return false;
    }
    // A zero or negative quantity gets its own message before the range check.
    if (quantity <= Amount()) {
        c.ui.information(SaleText::Attention, SaleText::CorrectZero);
        return false;
    }
    if (!QuantityInRange(quantity)) {
        c.ui.information(SaleText::Attention, SaleText::BadQuantity);
        return false;
    }
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            const StoredRecord r = LockRecord(c.db, recordId);
            if (!r.found)
                throw Refusal{SaleText::RecordMissing.arg(recordId)};
            // Write-offs, basket records and a change to non-cash are refused; those go through
            // their own paths.
            if (r.kind == SaleWriteOff)
                throw Refusal{SaleText::CorrectWriteOff};
            if (r.basketId != 0)
                throw Refusal{SaleText::BasketRecord.arg(r.basketId)};
            if (kind == SaleNonCash)
                throw Refusal{SaleText::CorrectNonCash};
            LockGoods(c.db, {r.goodsId});
            // k is the goods' kolvo in ttn, s is the sum of every prodal record of it including
            // this one, and o is this record's old quantity. The new total s − o + quantity must
            // not exceed k. With k 10, s 8, o 3 and a new quantity of 6, the total is 11, so the
            // record is refused, and k − s + o = 5 is shown.
            const Amount k = AmountValue(c.db.scalar(QStringLiteral("SELECT kolvo FROM ttn WHERE id=?"), {r.goodsId}));
            const Amount s =
                AmountValue(c.db.scalar(QStringLiteral("SELECT SUM(kol) FROM prodal WHERE id_ttn=?"), {r.goodsId}));
            const Amount o = r.quantity;
            if (k < quantity + s - o)
                throw Refusal{SaleText::CorrectTooMuch.arg(k.toText(), s.toText(), (k - s + o).toText())};
            c.db.execute(QStringLiteral("UPDATE prodal SET kol=?, typeprod=?, dateprod=? WHERE id=?"),
                         {quantity.toPlainText(3), kind, date, recordId});
            // Refreshes the goods' stock status for the new quantity.
            RefreshGoodsStockStatus(c.db, r.goodsId);
        });
    } catch (const Refusal& r) {
        Show(c.ui, r);
        return false;
    } catch (const DbError& e) {
        c.ui.error(SaleText::ErrorTitle, e.text());
        return false;
    }
    return true;
}

bool DeleteSaleRecord(BasketContext& c, int recordId)
{
    if (recordId == 0)
        return false;
    const QDate today = c.serverClock.today();
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            const StoredRecord r = LockRecord(c.db, recordId);
            if (!r.found)
                throw Refusal{SaleText::RecordMissing.arg(recordId)};
            // Checked with IsOwnRow against the record's seller.
            if (!IsOwnRow(c.session, r.seller))
                throw Refusal{SaleText::DeleteForeign};
            if (r.basketId != 0)
                throw Refusal{SaleText::BasketRecord.arg(r.basketId)};
            if (!InOpenPeriod(c.session, r.date, today))
                throw Refusal{RightsText::ClosedPeriodCorrect};
            LockGoods(c.db, {r.goodsId});
            // Rows in materialy referring to the record are deleted before the record itself.
            c.db.execute(QStringLiteral("DELETE FROM materialy WHERE id_prodal=?"), {recordId});
            c.db.execute(QStringLiteral("DELETE FROM prodal WHERE id=?"), {recordId});
            // A fixed asset is one unit written off and dated at the end of its service
            // life: only the asset of this very write-off goes with it.
            if (r.kind == SaleWriteOff)
                c.db.execute(QStringLiteral("DELETE FROM osn_sredstva WHERE id_ttn=? AND "
                                            "(date_vvod + INTERVAL srok_mes MONTH)=? ORDER BY id LIMIT 1"),
                             {r.goodsId, r.date});
            // The goods may have stock again, so its status is refreshed.
            RefreshGoodsStockStatus(c.db, r.goodsId);
        });
    } catch (const Refusal& r) {
        Show(c.ui, r);
        return false;
    } catch (const DbError& e) {
        c.ui.error(SaleText::ErrorTitle, e.text());
        return false;
    }
    return true;
}

bool ReturnToSupplier(BasketContext& c, BasketDraft& d, int& kind)
{
    const QDate today = c.serverClock.today();
    // Issued or closed baskets may be turned into returns only by an administrator; this check is
    // repeated under lock.
    if (d.id != 0 && (d.status == BasketIssued || d.status == BasketClosed) && !IsAdmin(c.session)) {
        c.ui.notify(SaleText::ErrorTitle, SaleText::ReturnAdminOnly);
        return false;
    }
    // Every row is checked before anything changes, the grid included.
    BasketDraft next = d;
    // Converted to the VAT layout, since each row receives the purchase price together with its
    // VAT rate.
    if (next.layout != BasketLayout::Vat)
        SetBasketLayout(next.rows, next.layout, BasketLayout::Vat);
    int supplier = 0;
    try {
        QList<int> ids;
        for (const BasketRow& r : next.rows)
            if (r.isLine() && r.goods() != 0)
                ids << r.goods();
        struct Purchase {
            int supplier = 0;
            Amount price;
            Amount rate;
        };
        QHash<int, Purchase> purchases;
        if (!ids.isEmpty()) {
            // Reads each goods' supplier, purchase price (stoim) and rate (nds) from its waybill.
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT ttn.id, ttnsp.id_klients, ttn.stoim, ttn.nds FROM ttn "
                                                   "JOIN ttnsp ON ttnsp.id=ttn.idsp WHERE ttn.id IN (%1)")
                                        .arg(IdList(ids)));
            while (q.next())
                purchases.insert(q.value(0).toInt(), {q.value(1).toInt(), AmountValue(q, 2), AmountValue(q, 3)});
        }
        bool found = false;
        for (BasketRow& r : next.rows) {
            // Free-text lines and goods without a waybill row keep their price and rate.
            if (!r.isLine() || r.goods() == 0 || !purchases.contains(r.goods()))
                continue;
            const Purchase p = purchases.value(r.goods());
            if (!found) {
                supplier = p.supplier;
                found = true;
            } else if (p.supplier != supplier) {
                c.ui.information(SaleText::Attention, SaleText::ReturnTwoSuppliers);
                return false;
            }
            r.price = p.price.toText(2);
            r.rate = p.rate.toText(2);
            next.rates.goods.insert(r.goods(), p.rate);
        }
        if (!found) {
            c.ui.information(SaleText::Attention, SaleText::ReturnEmpty);
            return false;
        }
    } catch (const DbError& e) {
        c.ui.error(SaleText::ErrorTitle, e.text());
        return false;
    }
    // Matching without the first letter also catches a name that already holds the word with
    // either case of that letter, so the prefix is not added twice.
    if (!next.name.contains(QStringLiteral("озврат")))
        next.name = SaleText::ReturnPrefix + next.name;
    next.clientId = supplier;
    const BasketTotals totals = next.recalc();
    // Validated after recalc, on the converted rows.
    if (const QString bad = ValidateBasket(next); !bad.isEmpty()) {
        c.ui.information(SaleText::Attention, bad);
        return false;
    }
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            int id = next.id;
            // A new basket is inserted with status 0. A closed period found afterwards throws,
            // which rolls the insert back.
            if (id == 0) {
                id = int(c.db.insert(QStringLiteral("INSERT INTO korzsp (name,date,status,id_users) VALUES (?,?,0,?)"),
                                     {next.name, next.date, c.session.CurrentUserId}));
                if (!InOpenPeriod(c.session, next.date, today))
                    throw Refusal{RightsText::ClosedPeriodEdit};
            } else {
                const StoredHeader h = LockBasket(c.db, id);
                if (!h.found)
                    throw Refusal{SaleText::NotFound.arg(id)};
                if ((h.status == BasketIssued || h.status == BasketClosed) && !IsAdmin(c.session))
                    throw Refusal{SaleText::ReturnAdminOnly, Refusal::Notification};
                if (!InOpenPeriod(c.session, h.date, today))
                    throw Refusal{RightsText::ClosedPeriodEdit};
                if (StoredBasketStamp(c.db, id) != next.stamp)
                    throw Refusal{BasketText::ChangedElsewhere};
                // The basket's lines are replaced as a whole by the converted rows.
                c.db.execute(QStringLiteral("DELETE FROM korzina WHERE id_korzsp=?"), {id});
            }
            BulkInsert insert(c.db, QStringLiteral("korzina"),
                              {QStringLiteral("id_korzsp"), QStringLiteral("id_ttn"), QStringLiteral("naim"),
                               QStringLiteral("serial"), QStringLiteral("ed_izm"), QStringLiteral("kolvo"),
                               QStringLiteral("cena"), QStringLiteral("nds"), QStringLiteral("garant")});
            for (const BasketRow& r : next.lines())
                insert.add({id, r.goods(), r.name, r.serial, r.unit.isEmpty() ? QStringLiteral("шт.") : r.unit,
                            ParseDecimal(r.quantity).toPlainText(3), ParseDecimal(r.price).toPlainText(2),
                            ParseDecimal(r.rate).toPlainText(2), r.guarantee});
            insert.flush();
            // snds=1 and the supplier as client are stored with the recalculated total.
            c.db.execute(QStringLiteral("UPDATE korzsp SET name=?, date=?, stoim=?, snds=1, id_klients=? WHERE id=?"),
                         {next.name, next.date, totals.total.toPlainText(2), supplier, id});
            next.stamp = StoredBasketStamp(c.db, id);
            next.id = id;
        });
        // The display name is read after the commit.
        next.clientName = ClientDisplayName(c.db, supplier);
    } catch (const Refusal& r) {
        Show(c.ui, r);
        return false;
    } catch (const DbError& e) {
        c.ui.error(SaleText::ErrorTitle, e.text());
        return false;
    }
    next.dirty = false;
    next.storedTotal = totals.total;
    d = std::move(next);
    // Tells the caller to go on with a write-off sale of the return.
    kind = SaleWriteOff;
    c.ui.notify(SaleText::BasketTitle, SaleText::ReturnDone);
    return true;
}
