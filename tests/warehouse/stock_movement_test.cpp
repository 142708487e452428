/*
 * Tests the sales-movement journal. The pure tests cover MovementTotals arithmetic, its memo text
 * and code parsing. Against a seeded database they cover the filtered, sorted and paged search,
 * its totals, the waybill list, single-record reads, the correction rules, and applying and
 * deleting through a BasketContext. The pure tests build each MovementRecord as quantity, kind,
 * VAT rate, purchase price and sale price. The fixture seeds five sale records, and later cases
 * list their ids in the order the server must return them. Messages and notifications are read
 * back from ScriptedInteraction instead of being shown.
 */
#include "support/db_fixture.h"

#include "support/scripted_interaction.h"

#include "core/clock.h"
#include "core/session.h"
#include "sales/basket.h"
#include "warehouse/stock_movement.h"

#include <QSqlQuery>

namespace {

// Inputs use a dot as the decimal separator, while memo lines print a comma, so A("9.99") appears
// as "9,99".
Amount A(const char* text)
{
    return Amount::fromDecimalText(QString::fromLatin1(text));
}

// The index counts from the end, so 0 is the last line. The caller must make sure the list is long
// enough, which the loop below asserts first.
QString last(const QStringList& memo, int fromEnd)
{
    return memo.at(memo.size() - 1 - fromEnd);
}

// Cash divides the VAT out of the gross sum: 3 × 9,99 × 20 / 120 = 4,995, which becomes 5,00.
// Non-cash first rounds the unit price without VAT, 9,99 / 1,2 = 8,325 → 8,32, then takes 3 × 8,32
// × 0,2 = 4,992 → 4,99. Kind 5 carries no VAT on either side.
TEST(MovementTotalsTest, PerRecordFiguresAgainstHandFigures)
{
    struct Case {
        const char* what;
        MovementRecord record;
        const char* inputVat;
        const char* outputVat;
    };
    // s = 8,00 purchase, so a = 1,60 at 20 %.
    const Case cases[] = {
        {"1 x 12,00 cash: 12 * 20 / 120", {A("1"), 0, A("20"), A("8"), A("12")}, "1,60", "2,00"},
        {"1 x 12,00 non-cash: 10,00 * 20 / 100", {A("1"), 1, A("20"), A("8"), A("12")}, "1,60", "2,00"},
        {"3 x 9,99 non-cash: x = 8,32", {A("3"), 1, A("20"), A("8"), A("9.99")}, "4,80", "4,99"},
        {"3 x 9,99 cash: 4,995 to the kopeck", {A("3"), 0, A("20"), A("8"), A("9.99")}, "4,80", "5,00"},
        {"10,5 % cash", {A("1"), 2, A("10.5"), A("8"), A("10")}, "0,84", "0,95"},
        {"10,5 % non-cash: x = 9,05", {A("1"), 1, A("10.5"), A("8"), A("10")}, "0,84", "0,95"},
        {"quantity 0 non-cash adds no VAT", {A("0"), 1, A("20"), A("8"), A("12")}, "0,00", "0,00"},
        {"write-off: no VAT at all", {A("2"), 5, A("20"), A("8"), A("12")}, "0,00", "0,00"},
    };
    // Each case starts from empty totals, so only that record's figures reach the memo.
    for (const Case& c : cases) {
        MovementTotals t;
        t.add(c.record);
        // With false, the memo has eight lines, the last two being input and output VAT. With
        // true, as the next test shows, it has the six sum lines without them.
        const QStringList memo = t.memo(false);
        // Asserting the size first keeps last() from indexing outside the list.
        ASSERT_EQ(memo.size(), 8) << c.what;
        EXPECT_EQ(last(memo, 1), QStringLiteral("Входящий НДС: ") + QString::fromUtf8(c.inputVat) + QStringLiteral(" р.")) << c.what;
        EXPECT_EQ(last(memo, 0), QStringLiteral("Исходящий НДС: ") + QString::fromUtf8(c.outputVat) + QStringLiteral(" р.")) << c.what;
    }
}

// The waybill sum adds every P: 28,80 + 19,20 + 1 000 000,00 = 1 000 048,00. The write-off's 19,20
// and 24,00 are also reported apart and subtracted for the two "sold" lines, giving 1 000 028,80
// and 1 500 029,97.
TEST(MovementTotalsTest, MemoSumsSalesAndWriteOffsAndDropsVatWithoutIt)
{
    MovementTotals t;
    t.add({A("3"), 0, A("20"), A("8"), A("9.99")});   // P = 28,80; V = 29,97
    t.add({A("2"), 5, A("20"), A("8"), A("12")});     // P = 19,20; V = 24,00; q*s = 16,00
    // With rate 0, P is just 1000 × 1000, and the printed sum groups its thousands with spaces.
    t.add({A("1000"), 2, A("0"), A("1000"), A("1500")}); // grouping of thousands
    EXPECT_EQ(t.memo(true), (QStringList{
                                 QStringLiteral("Ушло по накладной: 1 000 048,00 р."),
                                 QStringLiteral("С накруткой: 1 500 053,97 р."),
                                 QStringLiteral("Списано: 19,20 р. ( без НДС: 16,00 р. )"),
                                 QStringLiteral("Списано с накруткой: 24,00 р."),
                                 QStringLiteral("Продано по накл. без учёта списанного: 1 000 028,80 р."),
                                 QStringLiteral("Продано c накруткой без учёта списан.: 1 500 029,97 р."),
                             }));
    // The unit count 1005 includes the two written-off units.
    EXPECT_EQ(t.status(), (QStringList{QStringLiteral("Записей: 3"), QStringLiteral("Продано единиц товара: 1005 шт.")}));
}

// An empty code reads as 0 and outer blanks are trimmed. Fractions with either separator,
// negatives, trailing letters and digits of another script are all refused.
TEST(MovementTotalsTest, CodeMustBeAWholeNumber)
{
    EXPECT_EQ(ParseMovementCode(QStringLiteral("")), std::optional<qint64>(0));
    EXPECT_EQ(ParseMovementCode(QStringLiteral(" 12 ")), std::optional<qint64>(12));
    for (const char* bad : {"1,5", "1.5", "-3", "12a", "١٢"})
        EXPECT_EQ(ParseMovementCode(QString::fromUtf8(bad)), std::nullopt) << bad;
}

// Two years, two warehouses, two sellers, two waybills; goods 3 has no warehouse record.
class MovementTest : public DbTest {
protected:
    // Goods are ttn rows: 1 on waybill 1, and 2 and 3 on waybill 2. sklad puts goods 1 in
    // warehouse 1 and goods 2 in warehouse 2. prodal holds records 1 to 5, each with goods,
    // seller, basket, quantity, date and kind.
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skipped the test, there is nothing to seed.
        if (IsSkipped())
            return;
        const char* rows[] = {
            "INSERT INTO users (id, name, login, usergroup) VALUES (20, 'Анна', 'anna', 2), (21, 'Борис', 'boris', 2)",
            "INSERT INTO ttnsp (id, ttn, date, id_klients) VALUES (1, '7', '2023-02-01', 1), (2, '12', '2024-03-01', 1)",
            "INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES "
            "(1, 1, 'Молоток', 10, 8, 20, 50, 12), (2, 2, 'Пила', 10, 8, 20, 50, 9.99), (3, 2, 'Без склада', 10, 8, 20, 50, 5)",
            "INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim, status) VALUES (1, 1, 0, 'Молоток', 0), (2, 2, 0, 'Пила', 0)",
            "INSERT INTO prodal (id, id_ttn, id_users, id_korzsp, kol, dateprod, typeprod) VALUES "
            "(1, 1, 20, 0, 1, '2023-02-10', 0), (2, 1, 21, 0, 2, '2024-05-10', 0), (3, 2, 20, 44, 3, '2024-05-11', 1), "
            "(4, 2, 21, 0, 1, '2024-11-02', 5), (5, 3, 20, 0, 1, '2024-03-31', 2)",
        };
        for (const char* sql : rows)
            db().exec(QString::fromUtf8(sql));
    }

    // Reads one page of up to 100 rows from offset 0, which covers all five records, and keeps the
    // ids in the order the server returned them.
    QList<qint64> ids(const MovementQuery& q)
    {
        QList<qint64> out;
        for (const MovementRow& r : MovementSearchPage(db(), q, 0, 100))
            out << r.id;
        return out;
    }
};

// Filter fields go in position order: code, waybill, year, quarter, warehouse, seller, with 0
// meaning unset. The code matches the goods id, so code 1 yields records 1 and 2. The default
// order puts the kind-0 records 2 and 1 first, newer first, then kinds 1, 2 and 5.
TEST_F(MovementTest, EachFilterAllYearsAndTheCodeOverridingTheRest)
{
    struct Case {
        const char* what;
        MovementFilter filter;
        QList<qint64> ids; // in the default order: kind, date descending
    };
    const Case cases[] = {
        {"nothing chosen", {}, {2, 1, 3, 5, 4}},
        {"year 2024", {0, 0, 2024}, {2, 3, 5, 4}},
        {"year 2023", {0, 0, 2023}, {1}},
        {"2024, 2nd quarter", {0, 0, 2024, 2}, {2, 3}},
        {"1st quarter of every year", {0, 0, 0, 1}, {1, 5}},
        {"waybill 2", {0, 2}, {3, 5, 4}},
        {"warehouse 1 (goods without a record drop out)", {0, 0, 0, 0, 1}, {2, 1}},
        {"seller 20", {0, 0, 0, 0, 0, 20}, {1, 3, 5}},
        {"seller 21 in 2024, warehouse 2", {0, 0, 2024, 0, 2, 21}, {4}},
        {"code 1 ignores the rest", {1, 2, 2022, 3, 2, 20}, {2, 1}},
    };
    for (const Case& c : cases) {
        MovementQuery q;
        q.filter = c.filter;
        EXPECT_EQ(ids(q), c.ids) << c.what;
        // For every filter, the totals must count exactly the rows the page search finds.
        EXPECT_EQ(MovementSearchTotals(db(), c.filter).records, c.ids.size()) << c.what;
    }
}

// Code 2 gives record 3 (kind 1) before record 4 (kind 5). Its value 29,97 is 3 × 9,99, and its
// basket id 44 shows in the kind text.
TEST_F(MovementTest, RowsShowTheirTextsAndSortByServerWithIdTies)
{
    MovementQuery q;
    q.filter.code = 2;
    const QList<MovementRow> rows = MovementSearchPage(db(), q, 0, 10);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).waybill, QStringLiteral("12"));
    EXPECT_EQ(rows.at(0).goods, QStringLiteral("Пила"));
    EXPECT_EQ(rows.at(0).value, A("29.97"));
    EXPECT_EQ(rows.at(0).seller, QStringLiteral("Анна"));
    EXPECT_EQ(MovementKindText(rows.at(0).kind, rows.at(0).basketId), QStringLiteral("Безнал. №44"));
    EXPECT_EQ(MovementKindText(rows.at(1).kind, rows.at(1).basketId), QStringLiteral("Собств. потребл."));

    struct Sort {
        int column;
        bool descending;
        QList<qint64> ids;
    };
    // Ties break by id in the sort's own direction, so the three quantity-1 records come out 5, 4,
    // 1 when descending. Value descending runs 29,97, 24,00, 12,00, 9,99, 5,00.
    const Sort sorts[] = {
        {MovementColumnId, true, {5, 4, 3, 2, 1}},
        {MovementColumnWaybill, false, {1, 2, 3, 4, 5}}, // 7 before 12: as numbers
        {MovementColumnQuantity, true, {3, 2, 5, 4, 1}},   // ties by id, same direction
        {MovementColumnDate, false, {1, 5, 2, 3, 4}},
        {MovementColumnValue, true, {3, 2, 1, 4, 5}},
        {MovementColumnSeller, false, {1, 3, 5, 2, 4}},
        {MovementColumnKind, false, {3, 5, 1, 2, 4}},      // "Безнал. №44", "Карта", "Наличный", "Собств. потребл."
    };
    for (const Sort& s : sorts) {
        MovementQuery sq;
        sq.sortColumn = s.column;
        sq.descending = s.descending;
        EXPECT_EQ(ids(sq), s.ids) << s.column;
    }
    // Pages continue where the last one ended.
    MovementQuery all;
    all.sortColumn = MovementColumnId;
    // The offset counts rows skipped, so offset 3 in ascending id order starts at record 4.
    EXPECT_EQ(MovementSearchPage(db(), all, 3, 10).first().id, 4);
}

// Year 2024 keeps records 2 to 5. Purchase with VAT is 19,20 + 28,80 + 9,60 + 9,60 = 67,20, and
// sale is 24,00 + 29,97 + 9,99 + 5,00 = 68,96. Input VAT counts no write-off: 3,20 + 4,80 + 1,60 =
// 9,60.
TEST_F(MovementTest, TotalsOverTheYearAndTheWaybillList)
{
    MovementFilter year;
    year.year = 2024;
    const MovementTotals t = MovementSearchTotals(db(), year);
    // 2 x 12 cash, 3 x 9,99 non-cash, 1 x 9,99 written off, 1 x 5 card; output VAT
    // 4,00 + 4,992 + 0,8333.
    EXPECT_EQ(t.units, A("7"));
    // Output VAT is summed unrounded and rounded once, 9,8253 → 9,83. Adding the already-rounded
    // 4,00 + 4,99 + 0,83 would give 9,82.
    EXPECT_EQ(t.memo(false), (QStringList{
                                 QStringLiteral("Ушло по накладной: 67,20 р."),
                                 QStringLiteral("С накруткой: 68,96 р."),
                                 QStringLiteral("Списано: 9,60 р. ( без НДС: 8,00 р. )"),
                                 QStringLiteral("Списано с накруткой: 9,99 р."),
                                 QStringLiteral("Продано по накл. без учёта списанного: 57,60 р."),
                                 QStringLiteral("Продано c накруткой без учёта списан.: 58,97 р."),
                                 QStringLiteral("Входящий НДС: 9,60 р."),
                                 QStringLiteral("Исходящий НДС: 9,83 р."),
                             }));
    // The first entry stands for all waybills. Year 0 lists both waybills after it, three entries
    // in all.
    EXPECT_EQ(MovementWaybillItems(db(), 2024), (QStringList{QStringLiteral("0 - Все ТТН"), QStringLiteral("2 - 12 от 01.03.2024")}));
    EXPECT_EQ(MovementWaybillItems(db(), 0).size(), 3);
    const std::optional<MovementRecordState> r = MovementRecordOf(db(), 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->quantity, A("3"));
    EXPECT_EQ(r->kind, 1);
    EXPECT_EQ(r->date, QDate(2024, 5, 11));
    // An unknown id gives an empty optional, not a zeroed state.
    EXPECT_FALSE(MovementRecordOf(db(), 99));
}

// Today, 20.11.2024, is in the fourth quarter. A seller may change and delete records from 1
// October on, but a write-off can only be deleted. Older records are closed to the seller, and
// admin mode lifts the quarter limit but not the write-off rule.
TEST_F(MovementTest, CorrectionBoxRulesAndDeletion)
{
    Session seller;
    seller.CurrentUserId = 20;
    seller.CurrentUserGroup = GroupSeller;
    // admin is copied from seller, so only the group and the mode differ.
    Session admin = seller;
    admin.CurrentUserGroup = GroupAdmin;
    admin.AdminMode = true;
    const QDate today(2024, 11, 20);
    struct Case {
        const char* what;
        const Session& session;
        MovementRecordState record;
        bool apply, remove;
    };
    const Case cases[] = {
        {"current quarter", seller, {A("1"), 0, QDate(2024, 10, 1)}, true, true},
        {"write-off: delete only", seller, {A("1"), 5, QDate(2024, 11, 2)}, false, true},
        {"past quarter", seller, {A("1"), 0, QDate(2024, 9, 30)}, false, false},
        {"past quarter, admin mode", admin, {A("1"), 0, QDate(2023, 2, 10)}, true, true},
        {"write-off, admin mode", admin, {A("1"), 5, QDate(2023, 2, 10)}, false, true},
    };
    for (const Case& c : cases) {
        const MovementCorrection m = MovementCorrectionAllowed(c.session, c.record, today);
        EXPECT_EQ(m.apply, c.apply) << c.what;
        EXPECT_EQ(m.remove, c.remove) << c.what;
    }

    FixedClock clock(QDateTime(today, QTime(12, 0)));
    ScriptedInteraction ui;
    BasketContext c{db(), admin, clock, ui};
    // A quantity of 0 is refused before anything is written.
    EXPECT_FALSE(MovementApply(c, 2, A("0"), 0, QDate(2024, 5, 10)));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Если хочется установить количество проданных единиц в 0, то не проще ли "
                                                        "удалить запись о продаже? Удалите запись.")});
    EXPECT_EQ(MovementRecordOf(db(), 2)->quantity, A("2"));

    // A seller may not delete a record of a past quarter; the message says why.
    ScriptedInteraction sui;
    BasketContext sc{db(), seller, clock, sui};
    // Record 3, dated 11.05.2024, lies in a past quarter for this seller.
    EXPECT_FALSE(MovementDelete(sc, 3));
    EXPECT_EQ(sui.messages(), QStringList{QStringLiteral("Только Администратор может корректировать данные за прошлый (будущий) квартал.")});
    EXPECT_TRUE(MovementRecordOf(db(), 3));

    // The seller's own record of this quarter goes, with the notification.
    ScriptedInteraction dui;
    BasketContext dc{db(), seller, clock, dui};
    // Moving record 5 to the day before today puts it in the current quarter, so the same seller
    // may now delete it.
    db().exec(QStringLiteral("UPDATE prodal SET dateprod='2024-11-19' WHERE id=5"));
    EXPECT_TRUE(MovementDelete(dc, 5));
    EXPECT_FALSE(MovementRecordOf(db(), 5));
    EXPECT_EQ(dui.log.last(), QStringLiteral("notify: Torv - информация | Продажа отменена."));
}

} // namespace
