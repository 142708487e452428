/*
 * Searches the warehouse goods list. It turns a filter into a FROM…WHERE clause with bound values,
 * orders it, and reads pages of goods rows with their stock, the status-bar totals, the "ТТН:"
 * pick list and code lookups. BuildWarehouseSearch is the shared core. WarehousePage,
 * WarehouseSearchIds, WarehouseTotalsSql and WarehouseFirstPage each put their own SELECT list
 * before its fromWhere and pass its params unchanged, so any extra join must go in through
 * `joins`, ahead of WHERE. WarehouseFirstPage either reads the pick list and the page apart, or
 * derives both from one narrow pass and then reads the page's columns through a byIds filter.
 * WarehouseCodeSearch works on its own and keeps only hits in warehouses the user may use.
 */
#include "warehouse/warehouse_search.h"

#include "db/connection.h"
#include "db/value_helpers.h"
#include "db/lookups.h"
#include "warehouse/goods.h"
#include "warehouse/stock_texts.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace {

// dd.MM.yyyy, as QDate::toString would write it, without parsing the format for each of
// a year's waybills; empty for an invalid date.
QString DottedDate(const QDate& d)
{
    // An invalid date gives an empty string, so such a waybill is listed as "number - ".
    if (!d.isValid())
        return {};
    const int day = d.day();
    const int month = d.month();
    const int year = d.year();
    // Years that do not fit four digits fall back to QDate's own formatting. Example: 2024-03-05
    // gives the units '0','5','.','0','3','.','2','0','2','4', which is "05.03.2024".
    if (year < 0 || year > 9999)
        return d.toString(QStringLiteral("dd.MM.yyyy"));
    const char16_t text[] = {char16_t(u'0' + day / 10),          char16_t(u'0' + day % 10),        u'.',
                             char16_t(u'0' + month / 10),        char16_t(u'0' + month % 10),      u'.',
                             char16_t(u'0' + year / 1000),       char16_t(u'0' + year / 100 % 10), char16_t(u'0' + year / 10 % 10),
                             char16_t(u'0' + year % 10)};
    // The array has exactly ten UTF-16 units and no terminator, so the length is passed
    // explicitly.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

} // namespace

QString WarehouseColumnCaption(int column)
{
    // Any column outside the caption list, including the -1 of the default order, gives an empty
    // caption instead of an out-of-range at().
    return column >= 0 && column < StockText::Columns.size() ? StockText::Columns.at(column) : QString();
}

QStringList NameFilterWords(const QString& text)
{
    // Only leading blanks are stripped. A trailing blank therefore yields an empty last word,
    // which ends the list.
    QString rest = text;
    int start = 0;
    while (start < rest.size() && rest.at(start) == u' ')
        ++start;
    rest = rest.mid(start);
    QStringList words;
    if (rest.isEmpty())
        return words;
    for (const QString& w : rest.split(u' ')) {
        // This is a break, not a continue. Example: "  red  box" splits into "red", "", "box", and
        // stops at the empty word, giving ["red"]. An eleventh word is dropped the same way.
        if (w.isEmpty() || words.size() == 10)
            break;
        words << w;
    }
    return words;
}

WarehouseSql BuildWarehouseSearch(const WarehouseFilter& f, const QString& joins)
{
    WarehouseSql s;
    s.fromWhere = QStringLiteral(" FROM sklad JOIN ttn ON ttn.id=sklad.id_ttn JOIN ttnsp ON ttnsp.id=ttn.idsp ") + joins
        + QStringLiteral(" WHERE ");
    // A byIds filter ignores every other filter, the warehouse included. An empty id list becomes
    // 0=1, which matches no row, because "IN ()" is not valid SQL.
    if (f.byIds) {
        s.fromWhere += f.ids.isEmpty() ? QStringLiteral("0=1") : QStringLiteral("sklad.id_ttn IN (%1)").arg(IdList(f.ids));
        return s;
    }
    QStringList c;
    // Each condition pushes its value in the same step, so params stay in placeholder order; a new
    // condition must do the same.
    c << QStringLiteral("sklad.id_skladname=?");
    s.params << f.warehouseId;
    if (f.categoryId != 0) {
        c << QStringLiteral("sklad.id_skladkateg=?");
        s.params << f.categoryId;
    }
    if (!f.waybill.isEmpty()) {
        c << QStringLiteral("ttnsp.ttn LIKE ? ESCAPE '!'");
        s.params << LikeContains(f.waybill);
    }
    for (const QString& w : NameFilterWords(f.name)) {
        c << QStringLiteral("sklad.naim LIKE ? ESCAPE '!'");
        s.params << LikeContains(w);
    }
    if (!f.note.isEmpty()) {
        c << QStringLiteral("sklad.dopinf LIKE ? ESCAPE '!'");
        // The note text is lowered before matching, while the other texts are passed as typed.
        s.params << LikeContains(f.note.toLower());
    }
    if (!f.allYears) {
        c << QStringLiteral("ttnsp.date BETWEEN ? AND ?");
        // The year is bound as 1 January through 31 December, both inclusive under BETWEEN.
        s.params << QDate(f.year, 1, 1) << QDate(f.year, 12, 31);
    }
    if (!f.serial.isEmpty()) {
        // A serial matches either the line's own sn or any serial record of the item. The LIKE
        // value is bound twice, once for each placeholder.
        c << QStringLiteral("(ttn.sn LIKE ? ESCAPE '!' OR sklad.id_ttn IN "
                            "(SELECT serial.id_ttn FROM serial WHERE serial.ser LIKE ? ESCAPE '!'))");
        s.params << LikeContains(f.serial) << LikeContains(f.serial);
    }
    // A status of -1 ("Все") adds no condition.
    if (f.status >= 0) {
        c << QStringLiteral("sklad.status=?");
        s.params << f.status;
    }
    s.fromWhere += c.join(QStringLiteral(" AND "));
    return s;
}

// Every keyed order ends with sklad.id_ttn in the same direction. This gives rows with equal keys
// a fixed order, so LIMIT/OFFSET pages neither overlap nor skip. Example: price descending gives "
// ORDER BY ttn.cena DESC, sklad.id_ttn DESC".
QString WarehouseOrderBy(const WarehouseFilter& f)
{
    const QString dir = f.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QString key;
    switch (f.sortColumn) {
    case WColumnId: return QStringLiteral(" ORDER BY sklad.id_ttn") + dir;
    case WColumnWaybill: key = QStringLiteral("ttnsp.ttn"); break;
    case WColumnDate: key = QStringLiteral("ttnsp.date"); break;
    case WColumnName: key = QStringLiteral("sklad.naim"); break;
    case WColumnSerial: key = QStringLiteral("IFNULL(ttn.sn,'')"); break;
    case WColumnQuantity: key = QStringLiteral("ttn.kolvo"); break;
    // The remaining and reserve keys are expressions over the stock joins, so a query ordered by
    // them must include GoodsStockJoins.
    case WColumnRemaining: key = GoodsRemainingSql(); break;
    case WColumnReserve: key = GoodsReserveSql(); break;
    case WColumnPrice: key = QStringLiteral("ttn.cena"); break;
    case WColumnStatus: key = QStringLiteral("IFNULL(sklad.status,0)"); break;
    // This key needs skladkateg joined; callers add the category join whenever they sort by this
    // column.
    case WColumnCategory: key = QStringLiteral("IFNULL(skladkateg.naim,'')"); break;
    case WColumnNote: key = QStringLiteral("IFNULL(sklad.dopinf,'')"); break;
    // -1 and any unknown column take the fixed default order, whatever `descending` says.
    default:
        return QStringLiteral(" ORDER BY ttnsp.date DESC, sklad.naim, ttn.cena, sklad.id_ttn");
    }
    return QStringLiteral(" ORDER BY ") + key + dir + QStringLiteral(", sklad.id_ttn") + dir;
}

QList<TSkladTable> WarehousePage(Database& db, const WarehouseFilter& f, int offset, int limit)
{
    // The page's rows first (filter, order, limit), then the stock of just those items:
    // grouping every sale for the whole filter would cost a scan of the sales per search.
    // Only an order by remaining or reserve needs the stock of every row.
    const bool stockOrder = !f.byIds && (f.sortColumn == WColumnRemaining || f.sortColumn == WColumnReserve);
    // q.value reads these eleven columns by position, 0 to 10, so their order here must not
    // change.
    const QString columns = QStringLiteral("SELECT sklad.id_ttn, CAST(ttn.kolvo AS CHAR), CAST(ttn.cena AS CHAR), ttnsp.ttn, "
                                           "sklad.naim, ttn.sn, IFNULL(sklad.status,0), IFNULL(skladkateg.naim,''), "
                                           "sklad.dopinf, ttnsp.date, sklad.id_skladname");
    const QString category = QStringLiteral(" LEFT JOIN skladkateg ON skladkateg.id=sklad.id_skladkateg");
    const QString order = WarehouseOrderBy(f);
    // A page is chosen on narrow rows (the sort then moves keys and ids only) and its shown
    // columns read for those rows alone, in the same order; the whole result (a caller
    // taking every row) is read in one pass, as is an order by remaining or reserve.
    const bool narrow = !stockOrder && limit <= 10000;
    QString sql;
    QVariantList params;
    if (!narrow) {
        // The single pass applies filter, order and limit in one query, and joins stock only when
        // the order needs it.
        WarehouseSql s = BuildWarehouseSearch(f, (stockOrder ? GoodsStockJoins() : QString()) + category);
        sql = columns + s.fromWhere + order + QStringLiteral(" LIMIT ? OFFSET ?");
        params = s.params;
    } else {
        // The inner query chooses the page's ids; skladkateg is joined there only when sorting by
        // category. The outer query joins the full rows back and applies the same ORDER BY again,
        // because a join does not keep the subquery's order. The same clause works in both places
        // because the outer query uses the same table names.
        WarehouseSql s = BuildWarehouseSearch(f, f.sortColumn == WColumnCategory ? category : QString());
        sql = columns
            + QStringLiteral(" FROM (SELECT sklad.id_ttn") + s.fromWhere + order
            + QStringLiteral(" LIMIT ? OFFSET ?) page_ids JOIN sklad ON sklad.id_ttn=page_ids.id_ttn "
                             "JOIN ttn ON ttn.id=sklad.id_ttn JOIN ttnsp ON ttnsp.id=ttn.idsp")
            + category + order;
        params = s.params;
    }
    // Limit and offset are the last two placeholders in both forms of the statement.
    params << limit << offset;
    QSqlQuery q = db.exec(sql, params);
    QList<TSkladTable> rows;
    QList<int> ids;
    while (q.next()) {
        TSkladTable r;
        r.id = q.value(0).toInt();
        r.kol = AmountValue(q, 1);
        // ost starts as the quantity and rez stays at its default. They change only for items that
        // have an entry in the stock map.
        r.ost = r.kol;
        r.cena = AmountValue(q, 2);
        r.ttn = q.value(3).toString();
        r.naim = q.value(4).toString();
        r.ser = q.value(5).toString();
        r.status = q.value(6).toInt();
        r.stat = GoodsStatusText(r.status);
        r.kat = q.value(7).toString();
        r.dopinf = q.value(8).toString();
        r.date = q.value(9).toDate();
        r.warehouseId = q.value(10).toInt();
        rows << r;
        ids << r.id;
    }
    // Stock is read once, for this page's ids alone.
    const QHash<int, GoodsStock> stock = GoodsStockOf(db, ids);
    for (TSkladTable& r : rows) {
        const auto it = stock.constFind(r.id);
        if (it != stock.cend()) {
            r.ost = it->remaining;
            r.rez = it->reserve;
        }
    }
    return rows;
}

QList<int> WarehouseSearchIds(Database& db, const WarehouseFilter& f)
{
    // Reads only the ids of the whole result, with no paging, no extra joins and no ORDER BY
    // added.
    const WarehouseSql s = BuildWarehouseSearch(f);
    QSqlQuery q = db.exec(QStringLiteral("SELECT sklad.id_ttn") + s.fromWhere, s.params);
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

QString SqlRoundHalfEven2(const QString& x)
{
    // ROUND on an exact DECIMAL rounds halves away from zero; an exact half whose
    // rounded last digit is odd goes back one kopeck towards zero.
    return QStringLiteral("(ROUND(%1,2)-IF(ABS(%1*100-TRUNCATE(%1*100,0))=0.5 AND MOD(ROUND(%1,2)*100,2)<>0,"
                          "SIGN(%1)*0.01,0))")
        .arg(x);
}

// Each item's remaining quantity is its kolvo minus its summed sales, with zero when it has none.
// The outer query then counts the grouped items and sums each item's rounded ost*cena.
QString WarehouseTotalsSql(const WarehouseFilter& f, QVariantList& params, bool halfEven)
{
    // Each listed item joined to its own sales through the id_ttn index and grouped,
    // so only the listed items' sales are read.
    const WarehouseSql s = BuildWarehouseSearch(f, QStringLiteral(" LEFT JOIN prodal ON prodal.id_ttn=ttn.id"));
    params = s.params;
    const QString value = QStringLiteral("t.ost*t.cena");
    // .arg is applied to this head alone, before fromWhere is appended, so nothing in the search
    // text can be taken as a placeholder.
    return QStringLiteral("SELECT COUNT(*), IFNULL(SUM(%1),0) FROM (SELECT ttn.kolvo-IFNULL(SUM(prodal.kol),0) AS ost, "
                          "ttn.cena AS cena")
               .arg(halfEven ? SqlRoundHalfEven2(value) : QStringLiteral("ROUND(%1,2)").arg(value))
        + s.fromWhere + QStringLiteral(" GROUP BY sklad.id_ttn, ttn.kolvo, ttn.cena) t");
}

WarehouseTotals WarehouseSearchTotals(Database& db, const WarehouseFilter& f)
{
    QVariantList params;
    const QString sql = WarehouseTotalsSql(f, params, true);
    QSqlQuery q = db.exec(sql, params);
    WarehouseTotals t;
    // When the query returns no row, the result is count 0 with a default Amount.
    if (q.next()) {
        t.count = q.value(0).toInt();
        t.value = AmountValue(q, 1);
    }
    return t;
}

QStringList WaybillPickList(Database& db, const WarehouseFilter& f)
{
    // A waybill is listed when one of its lines is in the warehouse (and status): a semi-join,
    // so the server stops at the first such line instead of grouping every line of the year.
    QString sql = QStringLiteral("SELECT ttnsp.ttn, ttnsp.date FROM ttnsp WHERE EXISTS (SELECT 1 FROM ttn "
                                 "JOIN sklad ON sklad.id_ttn=ttn.id WHERE ttn.idsp=ttnsp.id AND sklad.id_skladname=?");
    QVariantList params{f.warehouseId};
    if (f.status >= 0) {
        sql += QStringLiteral(" AND sklad.status=?");
        params << f.status;
    }
    sql += QStringLiteral(")");
    if (!f.allYears) {
        sql += QStringLiteral(" AND ttnsp.date BETWEEN ? AND ?");
        params << QDate(f.year, 1, 1) << QDate(f.year, 12, 31);
    }
    // Newest first; waybills with the same date are ordered by the higher id first.
    sql += QStringLiteral(" ORDER BY ttnsp.date DESC, ttnsp.id DESC");
    QSqlQuery q = db.exec(sql, params);
    QStringList items;
    while (q.next())
        items << q.value(0).toString() + QStringLiteral(" - ") + DottedDate(q.value(1).toDate());
    return items;
}

WarehouseFirstRows WarehouseFirstPage(Database& db, const WarehouseFilter& f, int limit)
{
    WarehouseFirstRows out;
    // With only warehouse, status and one year as filters, the pick list's waybills are exactly
    // the waybills of the search's rows, so one pass can give both. Orders by remaining or reserve
    // are left out because they need the stock joins.
    const bool sameFilter = !f.byIds && !f.allYears && f.categoryId == 0 && f.waybill.isEmpty()
        && NameFilterWords(f.name).isEmpty() && f.note.isEmpty() && f.serial.isEmpty()
        && f.sortColumn != WColumnRemaining && f.sortColumn != WColumnReserve;
    if (!sameFilter) {
        out.waybills = WaybillPickList(db, f);
        out.rows = WarehousePage(db, f, 0, limit);
        return out;
    }
    const QString category = f.sortColumn == WColumnCategory
        ? QStringLiteral(" LEFT JOIN skladkateg ON skladkateg.id=sklad.id_skladkateg")
        : QString();
    const WarehouseSql s = BuildWarehouseSearch(f, category);
    // Reads every matching row's id and waybill, unpaged, in the search's order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT sklad.id_ttn, ttnsp.id, ttnsp.ttn, ttnsp.date") + s.fromWhere
                              + WarehouseOrderBy(f),
                          s.params);
    struct Waybill {
        int id;
        QDate date;
        QString number;
    };
    QList<int> pageIds;
    QHash<int, bool> seen;
    QList<Waybill> waybills;
    while (q.next()) {
        // The first `limit` ids form the page, but the loop goes on through every row to collect
        // all the waybills.
        if (pageIds.size() < limit)
            pageIds << q.value(0).toInt();
        const int waybillId = q.value(1).toInt();
        if (!seen.contains(waybillId)) {
            seen.insert(waybillId, true);
            waybills.append({waybillId, q.value(3).toDate(), q.value(2).toString()});
        }
    }
    // The list's own order: the newest waybill first.
    std::sort(waybills.begin(), waybills.end(), [](const Waybill& a, const Waybill& b) {
        // Ties on date are broken by the higher id, which matches WaybillPickList's ORDER BY date
        // DESC, id DESC.
        return a.date != b.date ? a.date > b.date : a.id > b.id;
    });
    for (const Waybill& w : waybills)
        out.waybills << w.number + QStringLiteral(" - ") + DottedDate(w.date);
    if (pageIds.isEmpty())
        return out;
    // The page's columns for its rows, in the search's order (the ids keep their order under it).
    WarehouseFilter page = f;
    // With byIds set, WarehousePage still orders by f.sortColumn and still joins the category when
    // sorting by it. The page therefore keeps the order these ids were collected in.
    page.byIds = true;
    page.ids = pageIds;
    out.rows = WarehousePage(db, page, 0, limit);
    return out;
}

CodeSearchResult WarehouseCodeSearch(Database& db, const QString& code, int userId)
{
    CodeSearchResult r;
    const QString text = code.trimmed();
    if (text.isEmpty())
        return r;
    bool digits = true;
    // Only ASCII digits count; isDigit alone would also accept digits from other scripts.
    for (const QChar c : text)
        digits = digits && c.isDigit() && c.unicode() < 128;
    // Two lookups, each on its own index; the union keeps an item found both ways once.
    QString sql = QStringLiteral("SELECT sklad.id_ttn, sklad.id_skladname, ttnsp.date, sklad.naim, ttn.cena FROM sklad "
                                 "JOIN ttn ON ttn.id=sklad.id_ttn JOIN ttnsp ON ttnsp.id=ttn.idsp WHERE ttn.barcode=?");
    QVariantList params{text};
    // At most ten digits keeps toLongLong in range. The int bound is checked next. Example: "0012"
    // gives 12. "2147483648" and "0" get the barcode lookup only.
    const qint64 id = digits && text.size() <= 10 ? text.toLongLong() : 0;
    if (id > 0 && id <= 2147483647) {
        // UNION, not UNION ALL, drops the duplicate row when the barcode and the id find the same
        // item.
        sql += QStringLiteral(" UNION SELECT sklad.id_ttn, sklad.id_skladname, ttnsp.date, sklad.naim, ttn.cena FROM sklad "
                              "JOIN ttn ON ttn.id=sklad.id_ttn JOIN ttnsp ON ttnsp.id=ttn.idsp WHERE sklad.id_ttn=?");
        params << id;
    }
    // Positional order: date descending, then name, price and id.
    sql += QStringLiteral(" ORDER BY 3 DESC, 4, 5, 1");
    QSqlQuery q = db.exec(sql, params);
    QHash<int, bool> access;
    bool any = false;
    while (q.next()) {
        any = true;
        const int warehouse = q.value(1).toInt();
        // Access is checked once per warehouse and cached for the remaining rows.
        if (!access.contains(warehouse))
            access.insert(warehouse, HasWarehouseAccess(db, warehouse, userId));
        if (!access.value(warehouse))
            continue;
        // warehouseId is taken from the first allowed hit, in the query's order.
        if (r.ids.isEmpty())
            r.warehouseId = warehouse;
        r.ids << q.value(0).toInt();
    }
    // refused is set only when rows were found and none were allowed. With no hit at all it stays
    // false and ids stays empty.
    r.refused = any && r.ids.isEmpty();
    return r;
}
