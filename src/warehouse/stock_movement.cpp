/*
 * Searches the sale records of the stock movement tab, page by page and in total, and corrects or
 * deletes single records. Records can be filtered by code, waybill, period, warehouse and seller.
 * MovementWhere turns a filter into a condition and its bound values. MovementPageSql adds
 * columns, joins, ordering and paging for the grid, while MovementTotalsSql selects the figures
 * that MovementTotals::add sums for the memo. Corrections and deletions go to the sale code once
 * the quantity and period checks pass.
 */
#include "warehouse/stock_movement.h"

#include "db/connection.h"
#include "db/value_helpers.h"
#include "core/interaction.h"
#include "core/quarter.h"
#include "core/rights.h"
#include "core/session.h"
#include "sales/basket.h"
#include "sales/sale.h"
#include "warehouse/movement_texts.h"

#include <QSqlQuery>
#include <limits>

namespace {

// Inner joins, so a sale record without its item or waybill is not listed.
const QString From = QStringLiteral(" FROM prodal JOIN ttn ON ttn.id=prodal.id_ttn JOIN ttnsp ON ttnsp.id=ttn.idsp");
// Goods without a warehouse record stay listed unless a warehouse is chosen.
const QString WarehouseJoin = QStringLiteral(" LEFT JOIN sklad ON sklad.id_ttn=ttn.id");

// The SQL form of MovementKindText, so a sort by kind follows the shown text. Kind 1 is the
// non-cash text joined with the basket id and compared as text, so basket 12 sorts before basket
// 3.
QString kindOrderExpression()
{
    const QStringList names = WarehouseSaleKindNames();
    QString e = QStringLiteral("CASE prodal.typeprod WHEN 1 THEN CONCAT(%1, prodal.id_korzsp)").arg(SqlQuote(MovementText::NonCashBasket));
    for (int k = 0; k < names.size(); ++k)
        if (k != 1)
            e += QStringLiteral(" WHEN %1 THEN %2").arg(k).arg(SqlQuote(names.at(k)));
    // Other codes give an empty text here, where MovementKindText shows the number.
    return e + QStringLiteral(" ELSE '' END");
}

QString orderBy(const MovementQuery& q)
{
    const QString dir = q.descending ? QStringLiteral(" DESC") : QString();
    QString column;
    switch (q.sortColumn) {
    case MovementColumnId: return QStringLiteral(" ORDER BY prodal.id") + dir;
    case MovementColumnCode: column = QStringLiteral("ttn.id"); break;
    // Sorts on the numeric value first, so 9 comes before 10, then on the text for equal numbers.
    // The direction is added to both keys.
    case MovementColumnWaybill: column = QStringLiteral("CAST(ttnsp.ttn AS DECIMAL(20,0))") + dir + QStringLiteral(", ttnsp.ttn"); break;
    case MovementColumnGoods: column = QStringLiteral("COALESCE(sklad.naim, ttn.naim)"); break;
    case MovementColumnQuantity: column = QStringLiteral("prodal.kol"); break;
    case MovementColumnKind: column = kindOrderExpression(); break;
    case MovementColumnDate: column = QStringLiteral("prodal.dateprod"); break;
    case MovementColumnValue: column = QStringLiteral("prodal.kol*ttn.cena"); break;
    case MovementColumnSeller: column = QStringLiteral("users.name"); break;
    // With no column chosen, records are grouped by kind, newest first.
    default: return QStringLiteral(" ORDER BY prodal.typeprod, prodal.dateprod DESC, prodal.id DESC");
    }
    // prodal.id in the same direction breaks ties, so rows with equal keys keep one order from
    // page to page. LIMIT and OFFSET then neither repeat nor skip them.
    return QStringLiteral(" ORDER BY ") + column + dir + QStringLiteral(", prodal.id") + dir;
}

const Amount Hundred = Amount::fromInt(100);

} // namespace

// Spaces and no-break spaces are dropped, so "12 345" reads as 12345. An empty field gives 0,
// which means no code filter. Only ASCII digits pass, because isDigit also accepts other scripts'
// digits. A number past qint64 fails toLongLong and gives nullopt, as does "1a".
std::optional<qint64> ParseMovementCode(const QString& text)
{
    QString s = text;
    s.remove(u' ');
    s.remove(QChar(0x00A0));
    if (s.isEmpty())
        return qint64(0);
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString MovementKindText(int kind, qint64 basketId)
{
    if (kind == SaleNonCash)
        return MovementText::NonCashBasket + QString::number(basketId);
    const QStringList names = WarehouseSaleKindNames();
    // An unknown code shows as its number.
    return kind >= 0 && kind < names.size() ? names.at(kind) : QString::number(kind);
}

MovementConditions MovementWhere(const MovementFilter& f)
{
    MovementConditions c;
    QStringList parts;
    // A code selects one item and overrides every other filter.
    if (f.code != 0) {
        parts << QStringLiteral("ttn.id=?");
        c.params << f.code;
    } else {
        if (f.waybillId != 0) {
            parts << QStringLiteral("ttn.idsp=?");
            c.params << f.waybillId;
        }
        if (f.year != 0) {
            // A date range, so that the index on the sale date serves.
            const int firstMonth = f.quarter >= 1 && f.quarter <= 4 ? (f.quarter - 1) * 3 + 1 : 1;
            const QDate first(f.year, firstMonth, 1);
            const QDate next = f.quarter >= 1 && f.quarter <= 4 ? first.addMonths(3) : first.addYears(1);
            parts << QStringLiteral("prodal.dateprod>=? AND prodal.dateprod<?");
            c.params << first << next;
        } else if (f.quarter >= 1 && f.quarter <= 4) {
            parts << QStringLiteral("QUARTER(prodal.dateprod)=?");
            c.params << f.quarter;
        }
        if (f.warehouseId != 0) {
            parts << QStringLiteral("sklad.id_skladname=?");
            c.params << f.warehouseId;
            // Tells MovementTotalsSql that its query needs the sklad join.
            c.needsWarehouse = true;
        }
        if (f.sellerId != 0) {
            parts << QStringLiteral("prodal.id_users=?");
            c.params << f.sellerId;
        }
    }
    // 1=1 keeps the WHERE valid when no filter is set.
    c.where = parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QStringLiteral(" AND "));
    return c;
}

QString MovementPageSql(const MovementQuery& query, QVariantList& params, int offset, int limit)
{
    MovementConditions c = MovementWhere(query.filter);
    params = c.params;
    // Added after the condition's values, in the order of LIMIT ? OFFSET ?.
    params << limit << offset;
    return QStringLiteral("SELECT prodal.id, ttn.id, prodal.id_korzsp, ttnsp.ttn, COALESCE(sklad.naim, ttn.naim), prodal.kol, "
                          "prodal.typeprod, prodal.dateprod, ttn.cena, users.name")
           + From + WarehouseJoin + QStringLiteral(" LEFT JOIN users ON users.id=prodal.id_users WHERE ") + c.where + orderBy(query)
           + QStringLiteral(" LIMIT ? OFFSET ?");
}

QList<MovementRow> MovementSearchPage(Database& db, const MovementQuery& query, int offset, int limit)
{
    QVariantList params;
    const QString sql = MovementPageSql(query, params, offset, limit);
    QList<MovementRow> rows;
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
        MovementRow r;
        r.id = q.value(0).toLongLong();
        r.goodsId = q.value(1).toLongLong();
        r.basketId = q.value(2).toLongLong();
        r.waybill = q.value(3).toString();
        r.goods = q.value(4).toString();
        r.quantity = AmountValue(q, 5);
        r.kind = q.value(6).toInt();
        r.date = q.value(7).toDate();
        // Quantity times the item's price, rounded to two places.
        r.value = RoundCurrency(r.quantity * AmountValue(q, 8), -2);
        r.seller = q.value(9).toString();
        rows << r;
    }
    return rows;
}

void MovementTotals::add(const MovementRecord& r)
{
    const Amount& q = r.quantity;
    const Amount& n = r.vatRate;
    const Amount a = r.purchase * n / Hundred;          // purchase VAT per unit
    const Amount P = q * (r.purchase + a);              // purchase value with VAT
    const Amount V = q * r.retail;                      // retail value
    const Amount C = V * n / (Hundred + n);             // VAT contained in it
    // Records, units and the two value totals count every kind, write-offs included.
    ++records;
    units += q;
    purchase += P;
    retail += V;
    if (r.kind == SaleWriteOff) {
        writtenOff += P;
        writtenOffRetail += V;
        writtenOffNet += q * r.purchase;
        return;
    }
    inputVat += q * a;
    if (r.kind == SaleNonCash) {
        // The invoice states the net unit price to the kopeck; the VAT follows from it.
        // A record of quantity 0 has no price to state and adds nothing.
        if (q != Amount()) {
            const Amount x = RoundCurrency((V - C) / q, -2);
            outputVat += q * x * n / Hundred;
        }
    } else {
        outputVat += C;
    }
}

QStringList MovementTotals::memo(bool withoutVat) const
{
    // Each sum is rounded for display only; the totals themselves stay unrounded.
    auto m = [](const Amount& x) { return RoundCurrency(x, -2).toGroupedText(2); };
    QStringList lines = {
        QStringLiteral("Ушло по накладной: ") + m(purchase) + QStringLiteral(" р."),
        QStringLiteral("С накруткой: ") + m(retail) + QStringLiteral(" р."),
        QStringLiteral("Списано: ") + m(writtenOff) + QStringLiteral(" р. ( без НДС: ") + m(writtenOffNet) + QStringLiteral(" р. )"),
        QStringLiteral("Списано с накруткой: ") + m(writtenOffRetail) + QStringLiteral(" р."),
        QStringLiteral("Продано по накл. без учёта списанного: ") + m(purchase - writtenOff) + QStringLiteral(" р."),
        QStringLiteral("Продано c накруткой без учёта списан.: ") + m(retail - writtenOffRetail) + QStringLiteral(" р."),
    };
    // `withoutVat` drops the two VAT lines.
    if (!withoutVat) {
        lines << QStringLiteral("Входящий НДС: ") + m(inputVat) + QStringLiteral(" р.");
        lines << QStringLiteral("Исходящий НДС: ") + m(outputVat) + QStringLiteral(" р.");
    }
    return lines;
}

QStringList MovementTotals::status() const
{
    return {MovementText::Records(records), MovementText::UnitsSold(units.toText())};
}

QString MovementTotalsSql(const MovementFilter& filter, QVariantList& params)
{
    const MovementConditions c = MovementWhere(filter);
    params = c.params;
    // No ordering or paging, so every matching record is summed. The users join is left out
    // because no seller name is needed, and sklad is joined only for a warehouse filter.
    return QStringLiteral("SELECT prodal.kol, prodal.typeprod, ttn.nds, ttn.stoim, ttn.cena") + From
           + (c.needsWarehouse ? WarehouseJoin : QString()) + QStringLiteral(" WHERE ") + c.where;
}

MovementTotals MovementSearchTotals(Database& db, const MovementFilter& filter)
{
    QVariantList params;
    const QString sql = MovementTotalsSql(filter, params);
    MovementTotals t;
    QSqlQuery q = db.exec(sql, params);
    while (q.next())
        t.add({AmountValue(q, 0), q.value(1).toInt(), AmountValue(q, 2), AmountValue(q, 3), AmountValue(q, 4)});
    return t;
}

QStringList MovementWaybillItems(Database& db, int year)
{
    QStringList items{MovementText::AllWaybills};
    QVariantList params;
    QString where;
    if (year != 0) {
        where = QStringLiteral(" WHERE date>=?");
        params << QDate(year, 1, 1);
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, ttn, DATE_FORMAT(date,'%d.%m.%Y') FROM ttnsp") + where
                              + QStringLiteral(" ORDER BY date DESC, id DESC"),
                          params);
    // Each entry reads "id - number от dd.mm.yyyy", with the id before the dash.
    while (q.next())
        items << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString() + QStringLiteral(" от ") + q.value(2).toString();
    return items;
}

std::optional<MovementRecordState> MovementRecordOf(Database& db, qint64 recordId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT kol, typeprod, dateprod FROM prodal WHERE id=?"), {recordId});
    if (!q.next())
        return std::nullopt;
    return MovementRecordState{AmountValue(q, 0), q.value(1).toInt(), q.value(2).toDate()};
}

MovementCorrection MovementCorrectionAllowed(const Session& s, const MovementRecordState& record, const QDate& today)
{
    // A record is open in admin mode or when it falls in today's quarter. The first value also
    // rules out write-offs; the second does not.
    const bool open = s.AdminMode || IsCurrentQuarter(record.date, today);
    return {open && record.kind != SaleWriteOff, open};
}

bool MovementApply(BasketContext& c, qint64 recordId, const Amount& quantity, int kind, const QDate& date)
{
    if (recordId == 0)
        return false;
    // A quantity of zero or less is refused; deleting the record is the way to reach zero.
    if (quantity <= Amount()) {
        c.ui.information(MovementText::TabCaption, MovementText::ZeroQuantity);
        return false;
    }
    // The record id is narrowed to int for the sale code.
    return CorrectSaleRecord(c, int(recordId), quantity, kind, date);
}

bool MovementDelete(BasketContext& c, qint64 recordId)
{
    if (recordId == 0)
        return false;
    std::optional<MovementRecordState> record;
    try {
        // A database error here is shown and ends the deletion.
        record = MovementRecordOf(c.db, recordId);
    } catch (const DbError& e) {
        c.ui.error(MovementText::TabCaption, e.text());
        return false;
    }
    // A record that no longer exists ends the deletion without a message.
    if (!record)
        return false;
    // The period is judged on the server's clock; a closed period refuses with the ClosedPeriod
    // message.
    if (!InOpenPeriod(c.session, record->date, c.serverClock)) {
        c.ui.information(MovementText::TabCaption, MovementText::ClosedPeriod);
        return false;
    }
    if (!DeleteSaleRecord(c, int(recordId)))
        return false;
    c.ui.notify(MovementText::InfoTitle, MovementText::Cancelled);
    return true;
}

QList<MovementRow> MovementAllRows(Database& db, const MovementQuery& query)
{
    // One page from offset 0, with the largest int as limit, returns every matching row in the
    // grid's order.
    return MovementSearchPage(db, query, 0, std::numeric_limits<int>::max());
}

QList<ExportRow> MovementExportRows(const QList<MovementRow>& rows)
{
    QList<ExportRow> out;
    out.reserve(rows.size());
    for (const MovementRow& r : rows)
        out << ExportRow{r.id, r.waybill, r.goods, r.quantity, MovementKindText(r.kind, r.basketId), r.date, r.value, r.seller};
    return out;
}
