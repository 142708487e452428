/*
 * Tests the VAT purchase and sale books, the items book and depreciation, using a hand-worked
 * quarter and a generated business. LoadVatPurchaseBook, LoadVatSaleBook and LoadItemsBook read
 * the database and return rows plus a total. CtlVatBook prints a book as tab-separated lines. The
 * generated-business test checks each year's books against separate SQL sums over the source
 * tables. It also checks that the asset cards add up, month by month, to MonthDepreciation.
 */
#include "app/ctl_vat_book.h"
#include "documents/tax_book_data.h"
#include "warehouse/fixed_assets.h"
#include "generator/generator.h"
#include "support/db_fixture.h"

#include <type_traits>

#include <QSqlQuery>
#include <QTextStream>

namespace {

// Latin-1 is enough here, because amounts contain only digits and a point.
Amount A(const char* text) { return Amount::fromDecimalText(QString::fromLatin1(text)); }

// The first quarter of 2024 of a small business, every figure worked out by hand below.
// Exact halves sit where half up (SQL ROUND) and half to even (the invoices) part ways.
class TaxBookDataTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO klients (id, type_client, fio, organization, unn) VALUES "
             "(5, 2, 'Петров П.П.', 'ООО \"Поставщик\" \\ К', 190000005), (6, 1, 'ИП Иванов И.И.', '', 0), "
             "(7, 2, 'Сидоров', 'ОДО Покупатель', 290000007), (8, 1, 'Частное лицо', '', 0)");

        // Part I. Waybill 11: 3 × 10.25 at 20 % (30.75 + 6.15), 0.5 × 1.05 at 20 % (0.525 →
        // 0.53, NDS 0.105 → 0.11), 2 × 5.25 at 10 % (10.50 + 1.05), 7.75 at 0 %, 12.50 at 25 %
        // (NDS 3.125 → 3.13); stated total 72.47; two payments, the later one entered first.
        exec("INSERT INTO ttnsp (id, ttn, date, stoim, eschf, date_eschf, id_klients) VALUES "
             "(10, 'Т-0', '2023-12-01', 0, '-', NULL, 5), "
             "(11, 'А-1', '2024-01-10', 72.47, '500123456-2024-0000000001', '2024-01-11', 5), "
             "(12, 'б/н', '2024-01-10', 12.00, '-', NULL, 6), (13, 'А-2', '2024-04-01', 5.00, '-', NULL, 5)");
        exec("INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES "
             "(101, 11, 'a', 3, 10.25, 20, 0, 0), (102, 11, 'b', 0.5, 1.05, 20, 0, 0), (103, 11, 'c', 2, 5.25, 10, 0, 0), "
             "(104, 11, 'd', 1, 7.75, 0, 0, 0), (105, 11, 'e', 1, 12.50, 25, 0, 0), (106, 12, 'f', 4, 2.50, 20, 0, 0), "
             "(107, 13, 'g', 1, 5.00, 0, 0, 0), "
             "(201, 10, 'Чай', 100, 2, 20, 0, 2.50), (202, 10, 'Спички', 100, 0.2, 10, 0, 0.28), "
             "(203, 10, 'Хлеб', 100, 3, 0, 0, 3.00), (204, 10, 'Стол', 5, 8, 20, 0, 10.00), "
             "(205, 10, 'Бумага А4', 10, 5.25, 20, 0, 6.00), (206, 10, 'Картридж', 10, 0.35, 10, 0, 1.00)");
        // Payment 202 has the earlier date but the higher id, so the book's list shows it first,
        // ordered by date rather than by entry.
        exec("INSERT INTO vipiski (id, nomer, date, summa, type, status) VALUES (201, 15, '2024-01-20', 40, 1, 1), "
             "(202, 9, '2024-01-12', 32.47, 1, 1), (203, 31, '2024-02-01', 12.50, 1, 1), (204, 40, '2024-04-02', 5, 1, 1)");
        exec("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) VALUES (11, 201, 40), (11, 202, 32.47), (13, 204, 5)");
        // Expenses: 12.50 at 20 % (NDS 2.083 → 2.08) paid once; 0.75 at 20 % (NDS 0.125 → 0.13).
        exec("INSERT INTO rashodi (id, nom, date, summa, nds, eschf, date_eschf, id_klients) VALUES "
             "(20, 'X', '2023-12-31', 100, 20, '-', NULL, 5), (21, '77', '2024-01-10', 12.50, 20, 'E-1', '2024-01-15', 5), "
             "(22, 'К-5', '2024-02-15', 0.75, 20, '-', NULL, 6)");
        exec("INSERT INTO rashodi_pay (id_rashodi, id_vipiski, summa) VALUES (21, 203, 12.50)");

        // Part II. Cash on 15.01: 3 × 2.50 at 20 % (net 2.08 × 3 = 6.24, NDS 1.248 → 1.25) and
        // one more by card (2.08, 0.416 → 0.42), 0.28 at 10 % (net 0.25, NDS 0.025 → 0.03),
        // 2 × 3.00 at 0 %; a write-off of the same day is no sale. Cash on 20.02: 0.5 × 2.50
        // (1.04, 0.208 → 0.21). A write-off alone on 05.03 gives no day.
        exec("INSERT INTO prodal (id, id_ttn, id_korzsp, kol, dateprod, typeprod) VALUES "
             "(1, 201, 0, 3, '2024-01-15', 0), (2, 201, 0, 1, '2024-01-15', 2), (3, 202, 0, 1, '2024-01-15', 0), "
             "(4, 203, 0, 2, '2024-01-15', 0), (5, 204, 0, 1, '2024-01-15', 5), (6, 201, 0, 0.5, '2024-02-20', 0), "
             "(7, 204, 0, 1, '2024-03-05', 5), (8, 201, 0, 1, '2024-04-01', 0), "
             "(9, 205, 0, 2, '2024-01-20', 5), (10, 206, 0, 3, '2024-03-05', 5), (11, 205, 0, 1, '2024-04-01', 5), "
             "(12, 201, 44, 2, '2024-02-01', 5), (13, 201, 41, 1, '2024-01-15', 1)");
        exec("INSERT INTO materialy (id_prodal) VALUES (9), (10), (11)");
        // Baskets: 41 in the VAT layout (10.25 + 2.05 at 20 %, 0.5 × 0.25 = 0.125 → 0.12 and
        // NDS 0.01 at 10 %, as its invoice); 42 in the plain layout (2 × 5.00 at 0 %, and a
        // gross 3 × 2.50 at 20 % split as cash); 43 only issued; 44 a return to the supplier;
        // 45 sold after the quarter.
        exec("INSERT INTO korzsp (id, name, date, stoim, dateoplati, status, snds, id_klients) VALUES "
             "(41, 'b', '2024-01-15', 12.43, '2024-01-16', 3, 1, 7), (42, 'b', '2024-01-15', 17.50, NULL, 3, 0, 7), "
             "(43, 'b', '2024-01-20', 10, NULL, 2, 1, 7), (44, 'Возврат_b', '2024-02-01', 4.80, NULL, 3, 1, 5), "
             "(45, 'b', '2024-04-02', 10, NULL, 3, 1, 7)");
        exec("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena, nds) VALUES "
             "(41, 201, 'x', 1, 10.25, 20), (41, 0, 'y', 0.5, 0.25, 10), (42, 0, 'z', 2, 5.00, 0), (42, 201, 'w', 3, 2.50, 20), "
             "(43, 201, 'x', 1, 10, 20), (44, 201, 'x', 2, 2, 20), (45, 201, 'x', 1, 10, 20)");
        // Order 51 of a legal entity: 12.00 at 20 % (NDS 2.00) and 3 × 0.25 = 0.75 (NDS 0.125 →
        // 0.12, as its invoice); order 52 of a private person.
        exec("INSERT INTO zakazi (id, datezak, stoim, dateoplati, id_klients, id_users, status) VALUES "
             "(51, '2024-02-10', 12.75, '2024-02-12', 7, 1, 3), (52, '2024-02-10', 30, NULL, 8, 1, 3)");
        exec("INSERT INTO rabota (id_zak, id_klients, naim, kolvo, stoim, nds) VALUES "
             "(51, 7, 'r1', 1, 12.00, 20), (51, 7, 'r2', 3, 0.25, 20), (52, 8, 'r3', 1, 30, 20)");
    }

    // Runs one statement given as UTF-8 SQL.
    void exec(const char* sql) { db().execute(QString::fromUtf8(sql)); }
};

// Each expected row is written as text, and the amounts are parsed by A when compared.
struct PurchaseCase {
    const char* document;
    const char* payments;
    const char* eDate;
    const char* eNumber;
    const char* supplier;
    const char* unp;
    const char* total;
    const char* n20; const char* v20; const char* n10; const char* v10; const char* nOther; const char* vOther;
    const char* zero;
};

// SCOPED_TRACE puts the document name on every failure inside this helper.
void ExpectPurchase(const VatPurchaseRow& r, const PurchaseCase& c)
{
    SCOPED_TRACE(c.document);
    EXPECT_EQ(r.document, QString::fromUtf8(c.document));
    EXPECT_EQ(r.payments, QString::fromUtf8(c.payments));
    EXPECT_EQ(r.eInvoiceDate, QString::fromUtf8(c.eDate));
    EXPECT_EQ(r.eInvoiceNumber, QString::fromUtf8(c.eNumber));
    EXPECT_EQ(r.supplier, QString::fromUtf8(c.supplier));
    EXPECT_EQ(r.supplierUnp, QString::fromUtf8(c.unp));
    EXPECT_EQ(r.total, A(c.total));
    EXPECT_EQ(r.rate20, (VatPart{A(c.n20), A(c.v20)}));
    EXPECT_EQ(r.rate10, (VatPart{A(c.n10), A(c.v10)}));
    EXPECT_EQ(r.otherRates, (VatPart{A(c.nOther), A(c.vOther)}));
    EXPECT_EQ(r.zeroRate, A(c.zero));
}

TEST_F(TaxBookDataTest, PurchasePartOfTheQuarter)
{
    const VatPurchaseBook book = LoadVatPurchaseBook(db(), QDate(2024, 1, 1), QDate(2024, 3, 31));
    // Supplier 6 has no organization name and a zero UNN, so the row shows the person's name and
    // an empty UNP. Expense 77 holds 12.50 including VAT: 2.08 VAT and 10.42 net. The total adds
    // the four rows: 72.47 + 12.00 + 12.50 + 0.75 = 97.72.
    const PurchaseCase cases[] = {
        {"ТТН/ТН А-1 от 10.01.2024", "п.п. 9 от 12.01.2024, п.п. 15 от 20.01.2024", "11.01.2024", "500123456-2024-0000000001",
         "ООО \"Поставщик\" \\ К", "190000005", "72.47", "31.28", "6.26", "10.50", "1.05", "12.50", "3.13", "7.75"},
        {"ТТН/ТН б/н от 10.01.2024", "", "", "", "ИП Иванов И.И.", "", "12.00", "10.00", "2.00", "0", "0", "0", "0", "0"},
        {"Счёт №77 от 10.01.2024", "п.п. 31 от 01.02.2024", "15.01.2024", "E-1", "ООО \"Поставщик\" \\ К", "190000005",
         "12.50", "10.42", "2.08", "0", "0", "0", "0", "0"},
        {"Счёт №К-5 от 15.02.2024", "", "", "", "ИП Иванов И.И.", "", "0.75", "0.62", "0.13", "0", "0", "0", "0", "0"},
        {"ВСЕГО", "", "", "", "", "", "97.72", "52.32", "10.47", "10.50", "1.05", "12.50", "3.13", "7.75"},
    };
    // Exactly four rows: the two quarter waybills and the two quarter expenses.
    ASSERT_EQ(book.rows.size(), 4);
    for (int i = 0; i < 4; ++i)
        ExpectPurchase(book.rows.at(i), cases[i]);
    ExpectPurchase(book.total, cases[4]);
    EXPECT_EQ(book.rows.at(0).documentDate, QStringLiteral("10.01.2024"));
    // The third row comes from rashodi, and its kind says so.
    EXPECT_EQ(book.rows.at(2).kind, VatPurchaseRow::Expense);
}

struct SaleCase {
    const char* document;
    const char* buyer;
    const char* unp;
    const char* paid;
    const char* total;
    const char* n20; const char* v20; const char* n10; const char* v10; const char* zero; const char* exempt;
};

void ExpectSale(const VatSaleRow& r, const SaleCase& c)
{
    SCOPED_TRACE(c.document);
    EXPECT_EQ(r.document, QString::fromUtf8(c.document));
    EXPECT_EQ(r.buyer, QString::fromUtf8(c.buyer));
    EXPECT_EQ(r.buyerUnp, QString::fromUtf8(c.unp));
    EXPECT_EQ(r.paymentDate, QString::fromUtf8(c.paid));
    EXPECT_EQ(r.total, A(c.total));
    EXPECT_EQ(r.rate20, (VatPart{A(c.n20), A(c.v20)}));
    EXPECT_EQ(r.rate10, (VatPart{A(c.n10), A(c.v10)}));
    EXPECT_EQ(r.zeroRate, A(c.zero));
    // None of the sales in this data has a rate outside 20 %, 10 % and zero.
    EXPECT_EQ(r.otherRates, VatPart{});
    EXPECT_EQ(r.exempt, A(c.exempt));
}

// Sums every amount of the rows: the "ВСЕГО" row must be exactly this.
template <typename Row>
Row SumOf(const QList<Row>& rows)
{
    // A default-constructed row starts with all amounts at zero.
    Row s;
    for (const Row& r : rows) {
        s.total += r.total;
        s.rate20 += r.rate20;
        s.rate10 += r.rate10;
        s.otherRates += r.otherRates;
        s.zeroRate += r.zeroRate;
        // Only sale rows have an exempt column, so purchase rows skip it at compile time.
        if constexpr (std::is_same_v<Row, VatSaleRow>)
            s.exempt += r.exempt;
    }
    return s;
}

TEST_F(TaxBookDataTest, SalePartOfTheQuarter)
{
    const QDate from(2024, 1, 1), to(2024, 3, 31);
    const char* const fiz = "физическое лицо";
    // The first cash day: 3 × 2.50 in cash (6.24 + 1.25) and one by card (2.08 + 0.42) give 8.32 +
    // 1.67 at 20 %. Adding 0.25 + 0.03 at 10 % and 6.00 at zero gives 16.27.
    const SaleCase day15 = {"КСА от 15.01.2024", fiz, "", "15.01.2024", "16.27", "8.32", "1.67", "0.25", "0.03", "6.00", "0"};
    const SaleCase day20 = {"КСА от 20.02.2024", fiz, "", "20.02.2024", "1.25", "1.04", "0.21", "0", "0", "0", "0"};
    // Basket 42 is stored as 17.50, but its 7.50 at 20 % splits into 6.24 + 1.25, so its row
    // totals 17.49. Orders are numbered from the client id and the order id. The total is 16.27 +
    // 12.43 + 17.49 + 12.75 + 1.25 = 60.19.
    const SaleCase payer[] = {
        day15,
        {"Счёт №41 от 15.01.2024", "ОДО Покупатель", "290000007", "16.01.2024", "12.43", "10.25", "2.05", "0.12", "0.01", "0", "0"},
        {"Счёт №42 от 15.01.2024", "ОДО Покупатель", "290000007", "", "17.49", "6.24", "1.25", "0", "0", "10.00", "0"},
        {"Договор №7-51 от 10.02.2024", "ОДО Покупатель", "290000007", "12.02.2024", "12.75", "10.63", "2.12", "0", "0", "0", "0"},
        day20,
        {"ВСЕГО", "", "", "", "60.19", "36.48", "7.30", "0.37", "0.04", "16.00", "0"},
    };
    // Without NDS every sale is a turnover not subject to it, at what the buyer paid.
    const SaleCase nonPayer[] = {
        {"КСА от 15.01.2024", fiz, "", "15.01.2024", "16.28", "0", "0", "0", "0", "0", "16.28"},
        {"Счёт №41 от 15.01.2024", "ОДО Покупатель", "290000007", "16.01.2024", "12.43", "0", "0", "0", "0", "0", "12.43"},
        {"Счёт №42 от 15.01.2024", "ОДО Покупатель", "290000007", "", "17.50", "0", "0", "0", "0", "0", "17.50"},
        {"Договор №7-51 от 10.02.2024", "ОДО Покупатель", "290000007", "12.02.2024", "12.75", "0", "0", "0", "0", "0", "12.75"},
        {"КСА от 20.02.2024", fiz, "", "20.02.2024", "1.25", "0", "0", "0", "0", "0", "1.25"},
        {"ВСЕГО", "", "", "", "60.21", "0", "0", "0", "0", "0", "60.21"},
    };
    const SaleCase onlyPrivate[] = {
        day15, day20, {"ВСЕГО", "", "", "", "17.52", "9.36", "1.88", "0.25", "0.03", "6.00", "0"}};
    struct Variant {
        const char* name;
        bool onlyPrivate, noVat;
        const SaleCase* expected;
        int rows;
    } variants[] = {{"payer", false, false, payer, 5}, {"non-payer", false, true, nonPayer, 5},
                    {"только физ.лица", true, false, onlyPrivate, 2}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const VatSaleBook book = LoadVatSaleBook(db(), from, to, v.onlyPrivate, v.noVat);
        // ASSERT leaves the whole test on a wrong row count, because indexing past the rows would
        // be out of range.
        ASSERT_EQ(book.rows.size(), v.rows);
        for (int i = 0; i < v.rows; ++i)
            ExpectSale(book.rows.at(i), v.expected[i]);
        ExpectSale(book.total, v.expected[v.rows]);
        const VatSaleRow sum = SumOf(book.rows);
        // The total row must equal the plain sum of its rows, not a sum rounded again.
        EXPECT_EQ(sum.total, book.total.total);
        EXPECT_EQ(sum.exempt, book.total.exempt);
    }
}

TEST_F(TaxBookDataTest, TotalsEqualTheirRows)
{
    const VatPurchaseBook purchases = LoadVatPurchaseBook(db(), QDate(2023, 1, 1), QDate(2024, 12, 31));
    const VatPurchaseRow p = SumOf(purchases.rows);
    EXPECT_EQ(p.total, purchases.total.total);
    EXPECT_EQ(p.rate20, purchases.total.rate20);
    EXPECT_EQ(p.rate10, purchases.total.rate10);
    EXPECT_EQ(p.otherRates, purchases.total.otherRates);
    EXPECT_EQ(p.zeroRate, purchases.total.zeroRate);
    const VatSaleBook sales = LoadVatSaleBook(db(), QDate(2023, 1, 1), QDate(2024, 12, 31), false, false);
    const VatSaleRow s = SumOf(sales.rows);
    EXPECT_EQ(s.rate20, sales.total.rate20);
    EXPECT_EQ(s.rate10, sales.total.rate10);
    EXPECT_EQ(s.zeroRate, sales.total.zeroRate);
    // Each sale row's total is the sum of its split columns. This is why split rounding can move a
    // total away from the stored amount, as with basket 42.
    for (const VatSaleRow& r : sales.rows) // each row adds up across its columns
        EXPECT_EQ(r.total, r.rate20.net + r.rate20.vat + r.rate10.net + r.rate10.vat + r.zeroRate + r.otherRates.net
                               + r.otherRates.vat)
            << r.document.toStdString();
    // An empty period: no rows, a zero total.
    const VatSaleBook none = LoadVatSaleBook(db(), QDate(2022, 1, 1), QDate(2022, 12, 31), false, false);
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.total.total, Amount());
}

TEST_F(TaxBookDataTest, IndividualItemsOfTheQuarter)
{
    // Paper 2 × 5.25 at 20 % in January, cartridges 3 × 0.35 at 10 % in March; with NDS
    // (not a payer) 2 × 6.30 = 12.60 and 3 × 0.385 = 1.155 → 1.16. April's is not here.
    for (const bool noVat : {false, true}) {
        SCOPED_TRACE(noVat);
        const ItemsBook book = LoadItemsBook(db(), 2024, 1, noVat);
        // All three months of the quarter are listed, and a month without items keeps an empty
        // entry.
        ASSERT_EQ(book.months.size(), 3);
        EXPECT_EQ(book.months.at(0).month, 1);
        EXPECT_EQ(book.months.at(2).month, 3);
        ASSERT_EQ(book.months.at(0).rows.size(), 1);
        EXPECT_TRUE(book.months.at(1).rows.isEmpty());
        ASSERT_EQ(book.months.at(2).rows.size(), 1);
        const ItemRow& paper = book.months.at(0).rows.at(0);
        EXPECT_EQ(paper.date, QDate(2024, 1, 20));
        // The item text begins with the waybill line's id.
        EXPECT_EQ(paper.item, QStringLiteral("#205 Бумага А4"));
        // The document is the waybill the item came in on, even though that is dated before the
        // quarter.
        EXPECT_EQ(paper.document, QStringLiteral("ТТН/ТН №Т-0 от 01.12.2023"));
        EXPECT_EQ(paper.quantity, A("2"));
        EXPECT_EQ(paper.value, A(noVat ? "12.60" : "10.50"));
        EXPECT_EQ(book.months.at(2).rows.at(0).item, QStringLiteral("#206 Картридж"));
        // Without VAT, 3 × 0.385 = 1.155 rounds up to 1.16.
        EXPECT_EQ(book.months.at(2).value, A(noVat ? "1.16" : "1.05"));
        EXPECT_EQ(book.value, A(noVat ? "13.76" : "11.55"));
        EXPECT_EQ(book.quantity, A("5"));
        EXPECT_EQ(book.totalText, QStringLiteral("ИТОГО за отчётный (налоговый) период (1 квартал)"));
    }
    // The second quarter holds only the one later paper write-off, 1 × 5.25.
    EXPECT_EQ(LoadItemsBook(db(), 2024, 2, false).value, A("5.25"));
}

TEST_F(TaxBookDataTest, CommandLine)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The sale part, limited to private buyers, prints with a comma as the decimal mark and tabs
    // between columns.
    EXPECT_EQ(CtlVatBook(db(), false, {"--part", "2", "--from", "01.01.2024", "--to", "31.03.2024", "--only-private"}, out, err), 0);
    out.flush();
    const QStringList lines = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4); // header, two cash days, the total
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("КСА от 15.01.2024\tфизическое лицо\t\t15.01.2024\t16,27\t8,32\t1,67\t")));
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("ВСЕГО\t\t\t\t17,52\t")));
    // Exit code 2 for part 3, a reversed period, --only-private with the purchase part and a
    // missing --to.
    const QStringList bad[] = {{"--part", "3", "--from", "01.01.2024", "--to", "31.03.2024"},
                               {"--part", "1", "--from", "31.03.2024", "--to", "01.01.2024"},
                               {"--part", "1", "--from", "01.01.2024", "--to", "31.03.2024", "--only-private"},
                               {"--part", "1", "--from", "01.01.2024"}};
    for (const QStringList& args : bad)
        EXPECT_EQ(CtlVatBook(db(), false, args, out, err), 2) << args.join(' ').toStdString();
}

// The small generated business, each year: the books agree with independent sums over the
// tables they come from.
class TaxBookGeneratedTest : public DbTest {};

TEST_F(TaxBookGeneratedTest, BooksAgreeWithTheirTables)
{
    Database& db = this->db();
    GeneratorOptions options;
    options.scale = GeneratorScale::Small();
    options.lastDay = QDate(2024, 5, 17);
    // A fixed seed makes the generated business the same on every run.
    options.seed = 11;
    GenerateBusiness(db, options);
    const auto sum = [&](const char* sql, const QVariantList& params) {
        return AmountValue(db.scalar(QString::fromUtf8(sql), params));
    };
    const auto count = [&](const char* sql, const QVariantList& params) {
        return db.scalar(QString::fromUtf8(sql), params).toInt();
    };
    // The years checked start with the first year that has a sale and run through the generator's
    // last year.
    const int firstYear = db.scalar(QStringLiteral("SELECT MIN(dateprod) FROM prodal")).toDate().year();
    ASSERT_GT(firstYear, 2000);
    for (int year = firstYear; year <= 2024; ++year) {
        SCOPED_TRACE(year);
        const QDate from(year, 1, 1), to(year, 12, 31);
        const QVariantList period = {from, to};

        const VatPurchaseBook p = LoadVatPurchaseBook(db, from, to);
        // Every waybill and every expense dated in the year becomes one purchase row; none is
        // merged or dropped.
        EXPECT_EQ(p.rows.size(), count("SELECT (SELECT COUNT(*) FROM ttnsp WHERE date BETWEEN ? AND ?)"
                                       "+(SELECT COUNT(*) FROM rashodi WHERE date BETWEEN ? AND ?)",
                                       period + period));
        EXPECT_EQ(p.total.total, sum("SELECT IFNULL((SELECT SUM(stoim) FROM ttnsp WHERE date BETWEEN ? AND ?),0)"
                                     "+IFNULL((SELECT SUM(summa) FROM rashodi WHERE date BETWEEN ? AND ?),0)",
                                     period + period));
        const VatPurchaseRow ps = SumOf(p.rows);
        EXPECT_EQ(ps.rate20, p.total.rate20);
        EXPECT_EQ(ps.rate10, p.total.rate10);
        EXPECT_EQ(ps.otherRates, p.total.otherRates);
        EXPECT_EQ(ps.zeroRate, p.total.zeroRate);
        // The payment texts list each linked payment once, so the "п.п. " prefixes counted in them
        // equal the number of link rows.
        qsizetype payments = 0;
        for (const VatPurchaseRow& r : p.rows)
            payments += r.payments.count(QStringLiteral("п.п. "));
        EXPECT_EQ(payments, count("SELECT (SELECT COUNT(*) FROM ttn_pay l JOIN ttnsp t ON t.id=l.id_ttnsp "
                                  "WHERE t.date BETWEEN ? AND ?)+(SELECT COUNT(*) FROM rashodi_pay l "
                                  "JOIN rashodi r ON r.id=l.id_rashodi WHERE r.date BETWEEN ? AND ?)",
                                  period + period));

        const VatSaleBook s = LoadVatSaleBook(db, from, to, false, false);
        const VatSaleRow ss = SumOf(s.rows);
        EXPECT_EQ(ss.total, s.total.total);
        EXPECT_EQ(ss.rate20, s.total.rate20);
        EXPECT_EQ(ss.rate10, s.total.rate10);
        EXPECT_EQ(ss.zeroRate, s.total.zeroRate);
        EXPECT_EQ(ss.otherRates, s.total.otherRates);
        int cashDays = 0, baskets = 0, orders = 0;
        for (int i = 0; i < s.rows.size(); ++i) {
            const VatSaleRow& r = s.rows.at(i);
            EXPECT_EQ(r.total, r.rate20.net + r.rate20.vat + r.rate10.net + r.rate10.vat + r.zeroRate + r.otherRates.net
                                   + r.otherRates.vat);
            // Sale rows are in date order, though rows with the same date may come in any order.
            if (i > 0) {
                EXPECT_LE(s.rows.at(i - 1).date, r.date);
            }
            cashDays += r.kind == VatSaleRow::Cash;
            baskets += r.kind == VatSaleRow::Basket;
            orders += r.kind == VatSaleRow::Order;
        }
        // Each year must contain every kind of document, or agreement with empty sums would prove
        // nothing.
        EXPECT_TRUE(cashDays > 0 && baskets > 0 && orders > 0 && !p.rows.isEmpty()) << "a year without data proves nothing";
        // A cash day is a date with at least one sale of nonzero quantity that belongs to no
        // basket and is not a write-off.
        EXPECT_EQ(cashDays, count("SELECT COUNT(DISTINCT dateprod) FROM prodal WHERE dateprod BETWEEN ? AND ? "
                                  "AND id_korzsp=0 AND typeprod<>5 AND kol<>0",
                                  period));
        // A basket counts only if it has status 3, at least one line with a nonzero quantity and
        // no write-off sale linked to it.
        EXPECT_EQ(baskets, count("SELECT COUNT(*) FROM korzsp k WHERE k.status=3 AND k.date BETWEEN ? AND ? "
                                 "AND EXISTS (SELECT 1 FROM korzina l WHERE l.id_korzsp=k.id AND l.kolvo<>0) "
                                 "AND NOT EXISTS (SELECT 1 FROM prodal p WHERE p.id_korzsp=k.id AND p.typeprod=5)",
                                 period));
        // Without NDS the sales are at what the buyers paid: the baskets' stored totals.
        const VatSaleBook plain = LoadVatSaleBook(db, from, to, false, true);
        Amount basketTotals;
        for (const VatSaleRow& r : plain.rows)
            if (r.kind == VatSaleRow::Basket)
                basketTotals += r.total;
        EXPECT_EQ(basketTotals, sum("SELECT IFNULL(SUM(stoim),0) FROM korzsp k WHERE k.status=3 AND k.date BETWEEN ? AND ? "
                                    "AND NOT EXISTS (SELECT 1 FROM prodal p WHERE p.id_korzsp=k.id AND p.typeprod=5)",
                                    period));

        // The items book of each quarter is the expense the tax takes for it.
        for (int q = 1; q <= 4; ++q) {
            // The range runs from the quarter's first day up to the next quarter's first day; the
            // query uses < for the end.
            const QVariantList quarter = {QDate(year, 3 * q - 2, 1), QDate(year, 3 * q - 2, 1).addMonths(3)};
            // The items book's value must equal the sum of each line's cost times quantity,
            // rounded to two places per line.
            EXPECT_EQ(LoadItemsBook(db, year, q, false).value,
                      sum("SELECT IFNULL(SUM(ROUND(ttn.stoim*prodal.kol,2)),0) FROM materialy, prodal, ttn "
                          "WHERE materialy.id_prodal=prodal.id AND prodal.id_ttn=ttn.id AND dateprod>=? AND dateprod<?",
                          quarter))
                << q;
        }
    }

    // Every asset's card, month by month, adds up to the depreciation the tax books take.
    for (const bool noVat : {false, true}) {
        // Months with no card rows read as a zero Amount from value().
        QHash<QDate, Amount> byMonth;
        QSqlQuery q = db.exec(QStringLiteral("SELECT id FROM osn_sredstva"));
        int assets = 0;
        while (q.next()) {
            const std::optional<AssetCardSource> a = LoadAssetCard(db, q.value(0).toInt(), noVat);
            ASSERT_TRUE(a);
            ++assets;
            // Each card is built up to the generator's last day.
            const AssetCard card = BuildAssetCard(*a, options.lastDay);
            EXPECT_EQ(card.spent, a->value);
            for (const AssetCardRow& r : card.rows)
                if (!r.quarterTotal)
                    byMonth[r.month] += r.amount;
        }
        ASSERT_GT(assets, 0);
        // The loop runs past the generator's last day, so later months must also agree, at zero.
        for (QDate m(firstYear, 1, 1); m.year() <= 2026; m = m.addMonths(1))
            EXPECT_EQ(byMonth.value(m), MonthDepreciation(db, m, m.addMonths(1), noVat)) << m.toString().toStdString();
    }
}

} // namespace

