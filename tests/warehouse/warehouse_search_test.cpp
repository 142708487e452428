/*
 * Tests the warehouse list search. It checks how each WarehouseFilter field narrows WarehousePage,
 * and how the code search looks up ids and barcodes while respecting warehouse access. It also
 * checks the remaining and reserve columns, the rounded value total, stable paging under every
 * sort column, the waybill pick list, and that WarehouseFirstPage matches separate reads.
 * StockTest's helpers warehouse, category, waybill, item, sell and basket insert rows and return
 * their ids, so each test builds its own data. Most checks sort ids and so compare only
 * membership; the paging tests compare order exactly.
 */
#include "stock_fixture.h"

#include "db/value_helpers.h"
#include "warehouse/goods.h"
#include "warehouse/warehouse_search.h"

#include <algorithm>
#include <limits>

namespace {

class WarehouseSearchTest : public StockTest {
protected:
    // Fetches up to 1000 rows from offset 0 and sorts them, so the result can be compared with a
    // hand-written set whatever order the server used.
    QList<int> ids(const WarehouseFilter& f)
    {
        QList<int> out;
        for (const TSkladTable& r : WarehousePage(db(), f, 0, 1000))
            out << r.id;
        std::sort(out.begin(), out.end());
        return out;
    }
    static QList<int> sorted(QList<int> l)
    {
        std::sort(l.begin(), l.end());
        return l;
    }
};

TEST_F(WarehouseSearchTest, FiltersFindTheirItems)
{
    // Items placed in the warehouse created with false are not expected in any result below.
    const int second = warehouse(QStringLiteral("Второй"), true);
    const int closed = warehouse(QStringLiteral("Закрытый"), false);
    const int cat = category(QStringLiteral("Мыши"));
    const int w24 = waybill(QStringLiteral("АБ-1"), QDate(2024, 3, 5));
    const int w23 = waybill(QStringLiteral("ВГ-2"), QDate(2023, 7, 1));
    const int mouse = item(w24, {.name = QStringLiteral("Мышь беспроводная Logi"), .sn = QStringLiteral("SN-100"),
                                 .dopinf = QStringLiteral("Склад Б"), .category = cat});
    // An item whose ttn.sn is NULL must still pass the empty filter; its only serial lives in the
    // serial table.
    const int keyb = item(w24, {.name = QStringLiteral("Клавиатура Logi"), .sn = QVariant()}); // ttn.sn NULL
    const int quote = item(w24, {.name = QStringLiteral("Кабель O'Neil C:\\x 100%_A")});
    const int asset = item(w24, {.name = QStringLiteral("Мышь офисная"), .status = GoodsFixedAsset});
    const int sold = item(w24, {.name = QStringLiteral("Мышь проданная"), .status = GoodsNone});
    const int old = item(w23, {.name = QStringLiteral("Мышь старая")});
    const int other = item(w24, {.name = QStringLiteral("Мышь на втором"), .warehouse = second});
    item(w24, {.name = QStringLiteral("Мышь закрытая"), .warehouse = closed});
    db().exec(QStringLiteral("INSERT INTO serial (id_ttn,ser) VALUES (?, 'QX-777')"), {keyb});

    struct Case {
        const char* what;
        WarehouseFilter f;
        QList<int> expected;
    };
    // Every case starts from year 2024 and changes one field, so the default warehouse and status
    // stay in force. That is why the asset, the status-none item, the 2023 item and the other
    // warehouses' items drop out of the empty filter.
    auto f = [](auto&& set) {
        WarehouseFilter x;
        x.year = 2024;
        set(x);
        return x;
    };
    // Name words split at single blanks, leading blanks are skipped, a double blank ends the list,
    // and at most ten words count. Every word must occur, in any order. Quote, backslash, percent
    // and underscore match literally, and serial and note ignore case ("sn-1" finds "SN-100").
    const Case cases[] = {
        {"empty filters hide nothing (NULL sn included)", f([](auto&) {}), {mouse, keyb, quote}},
        {"two words, either order", f([](auto& x) { x.name = QStringLiteral("Logi Мышь"); }), {mouse}},
        {"leading blank skipped", f([](auto& x) { x.name = QStringLiteral("  Logi"); }), {mouse, keyb}},
        {"double blank ends the words", f([](auto& x) { x.name = QStringLiteral("Logi  Мышь"); }), {mouse, keyb}},
        {"eleventh word ignored",
         f([](auto& x) { x.name = QStringLiteral("М ы ш ь б е с п р о Zzz"); }), {mouse}},
        {"quote", f([](auto& x) { x.name = QStringLiteral("O'Neil"); }), {quote}},
        {"backslash", f([](auto& x) { x.name = QStringLiteral("C:\\x"); }), {quote}},
        {"percent and underscore are plain", f([](auto& x) { x.name = QStringLiteral("100%_"); }), {quote}},
        {"underscore is no wildcard", f([](auto& x) { x.name = QStringLiteral("Logi_"); }), {}},
        {"serial in ttn.sn", f([](auto& x) { x.serial = QStringLiteral("sn-1"); }), {mouse}},
        {"serial in serial table", f([](auto& x) { x.serial = QStringLiteral("QX"); }), {keyb}},
        {"note lower-cased", f([](auto& x) { x.note = QStringLiteral("СКЛАД б"); }), {mouse}},
        {"category", f([&](auto& x) { x.categoryId = cat; }), {mouse}},
        {"waybill number", f([](auto& x) { x.waybill = QStringLiteral("АБ"); }), {mouse, keyb, quote}},
        {"all statuses include 3", f([](auto& x) { x.status = -1; }), {mouse, keyb, quote, asset, sold}},
        {"status none", f([](auto& x) { x.status = GoodsNone; }), {sold}},
        {"other year", f([](auto& x) { x.year = 2023; }), {old}},
        {"all years", f([](auto& x) { x.allYears = true; x.name = QStringLiteral("старая"); }), {old}},
        {"second warehouse", f([&](auto& x) { x.warehouseId = second; }), {other}},
    };
    // Both sides are sorted, so only the set of ids is compared.
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.f), sorted(c.expected)) << c.what;
}

TEST_F(WarehouseSearchTest, CodeFindsIdOrBarcodeInOpenWarehouses)
{
    const int second = warehouse(QStringLiteral("Второй"), true);
    const int closed = warehouse(QStringLiteral("Закрытый"), false);
    const int w = waybill(QStringLiteral("1"), QDate(2024, 1, 1));
    QList<int> items;
    for (int i = 0; i < 12; ++i)
        items << item(w, {.name = QStringLiteral("Товар %1").arg(i)});
    const int twelve = items.at(11);
    // The twelve items take ids 1 to 12, which this confirms, so barcode "0012" can collide with
    // item 12's id.
    ASSERT_EQ(twelve, 12);
    // A barcode that reads as another item's id: both are found.
    const int coded = item(w, {.name = QStringLiteral("Штрихкод"), .warehouse = second, .barcode = QStringLiteral("0012")});
    const int hidden = item(w, {.name = QStringLiteral("Закрыт"), .warehouse = closed, .barcode = QStringLiteral("4810")});
    const int both = item(w, {.name = QStringLiteral("Закрыт 2"), .warehouse = closed, .barcode = QStringLiteral("777")});
    item(w, {.name = QStringLiteral("Открыт"), .warehouse = second, .barcode = QStringLiteral("777")});

    // "0012" is read both as a barcode and as the number 12, so two items come back.
    CodeSearchResult r = WarehouseCodeSearch(db(), QStringLiteral("0012"), 1);
    EXPECT_EQ(sorted(r.ids), sorted({twelve, coded}));
    EXPECT_FALSE(r.refused);

    r = WarehouseCodeSearch(db(), QString::number(coded), 1);
    EXPECT_EQ(r.ids, QList<int>{coded});
    // With a single hit, the result carries the hit's warehouse.
    EXPECT_EQ(r.warehouseId, second); // the selector follows the hit

    // A hit only in the closed warehouse, by barcode or by id, yields no ids and sets refused.
    r = WarehouseCodeSearch(db(), QStringLiteral("4810"), 1);
    EXPECT_TRUE(r.ids.isEmpty());
    EXPECT_TRUE(r.refused);
    r = WarehouseCodeSearch(db(), QString::number(hidden), 1);
    EXPECT_TRUE(r.refused);

    // Barcode 777 exists in both warehouses, and only the open one's item is returned.
    r = WarehouseCodeSearch(db(), QStringLiteral("777"), 1);
    EXPECT_EQ(r.ids.size(), 1);
    EXPECT_NE(r.ids.value(0), both);

    // No match at all does not count as a refusal.
    r = WarehouseCodeSearch(db(), QStringLiteral("nothing"), 1);
    EXPECT_TRUE(r.ids.isEmpty());
    EXPECT_FALSE(r.refused);

    WarehouseFilter f;
    // With byIds set, the page lists exactly the given ids.
    f.byIds = true;
    f.ids = {twelve, coded};
    EXPECT_EQ(ids(f), sorted({twelve, coded}));
}

TEST_F(WarehouseSearchTest, RowsCarryStockReserveAndTotalsRoundHalfToEven)
{
    const int w = waybill(QStringLiteral("1"), QDate(2024, 1, 1));
    const int half = item(w, {.name = QStringLiteral("А"), .kolvo = QStringLiteral("0.5"), .cena = QStringLiteral("0.05")});
    const int b = item(w, {.name = QStringLiteral("Б"), .kolvo = QStringLiteral("10"), .cena = QStringLiteral("1234.57")});
    // b has 10 units and 2,5 are sold, leaving 7,5. Four basket entries of one unit each, in
    // statuses 0 to 3, give a reserve of 2, from statuses 1 and 2.
    sell(b, QStringLiteral("2.5"));
    for (int status = 0; status <= 3; ++status)
        basket(status, b, QStringLiteral("1"));
    const int c = item(w, {.name = QStringLiteral("В"), .kolvo = QStringLiteral("0.3"), .cena = QStringLiteral("0.05")});

    WarehouseFilter f;
    f.year = 2024;
    const QList<TSkladTable> rows = WarehousePage(db(), f, 0, 10);
    ASSERT_EQ(rows.size(), 3);
    // In the default order, b is the middle row.
    EXPECT_EQ(rows.at(1).id, b);
    EXPECT_EQ(rows.at(1).ost.toPlainText(3), QStringLiteral("7.500"));
    EXPECT_EQ(rows.at(1).rez.toPlainText(3), QStringLiteral("2.000")); // statuses 1 and 2 only
    EXPECT_EQ(rows.at(1).stat, QStringLiteral("В наличии"));

    // 0,5 × 0,05 = 0,025 -> 0,02; 7,5 × 1234,57 = 9259,275 -> 9259,28; 0,3 × 0,05 = 0,015 -> 0,02.
    Amount expected;
    // The expected total adds each row's value rounded to kopecks with RoundCurrency, and the
    // server's total must equal that sum.
    for (const TSkladTable& r : rows)
        expected = expected + RoundCurrency(r.ost * r.cena, -2);
    const WarehouseTotals t = WarehouseSearchTotals(db(), f);
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(t.value.toPlainText(2), QStringLiteral("9259.32"));
    EXPECT_EQ(t.value, expected);
    (void)half;
    (void)c;

    // Sorting by a computed column and paging do not lose or repeat rows.
    f.sortColumn = WColumnRemaining;
    f.descending = true;
    EXPECT_EQ(WarehousePage(db(), f, 0, 1).value(0).id, b);
    EXPECT_EQ(WarehousePage(db(), f, 1, 5).size(), 2);
}

TEST_F(WarehouseSearchTest, EveryOrderPagesWithoutLosingOrRepeatingRows)
{
    // Ties in every column, so that the id decides within them.
    const int cat1 = category(QStringLiteral("Б-группа"));
    const int cat2 = category(QStringLiteral("А-группа"));
    const int w1 = waybill(QStringLiteral("Т-1"), QDate(2024, 3, 1));
    const int w2 = waybill(QStringLiteral("Т-2"), QDate(2024, 5, 1));
    const QString names[] = {QStringLiteral("Бета"), QStringLiteral("альфа"), QStringLiteral("Бета"), QStringLiteral("гамма")};
    QList<int> all;
    // Nine items cycle through names, quantities, prices, statuses, waybills, serials, notes and
    // categories, so every column has ties.
    for (int i = 0; i < 9; ++i)
        all << item(i % 2 ? w1 : w2, {.name = names[i % 4], .kolvo = QString::number(1 + i % 3), .cena = QString::number(5 + i % 2),
                                      .status = i % 2 ? 0 : 1, .sn = i % 3 ? QVariant(QStringLiteral("S%1").arg(i % 2)) : QVariant(),
                                      .dopinf = i % 4 ? QStringLiteral("п") : QString(), .category = i % 3 ? cat1 : (i % 2 ? cat2 : 0)});
    sell(all[2], QStringLiteral("1"));

    // Column -1 is the default order. Every column is tried both ways, with the year fixed and all
    // statuses allowed.
    for (int column = -1; column < WColumnCount; ++column) {
        for (bool descending : {false, true}) {
            WarehouseFilter f;
            f.year = 2024;
            f.status = -1;
            f.sortColumn = column;
            f.descending = descending;
            // Every row at once (one pass) and in pages (the narrow choice) agree.
            const QList<TSkladTable> whole = WarehousePage(db(), f, 0, std::numeric_limits<int>::max());
            QList<int> wholeIds, paged;
            for (const TSkladTable& r : whole)
                wholeIds << r.id;
            for (int offset = 0; offset < 12; offset += 2)
                for (const TSkladTable& r : WarehousePage(db(), f, offset, 2))
                    paged << r.id;
            EXPECT_EQ(paged, wholeIds) << column << descending;
            EXPECT_EQ(sorted(wholeIds), sorted(all)) << column << descending;
            for (int i = 1; i < whole.size(); ++i) {
                const TSkladTable& a = whole[i - 1];
                const TSkladTable& b = whole[i];
                // Besides the id sequence, category and date order are checked. The default order
                // must put the newest date first whatever the descending flag says.
                if (column == WColumnCategory) {
                    EXPECT_TRUE(descending ? a.kat >= b.kat : a.kat <= b.kat) << i;
                }
                if (column == WColumnDate || column == -1) {
                    EXPECT_TRUE(descending || column == -1 ? a.date >= b.date : a.date <= b.date) << column << " " << i;
                }
            }
        }
    }
}

TEST_F(WarehouseSearchTest, WaybillPickListFollowsWarehouseYearAndStatus)
{
    const int w1 = waybill(QStringLiteral("АА-1"), QDate(2024, 2, 1));
    const int w2 = waybill(QStringLiteral("АА-2"), QDate(2024, 5, 1));
    const int w3 = waybill(QStringLiteral("АА-3"), QDate(2023, 5, 1));
    item(w1, {.name = QStringLiteral("x")});
    item(w1, {.name = QStringLiteral("y")});
    // w2's only line has status none, and w3 dates from 2023.
    item(w2, {.name = QStringLiteral("z"), .status = GoodsNone});
    item(w3, {.name = QStringLiteral("q")});
    WarehouseFilter f;
    f.year = 2024;
    // The default status hides w2, and entries read "number - dd.MM.yyyy".
    EXPECT_EQ(WaybillPickList(db(), f), QStringList{QStringLiteral("АА-1 - 01.02.2024")});
    f.status = -1;
    // With all statuses, the newer waybill comes first.
    EXPECT_EQ(WaybillPickList(db(), f), (QStringList{QStringLiteral("АА-2 - 01.05.2024"), QStringLiteral("АА-1 - 01.02.2024")}));
    f.allYears = true;
    EXPECT_EQ(WaybillPickList(db(), f).size(), 3);
}

TEST_F(WarehouseSearchTest, FirstPageAndWaybillListAgreeWithTheirOwnReads)
{
    // Two warehouses, two years, lines of every status, a waybill whose lines are all sold
    // out, two waybills of one day, a name with a quote and a backslash.
    const int cat = category(QStringLiteral("Группа"));
    const int w1 = waybill(QStringLiteral("Т-1"), QDate(2024, 3, 1));
    const int w2 = waybill(QStringLiteral("Т-2"), QDate(2024, 3, 1));
    const int w3 = waybill(QStringLiteral("Т-3"), QDate(2024, 6, 1));
    const int w4 = waybill(QStringLiteral("б/н"), QDate(2023, 6, 1));
    const int w5 = waybill(QStringLiteral("Т-5"), QDate(2024, 8, 1));
    const QString names[] = {QStringLiteral("Бета"), QStringLiteral("O'Neil \\ 1"), QStringLiteral("альфа")};
    const int waybills[] = {w1, w2, w3, w4};
    // Twelve lines over four waybills: i = 0, 5 and 10 have status none, i = 5 and 11 sit in
    // warehouse 2, and odd i are in the category.
    for (int i = 0; i < 12; ++i)
        item(waybills[i % 4], {.name = names[i % 3], .cena = QString::number(5 + i % 2), .warehouse = i % 6 == 5 ? 2 : 1,
                                .status = i % 5 == 0 ? GoodsNone : 0, .category = i % 2 ? cat : 0});
    item(w5, {.name = QStringLiteral("распродано"), .status = GoodsNone});

    struct Case {
        int status;
        bool allYears;
        QString name;
        int column;
        bool descending;
        int limit;
    };
    // Cases vary status, all years, name filter, sort column, direction and limit. The small
    // limits check that the first page stops where WarehousePage stops.
    const Case cases[] = {
        {0, false, {}, -1, false, 200},          {-1, false, {}, -1, false, 200}, {0, false, {}, -1, false, 2},
        {2, false, {}, -1, false, 200},          {0, false, {}, WColumnName, true, 3},
        {0, false, {}, WColumnCategory, false, 4}, {0, false, {}, WColumnRemaining, false, 200},
        {0, true, {}, -1, false, 200},           {0, false, QStringLiteral("бета"), -1, false, 200},
    };
    for (const Case& c : cases) {
        WarehouseFilter f;
        f.year = 2024;
        f.status = c.status;
        f.allYears = c.allYears;
        f.name = c.name;
        f.sortColumn = c.column;
        f.descending = c.descending;
        // WarehouseFirstPage returns the first rows and the waybill pick list together. Each must
        // equal the separate WarehousePage and WaybillPickList read for the same filter.
        const WarehouseFirstRows first = WarehouseFirstPage(db(), f, c.limit);
        QList<int> got, expected;
        for (const TSkladTable& r : first.rows)
            got << r.id;
        for (const TSkladTable& r : WarehousePage(db(), f, 0, c.limit))
            expected << r.id;
        EXPECT_EQ(got, expected) << c.status << c.column << c.limit;
        EXPECT_EQ(first.waybills, WaybillPickList(db(), f)) << c.status << c.column << c.limit;
        // Name, price, remainder and waybill of the first row are compared as well, not only its
        // id.
        if (!first.rows.isEmpty()) {
            const TSkladTable& a = first.rows.first();
            const TSkladTable& b = WarehousePage(db(), f, 0, 1).first();
            EXPECT_EQ(a.naim, b.naim);
            EXPECT_EQ(a.cena, b.cena);
            EXPECT_EQ(a.ost, b.ost);
            EXPECT_EQ(a.ttn, b.ttn);
        }
    }
}

// The splitting rules on their own: leading blanks skipped, a double blank ends the words, at most
// ten words, and blanks only give no words.
TEST(NameFilterWords, SplitsLikeTheTab)
{
    EXPECT_EQ(NameFilterWords(QStringLiteral("  a b")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(NameFilterWords(QStringLiteral("a  b")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(NameFilterWords(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11")).size(), 10);
    EXPECT_TRUE(NameFilterWords(QStringLiteral("   ")).isEmpty());
}

} // namespace
