/*
 * Tests waybill rules and operations, first as plain functions and then against a database fixture
 * whose helpers insert rows with plain SQL. The plain tests cover composing and splitting numbers,
 * payment state and colours, list sorting and status texts. The fixture tests cover the year
 * list's figures and the header. They also cover the guard that checks group and closed period
 * before add, apply, delete and cancel, and number uniqueness, including two connections on two
 * threads. Further tests cover what deletion refuses and removes, undoing after a failing trigger,
 * cancelling payments, the ESCHF number and the list statement's index use. snapshot() checksums
 * the touched tables, so a refused operation can be shown to have written nothing.
 */
#include "core/clock.h"
#include "core/session.h"
#include "documents/eschf_number.h"
#include "core/rights.h"
#include "shell/settings.h"
#include "shell/print_qstring.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "warehouse/texts.h"
#include "warehouse/waybill_returns.h"
#include "warehouse/waybills.h"

#include <QSqlQuery>
#include <atomic>
#include <set>
#include <thread>

namespace {

// Builds a session for a user group; only the admin group turns admin mode on.
Session sessionOf(int group)
{
    Session s;
    s.CurrentUserId = 1;
    s.CurrentUserGroup = group;
    s.AdminMode = group == GroupAdmin;
    return s;
}

// Unlike the pricing test's helper, this one reads the decimal-point form that the SQL values use.
Amount money(const char* text)
{
    return Amount::fromDecimalText(QString::fromLatin1(text));
}

// Mid-April 2024: 1 April is in the open quarter, 31 March in a closed one.
const QDate kToday(2024, 4, 15);
const QDate kClosed(2024, 3, 31);
const QDate kOpen(2024, 4, 1);

class WaybillsTest : public DbTest {
protected:
    // Every operation in the fixture sees kToday as now, which decides the open and closed periods
    // above.
    FixedClock clock{QDateTime(kToday, QTime(12, 0))};

    // Each supplier is a client row of type 2, with the name as both person and organization; a
    // second supplier in a test is given its own UNP.
    int supplier(const QString& name, qint64 unp = 190000001)
    {
        return int(db().insert(QStringLiteral("INSERT INTO klients (fio, type_client, organization, unn, phone) "
                                              "VALUES (?, 2, ?, ?, '1')"),
                               {name, name, unp}));
    }
    // Cost defaults to zero, which the payment state counts as paid when nothing is paid.
    int waybill(const QString& number, const QDate& date, int supplierId, const char* cost = "0")
    {
        return int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients, stoim) VALUES (?,?,?,?)"),
                               {number, date, supplierId, QString::fromLatin1(cost)}));
    }
    // Adds a goods line with purchase price 0, VAT 20 and no markup; its quantity and retail price
    // feed the stock figure.
    int line(int waybillId, const QString& name, const char* qty, const char* retail)
    {
        return int(db().insert(QStringLiteral("INSERT INTO ttn (idsp, naim, kolvo, stoim, nds, RoznNadb, cena) "
                                              "VALUES (?, ?, ?, 0, 20, 0, ?)"),
                               {waybillId, name, QString::fromLatin1(qty), QString::fromLatin1(retail)}));
    }
    // Baskets are dated today; status 0 is the open basket that FiguresOnSmallFixture uses for
    // returns.
    int basket(int clientId, int status = 0)
    {
        return int(db().insert(QStringLiteral("INSERT INTO korzsp (name, date, id_klients, status) VALUES ('к', ?, ?, ?)"),
                               {kToday, clientId, status}));
    }
    // Puts a goods line into a basket at the given quantity, price and VAT.
    void basketLine(int basketId, int goods, const char* qty, const char* price, const char* vat = "20")
    {
        db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena, nds) VALUES (?,?,'т',?,?,?)"),
                  {basketId, goods, QString::fromLatin1(qty), QString::fromLatin1(price), QString::fromLatin1(vat)});
    }
    // Kind 1 is a sale and 4 a write-off, as the tests use them; either one keeps the waybill from
    // being deleted.
    void sale(int goods, const char* qty, int kind = 1)
    {
        db().exec(QStringLiteral("INSERT INTO prodal (id_ttn, kol, dateprod, typeprod) VALUES (?,?,?,?)"),
                  {goods, QString::fromLatin1(qty), kToday, kind});
    }
    // Lines of one number and day; the ordinal keeps equal amounts apart, as an import does.
    int statement(int clientId, const char* sum)
    {
        // Every statement gets number 7 and today's date; the payments text shows that number.
        return int(db().insert(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, date, summa, type, seq) "
                                              "VALUES (?, 7, ?, ?, 1, ?)"),
                               {clientId, kToday, QString::fromLatin1(sum), ++statementSeq_}));
    }
    // Rises by one per statement within a test, starting at 1.
    int statementSeq_ = 0;
    // Links part of a statement to a waybill; several links may share one statement.
    void pay(int waybillId, int statementId, const char* sum)
    {
        db().exec(QStringLiteral("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) VALUES (?,?,?)"),
                  {waybillId, statementId, QString::fromLatin1(sum)});
    }
    // Every row of the tables a waybill operation may touch.
    QString snapshot()
    {
        // CHECKSUM TABLE returns one row of table name and checksum, and the second column is
        // kept. The checksums are joined in a fixed order, so a change to any of these tables
        // changes the string.
        QStringList parts;
        for (const char* table : {"ttnsp", "ttn", "ttn_pay", "serial", "sklad", "osn_sredstva", "prodal", "korzina"}) {
            QSqlQuery q = db().exec(QStringLiteral("CHECKSUM TABLE %1").arg(QLatin1String(table)));
            q.next();
            parts << q.value(1).toString();
        }
        return parts.join(u'/');
    }
    // Reads the first column of the first row as an int.
    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
};

// Composing upper-cases the series, Cyrillic included, and joins it with a hyphen. An empty series
// gives the number alone, and leading zeros stay.
TEST(WaybillRules, NumbersComposeAndSplit)
{
    struct Compose {
        const char* series;
        const char* number;
        const char* text;
    };
    for (const Compose& c : {Compose{"ab", "12", "AB-12"}, Compose{"", "12", "12"}, Compose{"тн", "0012", "ТН-0012"}}) {
        EXPECT_EQ(ComposeWaybillNumber(QString::fromUtf8(c.series), QString::fromUtf8(c.number)), QString::fromUtf8(c.text));
    }
    struct Split {
        const char* text;
        const char* series;
        const char* number;
    };
    // Splitting cuts at the first hyphen, so A-B-1 keeps B-1 as its number. With no hyphen, or a
    // hyphen in front, the series is empty.
    for (const Split& c : {Split{"A-B-1", "A", "B-1"}, Split{"AB-12", "AB", "12"}, Split{"12", "", "12"}, Split{"-5", "", "5"}}) {
        EXPECT_EQ(SplitWaybillNumber(QString::fromUtf8(c.text)),
                  (WaybillNumberParts{QString::fromUtf8(c.series), QString::fromUtf8(c.number)}))
            << c.text;
    }
}

// Amounts compare by value, so 100.50 against 100.5 counts as paid, and so does 0 against 0.
// Paying more than the cost still counts as part paid, and a negative cost with nothing paid
// counts as unpaid.
TEST(WaybillRules, PaymentStateAndColours)
{
    struct Case {
        const char* cost;
        const char* paid;
        PaymentState state;
    };
    const Case cases[] = {
        {"0", "0", PaymentState::Paid},         {"100.50", "100.5", PaymentState::Paid},
        {"100", "0", PaymentState::Unpaid},     {"100", "40", PaymentState::PartPaid},
        {"100", "150", PaymentState::PartPaid}, {"-30", "0", PaymentState::Unpaid},
    };
    for (const Case& c : cases) {
        TVTTNTable row;
        row.pokstoim = money(c.cost);
        row.oplata = money(c.paid);
        EXPECT_EQ(WaybillPaymentState(row), c.state) << c.cost << " / " << c.paid;
    }
    // Each state has one colour for the normal list setting and one for the bright one; the
    // register test expects the same normal values as QColor.
    const StatusColours normal = ListStatusColours(false);
    const StatusColours bright = ListStatusColours(true);
    EXPECT_EQ(PaymentStateColour(PaymentState::Paid, normal), 0xE6FFE6);
    EXPECT_EQ(PaymentStateColour(PaymentState::Unpaid, normal), 0xFFE2E2);
    EXPECT_EQ(PaymentStateColour(PaymentState::PartPaid, normal), 0xFFFFD7);
    EXPECT_EQ(PaymentStateColour(PaymentState::Paid, bright), 0xCCFFCC);
    EXPECT_EQ(PaymentStateColour(PaymentState::Unpaid, bright), 0xFFCCCC);
    EXPECT_EQ(PaymentStateColour(PaymentState::PartPaid, bright), 0xFFFF99);
}

TEST(WaybillRules, SortingAndStatusTexts)
{
    // The rows are brace-initialised in member order. The sorts and totals below treat the second
    // value as the cost, the fourth as paid, the fifth as stock and the sixth as the number.
    QList<TVTTNTable> rows(3);
    rows[0] = {1, money("1000"), {}, money("400"), money("1234.5"), QStringLiteral("b"), QStringLiteral("Z"), QDate(2024, 1, 2)};
    rows[1] = {2, money("9"), {}, money("9"), money("0"), QStringLiteral("B"), QStringLiteral("a"), QDate(2024, 1, 10)};
    rows[2] = {3, money("100"), {}, money("0"), money("1"), QStringLiteral("a"), QStringLiteral("b"), QDate(2023, 12, 31)};
    auto ids = [&] {
        QList<int> out;
        for (const TVTTNTable& r : rows)
            out << r.id;
        return out;
    };
    SortWaybillRows(rows, WaybillColumnCost, true); // numbers as numbers: 9 < 100 < 1000
    EXPECT_EQ(ids(), (QList<int>{2, 3, 1}));
    // Descending date puts row 2 first, row 1 next and the previous year's row 3 last.
    SortWaybillRows(rows, WaybillColumnDate, false);
    EXPECT_EQ(ids(), (QList<int>{2, 1, 3}));
    SortWaybillRows(rows, WaybillColumnNumber, true); // case-sensitive: "B" < "a" < "b"
    EXPECT_EQ(ids(), (QList<int>{2, 3, 1}));

    // The debt is cost less paid, summed over the rows: 600 + 0 + 100 = 700,00. The stock is
    // 1234,50 + 0 + 1. An empty list gives no count text.
    const WaybillTotals t = WaybillStatusTexts(rows);
    EXPECT_EQ(t.count, QStringLiteral("Всего накладных: 3 штук."));
    EXPECT_EQ(t.stock, QStringLiteral("Денежный остаток товара: 1 235,50 р."));
    EXPECT_EQ(t.debt, QStringLiteral("Сумма долга по оплатам: 700,00 руб."));
    EXPECT_TRUE(WaybillStatusTexts({}).count.isEmpty());
}

// One waybill carries returns, a sale, a write-off and two payments. Around it sit rows on both
// edges of the year and another supplier's waybill.
TEST_F(WaybillsTest, FiguresOnSmallFixture)
{
    const int s = supplier(QStringLiteral("ООО Поставщик"));
    const int buyer = supplier(QStringLiteral("ООО Покупатель"), 190000002);
    const int w = waybill(QStringLiteral("АБ-1"), QDate(2024, 2, 1), s, "300.00");
    const int phone = line(w, QStringLiteral("Телефон"), "10", "15.00");
    const int cable = line(w, QStringLiteral("Кабель"), "3", "20.00");
    // Given back to the supplier in a basket still open (status 0): 2 × 12.50 + 20 % VAT = 30.00,
    // and 1.5 × 3.33 = 4.995 -> 5.00 (the cast rounds half up) + VAT = 6.00.
    const int back = basket(s, 0);
    basketLine(back, phone, "2", "12.50");
    basketLine(back, cable, "1.5", "3.33");
    // Sold to another buyer: not a return.
    basketLine(basket(buyer, 3), phone, "1", "15.00");
    sale(phone, "3", 1);   // sold
    sale(cable, "1", 4);   // written off
    const int st = statement(s, "500");
    pay(w, st, "100.00");
    pay(w, st, "50.25");
    // The edges of the year and another supplier's waybill.
    waybill(QStringLiteral("old"), QDate(2023, 12, 31), s);
    const int first = waybill(QStringLiteral("new year"), QDate(2024, 1, 1), s);
    const int other = waybill(QStringLiteral("other"), QDate(2024, 2, 1), buyer, "10.00");

    // Client 0 means no client filter.
    const QList<TVTTNTable> rows = FillWaybillList(db(), 2024, 0);
    ASSERT_EQ(rows.size(), 3);
    // other and w share a date; other was inserted later and has the higher id, so it comes first.
    EXPECT_EQ(rows[0].id, other); // date DESC, id DESC
    EXPECT_EQ(rows[1].id, w);
    EXPECT_EQ(rows[2].id, first);
    const TVTTNTable& r = rows[1];
    // The returns of 36,00 are the two open-basket lines, 30,00 + 6,00.
    EXPECT_EQ(r.vozvrat, money("36.00"));
    // The cost shown is the stored 300,00 less the returns.
    EXPECT_EQ(r.pokstoim, money("264.00"));
    // Both payments count: 100,00 + 50,25.
    EXPECT_EQ(r.oplata, money("150.25"));
    EXPECT_EQ(r.ostatok, money("145.00")); // (10 − 3) × 15 + (3 − 1) × 20
    EXPECT_EQ(r.ttn, QStringLiteral("АБ-1"));
    EXPECT_EQ(r.post_klient, QStringLiteral("ООО Поставщик"));
    EXPECT_EQ(r.date, QDate(2024, 2, 1));
    EXPECT_EQ(WaybillPaymentState(r), PaymentState::PartPaid);
    EXPECT_EQ(WaybillPaymentState(rows[2]), PaymentState::Paid); // 0,00 / 0,00
    EXPECT_EQ(WaybillPaymentState(rows[0]), PaymentState::Unpaid);

    // The one-row statement and the shared scalar expression give the same figures.
    EXPECT_EQ(RefreshWaybillRow(db(), w), r);
    EXPECT_EQ(WaybillReturns(db(), w), money("36.00"));
    // An id with no waybill gives an empty result rather than a row.
    EXPECT_FALSE(RefreshWaybillRow(db(), 999999));

    // With the buyer as filter, only the buyer's own waybill is left.
    const QList<TVTTNTable> filtered = FillWaybillList(db(), 2024, buyer);
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered[0].id, other);
}

// The supplier name carries quotes and a backslash and must come back unchanged.
TEST_F(WaybillsTest, HeaderAndPaymentsLine)
{
    const int s = supplier(QStringLiteral("ООО \"Кавычки\" \\ и слэш"));
    const int w = waybill(QStringLiteral("A-B-1"), kOpen, s);
    std::optional<WaybillHeader> h = LoadWaybillHeader(db(), w);
    ASSERT_TRUE(h);
    // A-B-1 splits at its first hyphen, as in NumbersComposeAndSplit.
    EXPECT_EQ(h->series, QStringLiteral("A"));
    EXPECT_EQ(h->number, QStringLiteral("B-1"));
    EXPECT_EQ(h->supplierName, QStringLiteral("ООО \"Кавычки\" \\ и слэш"));
    // With no payment links, the header shows the NotPaidYet text.
    EXPECT_EQ(h->payments, WaybillText::NotPaidYet);
    const int st = statement(s, "10");
    pay(w, st, "10");
    h = LoadWaybillHeader(db(), w);
    // After one payment, the text names statement number 7 with its date and ends with "; ".
    EXPECT_EQ(h->payments, QStringLiteral("п/п №7 от 15.04.2024; "));
    EXPECT_EQ(WaybillSupplier(db(), w)->id, s);
    // A negative balance is shown as a debt to the client, split into roubles and kopecks with a
    // space between thousands; zero is shown as an advance of 0.
    EXPECT_EQ(SupplierBalanceText(money("-1234.5")), QStringLiteral("Общий долг перед клиентом: 1 234 р. 50 к.\n"));
    EXPECT_EQ(SupplierBalanceText(money("0")), QStringLiteral("Оплачен аванс клиенту: 0 руб.\n"));
}

// The table gives the rules. Add into a closed period needs an admin. Apply needs an admin when
// either the stored or the typed date lies in a closed period, and a seller may apply when both
// are open. Delete and Cancel are open to an admin always, to a chief only in an open period and
// to a seller never.
TEST_F(WaybillsTest, GuardTable)
{
    const int s = supplier(QStringLiteral("ООО Поставщик"));
    enum Op { Add, Apply, Delete, Cancel };
    struct Case {
        Op op;
        int group;
        QDate stored;
        QDate typed;
        bool allowed;
    };
    const Case cases[] = {
        {Add, GroupAdmin, {}, kClosed, true},       {Add, GroupChief, {}, kClosed, false},
        {Add, GroupSeller, {}, kClosed, false},     {Add, GroupSeller, {}, kOpen, true},
        {Apply, GroupAdmin, kClosed, kOpen, true},  {Apply, GroupChief, kClosed, kOpen, false},
        {Apply, GroupChief, kOpen, kClosed, false}, {Apply, GroupSeller, kOpen, kOpen, true},
        {Apply, GroupSeller, kClosed, kClosed, false},
        {Delete, GroupAdmin, kClosed, {}, true},    {Delete, GroupChief, kClosed, {}, false},
        {Delete, GroupChief, kOpen, {}, true},      {Delete, GroupSeller, kOpen, {}, false},
        {Cancel, GroupAdmin, kClosed, {}, true},    {Cancel, GroupChief, kClosed, {}, false},
        {Cancel, GroupChief, kOpen, {}, true},      {Cancel, GroupSeller, kOpen, {}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n << " op " << c.op << " group " << c.group);
        // Add cases start with no stored waybill and pass 0.
        const int w = c.stored.isValid() ? waybill(QStringLiteral("W%1").arg(n), c.stored, s) : 0;
        if (w != 0) {
            // The field date in the form is unlike the stored one: the stored one counts.
            pay(w, statement(s, "5"), "5");
            db().exec(QStringLiteral("UPDATE ttnsp SET status=1 WHERE id=?"), {w});
        }
        const Session session = sessionOf(c.group);
        ScriptedInteraction ui;
        // A yes is queued for any confirmation, so an allowed Delete goes through.
        ui.answerQuestion(true);
        const WaybillContext ctx{db(), session, clock, ui};
        // Taken before the operation, so a refusal can be shown to have written nothing.
        const QString before = snapshot();
        // The number N<n> differs per case, so Add is never refused as a duplicate; without a
        // typed date, the open day is used.
        const WaybillForm form{QStringLiteral("x"), QStringLiteral("N%1").arg(n), c.typed.isValid() ? c.typed : kOpen, s};
        bool done = false;
        switch (c.op) {
        case Add: done = AddWaybill(ctx, form) != 0; break;
        case Apply: done = ApplyWaybill(ctx, w, form); break;
        case Delete: done = DeleteWaybill(ctx, w); break;
        case Cancel: done = CancelWaybillPayment(ctx, w); break;
        }
        EXPECT_EQ(done, c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(snapshot(), before) << "a refusal wrote something";
            ASSERT_FALSE(ui.messages().isEmpty());
            const std::set<QString> refusals = {RightsText::ClosedPeriodEdit, WaybillText::DeleteAdminOrChief,
                                                RightsText::AdminOrChiefPay};
            // The first message must be one of the three refusal texts, whichever one the guard
            // raised.
            EXPECT_TRUE(refusals.count(ui.messages().first())) << ui.messages().first().toStdString();
        } else {
            EXPECT_NE(snapshot(), before);
        }
        ++n;
    }
}

TEST_F(WaybillsTest, NumberUniqueness)
{
    const int a = supplier(QStringLiteral("А"));
    const int b = supplier(QStringLiteral("Б"), 190000002);
    // The existing number belongs to supplier a in the year before. The cases try it from another
    // supplier, another year and letter case, and try characters that a LIKE pattern would treat
    // specially.
    const int existing = waybill(QStringLiteral("АБ-1234"), QDate(2023, 5, 5), a);
    // A second waybill holds the plain number 1234, which Apply tries to take below.
    waybill(QStringLiteral("1234"), QDate(2024, 4, 2), a);
    const Session admin = sessionOf(GroupAdmin);
    struct Case {
        const char* series;
        const char* number;
        int supplierId;
        bool accepted;
    };
    const Case cases[] = {
        {"аб", "1234", b, false}, // another supplier, another year, other case
        {"АБ", "1234", a, false},
        {"", "12_4", a, true},    // no pattern: "_" is an ordinary character
        {"", "%", a, true},
        {"", "%", b, false},
        {"ABCDE", "123456789012345", a, false}, // 21 characters do not fit the column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.series) + "-" + c.number);
        ScriptedInteraction ui;
        const WaybillForm f{QString::fromUtf8(c.series), QString::fromUtf8(c.number), kOpen, c.supplierId};
        // An accepted number is stored composed, and a refusal is told in exactly one message.
        const int id = AddWaybill({db(), admin, clock, ui}, f);
        EXPECT_EQ(id != 0, c.accepted);
        if (id != 0)
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT ttn FROM ttnsp WHERE id=?"), {id}).toString(),
                      ComposeWaybillNumber(f.series, f.number));
        else
            EXPECT_EQ(ui.messages().size(), 1);
    }
    // Применить: another waybill's number is refused, its own is kept.
    ScriptedInteraction ui;
    // The plain 1234 belongs to the waybill inserted second, so renaming existing to it is refused
    // as a duplicate.
    EXPECT_FALSE(ApplyWaybill({db(), admin, clock, ui}, existing, {QString(), QStringLiteral("1234"), kOpen, a}));
    EXPECT_EQ(ui.messages().last(), WaybillText::Duplicate);
    // Its own number, written with a lower-case series, is kept while the supplier changes to b.
    EXPECT_TRUE(ApplyWaybill({db(), admin, clock, ui}, existing, {QStringLiteral("аб"), QStringLiteral("1234"), kOpen, b}));
    EXPECT_EQ(LoadWaybillHeader(db(), existing)->supplierId, b);
    // A waybill deleted meanwhile.
    db().exec(QStringLiteral("DELETE FROM ttnsp WHERE id=?"), {existing});
    EXPECT_FALSE(ApplyWaybill({db(), admin, clock, ui}, existing, {QString(), QStringLiteral("77"), kOpen, a}));
    EXPECT_EQ(ui.messages().last(), WaybillText::UpdateFailed);
}

// The second connection holds a FOR UPDATE lock from its own check and has inserted 777 without
// committing. AddWaybill, on a thread with its own connection, must wait for that lock, so it has
// not finished after 400 ms. Once the other side commits, it sees the number, refuses with one
// Duplicate message and leaves a single row.
TEST_F(WaybillsTest, TwoWorkstationsAddingOneNumberEndWithOne)
{
    const int s = supplier(QStringLiteral("А"));
    waybill(QStringLiteral("100"), kOpen, s);
    // The other workstation is between its check and its commit.
    auto other = openSecondConnection();
    other->begin();
    other->scalar(QStringLiteral("SELECT id FROM ttnsp WHERE ttn='777' LIMIT 1 FOR UPDATE"));
    other->insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients) VALUES ('777', '2024-04-02', ?)"), {s});

    // finished is atomic because the main thread reads it while the worker writes it; id and
    // messages are read only after join.
    std::atomic<bool> finished = false;
    int id = -1;
    QStringList messages;
    const DbSettings settings = this->settings();
    std::thread ours([&] {
        // Each thread opens its own connection from the fixture's settings, and the fixture's
        // connection stays with the main thread.
        auto db = Database::open(settings);
        ScriptedInteraction ui;
        const Session admin = sessionOf(GroupAdmin);
        id = AddWaybill({*db, admin, clock, ui}, {QString(), QStringLiteral("777"), kOpen, s});
        messages = ui.messages();
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(finished) << "the add did not wait for the other workstation";
    other->commit();
    ours.join();
    EXPECT_EQ(id, 0);
    EXPECT_EQ(messages, QStringList{WaybillText::Duplicate});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ttnsp WHERE ttn='777'")), 1);
}

// Two threads add different numbers at once, and neither may be refused. Either may lose a
// deadlock and get 0, so it tries up to ten times. Each slot of ids is written only by its own
// thread and read after join.
TEST_F(WaybillsTest, TwoWorkstationsAddingTwoNumbersEachGetTheirOwn)
{
    const int s = supplier(QStringLiteral("А"));
    const DbSettings settings = this->settings();
    int ids[2] = {0, 0};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            auto db = Database::open(settings);
            ScriptedInteraction ui;
            const Session admin = sessionOf(GroupAdmin);
            for (int k = 0; k < 10 && ids[i] == 0; ++k) // a rare deadlock victim is told and tries again
                ids[i] = AddWaybill({*db, admin, clock, ui}, {QString(), QStringLiteral("N%1").arg(i), kOpen, s});
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(ids[i], 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT ttn FROM ttnsp WHERE id=?"), {ids[i]}).toString(), QStringLiteral("N%1").arg(i));
    }
}

// Each case occupies one of two lines with a sale, a write-off or a basket line. The refusal must
// come before any question and write nothing. It must be a single message that starts with the
// refusal heading and names the occupied line with where it is, but not the free line.
TEST_F(WaybillsTest, DeleteRefusedWhileGoodsAreSoldOrInBaskets)
{
    const int s = supplier(QStringLiteral("А"));
    const Session chief = sessionOf(GroupChief);
    struct Case {
        const char* what;
        std::function<void(int goods)> make;
        QString where;
    };
    const Case cases[] = {
        {"sale", [&](int goods) { sale(goods, "1", 1); }, WaybillText::WhereSold},
        {"write-off", [&](int goods) { sale(goods, "1", 4); }, WaybillText::WhereSold},
        {"basket", [&](int goods) { basketLine(basket(s, 1), goods, "1", "2"); }, QStringLiteral("в корзине № ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number carries the case name, so each case adds a new waybill.
        const int w = waybill(QStringLiteral("D-") + QLatin1String(c.what), kOpen, s);
        line(w, QStringLiteral("Свободный"), "1", "1");
        const int goods = line(w, QStringLiteral("Занятый"), "5", "1");
        c.make(goods);
        ScriptedInteraction ui; // no answer queued: the question must not come
        const QString before = snapshot();
        EXPECT_FALSE(DeleteWaybill({db(), chief, clock, ui}, w));
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].startsWith(WaybillText::DeleteRefusedHead));
        EXPECT_TRUE(ui.messages()[0].contains(QStringLiteral("Занятый — ") + c.where));
        EXPECT_FALSE(ui.messages()[0].contains(QStringLiteral("Свободный")));
    }
}

// Two alike waybills each have serial, sklad and osn_sredstva rows on their first line and one
// payment; one more serial row belongs to no line.
TEST_F(WaybillsTest, DeleteTakesOnlyThisWaybillsRows)
{
    const int s = supplier(QStringLiteral("А"));
    int w[2], goods[2];
    for (int i = 0; i < 2; ++i) {
        w[i] = waybill(QStringLiteral("W%1").arg(i), kOpen, s);
        goods[i] = line(w[i], QStringLiteral("Товар"), "2", "3");
        line(w[i], QStringLiteral("Ещё"), "1", "1");
        db().exec(QStringLiteral("INSERT INTO serial (id_ttn, ser) VALUES (?, 'SN')"), {goods[i]});
        db().exec(QStringLiteral("INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim) VALUES (?, 1, 1, 'т')"), {goods[i]});
        db().exec(QStringLiteral("INSERT INTO osn_sredstva (id_ttn, date_vvod, srok_mes) VALUES (?, '2024-04-01', 12)"), {goods[i]});
        pay(w[i], statement(s, "9"), "6");
    }
    // An orphan of some older deletion is the consistency check's business, not this one's.
    db().exec(QStringLiteral("INSERT INTO serial (id_ttn, ser) VALUES (999999, 'orphan')"));
    const Session chief = sessionOf(GroupChief);
    {
        ScriptedInteraction ui;
        // Answering no refuses, with the question as the only message, and leaves all four lines.
        ui.answerQuestion(false);
        EXPECT_FALSE(DeleteWaybill({db(), chief, clock, ui}, w[0]));
        EXPECT_EQ(ui.messages(), QStringList{WaybillText::DeleteConfirm});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ttn")), 4);
    }
    ScriptedInteraction ui;
    ui.answerQuestion(true);
    // After yes, only w[0]'s rows go. w[1]'s header, two lines, serial, sklad, osn_sredstva and
    // payment stay, the serial count of 2 includes the orphan, and both statements remain.
    ASSERT_TRUE(DeleteWaybill({db(), chief, clock, ui}, w[0]));
    struct Left {
        const char* sql;
        int count;
    };
    for (const Left& l : {Left{"SELECT COUNT(*) FROM ttnsp", 1}, Left{"SELECT COUNT(*) FROM ttn", 2},
                          Left{"SELECT COUNT(*) FROM serial", 2}, Left{"SELECT COUNT(*) FROM sklad", 1},
                          Left{"SELECT COUNT(*) FROM osn_sredstva", 1}, Left{"SELECT COUNT(*) FROM ttn_pay", 1},
                          Left{"SELECT COUNT(*) FROM vipiski", 2}})
        EXPECT_EQ(count(QString::fromLatin1(l.sql)), l.count) << l.sql;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ttn WHERE idsp=?"), {w[1]}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM serial WHERE id_ttn=999999")), 1);
}

// The trigger makes the header's delete fail. Whatever DeleteWaybill removed before it must be
// undone, as the unchanged snapshot shows, and the database's error text reaches the user.
TEST_F(WaybillsTest, DeleteFailingBeforeTheHeaderChangesNothing)
{
    const int s = supplier(QStringLiteral("А"));
    const int w = waybill(QStringLiteral("W"), kOpen, s);
    const int goods = line(w, QStringLiteral("Товар"), "2", "3");
    db().exec(QStringLiteral("INSERT INTO serial (id_ttn, ser) VALUES (?, 'SN')"), {goods});
    db().exec(QStringLiteral("INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim) VALUES (?, 1, 1, 'т')"), {goods});
    pay(w, statement(s, "9"), "6");
    // Dropped first, so a trigger left by an earlier run cannot make the CREATE fail.
    db().exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_header_delete"));
    db().exec(QStringLiteral("CREATE TRIGGER fail_header_delete BEFORE DELETE ON ttnsp FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='injected failure'"));
    // The guard's destructor drops the trigger even when an ASSERT below returns early, so later
    // tests can delete headers.
    struct DropTrigger {
        Database& db;
        ~DropTrigger() { db.exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_header_delete")); }
    } dropTrigger{db()};

    const QString before = snapshot();
    ScriptedInteraction ui;
    ui.answerQuestion(true);
    EXPECT_FALSE(DeleteWaybill({db(), sessionOf(GroupAdmin), clock, ui}, w));
    EXPECT_EQ(snapshot(), before);
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.messages().last().contains(QStringLiteral("injected failure")));
}

// One statement of 100 pays 80,00 to w and 20,00 to other, and both are then marked status 1.
TEST_F(WaybillsTest, CancelPaymentFreesTheStatements)
{
    const int s = supplier(QStringLiteral("А"));
    const int w = waybill(QStringLiteral("W"), kOpen, s, "80.00");
    const int other = waybill(QStringLiteral("O"), kOpen, s, "20.00");
    const int st = statement(s, "100");
    pay(w, st, "80.00");
    pay(other, st, "20.00");
    db().exec(QStringLiteral("UPDATE ttnsp SET status=1"));
    // What is left of a statement: its sum less all links to it.
    const QString remainder = QStringLiteral("SELECT summa-IFNULL((SELECT SUM(summa) FROM ttn_pay WHERE id_vipiski=vipiski.id),0) "
                                             "FROM vipiski WHERE id=?");
    {
        ScriptedInteraction ui;
        // A seller is refused with the rights message alone.
        EXPECT_FALSE(CancelWaybillPayment({db(), sessionOf(GroupSeller), clock, ui}, w));
        EXPECT_EQ(ui.messages(), QStringList{RightsText::AdminOrChiefPay});
    }
    ScriptedInteraction ui;
    // The chief's cancel removes w's links and resets its status to 0 while leaving other as it
    // was. That frees 80 of the statement: 100 − 20.
    ASSERT_TRUE(CancelWaybillPayment({db(), sessionOf(GroupChief), clock, ui}, w));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ttn_pay WHERE id_ttnsp=?"), {w}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT status FROM ttnsp WHERE id=?"), {w}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT status FROM ttnsp WHERE id=?"), {other}), 1);
    EXPECT_EQ(AmountValue(db().scalar(remainder, {st})), money("80"));
}

// The prefill is the UNP, the year and ten zeros, joined by hyphens. An UNP of 0, or one of fewer
// than nine digits, leaves nine blanks in its place, and the prefill has EschfNumberLength
// characters.
TEST(EschfNumber, PrefillAndShape)
{
    EXPECT_EQ(EschfPrefill(190000001, 2024), QStringLiteral("190000001-2024-0000000000"));
    EXPECT_EQ(EschfPrefill(0, 2024), QStringLiteral("         -2024-0000000000"));
    EXPECT_EQ(EschfPrefill(12345, 2024), QStringLiteral("         -2024-0000000000"));
    EXPECT_EQ(EschfPrefill(190000001, 2024).size(), EschfNumberLength);
    struct Case {
        const char* text;
        bool ok;
    };
    // Only the exact shape passes; a blank in the UNP, a short last part, a space for a hyphen and
    // a trailing space all fail.
    for (const Case& c : {Case{"190000001-2024-0000000123", true}, Case{"19000000 -2024-0000000123", false},
                          Case{"190000001-2024-000000012", false}, Case{"190000001 2024-0000000123", false},
                          Case{"190000001-2024-0000000123 ", false}, Case{"", false}})
        EXPECT_EQ(IsEschfNumber(QString::fromLatin1(c.text)), c.ok) << c.text;
}

TEST_F(WaybillsTest, EschfNumberCommand)
{
    const int s = supplier(QStringLiteral("А"), 190000001);
    const int w = waybill(QStringLiteral("W"), kOpen, s);
    const Session seller = sessionOf(GroupSeller);
    const Session chief = sessionOf(GroupChief);
    std::optional<EschfEntry> shown;
    std::optional<EschfEntry> typed;
    // ask records the preset it is shown and returns whatever typed holds at that moment, so each
    // call below picks the user's entry.
    const EschfAsk ask = [&](const EschfEntry& preset) {
        shown = preset;
        return typed;
    };
    auto stored = [&] { return db().scalar(QStringLiteral("SELECT eschf FROM ttnsp WHERE id=?"), {w}).toString(); };

    ScriptedInteraction ui;
    // Without a supplier, the command is refused with an information message.
    EXPECT_FALSE(EditWaybillEschf({db(), seller, clock, ui}, w, 0, 2023, ask));
    EXPECT_EQ(ui.messages(), QStringList{WaybillText::InfoTitle + QStringLiteral(" | ") + WaybillText::ChooseSupplierFirst});

    // New: the prefill from the supplier's UNP and the register's year; an incomplete number is not stored.
    typed = EschfEntry{QStringLiteral("190000001-2023-00000001  "), kToday};
    // The preset takes the supplier's UNP, the year passed in rather than the clock's, and today's
    // date. The typed number ends in blanks, so it is refused and the stored value stays "-".
    EXPECT_FALSE(EditWaybillEschf({db(), seller, clock, ui}, w, s, 2023, ask));
    EXPECT_EQ(shown->number, QStringLiteral("190000001-2023-0000000000"));
    EXPECT_EQ(shown->date, kToday);
    EXPECT_EQ(ui.messages().last(), WaybillText::ErrorTitle + QStringLiteral(" | ") + WaybillText::BadEschfNumber);
    EXPECT_EQ(stored(), QStringLiteral("-"));

    typed = EschfEntry{QStringLiteral("190000001-2023-0000000042"), QDate(2023, 12, 30)};
    // A complete number is stored, even by a seller.
    EXPECT_TRUE(EditWaybillEschf({db(), seller, clock, ui}, w, s, 2023, ask));
    EXPECT_EQ(stored(), QStringLiteral("190000001-2023-0000000042"));

    // Stored: a seller may not replace it, a head may (and sees the stored one).
    shown.reset();
    // Once a number is stored, a seller is refused before the dialog is asked, since shown stays
    // empty.
    EXPECT_FALSE(EditWaybillEschf({db(), seller, clock, ui}, w, s, 2023, ask));
    EXPECT_FALSE(shown);
    EXPECT_EQ(ui.messages().last(), WaybillText::ErrorTitle + QStringLiteral(" | ") + RightsText::AdminOrChiefEdit);
    typed = EschfEntry{QStringLiteral("190000001-2023-0000000043"), QDate(2023, 12, 31)};
    // A chief is shown the stored number and date as the preset and may replace them.
    EXPECT_TRUE(EditWaybillEschf({db(), chief, clock, ui}, w, s, 2023, ask));
    EXPECT_EQ(shown->number, QStringLiteral("190000001-2023-0000000042"));
    EXPECT_EQ(shown->date, QDate(2023, 12, 30));
    EXPECT_EQ(stored(), QStringLiteral("190000001-2023-0000000043"));
}

// The fixture fills five years of waybills with ten lines each, plus a sale and a basket line per
// goods line and a payment per waybill. It then analyses the tables so the planner has statistics.
// EXPLAIN of the year statement must show lines, sales, basket lines and payments read through the
// named indexes. The statement must still return every waybill of the year.
TEST_F(WaybillsTest, ListStatementUsesTheIndexes)
{
    const int s = supplier(QStringLiteral("А"));
    // Five years of waybills; the list reads one of them.
    db().exec(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients) SELECT seq, '2020-01-01' + INTERVAL (seq % 1825) DAY, ? "
                             "FROM seq_1_to_2000"),
              {s});
    // 1 + seq % 2000 spreads the 20000 lines ten to each of waybill ids 1 to 2000.
    db().exec(QStringLiteral("INSERT INTO ttn (idsp, naim, kolvo, stoim, nds, RoznNadb, cena) "
                             "SELECT 1 + seq % 2000, 'т', 5, 1, 20, 0, 2 FROM seq_1_to_20000"));
    // Each goods line id gets one sale.
    db().exec(QStringLiteral("INSERT INTO prodal (id_ttn, kol, dateprod, typeprod) SELECT seq, 1, '2024-04-01', 1 FROM seq_1_to_20000"));
    db().exec(QStringLiteral("INSERT INTO korzsp (name, date, id_klients) SELECT 'к', '2024-04-01', ? FROM seq_1_to_2000"), {s});
    // Each goods line id gets one basket line, spread over the 2000 baskets.
    db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) SELECT 1 + seq % 2000, seq, 'т', 1, 1 "
                             "FROM seq_1_to_20000"));
    db().exec(QStringLiteral("INSERT INTO vipiski (nomer, summa, type) VALUES (1, 1000000, 1)"));
    // Each waybill id from 1 to 2000 gets one link to the single statement.
    db().exec(QStringLiteral("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) SELECT seq, 1, 1 FROM seq_1_to_2000"));
    db().exec(QStringLiteral("ANALYZE TABLE ttnsp, ttn, prodal, korzsp, korzina, ttn_pay"));

    const WaybillListStatement st = WaybillYearStatement(2024, 0);
    // EXPLAIN runs with the statement's own parameters, so the plan is for the year asked.
    QSqlQuery q = db().exec(QStringLiteral("EXPLAIN ") + st.sql, st.params);
    std::set<std::pair<QString, QString>> used;
    QStringList plan;
    // Each plan row gives a table and the key it uses; plan keeps them in order for the failure
    // message.
    while (q.next()) {
        used.insert({q.value(QStringLiteral("table")).toString(), q.value(QStringLiteral("key")).toString()});
        plan << q.value(QStringLiteral("table")).toString() + u':' + q.value(QStringLiteral("key")).toString();
    }
    // The sales of a line may also come from the index that leads with the goods id and
    // covers the date and quantity.
    if (used.count({QStringLiteral("prodal"), QStringLiteral("ix_ttn_date_kol")}))
        used.insert({QStringLiteral("prodal"), QStringLiteral("id_ttn")});
    for (const auto& [table, key] : {std::pair{"ttn", "idsp"}, std::pair{"prodal", "id_ttn"}, std::pair{"korzina", "id_ttn"},
                                     std::pair{"ttn_pay", "id_ttnsp"}})
        EXPECT_TRUE(used.count({QString::fromLatin1(table), QString::fromLatin1(key)}))
            << table << " without " << key << "; plan: " << plan.join(u' ').toStdString();
    // The index checks alone do not prove the rows, so the list's size is compared with a direct
    // count of the year's waybills.
    EXPECT_EQ(FillWaybillList(db(), 2024, 0).size(), count(QStringLiteral("SELECT COUNT(*) FROM ttnsp WHERE YEAR(date)=2024")));
}

} // namespace
