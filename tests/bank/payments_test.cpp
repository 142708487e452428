/*
 * Tests how statement lines pay documents. It starts with the pure rules, allocate and the
 * order-number matchers, then drives PayInvoice, PayWaybill and PayExpense on a real database.
 * Further tests cover the automatic runs for waybills, invoices, orders and expenses, the link
 * writer's guard, two connections paying at once, and a sale failing inside a payment. Most
 * database tests compare links() with literal lists, which fixes the amount of each link and the
 * order in which it was written.
 */
#include "payment_fixture.h"

#include "bank/payment_texts.h"
#include "sales/texts.h"

#include <thread>

namespace {

// "statementId:amount" with two decimals, joined by spaces; an allocation with no links gives an
// empty string.
QString Links(const Allocation& a)
{
    QStringList parts;
    for (const AllocatedLink& l : a.links)
        parts << QStringLiteral("%1:%2").arg(l.statementId).arg(l.amount.toPlainText(2));
    return parts.join(u' ');
}

TEST(Allocate, ExactKopecksAndTheEdges)
{
    const QDate d1(2024, 1, 10), d2(2024, 2, 10);
    // a is the amount due, p what is already paid; each line carries its id, remainder and date.
    // touched says whether anything was decided, and paidDate is set only when the document
    // becomes fully paid.
    struct Case {
        const char* name;
        const char* a;
        const char* p;
        QList<LineRemainder> lines;
        bool touched;
        bool full;
        QString links;
        const char* paidAfter;
        QDate paidDate;
    } cases[] = {
        {"100 pays 60, keeps 40", "60.00", "0", {{1, Money("100.00"), d1}}, true, true, "1:60.00", "60.00", d1},
        {"the 40 left part-pays 50", "50.00", "0", {{1, Money("40.00"), d1}}, true, false, "1:40.00", "40.00", {}},
        {"two lines complete it, the second dates it", "50.00", "0", {{1, Money("40.00"), d1}, {2, Money("30.00"), d2}},
         true, true, "1:40.00 2:10.00", "50.00", d2},
        {"spent lines give nothing", "50.00", "10.00", {{1, Money("0.00"), d1}, {2, Money("-5.00"), d2}}, true, false, "",
         "10.00", {}},
        {"a kopeck short", "10.01", "0", {{1, Money("10.00"), d1}}, true, false, "1:10.00", "10.00", {}},
        {"overpaid gets nothing more", "50.00", "60.00", {{1, Money("100.00"), d1}}, true, true, "", "60.00", {}},
        {"P = A > 0 (an earlier sale failed)", "50.00", "50.00", {}, true, true, "", "50.00", {}},
        {"A = 0 is paid without a link", "0", "0", {{1, Money("100.00"), d1}}, true, true, "", "0.00", {}},
        {"A < 0 is paid without a link", "-20.00", "0", {{1, Money("100.00"), d1}}, true, true, "", "0.00", {}},
        {"A = 0 without lines is left alone", "0", "0", {}, false, false, "", "0.00", {}},
        {"no lines, nothing", "50.00", "0", {}, false, false, "", "0.00", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Allocation a = allocate(Money(c.a), Money(c.p), c.lines);
        EXPECT_EQ(a.touched, c.touched);
        EXPECT_EQ(a.fullyPaid, c.full);
        EXPECT_EQ(Links(a), c.links);
        EXPECT_EQ(a.paidAfter, Money(c.paidAfter));
        EXPECT_EQ(a.paidDate, c.paidDate);
        // No link may carry zero or a negative amount, whichever case produced it.
        for (const AllocatedLink& l : a.links)
            EXPECT_GT(l.amount, Amount());
    }
}

// The client and order numbers must stand as whole numbers joined by "-", " - ", "/" or an en
// dash. So "112-34" and "12-345" do not name 12-34, date parts never match, and "5-7-9" names both
// adjacent pairs.
TEST(OrderMatcher, PairsInPurposes)
{
    struct Case {
        const char* purpose;
        int client;
        int order;
        bool match;
    } cases[] = {
        {"Оплата по счёту 12-34 за услуги", 12, 34, true},
        {"Оплата по счёту 12 - 34", 12, 34, true},
        {"Оплата 12/34", 12, 34, true},
        {"Оплата 12–34", 12, 34, true},
        {"счёт12-34", 12, 34, true},
        {"от 01.11.2024", 1, 11, false},
        {"от 01.11.2024", 11, 2024, false},
        {"счёт 11-25", 1, 2, false},
        {"счёт 11-25", 1, 25, false},
        {"счёт 112-34", 12, 34, false},
        {"счёт 12-345", 12, 34, false},
        {"дата 01/11/2024", 1, 11, false},
        {"счета 5-7-9", 7, 9, true},
        {"счета 5-7-9", 5, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.purpose);
        EXPECT_EQ(PurposeNamesOrder(QString::fromUtf8(c.purpose), c.client, c.order), c.match);
    }
}

TEST(OrderMatcher, WhoseLineMayPay)
{
    const QDate d(2024, 3, 1);
    // client 12, order 34 of 100,00
    const QList<OrderPaymentLine> lines = {
        {1, 99, Money("500.00"), QStringLiteral("счёт 12-34"), d, 1}, // another client's line: never
        {2, 12, Money("80.00"), QStringLiteral("аванс"), d, 2},       // own, but less than the order
        {3, 0, Money("0.00"), QStringLiteral("счёт 12-34"), d, 3},    // spent
        {4, 0, Money("30.00"), QStringLiteral("по счёту 12-34"), d, 4},
        {5, 12, Money("100.00"), QStringLiteral("аванс"), d, 5},
    };
    // Index 3 has no client but its purpose names 12-34.
    EXPECT_EQ(MatchOrderLine(lines, 12, 34, Money("100.00")), 3);
    EXPECT_EQ(MatchOrderLine(lines.mid(0, 3) + lines.mid(4), 12, 34, Money("100.00")), 3); // line 5: own, covers it
    // Left are the other client's line, the own 80,00 line, which is less than the 100,00 order,
    // and a spent line, so none qualifies.
    EXPECT_EQ(MatchOrderLine(lines.mid(0, 3), 12, 34, Money("100.00")), -1);
    // With the order at 80,00 the own line covers it.
    EXPECT_EQ(MatchOrderLine(lines.mid(0, 3), 12, 34, Money("80.00")), 1);
    // For client 99 its own line covers 1,00.
    EXPECT_EQ(MatchOrderLine(lines.mid(0, 1), 99, 34, Money("1.00")), 0);
}

using Payments = PaymentTest;

// 100,00 pays the 60,00 invoice whole, dated by the line; the 40,00 left goes to the 50,00
// invoice, which stays part paid with status 2 and no date.
TEST_F(Payments, OneLinePaysAnInvoiceAndPartOfTheNext)
{
    const int k = client("ООО Покупатель", 190000001);
    const int v = line(2, "100.00", QDate(2024, 4, 2), k, 190000001);
    const int first = invoice(k, "60.00");
    const int second = invoice(k, "50.00");

    const PayResult a = PayInvoice(ctx(admin), first, v);
    EXPECT_TRUE(a.paid);
    EXPECT_TRUE(a.fullyPaid);
    EXPECT_EQ(StatementRemainder(db(), v), Money("40.00"));
    EXPECT_EQ(text("SELECT dateoplati FROM korzsp WHERE id=?", {first}), "2024-04-02");

    const PayResult b = PayInvoice(ctx(admin), second, v);
    EXPECT_TRUE(b.paid);
    EXPECT_FALSE(b.fullyPaid);
    EXPECT_EQ(StatementRemainder(db(), v), Amount());
    EXPECT_TRUE(db().scalar("SELECT dateoplati FROM korzsp WHERE id=?", {second}).isNull());
    EXPECT_EQ(count("SELECT status FROM korzsp WHERE id=?", {second}), 2);
    EXPECT_EQ(links(), (QStringList{QStringLiteral("korzina_pay:%1:%2:60.00").arg(first).arg(v),
                                    QStringLiteral("korzina_pay:%1:%2:40.00").arg(second).arg(v)}));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    // An unknown line id gives a zero remainder.
    EXPECT_EQ(StatementRemainder(db(), 999999), Amount());
}

// The 30,00 line is spent on one invoice first, so it has nothing left. Each case must show
// exactly its one message and leave the links as they were.
TEST_F(Payments, RefusalsWriteNothing)
{
    const int k = client("ООО Покупатель", 190000001);
    const int income = line(2, "100.00", QDate(2024, 4, 2), k, 190000001);
    const int spent = line(2, "30.00", QDate(2024, 4, 2), k, 190000001);
    const int outgoing = line(1, "100.00", QDate(2024, 4, 2), k, 190000001);
    const int paidInvoice = invoice(k, "30.00");
    ASSERT_TRUE(PayInvoice(ctx(admin), paidInvoice, spent).fullyPaid);
    const int open = invoice(k, "30.00");
    const int noClient = invoice(0, "30.00");
    const int w = waybill(k, "10.00", QDate(2024, 4, 1));
    const int e = expense(k, "10.00");
    const QStringList before = links();
    ui.log.clear();

    struct Case {
        const char* name;
        std::function<PayResult()> pay;
        QString message;
    } cases[] = {
        {"fully paid invoice", [&] { return PayInvoice(ctx(admin), paidInvoice, income); }, PaymentText::InvoiceExhausted},
        {"line with remainder 0", [&] { return PayInvoice(ctx(admin), open, spent); }, PaymentText::InvoiceExhausted},
        {"expense line for an invoice", [&] { return PayInvoice(ctx(admin), open, outgoing); }, PaymentText::OnlyIncomes},
        {"income line for a waybill", [&] { return PayWaybill(ctx(admin), w, income); }, PaymentText::OnlyExpenses},
        {"income line for an expense", [&] { return PayExpense(ctx(admin), e, income); }, PaymentText::OnlyExpenses},
        {"basket without a client", [&] { return PayInvoice(ctx(admin), noClient, income); }, PaymentText::InvoiceNeedsClient},
        {"line deleted meanwhile", [&] { return PayInvoice(ctx(admin), open, 987654); }, PaymentText::LineGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.log.clear();
        const PayResult r = c.pay();
        EXPECT_FALSE(r.paid);
        EXPECT_EQ(ui.messages(), QStringList{c.message});
        EXPECT_EQ(links(), before);
    }
    // Only the invoice paid during setup has a date.
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp WHERE dateoplati IS NOT NULL"), 1);
}

// The returns basket holds one piece at 100,00 of this waybill's goods, so 500,00 less 100,00 is
// due and a 1000,00 line pays 400,00 and sets status 1.
TEST_F(Payments, WaybillLessItsReturnsIsPaidByTheRest)
{
    const int s = client("ООО Поставщик", 190000002);
    const int w = waybill(s, "500.00", QDate(2024, 4, 1));
    const int goods = int(db().insert("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (?,'т',5,100,0,0,100)", {w}));
    const int back = int(db().insert("INSERT INTO korzsp (name,date,status,id_users,id_klients) VALUES ('Возврат_',?,3,1,?)",
                                     {today, s}));
    db().exec("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena,nds) VALUES (?,?,'т',1,100.00,0)", {back, goods});
    const int v = line(1, "1000.00", QDate(2024, 4, 3), s, 190000002);

    const PayResult r = PayWaybill(ctx(admin), w, v);
    EXPECT_TRUE(r.fullyPaid);
    EXPECT_EQ(links(), QStringList{QStringLiteral("ttn_pay:%1:%2:400.00").arg(w).arg(v)});
    EXPECT_EQ(count("SELECT status FROM ttnsp WHERE id=?", {w}), 1);
}

// The first 60,00 links but leaves status 0 and no date. The second gives only the 40,00 still
// due, dates the expense 20.03.2024 and keeps 20,00.
TEST_F(Payments, ExpenseIsMarkedPaidOnlyWhenItsLinksReachItsAmount)
{
    const int p = client("ООО Арендодатель", 190000003);
    const int e = expense(p, "100.00");
    const int first = line(1, "60.00", QDate(2024, 3, 5), p, 190000003);
    const int second = line(1, "60.00", QDate(2024, 3, 20), p, 190000003);

    EXPECT_TRUE(PayExpense(ctx(admin), e, first).paid);
    EXPECT_EQ(count("SELECT status FROM rashodi WHERE id=?", {e}), 0);
    EXPECT_TRUE(db().scalar("SELECT dateoplati FROM rashodi WHERE id=?", {e}).isNull());

    EXPECT_TRUE(PayExpense(ctx(admin), e, second).fullyPaid);
    EXPECT_EQ(count("SELECT status FROM rashodi WHERE id=?", {e}), 1);
    EXPECT_EQ(text("SELECT dateoplati FROM rashodi WHERE id=?", {e}), "2024-03-20");
    EXPECT_EQ(StatementRemainder(db(), second), Money("20.00"));
}

// The earlier link already covers the 50,00 invoice, so the fresh line closes it with its own date
// and keeps all 70,00.
TEST_F(Payments, AnInvoiceCoveredByItsLinksButNeverMarkedIsClosedWithoutALink)
{
    const int k = client("ООО Покупатель", 190000001);
    const int inv = invoice(k, "50.00");
    const int old = line(2, "50.00", QDate(2024, 3, 1), k, 190000001);
    db().exec("INSERT INTO korzina_pay (id_vipiski,id_korzsp,summa) VALUES (?,?,50.00)", {old, inv});
    const int fresh = line(2, "70.00", QDate(2024, 4, 1), k, 190000001);

    const PayResult r = PayInvoice(ctx(admin), inv, fresh);
    EXPECT_TRUE(r.fullyPaid);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(StatementRemainder(db(), fresh), Money("70.00"));
    EXPECT_EQ(text("SELECT dateoplati FROM korzsp WHERE id=?", {inv}), "2024-04-01");
}

// The line of 01.04.2023 is before the window, and the status-0 line is skipped. l1's 400,00 pays
// the first waybill's 300,00 and 100,00 of the second, and l2 adds 50,00, leaving that one part
// paid at 150,00. The third waybill's 80,00 is fully returned, so it is paid without a link. The
// waybill whose supplier has no lines is left untouched.
TEST_F(Payments, AutoPayWaybillsPaysFromTheSuppliersRecentLines)
{
    const int s = client("ООО Поставщик", 190000002);
    const int other = client("ООО Другой", 190000004);
    const int paid = waybill(s, "300.00", QDate(2024, 2, 1));
    const int part = waybill(s, "300.00", QDate(2024, 3, 1));
    const int returned = waybill(s, "80.00", QDate(2024, 3, 2));
    const int goods = int(db().insert("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (?,'т',1,80,0,0,80)", {returned}));
    const int back = int(db().insert("INSERT INTO korzsp (name,date,status,id_users,id_klients) VALUES ('Возврат_',?,0,1,?)", {today, s}));
    db().exec("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena,nds) VALUES (?,?,'т',1,80.00,0)", {back, goods});
    const int lonely = waybill(other, "0.00", QDate(2024, 3, 3)); // nothing due, but no line of its supplier
    line(1, "900.00", QDate(2023, 4, 1), s, 190000002);           // older than 12 months
    const int l1 = line(1, "400.00", QDate(2024, 1, 10), s, 190000002);
    const int l2 = line(1, "50.00", QDate(2024, 2, 10), s, 190000002);
    line(1, "999.00", QDate(2024, 2, 11), s, 190000002, QStringLiteral("налог"), 0); // ignored status

    const AutoPayResult r = AutoPayWaybills(ctx(admin), 2024);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.mode, "ttnsp");
    EXPECT_EQ(links(), (QStringList{QStringLiteral("ttn_pay:%1:%2:300.00").arg(paid).arg(l1),
                                    QStringLiteral("ttn_pay:%1:%2:100.00").arg(part).arg(l1),
                                    QStringLiteral("ttn_pay:%1:%2:50.00").arg(part).arg(l2)}));
    QStringList rows;
    for (const AutoPayRow& row : r.rows)
        rows << QStringLiteral("%1 %2 %3").arg(row.id).arg(row.kind, row.text);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("%1 <ТТН/ТН> Оплачено ПОЛНОСТЬЮ").arg(paid),
                                 QStringLiteral("%1 <ТТН/ТН> Оплачено частично").arg(part),
                                 QStringLiteral("%1 <ТТН/ТН> Оплачено ПОЛНОСТЬЮ").arg(returned)}));
    EXPECT_EQ(count("SELECT status FROM ttnsp WHERE id=?", {paid}), 1);
    EXPECT_EQ(count("SELECT status FROM ttnsp WHERE id=?", {part}), 0);
    EXPECT_EQ(count("SELECT status FROM ttnsp WHERE id=?", {returned}), 1);
    EXPECT_EQ(count("SELECT status FROM ttnsp WHERE id=?", {lonely}), 0);

    // A second run has nothing left to pay with: it lists the part-paid one again.
    const AutoPayResult again = AutoPayWaybills(ctx(admin), 2024);
    EXPECT_EQ(again.links, 0);
    ASSERT_EQ(again.rows.size(), 1);
    EXPECT_EQ(again.rows[0].id, part);

    // A year without candidates with lines says so.
    ui.log.clear();
    // Every waybill is marked paid, and the new one belongs to a supplier without lines.
    db().exec("UPDATE ttnsp SET status=1");
    waybill(other, "10.00", QDate(2024, 4, 1));
    AutoPayWaybills(ctx(admin), 2024);
    EXPECT_EQ(ui.messages(), QStringList{PaymentText::NothingFound});
}

// The December line is from the year before and the other has no taxpayer number. So 30,00 and
// then 70,00 of the 90,00 line pay the invoice, dated 09.02.2024.
TEST_F(Payments, AutoPayInvoicesUsesTheSameYearsLinesWithATaxpayerNumber)
{
    const int k = client("ООО Покупатель", 190000001);
    const int inv = invoice(k, "100.00", 2, QDate(2024, 2, 1));
    line(2, "500.00", QDate(2023, 12, 30), k, 190000001); // last year
    line(2, "500.00", QDate(2024, 1, 5), k, 0);           // no taxpayer number
    const int a = line(2, "30.00", QDate(2024, 2, 3), k, 190000001);
    const int b = line(2, "90.00", QDate(2024, 2, 9), k, 190000001);

    const AutoPayResult r = AutoPayInvoices(ctx(admin), 2024);
    EXPECT_EQ(r.fullyPaid, 1);
    EXPECT_EQ(links(), (QStringList{QStringLiteral("korzina_pay:%1:%2:30.00").arg(inv).arg(a),
                                    QStringLiteral("korzina_pay:%1:%2:70.00").arg(inv).arg(b)}));
    EXPECT_EQ(text("SELECT dateoplati FROM korzsp WHERE id=?", {inv}), "2024-02-09");
}

// The invoices one run pays are sold in their order: each sells what those before it left,
// and a sale failing undoes the whole run.
TEST_F(Payments, AutoPayInvoicesSellsThePaidInvoicesInTurn)
{
    // Stock of a is 3, b 1 and spare 5. The first invoice sells 2 a and 1 b, and the second asks 2
    // a but only 1 is left, so 1 is sold with 1 spare. The third finds neither a nor b left and
    // reports both as unsold, yet is still closed.
    const int w = waybill(client("ООО Поставщик", 190000010), "10.00", QDate(2024, 1, 10));
    const auto goods = [&](const char* kolvo) {
        const int g = int(db().insert("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (?,'т',?,5,20,0,50)",
                                      {w, QString::fromLatin1(kolvo)}));
        db().exec("INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim) VALUES (?,1,0,'т')", {g});
        return g;
    };
    const int a = goods("3"), b = goods("1"), spare = goods("5");
    const struct {
        QList<std::pair<int, const char*>> lines;
        QDate paid;
    } cases[] = {
        {{{a, "2"}, {b, "1"}}, QDate(2024, 2, 5)},
        {{{a, "2"}, {spare, "1"}}, QDate(2024, 2, 6)}, // one of a left: that one is sold
        {{{a, "1"}, {b, "1"}}, QDate(2024, 2, 7)},     // nothing left of either
    };
    QList<int> invoices;
    for (int i = 0; i < 3; ++i) {
        const int k = client(QStringLiteral("ООО Покупатель %1").arg(i), 190000011 + i);
        invoices << invoice(k, "100.00", 2, QDate(2024, 2, 1));
        for (const auto& [g, kolvo] : cases[i].lines)
            db().exec("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (?,?,'т',?,50)",
                      {invoices.last(), g, QString::fromLatin1(kolvo)});
        line(2, "100.00", cases[i].paid, k, 190000011 + i);
    }

    // Every insert into prodal fails, so the run reports the error and undoes all of its links,
    // dates and statuses.
    db().exec("CREATE TRIGGER fault BEFORE INSERT ON prodal FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='fault'");
    const AutoPayResult failed = AutoPayInvoices(ctx(admin), 2024);
    db().exec("DROP TRIGGER fault");
    EXPECT_EQ(failed.error, "fault");
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp WHERE status=2 AND dateoplati IS NULL"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), 0);

    const AutoPayResult r = AutoPayInvoices(ctx(admin), 2024);
    EXPECT_EQ(r.fullyPaid, 3);
    QStringList sold;
    QSqlQuery q = db().exec("SELECT id_ttn, id_korzsp, kol, dateprod, typeprod, id_users FROM prodal ORDER BY id");
    while (q.next())
        sold << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toString(), q.value(3).toDate().toString(Qt::ISODate))
                    .arg(q.value(4).toInt())
                    .arg(q.value(5).toInt());
    // The last two fields are typeprod 1 and the admin session's user 1.
    const auto record = [](int g, int inv, const char* kol, const char* date) {
        return QStringLiteral("%1 %2 %3 %4 1 1").arg(g).arg(inv).arg(QString::fromLatin1(kol), QString::fromLatin1(date));
    };
    EXPECT_EQ(sold, (QStringList{record(a, invoices[0], "2.000", "2024-02-05"), record(b, invoices[0], "1.000", "2024-02-05"),
                                 record(a, invoices[1], "1.000", "2024-02-06"),
                                 record(spare, invoices[1], "1.000", "2024-02-06")}));
    ASSERT_EQ(r.unsold.size(), 2);
    EXPECT_EQ(r.unsold[0], (std::pair<int, UnsoldLine>{invoices[2], {a, SaleText::Oversell}}));
    EXPECT_EQ(r.unsold[1], (std::pair<int, UnsoldLine>{invoices[2], {b, SaleText::Oversell}}));
    // a and b are marked sold out; spare keeps stock.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sklad WHERE status=2"), 2); // a and b sold out, spare not
    EXPECT_EQ(count("SELECT COUNT(*) FROM sklad WHERE status=2 AND id_ttn IN (?,?)", {a, b}), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count("SELECT status FROM korzsp WHERE id=?", {invoices[i]}), 3);
        EXPECT_EQ(db().scalar("SELECT dateoplati FROM korzsp WHERE id=?", {invoices[i]}).toDate(), cases[i].paid);
    }
}

// The other client's line names this client's third order and still pays nothing. The line without
// a client names the first order and part-pays it with 60,00, and the client's own 80,00 line
// exactly covers the second order, which gets status 3 and that line's date.
TEST_F(Payments, AutoPayOrdersFindsTheOrderByItsNumberOrTheClientsWholeLine)
{
    const int k = client("ООО Заказчик", 190000005);
    const int o1 = order(k, "100.00");
    const int o2 = order(k, "80.00");
    const int o3 = order(k, "500.00");
    const int stranger = client("ООО Чужой", 190000006);
    line(2, "999.00", QDate(2024, 3, 1), stranger, 190000006, QStringLiteral("за %1-%2").arg(k).arg(o3)); // never
    const int named = line(2, "60.00", QDate(2024, 3, 2), 0, 0, QStringLiteral("Оплата по счёту %1-%2").arg(k).arg(o1));
    const int whole = line(2, "80.00", QDate(2024, 3, 3), k, 190000005, QStringLiteral("аванс"));

    const AutoPayResult r = AutoPayOrders(ctx(admin));
    EXPECT_EQ(links(), (QStringList{QStringLiteral("zakazi_pay:%1:%2:60.00").arg(o1).arg(named),
                                    QStringLiteral("zakazi_pay:%1:%2:80.00").arg(o2).arg(whole)}));
    QStringList rows;
    for (const AutoPayRow& row : r.rows)
        rows << QStringLiteral("%1 %2").arg(row.id).arg(row.text);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("%1 Оплачен частично").arg(o1), QStringLiteral("%1 Оплачен ПОЛНОСТЬЮ").arg(o2)}));
    EXPECT_EQ(count("SELECT status FROM zakazi WHERE id=?", {o1}), 2);
    EXPECT_EQ(count("SELECT status FROM zakazi WHERE id=?", {o2}), 3);
    EXPECT_EQ(text("SELECT dateoplati FROM zakazi WHERE id=?", {o2}), "2024-03-03");
    EXPECT_EQ(count("SELECT status FROM zakazi WHERE id=?", {o3}), 2);
    EXPECT_EQ(FindOrderPayment(db(), clock, k, o3).id, 0);
}

// The payee without a number gets no link, and the line without a number pays nobody. The 60,00
// line pays 50,00 of the first expense and 10,00 of the second, which keeps status 0.
TEST_F(Payments, AutoPayExpensesSkipsPayeesWithoutATaxpayerNumber)
{
    const int p = client("ООО Связь", 190000007);
    const int nobody = client("Без УНП", 0);
    const int e1 = expense(p, "50.00");
    const int e2 = expense(p, "70.00", QDate(2024, 3, 2));
    const int e3 = expense(nobody, "10.00");
    const int a = line(1, "60.00", QDate(2024, 3, 10), p, 190000007);
    line(1, "100.00", QDate(2024, 3, 10), 0, 0); // a line without a number pays nobody

    const AutoPayResult r = AutoPayExpenses(ctx(admin), 2024);
    EXPECT_EQ(links(), (QStringList{QStringLiteral("rashodi_pay:%1:%2:50.00").arg(e1).arg(a),
                                    QStringLiteral("rashodi_pay:%1:%2:10.00").arg(e2).arg(a)}));
    EXPECT_EQ(count("SELECT status FROM rashodi WHERE id=?", {e1}), 1);
    EXPECT_EQ(text("SELECT dateoplati FROM rashodi WHERE id=?", {e1}), "2024-03-10");
    EXPECT_EQ(count("SELECT status FROM rashodi WHERE id=?", {e2}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM rashodi_pay WHERE id_rashodi=?", {e3}), 0);
    EXPECT_EQ(r.rows.size(), 2);
}

TEST_F(Payments, TheLinkWriterRefusesNothingAndLess)
{
    // Zero and negative amounts are refused with std::invalid_argument, and the flush after them
    // writes nothing.
    PaymentLinkWriter w(db());
    EXPECT_THROW(w.add(PaidDocument::Invoice, 1, 1, Amount()), std::invalid_argument);
    EXPECT_THROW(w.add(PaidDocument::Invoice, 1, 1, Money("-0.01")), std::invalid_argument);
    w.flush();
    EXPECT_TRUE(links().isEmpty());
}

// ---- Two workstations at once ----

class PaymentRaces : public PaymentTest {
protected:
    // Runs `work` on a connection of its own in a thread; the messages it showed.
    std::thread onOwnConnection(std::function<void(PaymentContext)> work, QStringList& messages)
    {
        // The settings are read on the test thread; each thread opens its own Database so two
        // transactions really compete. The messages are copied out before the thread ends and read
        // only after join.
        const DbSettings dbs = settings();
        return std::thread([this, work, &messages, dbs] {
            std::unique_ptr<Database> own = Database::open(dbs);
            ScriptedInteraction script;
            work(PaymentContext{*own, admin, clock, script});
            messages = script.messages();
        });
    }
};

// Three rounds of a 100,00 line against two 70,00 invoices: the links must total exactly 100,00 in
// two rows, 70,00 and 30,00, with no message.
TEST_F(PaymentRaces, TwoInvoicesFromOneLineNeverOverspendIt)
{
    const int k = client("ООО Покупатель", 190000001);
    for (int round = 0; round < 3; ++round) {
        const int v = line(2, "100.00", QDate(2024, 4, 2), k, 190000001);
        const int a = invoice(k, "70.00");
        const int b = invoice(k, "70.00");
        QStringList ma, mb;
        std::thread ta = onOwnConnection([&](PaymentContext c) { PayInvoice(c, a, v); }, ma);
        std::thread tb = onOwnConnection([&](PaymentContext c) { PayInvoice(c, b, v); }, mb);
        ta.join();
        tb.join();
        EXPECT_EQ(AmountValue(db().scalar("SELECT SUM(summa) FROM korzina_pay WHERE id_vipiski=?", {v})), Money("100.00"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM korzina_pay WHERE id_vipiski=?", {v}), 2);
        EXPECT_TRUE(ma.isEmpty() && mb.isEmpty()) << (ma + mb).join('|').toStdString();
    }
}

// Either line could pay the invoice; only one link of 100,00 is written, and the other call
// reports InvoiceExhausted.
TEST_F(PaymentRaces, OneInvoiceFromTwoLinesIsClosedOnce)
{
    const int k = client("ООО Покупатель", 190000001);
    const int inv = invoice(k, "100.00");
    const int v1 = line(2, "100.00", QDate(2024, 4, 2), k, 190000001);
    const int v2 = line(2, "100.00", QDate(2024, 4, 3), k, 190000001);
    QStringList m1, m2;
    std::thread t1 = onOwnConnection([&](PaymentContext c) { PayInvoice(c, inv, v1); }, m1);
    std::thread t2 = onOwnConnection([&](PaymentContext c) { PayInvoice(c, inv, v2); }, m2);
    t1.join();
    t2.join();
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina_pay WHERE id_korzsp=?", {inv}), 1);
    EXPECT_EQ(AmountValue(db().scalar("SELECT SUM(summa) FROM korzina_pay WHERE id_korzsp=?", {inv})), Money("100.00"));
    EXPECT_EQ((m1 + m2), QStringList{PaymentText::InvoiceExhausted});
}

// Twenty 10,00 invoices and one 150,00 line: however the runs interleave, exactly 15 invoices are
// paid, each with one link.
TEST_F(PaymentRaces, TwoAutomaticRunsDoNotInterleave)
{
    const int k = client("ООО Покупатель", 190000001);
    QList<int> invoices;
    for (int i = 0; i < 20; ++i)
        invoices << invoice(k, "10.00", 2, QDate(2024, 2, 1));
    line(2, "150.00", QDate(2024, 2, 3), k, 190000001);
    QStringList m1, m2;
    AutoPayResult r1, r2;
    std::thread t1 = onOwnConnection([&](PaymentContext c) { r1 = AutoPayInvoices(c, 2024); }, m1);
    std::thread t2 = onOwnConnection([&](PaymentContext c) { r2 = AutoPayInvoices(c, 2024); }, m2);
    t1.join();
    t2.join();
    EXPECT_TRUE(r1.error.isEmpty() && r2.error.isEmpty()) << r1.error.toStdString() << r2.error.toStdString();
    EXPECT_EQ(AmountValue(db().scalar("SELECT SUM(summa) FROM korzina_pay")), Money("150.00"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina_pay"), 15);
    EXPECT_EQ(r1.fullyPaid + r2.fullyPaid, 15);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp WHERE dateoplati IS NOT NULL"), 15);
}

} // namespace

namespace {

// The sale that closes a paid invoice fails at one of its writes: the payment goes with it.
TEST_F(Payments, ASaleFailingInsidePayInvoiceLeavesNoLinkNoDateNoStatus)
{
    // Each fault case makes one write of the closing sale fail: the sale records, the stock
    // status, or the invoice turning to status 3. The payment must vanish with it, leaving one
    // error message, no link, no date, status 2 and the whole line remainder.
    const int k = client("ООО Покупатель", 190000001);
    const int w = waybill(k, "10.00", QDate(2024, 1, 10));
    QList<int> goods;
    for (int i = 0; i < 2; ++i) {
        goods << int(db().insert("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (?,'т',1,5,20,0,50)", {w}));
        db().exec("INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim) VALUES (?,1,0,'т')", {goods.last()});
    }
    const struct {
        const char* name;
        const char* trigger;
    } faults[] = {
        {"sale records", "CREATE TRIGGER fault BEFORE INSERT ON prodal FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='fault'"},
        {"stock status", "CREATE TRIGGER fault BEFORE UPDATE ON sklad FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='fault'"},
        {"closing the invoice", "CREATE TRIGGER fault BEFORE UPDATE ON korzsp FOR EACH ROW BEGIN IF NEW.status=3 THEN "
                                "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='fault'; END IF; END"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        const int inv = invoice(k, "100.00");
        for (int g : goods)
            db().exec("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (?,?,'т',1,50)", {inv, g});
        const int v = line(2, "100.00", QDate(2024, 4, 2), k, 190000001);
        // The trigger is dropped right after the call, before any expectation, so a failed check
        // cannot leave it behind for the next case.
        db().exec(f.trigger);
        ui.log.clear();
        const PayResult r = PayInvoice(ctx(admin), inv, v);
        db().exec("DROP TRIGGER fault");
        EXPECT_FALSE(r.paid);
        ASSERT_EQ(ui.log.size(), 1);
        EXPECT_EQ(ui.log.first(), "error: fault");
        EXPECT_EQ(count("SELECT COUNT(*) FROM korzina_pay WHERE id_korzsp=?", {inv}), 0);
        EXPECT_TRUE(db().scalar("SELECT dateoplati FROM korzsp WHERE id=?", {inv}).isNull());
        EXPECT_EQ(count("SELECT status FROM korzsp WHERE id=?", {inv}), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), 0);
        EXPECT_EQ(StatementRemainder(db(), v), Money("100.00"));
    }
    // Without a fault the same invoice is paid and sold.
    const int inv = invoice(k, "100.00");
    for (int g : goods)
        db().exec("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (?,?,'т',1,50)", {inv, g});
    const PayResult ok = PayInvoice(ctx(admin), inv, line(2, "100.00", QDate(2024, 4, 2), k, 190000001));
    EXPECT_TRUE(ok.fullyPaid);
    EXPECT_TRUE(ok.unsold.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id_korzsp=? AND typeprod=1 AND dateprod='2024-04-02'", {inv}), 2);
    EXPECT_EQ(count("SELECT status FROM korzsp WHERE id=?", {inv}), 3);
}

} // namespace
