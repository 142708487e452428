/*
 * Builds the order-side benchmark operations: three variants of the orders list that differ only
 * in the filter, opening the order with the most works, a service catalogue search and the list of
 * legal entities with works outside orders. Each run reads the connection's statement counter
 * before and after the call it times, so the difference is the number of statements the program
 * sent for that call. It also records one SQL text returning the same rows, for timing on its own
 * connection. Values a run needs, such as a filter or an order id, sit in shared_ptr state that
 * prepare fills once and every run reads.
 */
#include "order_operations.h"

#include "db/value_helpers.h"
#include "sales/order_list.h"
#include "sales/orders.h"
#include "sales/services.h"

#include <QSqlQuery>
#include <memory>

namespace {

// The statement with its values written in, for the mariadb client.
QString Inlined(const OrderListStatement& s)
{
    // Parameters are used strictly left to right, one per '?' character, so params must hold a
    // value for every '?' in the text.
    QString sql;
    int next = 0;
    for (const QChar c : s.sql) {
        if (c != u'?') {
            sql += c;
            continue;
        }
        const QVariant v = s.params.at(next++);
        // Dates become a quoted dashed date, Int and LongLong values go in bare, and anything else
        // is quoted by SqlQuote; for example "WHERE id=? AND name=?" with (7, "x") becomes "WHERE
        // id=7 AND name=" followed by SqlQuote("x").
        if (v.typeId() == QMetaType::QDate)
            sql += SqlQuote(SqlDateDashed(v.toDate()));
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sql += v.toString();
        else
            sql += SqlQuote(v.toString());
    }
    return sql;
}

// The filter is held by a shared_ptr so that the prepare and run lambdas, which are copied into
// the BenchOperation, both see the same object.
BenchOperation OrderListOperation(const QString& key, const QString& title, std::function<void(OpContext&, OrderFilter&)> set)
{
    auto filter = std::make_shared<OrderFilter>();
    BenchOperation op;
    op.key = key;
    op.title = title;
    // prepare resets the filter to its defaults before applying set, so a second prepare starts
    // clean and cannot keep fields from an earlier one.
    op.prepare = [filter, set](OpContext& c) {
        *filter = OrderFilter{};
        set(c, *filter);
    };
    op.run = [filter](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        // OrderListTotalsText also runs between the two counter reads, so its statements, if it
        // sends any, are included in the count.
        const QList<OrderRow> rows = RefillOrders(*c.db, *filter);
        (void)OrderListTotalsText(rows);
        r.rows = int(rows.size());
        r.statements = c.db->statementCount() - before;
        // The minimal query: the same rows with the paid sums, as one grouped join.
        r.comparisonSql = Inlined(RefillOrdersStatement(*filter));
        return r;
    };
    return op;
}

} // namespace

std::vector<BenchOperation> OrderOperations()
{
    std::vector<BenchOperation> ops;
    // Operations are pushed in the order their rows appear in the table.
    ops.push_back(OrderListOperation(QStringLiteral("orders_all"), QStringLiteral("Заказы за все годы"),
                                     [](OpContext&, OrderFilter& f) { f.allYears = true; }));
    ops.push_back(OrderListOperation(QStringLiteral("orders_year"), QStringLiteral("Заказы за год"), [](OpContext& c, OrderFilter& f) {
        // The busiest year is the one with the most rows in zakazi when prepare runs; ties go to
        // whichever year the server returns first.
        f.year = c.db->scalar(QStringLiteral("SELECT YEAR(datezak) FROM zakazi GROUP BY YEAR(datezak) ORDER BY COUNT(*) DESC LIMIT 1"))
                     .toInt();
    }));
    ops.push_back(OrderListOperation(QStringLiteral("orders_phone"), QStringLiteral("Заказы по части телефона"),
                                     [](OpContext&, OrderFilter& f) {
                                         f.allYears = true;
                                         // With allYears set, only the phone part "29" narrows
                                         // this list.
                                         f.phone = QStringLiteral("29");
                                     }));

    // The order id is picked once, in prepare, as the id_zak with the most rabota rows; id_zak 0
    // is skipped because the debtors query reads those works as lying outside any order.
    auto order = std::make_shared<int>(0);
    BenchOperation open;
    open.key = QStringLiteral("order_open");
    open.title = QStringLiteral("Открыть заказ с работами");
    open.prepare = [order](OpContext& c) {
        *order = c.db->scalar(QStringLiteral("SELECT id_zak FROM rabota WHERE id_zak<>0 GROUP BY id_zak ORDER BY COUNT(*) DESC LIMIT 1"))
                     .toInt();
    };
    open.run = [order](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        const std::optional<OrderWindowData> d = LoadOrderWindow(*c.db, *order);
        // When LoadOrderWindow returns nothing, rows is 0 rather than -1, so a missing order shows
        // as an empty list instead of "no list".
        r.rows = d ? int(d->works.size()) : 0;
        r.statements = c.db->statementCount() - before;
        r.comparisonSql = QStringLiteral("SELECT id,date,naim,kolvo,stoim,nds,dopinf,id_users FROM rabota WHERE id_zak=%1 "
                                         "ORDER BY date DESC, id DESC")
                              .arg(*order);
        return r;
    };
    ops.push_back(open);

    BenchOperation search;
    search.key = QStringLiteral("services_search");
    search.title = QStringLiteral("Поиск в справочнике услуг");
    search.run = [](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        // The search text is the single letter "а", so nearly every service name matches; the
        // comparison query uses the same pattern, '%а%'.
        r.rows = int(SearchServices(*c.db, 1, QStringLiteral("а")).size());
        r.statements = c.db->statementCount() - before;
        r.comparisonSql = QStringLiteral("SELECT id,naim,cena FROM uslugi WHERE naim LIKE '%а%' ORDER BY naim");
        return r;
    };
    ops.push_back(search);

    BenchOperation debtors;
    debtors.key = QStringLiteral("order_debtors");
    debtors.title = QStringLiteral("Должники (работы вне заказов)");
    debtors.run = [](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        // No prepare is needed: the query has no parameters and reads the clients of type 2 that
        // have works with id_zak=0.
        r.rows = int(Debtors(*c.db).size());
        r.statements = c.db->statementCount() - before;
        r.comparisonSql = QStringLiteral("SELECT DISTINCT klients.id,klients.organization FROM klients,rabota WHERE rabota.id_zak=0 "
                                         "AND klients.type_client=2 AND rabota.id_klients=klients.id");
        return r;
    };
    ops.push_back(debtors);
    return ops;
}
