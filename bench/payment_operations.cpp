/*
 * Builds the payment benchmark operations: the statement register for the busiest generated year,
 * plus three writing operations, namely automatic payment of invoices, automatic payment of
 * orders, and paying one invoice with one chosen line. The writing operations seed their own rows
 * in prepare, tagged with marker strings in name, komment or dopinf. prepare checks how many
 * tagged rows exist and skips reseeding when the count is already right. beforeEach removes the
 * payment links and reopens the rows the previous run wrote, so every timed run starts from the
 * same open state. Each run goes through Counted with an administrator Session made over the
 * context's connection.
 */
#include "payment_operations.h"

#include "bank/payments.h"
#include "bank/statement_register.h"
#include "core/session.h"
#include "db/bulk_insert.h"
#include "db/server_clock.h"

#include <QSqlQuery>
#include <memory>

namespace {

// The year the invoice run works on: far from the generated years, so that no other list
// sees its rows.
constexpr int kRunYear = 2090;
// kInvoiceMark tags korzsp names, kLineMark tags the komment of the invoice run's vipiski lines,
// and kOrderMark tags zakazi dopinf; the order run's lines are tagged only by the "bench-order"
// prefix of their purpose.
const QString kInvoiceMark = QStringLiteral("bench-autopay");
const QString kLineMark = QStringLiteral("bench-autopay-line");
const QString kOrderMark = QStringLiteral("bench-autopay-order");
// With 400 payers, each client gets 2000/400 = 5 invoices of 100.00 and 50000/400 = 125 lines of
// 10.00; its invoices need 5 × 10 = 50 of those lines and 75 stay unused.
constexpr int kInvoices = 2000;
constexpr int kIncomeLines = 50000;
constexpr int kOrders = 500;
constexpr int kOrderLines = 20000;

// The session holds a raw pointer to db, so it must not outlive the connection; each run builds it
// anew inside its Counted lambda.
Session BenchAdmin(Database& db)
{
    Session s;
    s.CurrentUserId = 1;
    s.CurrentUserGroup = GroupAdmin;
    s.AdminMode = true;
    s.DbConnection = &db;
    return s;
}

// Clients with a taxpayer number (the runs match incomes by client); the first `n`.
QList<std::pair<int, qint64>> Payers(Database& db, int n)
{
    QList<std::pair<int, qint64>> payers;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, unn FROM klients WHERE unn<>0 ORDER BY id LIMIT %1").arg(n));
    while (q.next())
        payers.append({q.value(0).toInt(), q.value(1).toLongLong()});
    if (payers.isEmpty())
        throw DbError(QStringLiteral("нет клиентов с УНП"));
    return payers;
}

// 2 000 open invoices of 100,00 and 50 000 incomes of 10,00 of their clients in the run's
// year: each invoice takes ten lines, the rest stay untouched. Made once.
void PrepareInvoiceYear(OpContext& c)
{
    Database& db = *c.db;
    // The seeding is skipped only when the count equals kInvoices exactly; any other count, such
    // as a partly seeded set, deletes the tagged rows and seeds them again inside one transaction.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM korzsp WHERE name=?"), {kInvoiceMark}).toInt() == kInvoices)
        return;
    const QList<std::pair<int, qint64>> payers = Payers(db, 400);
    RunInTransaction(db, [&] {
        db.exec(QStringLiteral("DELETE FROM korzsp WHERE name=?"), {kInvoiceMark});
        db.exec(QStringLiteral("DELETE FROM vipiski WHERE komment=?"), {kLineMark});
        BulkInsert invoices(db, QStringLiteral("korzsp"),
                            {QStringLiteral("name"), QStringLiteral("date"), QStringLiteral("stoim"), QStringLiteral("id_klients"),
                             QStringLiteral("id_users"), QStringLiteral("status")});
        // Invoice i goes to client i % payers.size() and is dated month 1 + i%12, day 1 + i%28;
        // the day never passes 28, so every date is valid. For example, i = 13 gives 14 February
        // of kRunYear.
        for (int i = 0; i < kInvoices; ++i)
            invoices.add({kInvoiceMark, QDate(kRunYear, 1 + i % 12, 1 + i % 28), QStringLiteral("100.00"),
                          payers.at(i % payers.size()).first, 1, 2});
        invoices.flush();
        BulkInsert lines(db, QStringLiteral("vipiski"),
                         {QStringLiteral("id_klients"), QStringLiteral("ibs"), QStringLiteral("status"), QStringLiteral("nomer"),
                          QStringLiteral("date"), QStringLiteral("unp"), QStringLiteral("summa"), QStringLiteral("komment"),
                          QStringLiteral("type")});
        // Line i belongs to the same client as invoice i, payers[i % size], so every client
        // holding invoices also has lines. Its nomer, 900000000 + i, differs from that of every
        // other seeded line.
        for (int i = 0; i < kIncomeLines; ++i) {
            const auto& [client, unp] = payers.at(i % payers.size());
            lines.add({client, 1, 1, 900000000 + i, QDate(kRunYear, 1 + i % 12, 1 + i % 28), unp, QStringLiteral("10.00"),
                       kLineMark, 2});
        }
        lines.flush();
    });
}

// Back to the state before the run: no links, open again. Not timed.
void RestoreInvoiceYear(OpContext& c)
{
    Database& db = *c.db;
    RunInTransaction(db, [&] {
        // Only the links to marked invoices and their status and payment date are reset; the
        // vipiski lines are left as the run left them.
        db.exec(QStringLiteral("DELETE p FROM korzina_pay p JOIN korzsp k ON k.id=p.id_korzsp WHERE k.name=?"), {kInvoiceMark});
        db.exec(QStringLiteral("DELETE p FROM prodal p JOIN korzsp k ON k.id=p.id_korzsp WHERE k.name=?"), {kInvoiceMark});
        db.exec(QStringLiteral("UPDATE korzsp SET status=2, dateoplati=NULL WHERE name=?"), {kInvoiceMark});
    });
}

// 500 orders (status 2) of clients with a number and 20 000 incomes of the last twelve
// months; every fifth order is named in a purpose ("client-order"), every fifth line is
// its client's own with enough for a whole order, the rest name nothing.
void PrepareOrders(OpContext& c)
{
    Database& db = *c.db;
    // The same exact-count check as for invoices: any count other than kOrders causes a full
    // reseed.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM zakazi WHERE dopinf=?"), {kOrderMark}).toInt() == kOrders)
        return;
    const QList<std::pair<int, qint64>> payers = Payers(db, 300);
    // Dates follow the server's date: order i is dated i % 300 days back and line i is dated i %
    // 360 days back.
    const QDate today = ServerClock(db).today();
    RunInTransaction(db, [&] {
        db.exec(QStringLiteral("DELETE FROM zakazi WHERE dopinf=?"), {kOrderMark});
        db.exec(QStringLiteral("DELETE FROM vipiski WHERE komment LIKE 'bench-order%'"));
        QList<std::pair<int, int>> orders; // (client, id)
        for (int i = 0; i < kOrders; ++i) {
            const int client = payers.at(i % payers.size()).first;
            // Orders are inserted one at a time rather than in bulk because each new id is needed
            // for the purpose text of the lines that name it.
            const int id = int(db.insert(QStringLiteral("INSERT INTO zakazi (datezak,stoim,id_klients,id_users,status,dopinf) "
                                                        "VALUES (?,'50.00',?,1,2,?)"),
                                         {today.addDays(-(i % 300)), client, kOrderMark}));
            orders.append({client, id});
        }
        BulkInsert lines(db, QStringLiteral("vipiski"),
                         {QStringLiteral("id_klients"), QStringLiteral("ibs"), QStringLiteral("status"), QStringLiteral("nomer"),
                          QStringLiteral("date"), QStringLiteral("unp"), QStringLiteral("summa"), QStringLiteral("komment"),
                          QStringLiteral("type")});
        for (int i = 0; i < kOrderLines; ++i) {
            const auto& [client, id] = orders.at(i % orders.size());
            QString purpose = QStringLiteral("bench-order оплата по договору от 01.11.2024 за услуги");
            int owner = payers.at((i * 7) % payers.size()).first;
            // Every 25th line names an order as "client-id" and has owner 0; the others name
            // nothing and belong to payers[(i*7) % size]. For example, i = 0 names orders[0] with
            // owner 0; i = 5 belongs to payers[35 % size] and names no order.
            if (i % 25 == 0) {
                purpose = QStringLiteral("bench-order оплата по счёту %1-%2 от 01.11.2024").arg(client).arg(id);
                owner = 0;
            }
            lines.add({owner, 1, 1, 800000000 + i, today.addDays(-(i % 360)), 0, i % 5 == 0 ? QStringLiteral("60.00")
                                                                                           : QStringLiteral("20.00"),
                       purpose, 2});
        }
        lines.flush();
    });
}

void RestoreOrders(OpContext& c)
{
    Database& db = *c.db;
    RunInTransaction(db, [&] {
        // Links in zakazi_pay to marked orders are removed, then the orders are reopened with
        // status 2 and no payment date.
        db.exec(QStringLiteral("DELETE p FROM zakazi_pay p JOIN zakazi z ON z.id=p.id_zakazi WHERE z.dopinf=?"), {kOrderMark});
        db.exec(QStringLiteral("UPDATE zakazi SET status=2, dateoplati=NULL WHERE dopinf=?"), {kOrderMark});
    });
}

} // namespace

std::vector<BenchOperation> PaymentOperations()
{
    std::vector<BenchOperation> ops;

    auto year = std::make_shared<int>(0);
    BenchOperation list;
    list.key = QStringLiteral("statements_year");
    list.title = QStringLiteral("Платёжки за год");
    list.prepare = [year](OpContext& c) {
        // The busiest year of the generated lines: the lines other operations add for their
        // own runs would otherwise pick the year after those runs were first prepared.
        *year = c.db->scalar(QStringLiteral("SELECT YEAR(date) FROM vipiski WHERE type=2 AND YEAR(date)<2090 "
                                            "AND IFNULL(komment,'') NOT LIKE 'bench-%' "
                                            "GROUP BY YEAR(date) ORDER BY COUNT(*) DESC LIMIT 1"))
                    .toInt();
    };
    list.run = [year](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            StatementFilter f;
            f.view = 1;
            f.year = *year;
            r.rows = int(RegisterStatements(*c.db, f).size());
            // The register shows the client's name beside each line: the same rows and columns
            // come from the lines and their clients.
            r.comparisonSql = QStringLiteral("SELECT v.id, v.nomer, v.status, v.date, v.unp, v.ibs, v.summa, k.organization, "
                                             "v.komment, v.id_klients FROM vipiski v LEFT JOIN klients k ON k.id=v.id_klients "
                                             "WHERE v.type=2 AND v.date BETWEEN '%1-01-01' AND '%1-12-31' ORDER BY v.date DESC, v.id DESC")
                                  .arg(*year);
        });
    };
    ops.push_back(list);

    BenchOperation invoices;
    invoices.key = QStringLiteral("autopay_invoices");
    invoices.title = QStringLiteral("АвтоОплата счетов: 2 000 счетов, 50 000 поступлений");
    invoices.heavy = true;
    invoices.prepare = PrepareInvoiceYear;
    invoices.beforeEach = RestoreInvoiceYear;
    invoices.run = [](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            const Session admin = BenchAdmin(*c.db);
            ServerClock clock(*c.db);
            const AutoPayResult a = AutoPayInvoices(PaymentContext{*c.db, admin, clock, c.ui}, kRunYear);
            r.error = a.error;
            // A run without a reported error still fails unless all 2 000 invoices ended fully
            // paid; each invoice has ten 10.00 lines of its own client to draw on.
            if (a.error.isEmpty() && a.fullyPaid != kInvoices)
                r.error = QStringLiteral("оплачено полностью %1 из %2").arg(a.fullyPaid).arg(kInvoices);
        });
    };
    ops.push_back(invoices);

    BenchOperation orders;
    orders.key = QStringLiteral("autopay_orders");
    orders.title = QStringLiteral("АвтоОплата заказов: 500 заказов, 20 000 поступлений");
    orders.heavy = true;
    orders.prepare = PrepareOrders;
    orders.beforeEach = RestoreOrders;
    orders.run = [](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            const Session admin = BenchAdmin(*c.db);
            ServerClock clock(*c.db);
            const AutoPayResult a = AutoPayOrders(PaymentContext{*c.db, admin, clock, c.ui});
            // Only the error AutoPayOrders reports is passed on; the number of paid orders is not
            // checked.
            r.error = a.error;
        });
    };
    ops.push_back(orders);

    auto pick = std::make_shared<std::pair<int, int>>(0, 0); // (invoice, line)
    BenchOperation pay;
    pay.key = QStringLiteral("pay_invoice");
    pay.title = QStringLiteral("Оплатить счёт выбранной платёжкой");
    pay.prepare = [pick](OpContext& c) {
        PrepareInvoiceYear(c);
        // The first marked invoice is taken, together with the smallest marked line of its client
        // worth at least 100. The seeded lines are 10.00 each, so on a fresh seed none qualifies
        // and the fallback below runs.
        QSqlQuery q = c.db->exec(QStringLiteral("SELECT k.id, (SELECT MIN(v.id) FROM vipiski v WHERE v.komment=? "
                                                "AND v.id_klients=k.id_klients AND v.summa>=100) FROM korzsp k WHERE k.name=? "
                                                "ORDER BY k.id LIMIT 1"),
                                 {kLineMark, kInvoiceMark});
        if (q.next())
            *pick = {q.value(0).toInt(), q.value(1).toInt()};
        // A NULL subquery result reads as 0 through toInt, and so does a missing row, so both
        // cases lead to the fallback.
        if (pick->second == 0) {
            // A line big enough for the whole invoice, of its client.
            QSqlQuery k = c.db->exec(QStringLiteral("SELECT id, id_klients FROM korzsp WHERE name=? ORDER BY id LIMIT 1"), {kInvoiceMark});
            if (!k.next())
                throw DbError(QStringLiteral("нет счетов для оплаты"));
            pick->first = k.value(0).toInt();
            // The inserted 1000.00 line carries kLineMark, so a later prepare finds it through the
            // subquery instead of inserting another, and a reseed of the invoice year deletes it
            // together with the other tagged lines.
            pick->second = int(c.db->insert(QStringLiteral("INSERT INTO vipiski (id_klients,ibs,status,nomer,date,unp,summa,komment,type) "
                                                           "SELECT id, 1, 1, 899999999, ?, unn, 1000.00, ?, 2 FROM klients WHERE id=?"),
                                            {QDate(kRunYear, 6, 1), kLineMark, k.value(1).toInt()}));
        }
    };
    pay.beforeEach = [pick](OpContext& c) {
        RunInTransaction(*c.db, [&] {
            // Links are removed by invoice or by line, so the chosen line is free again even if
            // another operation linked it to a different invoice.
            c.db->exec(QStringLiteral("DELETE FROM korzina_pay WHERE id_korzsp=? OR id_vipiski=?"), {pick->first, pick->second});
            c.db->exec(QStringLiteral("DELETE FROM prodal WHERE id_korzsp=?"), {pick->first});
            c.db->exec(QStringLiteral("UPDATE korzsp SET status=2, dateoplati=NULL WHERE id=?"), {pick->first});
        });
    };
    pay.run = [pick](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            const Session admin = BenchAdmin(*c.db);
            ServerClock clock(*c.db);
            const PayResult p = PayInvoice(PaymentContext{*c.db, admin, clock, c.ui}, pick->first, pick->second);
            // The 1000.00 line is more than the invoice's 100.00, so anything short of a fully
            // paid invoice counts as a failure.
            if (!p.fullyPaid)
                r.error = QStringLiteral("счёт не оплачен");
        });
    };
    ops.push_back(pay);
    return ops;
}
