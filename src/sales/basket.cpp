/*
 * Keeps baskets: a header row in korzsp and line rows in korzina, edited as drafts whose cells are
 * text and are parsed again at every recalculation. The layout picks a plain or a VAT set of
 * columns, and RecalcBasket derives each line's cost, VAT and card discount from its quantity,
 * price and goods rate. A draft remembers a BLAKE2b digest of the stored basket taken when it was
 * read. SaveBasket and ReserveBasket recompute that digest under a FOR UPDATE lock and refuse if
 * it differs, so a basket changed elsewhere is never overwritten. Saving replaces all lines of the
 * basket in one transaction, after checking rights, the open period and reserve stock.
 */
#include "sales/basket.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "db/bulk_insert.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "sales/texts.h"
#include "warehouse/goods.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace {

const Amount Hundred = Amount::fromInt(100);

// This order defines the grid columns; BasketHeaders must list the same order. The VAT layout adds
// Rate and VatSum after Price.
const QList<BasketField>& FieldsOf(BasketLayout layout)
{
    using F = BasketField;
    static const QList<F> plain = {F::Id,   F::Name, F::Serial,   F::Unit,    F::Quantity,
                                   F::Price, F::Cost, F::Discount, F::Guarantee};
    static const QList<F> vat = {F::Id,   F::Name,   F::Serial, F::Unit,     F::Quantity, F::Price,
                                 F::Rate, F::VatSum, F::Cost,   F::Discount, F::Guarantee};
    return layout == BasketLayout::Vat ? vat : plain;
}

QString MoneyCell(const Amount& a)
{
    return a.toText(2);
}

// "0,00", shared by every line without a discount.
const QString& ZeroMoneyCell()
{
    static const QString zero = MoneyCell(Amount());
    return zero;
}

// The column limits of korzina and korzsp.
const Amount MaxQuantity = Amount::fromDecimalText(u"9999.999");
const Amount MaxPrice = Amount::fromDecimalText(u"99999999.99");
const Amount MaxRate = Amount::fromDecimalText(u"99.99");
const Amount MaxTotal = Amount::fromDecimalText(u"9999999999.99");

// Qt binds a null QString as NULL; the text columns want ''.
QString Text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

Amount Abs(const Amount& a)
{
    return a.isNegative() ? -a : a;
}

} // namespace

QString BasketStatusName(int code)
{
    switch (code) {
    case BasketFree: return BasketText::StatusFree;
    case BasketReserve: return BasketText::StatusReserve;
    case BasketIssued: return BasketText::StatusIssued;
    case BasketClosed: return BasketText::StatusClosed;
    default: return {};
    }
}

int BasketStatusCode(const QString& name)
{
    for (int i = BasketFree; i <= BasketClosed; ++i)
        if (BasketStatusName(i) == name)
            return i;
    return -1;
}

int BasketColumnCount(BasketLayout layout)
{
    return int(FieldsOf(layout).size());
}

BasketField BasketFieldAt(BasketLayout layout, int column)
{
    // column must lie within BasketColumnCount for the layout.
    return FieldsOf(layout).at(column);
}

int BasketColumnOf(BasketLayout layout, BasketField field)
{
    // Gives -1 for a field the layout lacks, such as Rate in the plain layout.
    return int(FieldsOf(layout).indexOf(field));
}

QStringList BasketHeaders(BasketLayout layout)
{
    QStringList h = {QStringLiteral("id"), QStringLiteral("Наименование товара"), QStringLiteral("Серийный №"),
                     QStringLiteral("Ед.изм."), QStringLiteral("Кол-во"), QStringLiteral("Цена")};
    if (layout == BasketLayout::Vat)
        h << QStringLiteral("НДС%") << QStringLiteral("Сумма НДС");
    h << QStringLiteral("Стоимость") << QStringLiteral("Скидка") << QStringLiteral("Гарантия");
    return h;
}

bool IsComputedBasketField(BasketField field)
{
    return field == BasketField::VatSum || field == BasketField::Cost || field == BasketField::Discount;
}

int BasketRow::goods() const
{
    return int(ParseInteger(goodsId));
}

QString& BasketRow::field(BasketField f)
{
    // The non-const overload reuses the const switch; the reference it returns points into this
    // row.
    return const_cast<QString&>(std::as_const(*this).field(f));
}

const QString& BasketRow::field(BasketField f) const
{
    switch (f) {
    case BasketField::Id: return goodsId;
    case BasketField::Name: return name;
    case BasketField::Serial: return serial;
    case BasketField::Unit: return unit;
    case BasketField::Quantity: return quantity;
    case BasketField::Price: return price;
    case BasketField::Rate: return rate;
    case BasketField::VatSum: return vatSum;
    case BasketField::Cost: return cost;
    case BasketField::Discount: return discount;
    case BasketField::Guarantee: return guarantee;
    }
    // Values outside the enum fall back to the name.
    return name;
}

// Splits a gross price into net price and VAT. For example, gross 12.00, quantity 2 and rate 20
// give a sum of 24.00, vat 24×20/120 = 4.00 and net (24−4)/2 = 10.00. quantity must be nonzero.
NetPrice NetFromGross(Amount gross, Amount quantity, Amount rate)
{
    NetPrice r;
    const Amount sum = quantity * gross;
    r.vat = RoundCurrency(sum * rate / (rate + Hundred), -2);
    r.net = RoundCurrency((sum - r.vat) / quantity, -2);
    return r;
}

// VAT is added on top of the cost. For example, price 10.00, quantity 3 and rate 20 give cost
// 30.00 and vat 6.00; the plain layout leaves vat at its default.
BasketLineAmounts BasketLineFigures(Amount price, Amount quantity, Amount rate, BasketLayout layout)
{
    BasketLineAmounts r;
    r.cost = RoundCurrency(price * quantity, -2);
    if (layout == BasketLayout::Vat)
        r.vat = RoundCurrency(price * quantity * rate / Hundred, -2);
    return r;
}

// Rows that are not lines, and lines with quantity ≤ 0, get their computed cells cleared and add
// nothing to the totals; records still counts the latter. The unit and rate cells are filled only
// when empty and not being edited, so the user can clear the cell under edit. The VAT uses the
// goods' rate from rates, not the row's rate cell. The discount is the card percent of the cost
// before VAT, for example 5% of 30.00 = 1.50, and it is summed apart from total.
BasketTotals RecalcBasket(QList<BasketRow>& rows, BasketLayout layout, const BasketRates& rates, int cardPercent,
                          int editingRow, std::optional<BasketField> editingField)
{
    BasketTotals t;
    const bool vat = layout == BasketLayout::Vat;
    const Amount percent = Amount::fromInt(cardPercent);
    for (int i = 0; i < rows.size(); ++i) {
        BasketRow& row = rows[i];
        const auto editing = [&](BasketField f) { return i == editingRow && editingField == f; };
        if (!row.isLine()) {
            row.vatSum.clear();
            row.cost.clear();
            row.discount.clear();
            continue;
        }
        ++t.records;
        const Amount q = ParseDecimal(row.quantity);
        if (q <= Amount()) {
            row.vatSum.clear();
            row.cost.clear();
            row.discount.clear();
            continue;
        }
        if (row.unit.isEmpty() && !editing(BasketField::Unit))
            row.unit = QStringLiteral("шт.");
        const Amount price = ParseDecimal(row.price);
        const Amount rate = rates.of(row.goods());
        const BasketLineAmounts figures = BasketLineFigures(price, q, rate, layout);
        const Amount lineAmount = figures.cost;
        // With a percent of 0 or less, there is no discount.
        const Amount discount = cardPercent > 0 ? RoundCurrency(percent * lineAmount / Hundred, -2) : Amount();
        Amount cost = lineAmount;
        if (vat) {
            if (row.rate.isEmpty() && !editing(BasketField::Rate))
                row.rate = rate.toText();
            const Amount vatSum = figures.vat;
            row.vatSum = MoneyCell(vatSum);
            cost = lineAmount + vatSum;
        } else {
            row.vatSum.clear();
        }
        row.cost = MoneyCell(cost);
        row.discount = discount.isZero() ? ZeroMoneyCell() : MoneyCell(discount);
        t.total += cost;
        t.discount += discount;
    }
    return t;
}

void SetBasketLayout(QList<BasketRow>& rows, BasketLayout& layout, BasketLayout to)
{
    for (BasketRow& row : rows) {
        // Both directions clear the guarantee of every row. Switching to VAT clears the rate, and
        // switching to plain also clears the VAT sum.
        row.guarantee.clear();
        if (to == BasketLayout::Vat)
            row.rate.clear();
        if (to == BasketLayout::Plain) {
            row.rate.clear();
            row.vatSum.clear();
        }
    }
    layout = to;
}

// Going to VAT, the prices are taken as gross and turned into net. For example, 12.00 at quantity
// 2 and rate 20 gives price 10.00, VAT 4.00 and cost 24.00. Going back, a goods id found in
// retailPrices takes its retail price; otherwise the net price is raised by the default rate, so
// 10.00 at 20 becomes 12.00.
void ToggleVat(QList<BasketRow>& rows, BasketLayout& layout, const BasketRates& rates,
               const QHash<int, Amount>& retailPrices)
{
    if (layout == BasketLayout::Plain) {
        SetBasketLayout(rows, layout, BasketLayout::Vat);
        for (BasketRow& row : rows) {
            if (!row.isLine())
                continue;
            const Amount rate = rates.of(row.goods());
            const Amount q = ParseDecimal(row.quantity);
            row.rate = rate.toText();
            if (q > Amount()) {
                const NetPrice n = NetFromGross(ParseDecimal(row.price), q, rate);
                const Amount vatSum = RoundCurrency(n.net * q * rate / Hundred, -2);
                row.price = MoneyCell(n.net);
                row.vatSum = MoneyCell(vatSum);
                row.cost = MoneyCell(n.net * q + vatSum);
            } else {
                // A line without a positive quantity gets 0,00 for price, VAT and cost.
                row.price = row.vatSum = row.cost = MoneyCell(Amount());
            }
        }
        return;
    }
    SetBasketLayout(rows, layout, BasketLayout::Plain);
    for (BasketRow& row : rows) {
        if (!row.isLine())
            continue;
        const int goods = row.goods();
        Amount price;
        if (goods != 0 && retailPrices.contains(goods))
            price = retailPrices.value(goods);
        else
            price = RoundCurrency(ParseDecimal(row.price) * (Hundred + rates.defaultRate) / Hundred, -2);
        row.price = MoneyCell(price);
        row.cost = MoneyCell(RoundCurrency(price * ParseDecimal(row.quantity), -2));
    }
}

void SortBasketRows(QList<BasketRow>& rows)
{
    // Compared character by character over the shorter name: a name that is a prefix of
    // the other, or an empty one, never changes places by this comparison.
    const auto before = [](const QString& a, const QString& b) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype k = 0; k < n; ++k)
            if (a[k] != b[k])
                return a[k].unicode() < b[k].unicode();
        return false;
    };
    // Passes repeat until one makes no swap. Rows are swapped only when strictly before, so rows
    // with equal names keep their order. The comparison is by UTF-16 code unit, not by locale.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < rows.size(); ++i)
            if (before(rows[i + 1].name, rows[i].name)) {
                rows.swapItemsAt(i, i + 1);
                swapped = true;
            }
    }
}

QList<BasketRow> BasketDraft::lines() const
{
    QList<BasketRow> out;
    for (const BasketRow& r : rows)
        if (r.isLine())
            out.append(r);
    return out;
}

// Ids ≤ 0 and duplicates are dropped, and no query runs when none are left. Goods that ttn lacks
// are absent from the result.
QHash<int, Amount> GoodsRates(Database& db, const QList<int>& ids)
{
    QHash<int, Amount> out;
    QList<int> goods;
    for (int id : ids)
        if (id > 0 && !goods.contains(id))
            goods.append(id);
    if (goods.isEmpty())
        return out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, nds FROM ttn WHERE id IN (%1)").arg(IdList(goods)));
    while (q.next())
        out.insert(q.value(0).toInt(), AmountValue(q, 1));
    return out;
}

namespace {

// What the fingerprint of a basket is taken over: its header (name, date, stoim, snds,
// status) and its lines (id_ttn, naim, serial, ed_izm, kolvo, cena, nds, garant) in id
// order, every value as the server returns it.
class StampData {
public:
    void add(const QString& value)
    {
        // Each value is written as its raw UTF-16 bytes followed by 0x1f, and each record ends
        // with 0x1e. A null string and an empty one give the same bytes.
        data_.append(reinterpret_cast<const char*>(value.constData()), value.size() * qsizetype(sizeof(char16_t)));
        data_.append('\x1f');
    }
    void endRecord() { data_.append('\x1e'); }
    QByteArray& bytes() { return data_; }
    QByteArray digest() const { return QCryptographicHash::hash(data_, QCryptographicHash::Blake2b_256); }

private:
    QByteArray data_;
};

void AddValues(StampData& stamp, const QSqlQuery& q, int from, int count)
{
    // Reads columns from..from+count−1 as text into one record.
    for (int i = from; i < from + count; ++i)
        stamp.add(q.value(i).toString());
    stamp.endRecord();
}

} // namespace

// Returns an empty array when the basket does not exist, so such a basket never matches a draft's
// stamp. The header comes first, then one record per line in id order.
QByteArray StoredBasketStamp(Database& db, int id)
{
    QSqlQuery head = db.exec(QStringLiteral("SELECT name, date, stoim, snds, status FROM korzsp WHERE id=?"), {id});
    if (!head.next())
        return {};
    StampData stamp;
    AddValues(stamp, head, 0, 5);
    QSqlQuery l = db.exec(QStringLiteral("SELECT id_ttn, naim, serial, ed_izm, kolvo, cena, nds, garant FROM korzina "
                                         "WHERE id_korzsp=? ORDER BY id"),
                          {id});
    while (l.next())
        AddValues(stamp, l, 0, 8);
    return stamp.digest();
}

std::optional<BasketDraft> ReadStoredBasket(Database& db, int id, const Amount& defaultRate)
{
    // Ids ≤ 0 and a missing header both give nothing.
    if (id <= 0)
        return std::nullopt;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT k.name, k.date, k.id_klients, IFNULL(NULLIF(c.organization,''), IFNULL(c.fio,'')), "
                       "IFNULL(k.id_users,0), IFNULL(u.name,''), k.ttn, k.datettn, k.status, k.stoim, k.snds, "
                       "k.name, k.date, k.stoim, k.snds, k.status "
                       "FROM korzsp k LEFT JOIN klients c ON c.id=k.id_klients LEFT JOIN users u ON u.id=k.id_users "
                       "WHERE k.id=?"),
        {id});
    if (!q.next())
        return std::nullopt;
    BasketDraft d;
    d.id = id;
    d.name = q.value(0).toString();
    d.date = q.value(1).toDate();
    d.clientId = q.value(2).toInt();
    // The client name is kept only when a client is set.
    d.clientName = d.clientId != 0 ? q.value(3).toString() : QString();
    d.ownerId = q.value(4).toInt();
    d.ownerName = q.value(5).toString();
    d.ttn = q.value(6).toString();
    // A stored ttn of "0" means none.
    if (d.ttn == QStringLiteral("0"))
        d.ttn.clear();
    d.ttnDate = q.value(7).toDate();
    d.status = q.value(8).toInt();
    d.storedTotal = AmountValue(q, 9);
    // snds holds the layout, where 1 means VAT.
    d.layout = q.value(10).toInt() == 1 ? BasketLayout::Vat : BasketLayout::Plain;
    d.rates.defaultRate = defaultRate;
    StampData stamp;
    // Columns 11-15 repeat the header fields in the order StoredBasketStamp reads them, so the
    // stamp's header record is built from them.
    AddValues(stamp, q, 11, 5);

    // One read of the lines serves the table (by name) and the stamp (by id). The decimals
    // come as text: the driver would turn every DECIMAL cell into a double on each read
    // only to hand back its text, which is all that is used here.
    QSqlQuery l = db.exec(QStringLiteral("SELECT b.id_ttn, b.naim, b.serial, b.ed_izm, CAST(b.kolvo AS CHAR), "
                                         "CAST(b.cena AS CHAR), CAST(b.nds AS CHAR), b.garant, b.id, CAST(t.nds AS CHAR) "
                                         "FROM korzina b LEFT JOIN ttn t ON t.id=b.id_ttn AND b.id_ttn<>0 "
                                         "WHERE b.id_korzsp=? ORDER BY b.naim, b.id"),
                          {id});
    // Each line's stamp record is written in table order and put in id order at the end.
    struct Record {
        int id;
        // from and to are byte offsets of the line's record in the lines buffer.
        qsizetype from, to;
    };
    std::vector<Record> records;
    StampData lines;
    // size() can be -1 when the driver does not report it, so reserving is done only for a
    // positive count.
    if (l.size() > 0) {
        d.rows.reserve(l.size());
        d.rates.goods.reserve(l.size());
        records.reserve(size_t(l.size()));
        lines.bytes().reserve(l.size() * 160);
    }
    // NULL becomes an empty, non-null string for the serial and guarantee cells.
    const auto orEmpty = [](const QVariant& v) { return v.isNull() ? QStringLiteral("") : v.toString(); };
    // Quantities and rates mostly repeat from line to line: each run of equal values is
    // converted once and its text shared.
    struct Converted {
        QString from, text;
        Amount value;
    };
    // Converts only when the raw text differs from the previous call's, or on the first call. For
    // example, quantities "2.000", "2.000", "1.500" are converted twice.
    const auto convert = [](Converted& c, const QString& raw, int decimals) -> const Converted& {
        if (c.text.isNull() || raw != c.from) {
            c.from = raw;
            c.value = Amount::fromDecimalText(raw);
            c.text = c.value.toText(decimals);
        }
        return c;
    };
    Converted lastQuantity, lastRate, lastGoodsRate;
    while (l.next()) {
        const qsizetype from = lines.bytes().size();
        const QVariant goodsValue = l.value(0);
        const int goodsId = goodsValue.toInt();
        const QString goodsText = QString::number(goodsId);
        const QVariant serial = l.value(2);
        const QVariant guarantee = l.value(7);
        const QString quantity = l.value(4).toString();
        const QString price = l.value(5).toString();
        const QString rate = l.value(6).toString();
        BasketRow r;
        r.goodsId = goodsId != 0 ? goodsText : QString();
        r.name = l.value(1).toString();
        r.serial = orEmpty(serial);
        r.unit = l.value(3).toString();
        r.quantity = convert(lastQuantity, quantity, -1).text;
        // The price cell always shows two decimals.
        r.price = Amount::fromDecimalText(price).toText(2);
        if (d.layout == BasketLayout::Vat)
            r.rate = convert(lastRate, rate, -1).text;
        r.guarantee = orEmpty(guarantee);
        // The stamp uses the text as the query returned it, not the formatted cells.
        for (const QString& v : {goodsText, r.name, serial.toString(), r.unit, quantity, price, rate, guarantee.toString()})
            lines.add(v);
        lines.endRecord();
        records.push_back({l.value(8).toInt(), from, lines.bytes().size()});
        d.rows.append(std::move(r));
        // A goods rate is recorded only for lines whose goods exist in ttn with a non-null nds.
        if (goodsId != 0) {
            const QVariant goodsRate = l.value(9);
            if (!goodsRate.isNull())
                d.rates.goods.insert(goodsId, convert(lastGoodsRate, goodsRate.toString(), -1).value);
        }
    }
    // The draft always has at least one row, even for a basket with no lines.
    if (d.rows.isEmpty())
        d.rows.append(BasketRow());
    // The lines were read in name order; sorting the records by line id gives the byte order the
    // stamp needs.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.id < b.id; });
    stamp.bytes().reserve(stamp.bytes().size() + lines.bytes().size());
    for (const Record& r : records)
        stamp.bytes().append(lines.bytes().constData() + r.from, r.to - r.from);
    d.stamp = stamp.digest();
    d.recalc();
    return d;
}

std::optional<BasketDraft> OpenBasket(BasketContext& c, int id, const Amount& defaultRate, int cardPercent)
{
    // Id 0 gives nothing without any message.
    if (id == 0)
        return std::nullopt;
    try {
        std::optional<BasketDraft> d = ReadStoredBasket(c.db, id, defaultRate);
        if (!d) {
            c.ui.notify(BasketText::InfoTitle, BasketText::NotFound.arg(id));
            return std::nullopt;
        }
        // The card percent is set after reading, so recalc runs again to apply the discount.
        d->cardPercent = cardPercent;
        d->recalc();
        return d;
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return std::nullopt;
    }
}

BasketDraft NewBasket(const BasketContext& c, const Amount& defaultRate)
{
    BasketDraft d;
    // A new basket has no id and takes the server's date and the current user as its owner.
    d.date = c.serverClock.today();
    d.ownerId = c.session.CurrentUserId;
    d.ownerName = c.session.CurrentUserName;
    d.rates.defaultRate = defaultRate;
    d.rows.append(BasketRow());
    return d;
}

QString BasketEditRefusal(const Session& s, int status, int ownerId)
{
    // Admins may always edit. Others may not edit a closed basket, nor an issued one they do not
    // own. An empty result means allowed.
    if (IsAdmin(s))
        return {};
    if (status == BasketClosed)
        return BasketText::ClosedAdminOnly;
    if (status == BasketIssued && ownerId != s.CurrentUserId)
        return BasketText::IssuedAdminOnly;
    return {};
}

bool BasketEditAllowed(Database& db, const Session& s, Interaction& ui, int basketId)
{
    // A basket not yet saved (id 0) is always editable.
    if (basketId == 0)
        return true;
    QSqlQuery q = db.exec(QStringLiteral("SELECT status, IFNULL(id_users,0) FROM korzsp WHERE id=?"), {basketId});
    // A missing basket reads as status 0 and owner 0.
    const int status = q.next() ? q.value(0).toInt() : 0;
    const int owner = q.isValid() ? q.value(1).toInt() : 0;
    const QString refusal = BasketEditRefusal(s, status, owner);
    if (refusal.isEmpty())
        return true;
    ui.notify(BasketText::ErrorTitle, refusal);
    return false;
}

QString ReservingBaskets(Database& db, int goodsId)
{
    if (goodsId == 0)
        return {};
    // Lists the ids of baskets with status 1 or 2 holding the goods, each followed by "; ", such
    // as "12; 15; ". The result is empty for goods 0 or when no basket holds them.
    QSqlQuery q = db.exec(QStringLiteral("SELECT korzsp.id FROM korzina JOIN korzsp ON korzsp.id=korzina.id_korzsp "
                                         "WHERE korzsp.status IN (1,2) AND korzina.id_ttn=? ORDER BY korzsp.id"),
                          {goodsId});
    QString out;
    while (q.next())
        out += q.value(0).toString() + QStringLiteral("; ");
    return out;
}

QString NotInStockText(const QString& goodsName, const Amount& quantity, const Amount& reserve)
{
    return goodsName + QLatin1Char('\n') + BasketText::NotInStock.arg(quantity.toText()) + QLatin1Char('\n') +
           BasketText::InReserve + reserve.toText();
}

QString BasketReserveShortage(Database& db, int basketId, const QHash<int, Amount>& wanted, bool storedHoldsReserve)
{
    QHash<int, Amount> stored;
    // With storedHoldsReserve, this basket's stored quantities count as reserve it already holds.
    if (storedHoldsReserve && basketId != 0) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT id_ttn, SUM(kolvo) FROM korzina WHERE id_korzsp=? AND id_ttn<>0 "
                                             "GROUP BY id_ttn"),
                              {basketId});
        while (q.next())
            stored.insert(q.value(0).toInt(), AmountValue(q, 1));
    }
    QList<int> growing;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (it.key() != 0 && it.value() > stored.value(it.key()))
            growing.append(it.key());
    if (growing.isEmpty())
        return {};
    // Locking in ascending id order makes concurrent savers take the locks in the same order.
    std::sort(growing.begin(), growing.end());
    LockGoods(db, growing);
    const QHash<int, GoodsStock> stock = GoodsStockOf(db, growing);
    for (int id : growing) {
        const GoodsStock s = stock.value(id);
        const Amount want = wanted.value(id);
        // What the others hold: the reserve less this basket's stored part of it.
        if (want <= s.remaining - (s.reserve - stored.value(id)))
            continue;
        const QVariant name = db.scalar(QStringLiteral("SELECT naim FROM sklad WHERE id_ttn=?"), {id});
        // Only the first failing goods, in ascending id order, is reported, by its warehouse name
        // or else its id.
        return NotInStockText(name.isValid() ? name.toString() : QString::number(id), want, s.reserve);
    }
    return {};
}

QString ValidateBasket(const BasketDraft& d)
{
    // The first failure is returned. Row numbers count from 1 over all rows, including those that
    // are not lines.
    if (d.name.size() > 255)
        return BasketText::BadBasketName;
    Amount total;
    for (int i = 0; i < d.rows.size(); ++i) {
        const BasketRow& r = d.rows[i];
        if (!r.isLine())
            continue;
        const auto bad = [&](const QString& why) { return BasketText::BadRow.arg(i + 1).arg(why); };
        if (r.name.size() > 255)
            return bad(BasketText::BadName);
        if (r.serial.size() > 255)
            return bad(BasketText::BadSerial);
        if (r.unit.size() > 8)
            return bad(BasketText::BadUnit);
        if (r.guarantee.size() > 10)
            return bad(BasketText::BadGuarantee);
        const Amount q = RoundCurrency(ParseDecimal(r.quantity), -3);
        if (Abs(q) > MaxQuantity)
            return bad(BasketText::BadQuantity);
        if (r.goods() != 0 && q <= Amount())
            return bad(BasketText::GoodsWithoutQuantity);
        if (Abs(RoundCurrency(ParseDecimal(r.price), -2)) > MaxPrice)
            return bad(BasketText::BadPrice);
        if (d.layout == BasketLayout::Vat && Abs(RoundCurrency(ParseDecimal(r.rate), -2)) > MaxRate)
            return bad(BasketText::BadRate);
        // The total sums the cost cells, so the draft must be recalculated before this check;
        // SaveBasket does that.
        total += Abs(ParseDecimal(r.cost));
    }
    if (total > MaxTotal)
        return BasketText::BadTotal;
    return {};
}

namespace {

// The cells as they will be stored: quantity to three decimals, price and rate to two.
void RoundCells(BasketDraft& d)
{
    // Rows that are not lines keep their text.
    for (BasketRow& r : d.rows) {
        if (!r.isLine())
            continue;
        r.quantity = RoundCurrency(ParseDecimal(r.quantity), -3).toText();
        r.price = RoundCurrency(ParseDecimal(r.price), -2).toText(2);
        if (d.layout == BasketLayout::Vat)
            r.rate = RoundCurrency(ParseDecimal(r.rate), -2).toText();
    }
}

QHash<int, Amount> GoodsQuantities(const QList<BasketRow>& lines)
{
    QHash<int, Amount> out;
    // Lines of the same goods add up, so a split reserve is checked as one quantity.
    for (const BasketRow& r : lines)
        if (r.goods() != 0)
            out[r.goods()] += ParseDecimal(r.quantity);
    return out;
}

// Thrown inside the writing transaction to end it with a message and nothing written.
struct Refusal {
    QString text;
    // When true, the text is shown with notify; otherwise with information.
    bool notification = false;
};

} // namespace

bool SaveBasket(BasketContext& c, BasketDraft& d, bool askReserve)
{
    // The checks below run outside the transaction. A failed check returns false, but d may
    // already hold the added rates and new computed cells.
    const QDate today = c.serverClock.today();
    try {
        if (!BasketEditAllowed(c.db, c.session, c.ui, d.id))
            return false;
        if (!InOpenPeriod(c.session, d.date, today)) {
            c.ui.information(BasketText::Attention, RightsText::ClosedPeriodEdit);
            return false;
        }
        // Rows that came without their goods' rate (pasted ids) get it before the totals.
        QList<int> missing;
        for (const BasketRow& r : d.rows)
            if (r.isLine() && r.goods() != 0 && !d.rates.goods.contains(r.goods()))
                missing.append(r.goods());
        if (!missing.isEmpty())
            d.rates.goods.insert(GoodsRates(c.db, missing));
        d.recalc();
        if (const QString bad = ValidateBasket(d); !bad.isEmpty()) {
            c.ui.information(BasketText::Attention, bad);
            return false;
        }
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }

    // The rounded copy is what gets written; d is replaced by it only after a successful commit.
    BasketDraft next = d;
    RoundCells(next);
    const BasketTotals totals = next.recalc();
    const QList<BasketRow> lines = next.lines();
    const QHash<int, Amount> wanted = GoodsQuantities(lines);
    int id = d.id;
    int status = BasketFree;
    try {
        WaitScope wait(c.ui, BasketText::SavingWait, int(lines.size()));
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            // Each run of the body starts again from the draft's id and status.
            id = d.id;
            status = BasketFree;
            if (id == 0) {
                id = int(c.db.insert(QStringLiteral("INSERT INTO korzsp (name,date,status,id_users) VALUES (?,?,0,?)"),
                                     {Text(next.name), next.date, c.session.CurrentUserId}));
            } else {
                // FOR UPDATE holds the header row, so the rights, period, stamp and reserve checks
                // cannot be overtaken before the lines are replaced.
                QSqlQuery q = c.db.exec(
                    QStringLiteral("SELECT status, IFNULL(id_users,0), date FROM korzsp WHERE id=? FOR UPDATE"), {id});
                if (!q.next())
                    throw Refusal{BasketText::ChangedElsewhere};
                status = q.value(0).toInt();
                const QString refusal = BasketEditRefusal(c.session, status, q.value(1).toInt());
                if (!refusal.isEmpty())
                    throw Refusal{refusal, true};
                if (!InOpenPeriod(c.session, q.value(2).toDate(), today))
                    throw Refusal{RightsText::ClosedPeriodEdit};
                // A different stamp means the stored basket no longer matches what this draft was
                // read from.
                if (StoredBasketStamp(c.db, id) != d.stamp)
                    throw Refusal{BasketText::ChangedElsewhere};
                if (BasketHoldsReserve(status)) {
                    const QString shortage = BasketReserveShortage(c.db, id, wanted, true);
                    if (!shortage.isEmpty())
                        throw Refusal{shortage};
                }
                // All stored lines are deleted and rewritten from the draft.
                c.db.execute(QStringLiteral("DELETE FROM korzina WHERE id_korzsp=?"), {id});
            }
            BulkInsert insert(c.db, QStringLiteral("korzina"),
                              {QStringLiteral("id_korzsp"), QStringLiteral("id_ttn"), QStringLiteral("naim"),
                               QStringLiteral("serial"), QStringLiteral("ed_izm"), QStringLiteral("kolvo"),
                               QStringLiteral("cena"), QStringLiteral("nds"), QStringLiteral("garant")});
            const bool vat = next.layout == BasketLayout::Vat;
            for (const BasketRow& r : lines)
                insert.add({id, r.goods(), Text(r.name), Text(r.serial), Text(r.unit), ParseDecimal(r.quantity).toPlainText(),
                            ParseDecimal(r.price).toPlainText(2),
                            vat ? ParseDecimal(r.rate).toPlainText(2) : QStringLiteral("0"), Text(r.guarantee)});
            insert.flush();
            c.db.execute(QStringLiteral("UPDATE korzsp SET name=?, date=?, stoim=?, snds=? WHERE id=?"),
                         {Text(next.name), next.date, totals.total.toPlainText(2), vat ? 1 : 0, id});
            // The stamp is taken again inside the transaction, so the saved draft matches what was
            // just written.
            next.stamp = StoredBasketStamp(c.db, id);
        });
    } catch (const Refusal& r) {
        if (r.notification)
            c.ui.notify(BasketText::ErrorTitle, r.text);
        else
            c.ui.information(BasketText::Attention, r.text);
        return false;
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
    next.id = id;
    next.status = status;
    next.storedTotal = totals.total;
    next.dirty = false;
    d = std::move(next);

    // Reserving is offered only when asked, when some line has goods and when the basket is free.
    // The reserve result does not change the return value.
    if (askReserve && !wanted.isEmpty() && d.status == BasketFree && c.ui.yesNo(BasketText::Attention, BasketText::ReserveQuestion))
        ReserveBasket(c, d);
    return true;
}

bool ReserveBasket(BasketContext& c, BasketDraft& d)
{
    // A basket that was never saved cannot be reserved.
    if (d.id == 0)
        return false;
    bool done = false;
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            done = false;
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT status FROM korzsp WHERE id=? FOR UPDATE"), {d.id});
            if (!q.next())
                throw Refusal{BasketText::ChangedElsewhere};
            const int status = q.value(0).toInt();
            // A basket already holding reserve counts as done, and nothing is written.
            if (BasketHoldsReserve(status)) {
                done = true;
                return;
            }
            if (status != BasketFree || StoredBasketStamp(c.db, d.id) != d.stamp)
                throw Refusal{BasketText::ChangedElsewhere};
            // With storedHoldsReserve false, the whole quantity is checked against what the others
            // hold.
            const QString shortage = BasketReserveShortage(c.db, d.id, GoodsQuantities(d.lines()), false);
            if (!shortage.isEmpty())
                throw Refusal{shortage};
            // The new status changes the stamp, so it is taken again for the draft.
            c.db.execute(QStringLiteral("UPDATE korzsp SET status=1 WHERE id=?"), {d.id});
            d.stamp = StoredBasketStamp(c.db, d.id);
            done = true;
        });
    } catch (const Refusal& r) {
        c.ui.information(BasketText::Attention, r.text);
        return false;
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
    if (done)
        d.status = BasketReserve;
    return done;
}
