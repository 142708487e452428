/*
 * Checks the counterparty balance and the debt report against one fixed set of waybills, bank
 * statement lines, invoices, orders and work rows. SetUp builds that data for every test through
 * small insert helpers. Each statement line is tied to the documents it paid through a payment
 * table that records how much of the line went to that document. The balance test walks a table of
 * cases. The report test compares whole line lists, with the fixed clock deciding which advances
 * count as recent.
 */
#include "core/clock.h"
#include "counterparties/clients.h"
#include "counterparties/debts.h"
#include "counterparties/texts.h"
#include "support/db_fixture.h"

namespace {

// Suppliers S (paid by its own line and by a third party's), S2 and S3 (one line of the
// third party split between them), buyer B (an open invoice, a closed one paid by payer P,
// an invoiced order, unbilled work and an advance), and E with nothing at all.
class DebtsTest : public DbTest {
protected:
    // Fixes "now" at 2024-06-15 10:00, which the report uses when it judges the age of an advance.
    FixedClock clock{QDateTime(QDate(2024, 6, 15), QTime(10, 0))};
    // These stay 0 when the database test is skipped; SetUp fills them with inserted row ids.
    int S = 0, S2 = 0, S3 = 0, T = 0, B = 0, P = 0, E = 0;
    // Kept so that the expected report texts can name the invoice and order numbers.
    int basket = 0, order = 0;

    // The name goes into both fio and organization, so the report header shows it whichever field
    // it reads.
    int client(const QString& name, int type = ClientLegal)
    {
        return int(db().insert(QStringLiteral("INSERT INTO klients (fio, organization, type_client, phone) VALUES (?,?,?,'1')"),
                               {name, name, type}));
    }
    // Costs are passed as text so the decimal amounts reach the database exactly as written.
    int waybill(int supplier, const char* cost)
    {
        return int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, stoim, id_klients) VALUES ('1','2024-05-01',?,?)"),
                               {QString::fromLatin1(cost), supplier}));
    }
    // The fixture uses type 1 for lines that pay waybills and type 2 for lines that pay invoices.
    int line(int owner, int type, const char* sum, const char* date = "2024-05-02")
    {
        return int(db().insert(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, date, summa, type) VALUES (?,1,?,?,?)"),
                               {owner, QString::fromLatin1(date), QString::fromLatin1(sum), type}));
    }
    // Table and column names are spliced into the SQL, so only the fixture's literal names may be
    // passed. The sum is the part of the line applied to this document and may be less than the
    // line.
    void link(const char* table, const char* docColumn, int doc, int statement, const char* sum)
    {
        db().exec(QStringLiteral("INSERT INTO %1 (%2, id_vipiski, summa) VALUES (?,?,?)")
                      .arg(QLatin1String(table), QLatin1String(docColumn)),
                  {doc, statement, QString::fromLatin1(sum)});
    }

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        S = client(QStringLiteral("Поставщик"));
        S2 = client(QStringLiteral("Поставщик 2"));
        S3 = client(QStringLiteral("Поставщик 3"));
        T = client(QStringLiteral("Третье лицо"));
        B = client(QStringLiteral("Покупатель"));
        P = client(QStringLiteral("Плательщик"));
        E = client(QStringLiteral("Пустой"), ClientPrivate);

        const int w1 = waybill(S, "1000.00");
        link("ttn_pay", "id_ttnsp", w1, line(S, 1, "600.00"), "600.00");
        link("ttn_pay", "id_ttnsp", w1, line(T, 1, "400.00"), "400.00");
        // One 500 line pays 300 of S2's waybill and 200 of S3's 700, leaving S3 owed 500.
        const int split = line(T, 1, "500.00");
        link("ttn_pay", "id_ttnsp", waybill(S2, "300.00"), split, "300.00");
        link("ttn_pay", "id_ttnsp", waybill(S3, "700.00"), split, "200.00");

        basket = int(db().insert(QStringLiteral(
            "INSERT INTO korzsp (name, date, stoim, id_klients, status) VALUES ('Счёт', '2024-05-03', 250.00, ?, 2)"), {B}));
        const int closed = int(db().insert(QStringLiteral(
            "INSERT INTO korzsp (name, date, stoim, id_klients, status) VALUES ('Счёт', '2024-05-04', 80.00, ?, 3)"), {B}));
        // The 150 line puts only 100 on the 250 invoice, so 50 is left over as an advance.
        link("korzina_pay", "id_korzsp", basket, line(B, 2, "150.00"), "100.00");
        link("korzina_pay", "id_korzsp", closed, line(P, 2, "80.00"), "80.00");
        // An advance older than a year counts in the balance but not as a recent advance.
        line(B, 2, "20.00", "2023-06-15");
        // The order's work, 2 × 30 = 60, is billed under the number "B-order".
        order = int(db().insert(QStringLiteral(
            "INSERT INTO zakazi (datezak, id_klients, id_users, status) VALUES ('2024-05-05', ?, 1, 2)"), {B}));
        db().exec(QStringLiteral("INSERT INTO rabota (id_zak, id_klients, kolvo, stoim) VALUES (?, ?, 2, 30.00)"), {order, B});
        // An order id of 0 marks work on no order, which the report lists as not yet billed.
        db().exec(QStringLiteral("INSERT INTO rabota (id_zak, id_klients, kolvo, stoim) VALUES (0, ?, 1, 15.50)"), {B});
    }
};

TEST_F(DebtsTest, BalanceCountsWhatEachPaymentSettled)
{
    struct Case {
        const char* who;
        int id;
        const char* expected;
    };
    const Case cases[] = {
        {"supplier paid by its own and a third party's line", S, "0"},
        {"third party: its lines settled others' waybills", T, "0"},
        {"first half of a split line", S2, "0"},
        {"second half of a split line: 500 still owed to it", S3, "-500"},
        // 250 + 80 goods + 60 services − (150 + 20 own lines + 80 paid by P)
        {"buyer", B, "140"},
        {"payer of another's invoice", P, "0"},
        {"empty", E, "0"},
        {"nobody", 0, "0"},
    };
    // Amount::parse is dereferenced, so every expected string must parse.
    for (const Case& c : cases)
        EXPECT_EQ(ClientBalance(db(), c.id), *Amount::parse(QString::fromLatin1(c.expected))) << c.who;
}

TEST_F(DebtsTest, DebtReportOfBuyerAndOfEmptyCounterparty)
{
    // Current debt = 150 left on the invoice + 60 + 15.50 − 50 advance = 175.50. Real debt equals
    // the balance, 140.
    const DebtReport report = ClientDebtReport(db(), clock, B);
    EXPECT_EQ(report.header, QStringLiteral("Покупатель"));
    const QList<DebtLine> expected = {
        {"+", QStringLiteral("Счёт №%1 от 03.05.2024 = 250 руб. (оплачено 100 руб.)").arg(basket), ClientText::GoodsSupply},
        {"+", QStringLiteral("Счёт №%1-%2 от 05.05.2024 = 60 руб.").arg(B).arg(order), ClientText::Services},
        {"+", QStringLiteral("Ещё не выставлено работ: 15 р. 50 к."), ClientText::Services},
        {"-", QStringLiteral("Аванс: 50 руб."), ClientText::Prepayment},
        {">", ClientText::CurrentDebt, QStringLiteral("175 р. 50 к.")},
        {"->>", ClientText::RealDebt, QStringLiteral("140 руб.")},
    };
    EXPECT_EQ(report.lines, expected);
    EXPECT_EQ(report.debt, *Amount::parse(u"175.50"));

    // With no documents, only the services and advance lines appear, both at zero.
    const DebtReport empty = ClientDebtReport(db(), clock, E);
    const QList<DebtLine> nothing = {
        {"+", QStringLiteral("Ещё не выставлено работ: 0 руб."), ClientText::Services},
        {"-", QStringLiteral("Аванс: 0 руб."), ClientText::Prepayment},
        {">", ClientText::OwesNothing, QStringLiteral("0 руб.")},
        {"->>", ClientText::OwesNothing, QStringLiteral("0 руб.")},
    };
    EXPECT_EQ(empty.lines, nothing);

    // A supplier the business owes: the real debt line shows the advance side.
    EXPECT_EQ(ClientDebtReport(db(), clock, S3).lines.last(), (DebtLine{"->>", ClientText::OwesNothing, QStringLiteral("500 руб.")}));
}

} // namespace
