/*
 * Builds the data of the orders sub-tab and of the views around it. RefillOrdersStatement turns an
 * OrderFilter into one SELECT with positional "?" parameters, RefillOrders runs it, and ReadRow
 * turns each result row into an OrderRow. OrderListTotalsText sums the rows for the status line,
 * and the other readers serve the selected order's payment details, the debtor list, a client's
 * loose works and the open orders. OrderListModel holds the rows for a QTableView: setRows
 * replaces them all after a refill, while updateRow patches one row from RefreshOrderRow, so one
 * changed order does not reload the whole list.
 */
#include "sales/order_list.h"

#include "db/connection.h"
#include "db/value_helpers.h"
#include "sales/order_texts.h"
#include "sales/orders.h"

namespace {

// An invalid date, such as a NULL payment date, shows as "01.01.0001" rather than as an empty
// cell.
QString DateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("01.01.0001"); }

// The select list and joins shared by the list and one row. The paid sums come from one
// grouped join rather than a subquery per row.
const QString OrderSelect = QStringLiteral(
    "SELECT z.id,z.datezak,z.dateoplati,z.id_klients,z.stoim,IFNULL(p.paid,0),z.status,z.dopinf,k.fio,k.organization "
    "FROM zakazi z JOIN klients k ON k.id=z.id_klients "
    "LEFT JOIN (SELECT id_zakazi,SUM(summa) AS paid FROM zakazi_pay GROUP BY id_zakazi) p ON p.id_zakazi=z.id ");

// Reads the columns by position in OrderSelect's order: 0 id up to 9 organization. The client
// shows as the organization when it is non-empty, otherwise as fio. For example, fio "Иванов" with
// an empty organization gives "Иванов".
OrderRow ReadRow(const QSqlQuery& q)
{
    OrderRow r;
    r.id = q.value(0).toInt();
    r.date = q.value(1).toDate();
    r.paidDate = q.value(2).toDate();
    r.clientId = q.value(3).toInt();
    r.total = AmountValue(q, 4);
    // Column 5 is IFNULL(p.paid,0), so an order with no payment rows reads as paid 0 rather than
    // NULL.
    r.paid = AmountValue(q, 5);
    r.status = q.value(6).toInt();
    r.description = q.value(7).toString();
    const QString org = q.value(9).toString();
    r.client = org.isEmpty() ? q.value(8).toString() : org;
    return r;
}

} // namespace

// The column indexes match OrderHeaders and OrderColumns. Any column outside 0..7 gives an empty
// string.
QString OrderRow::text(int column) const
{
    switch (column) {
    case 0: return QString::number(id);
    case 1: return DateText(date);
    case 2: return DateText(paidDate);
    case 3: return client;
    // OrderStatusName falls back to the bare number for a status outside the known names.
    case 4: return OrderStatusName(status);
    case 5: return total.toText(2);
    case 6: return paid.toText(2);
    case 7: return description;
    default: return {};
    }
}

QStringList OrderHeaders()
{
    return {QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Дата оплаты"), QStringLiteral("Клиент"),
            QStringLiteral("Статус"), QStringLiteral("Сумма"), QStringLiteral("Оплачено"), QStringLiteral("Описание")};
}

// Each condition pushes its own parameters right after its text is added to `where`, so the "?"
// placeholders and `params` stay in the same order. A number such as " 42 " trims to 42 and gives
// only WHERE z.id=42, ignoring every other filter. "0", an empty field or "abc" fall through to
// the other filters.
OrderListStatement RefillOrdersStatement(const OrderFilter& f)
{
    OrderListStatement s;
    bool isNumber = false;
    const qint64 n = f.number.trimmed().toLongLong(&isNumber);
    if (isNumber && n != 0) {
        s.sql = OrderSelect + QStringLiteral("WHERE z.id=? ORDER BY z.datezak, z.id");
        s.params = {n};
        return s;
    }
    QStringList where;
    // Status 0 is a real status, the first name in StatusNames, so only a negative value switches
    // this filter off.
    if (f.status >= 0) {
        where << QStringLiteral("z.status=?");
        s.params << f.status;
    }
    if (f.clientId != 0) {
        where << QStringLiteral("z.id_klients=?");
        s.params << f.clientId;
    }
    if (f.clientType != 0) {
        where << QStringLiteral("k.type_client=?");
        s.params << f.clientType;
    }
    // The quarter is taken from the payment date. An order without a payment date therefore never
    // matches once a quarter is chosen, because QUARTER(NULL) is NULL.
    if (f.quarter != 0) {
        where << QStringLiteral("QUARTER(z.dateoplati)=?");
        s.params << f.quarter;
    }
    if (!f.allYears) {
        // A range, so that the index on the date serves.
        where << QStringLiteral("z.datezak>=? AND z.datezak<?");
        // For year Y this keeps orders from 1 January of Y up to, but not including, 1 January of
        // Y+1.
        s.params << QDate(f.year, 1, 1) << QDate(f.year + 1, 1, 1);
    }
    if (!f.phone.isEmpty()) {
        where << QStringLiteral("k.phone LIKE ? ESCAPE '!'");
        s.params << LikeContains(f.phone);
    }
    // With no filter there is no WHERE at all. Ordering by date and then id keeps orders of the
    // same day in a stable order.
    s.sql = OrderSelect + (where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")))
        + QStringLiteral(" ORDER BY z.datezak, z.id");
    return s;
}

QList<OrderRow> RefillOrders(Database& db, const OrderFilter& f)
{
    const OrderListStatement s = RefillOrdersStatement(f);
    // exec throws DbError on failure; otherwise every result row is read until the query is
    // exhausted.
    QSqlQuery q = db.exec(s.sql, s.params);
    QList<OrderRow> rows;
    while (q.next())
        rows.append(ReadRow(q));
    return rows;
}

std::optional<OrderRow> RefreshOrderRow(Database& db, int id)
{
    // Uses the same select as the list, so the refreshed row looks exactly like a refilled one. It
    // returns nullopt when the order was deleted, which tells OrderListModel::updateRow to drop
    // the row.
    QSqlQuery q = db.exec(OrderSelect + QStringLiteral("WHERE z.id=?"), {id});
    if (!q.next())
        return std::nullopt;
    return ReadRow(q);
}

// The debt adds total − paid for each row, so an overpaid order lowers it. For example, totals 100
// and 50 with 100 and 20 paid give a sum of 150 and a debt of 30.
OrderListTotals OrderListTotalsText(const QList<OrderRow>& rows)
{
    Amount sum, debt;
    for (const OrderRow& r : rows) {
        sum += r.total;
        debt += r.total - r.paid;
    }
    return {QStringLiteral("Записей: ") + QString::number(rows.size()),
            QStringLiteral("Сумма: ") + sum.toGroupedText(2) + QStringLiteral(" р."),
            QStringLiteral("Сумма долга: ") + debt.toGroupedText(2) + QStringLiteral(" р.")};
}

std::optional<OrderDetails> LoadOrderDetails(Database& db, int id)
{
    // Reads zakazi directly, without the client join, so an order whose client row is missing is
    // still found here.
    QSqlQuery q = db.exec(QStringLiteral("SELECT dateoplati,status,id_klients FROM zakazi WHERE id=?"), {id});
    if (!q.next())
        return std::nullopt;
    OrderDetails d;
    d.paidDate = q.value(0).toDate();
    d.status = q.value(1).toInt();
    d.clientId = q.value(2).toInt();
    QSqlQuery p = db.exec(QStringLiteral("SELECT v.nomer,v.date FROM vipiski v JOIN zakazi_pay zp ON v.id=zp.id_vipiski "
                                         "WHERE zp.id_zakazi=? ORDER BY zp.id"),
                          {id});
    // Each payment adds "п/п №<nomer> от <date>; " in zakazi_pay id order, including a trailing ";
    // ". With no payment rows the text is NotPaid.
    QString paid;
    while (p.next())
        paid += QStringLiteral("п/п №") + p.value(0).toString() + QStringLiteral(" от ") + DateText(p.value(1).toDate())
            + QStringLiteral("; ");
    d.paidText = paid.isEmpty() ? OrderText::NotPaid : QStringLiteral("Оплачено: ") + paid;
    return d;
}

QList<Debtor> Debtors(Database& db)
{
    // Lists legal entities (type_client=2) that have at least one work outside any order
    // (id_zak=0). DISTINCT keeps a client with several such works to one entry.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT k.id,k.organization FROM klients k JOIN rabota r ON r.id_klients=k.id "
                                         "WHERE r.id_zak=0 AND k.type_client=2 ORDER BY k.id"));
    QList<Debtor> list;
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    return list;
}

QList<LooseWork> LooseWorks(Database& db, int clientId)
{
    // The author's name comes from a correlated subquery, and the newest works come first. A
    // missing user gives a NULL, which reads as an empty string.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id,naim,kolvo,stoim,dopinf,date,(SELECT name FROM users WHERE users.id=rabota.id_users) "
                                         "FROM rabota WHERE id_klients=? AND id_zak=0 ORDER BY date DESC, id DESC"),
                          {clientId});
    QList<LooseWork> list;
    while (q.next()) {
        LooseWork w;
        w.id = q.value(0).toInt();
        w.name = q.value(1).toString();
        w.quantity = q.value(2).toInt();
        w.price = AmountValue(q, 3);
        // The line sum is computed here as price × quantity; it is not stored.
        w.sum = w.price * w.quantity;
        w.note = q.value(4).toString();
        w.date = q.value(5).toDate();
        w.user = q.value(6).toString();
        list.append(w);
    }
    return list;
}

QList<int> OpenOrdersOf(Database& db, int clientId)
{
    // Only orders with status 0, the first status "Принят", can take more works.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id FROM zakazi WHERE id_klients=? AND status=0 ORDER BY id"), {clientId});
    QList<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

QString TickedSumText(const Amount& sum)
{
    return QStringLiteral("Сумма: ") + sum.toGroupedText(2) + QStringLiteral("р.");
}

// ---- model ----

void OrderListModel::setRows(QList<OrderRow> rows)
{
    // A model reset makes attached views drop their selection and current index.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Linear search by order id; returns −1 when the order is not listed.
int OrderListModel::rowOf(int orderId) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == orderId)
            return i;
    return -1;
}

// Covers four cases. If the order is not listed and a row is given, the row is appended at the
// end, wherever the sort order would put it. If it is not listed and no row is given, nothing
// happens. If it is listed and no row is given, the row is removed. If it is listed and a row is
// given, the row is replaced and every column is reported as changed.
void OrderListModel::updateRow(int orderId, const std::optional<OrderRow>& row)
{
    const int i = rowOf(orderId);
    if (i < 0) {
        if (row) {
            beginInsertRows({}, int(rows_.size()), int(rows_.size()));
            rows_.append(*row);
            endInsertRows();
        }
        return;
    }
    if (!row) {
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
        return;
    }
    rows_[i] = *row;
    emit dataChanged(index(i, 0), index(i, OrderColumns - 1));
}

// This is a flat table: any valid parent has no rows and no columns.
int OrderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int OrderListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : OrderColumns; }

QVariant OrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::DisplayRole)
        return rows_[index.row()].text(index.column());
    // The amount columns, 5 "Сумма" and 6 "Оплачено", are right-aligned.
    if (role == Qt::TextAlignmentRole && (index.column() == 5 || index.column() == 6))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Builds the whole header list on each call and picks one section from it.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < OrderColumns)
        return OrderHeaders()[section];
    return {};
}
