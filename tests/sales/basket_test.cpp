/*
 * Checks the basket logic in two halves. The pure functions RecalcBasket, NetFromGross, ToggleVat,
 * SortBasketRows and the status lookups run on hand-built rows with no database, and their
 * expected texts use comma decimals rounded to two places. The fixture tests save and read baskets
 * through SaveBasket and ReadStoredBasket. StoredBasketStamp proves that refused or failed saves
 * leave the stored basket unchanged, a second connection races saves and reserves, sessions of two
 * groups probe the edit rules, and callbacks answer in place of the waybill dialog.
 */
#include "basket_fixture.h"

#include "core/rights.h"
#include "db/value_helpers.h"
#include "sales/basket_waybill.h"
#include "sales/texts.h"
#include "print_qstring.h"

namespace {

// Turns a test literal into an Amount; the text must parse, as value() is taken without a check.
Amount A(const char* text)
{
    return Amount::parse(QString::fromUtf8(text)).value();
}

// --- pure computation ---

TEST(RecalcBasket, VatLayoutUsesTheGoodsRateAndCardPercent)
{
    // Goods 7 carries a 10 % rate; the other rows have no goods id, and row 1 shows the default
    // coming out as 20.
    BasketRates rates;
    rates.goods.insert(7, A("10"));
    QList<BasketRow> rows = {Row("7", "Товар", "1", "10,00"), Row("", "Работа", "3", "9.99"),
                             Row("", "Без кол-ва", "0", "5"), Row("", "", "2", "5"), Row("", "Отриц.", "-1", "5")};
    rows[0].rate = "18"; // typed: kept, but the goods' 10 % counts
    // The last argument is the card percent: 5 % of each line's net sum goes into its discount,
    // 0,50 on the 10,00 line.
    const BasketTotals t = RecalcBasket(rows, BasketLayout::Vat, rates, 5);
    EXPECT_EQ(rows[0].rate, "18");
    EXPECT_EQ(rows[0].vatSum, "1,00");
    EXPECT_EQ(rows[0].cost, "11,00");
    EXPECT_EQ(rows[0].discount, "0,50");
    EXPECT_EQ(rows[1].rate, "20"); // default rate filled in
    EXPECT_EQ(rows[1].vatSum, "5,99"); // 29,97 × 20 % = 5,994
    EXPECT_EQ(rows[1].cost, "35,96");
    EXPECT_EQ(rows[1].discount, "1,50"); // 5 % of 29,97 = 1,4985
    EXPECT_EQ(rows[1].unit, "шт.");
    // Rows with a zero or negative quantity, or without a name, get no cost or unit and add
    // nothing to the totals.
    for (int i : {2, 3, 4}) {
        EXPECT_TRUE(rows[i].cost.isEmpty()) << i;
        EXPECT_TRUE(rows[i].unit.isEmpty()) << i;
    }
    // 11,00 + 35,96 = 46,96 and 0,50 + 1,50 = 2,00; the zero and negative rows still count as
    // records because they have names.
    EXPECT_EQ(t.total, A("46.96"));
    EXPECT_EQ(t.discount, A("2.00"));
    EXPECT_EQ(t.records, 4); // the nameless row is not a record
}

TEST(RecalcBasket, PlainLayoutAndTheCellBeingEdited)
{
    QList<BasketRow> rows = {Row("", "А", "2", "0,125"), Row("", "Б", "1", "3")};
    // The last two arguments mark row 1's unit as the cell being edited, so that one cell is left
    // alone while row 0 gets the default unit.
    const BasketTotals t = RecalcBasket(rows, BasketLayout::Plain, BasketRates(), 0, 1, BasketField::Unit);
    EXPECT_EQ(rows[0].cost, "0,25"); // 0,25 exactly
    EXPECT_EQ(rows[0].discount, "0,00");
    EXPECT_TRUE(rows[0].vatSum.isEmpty());
    EXPECT_EQ(rows[0].unit, "шт.");
    EXPECT_TRUE(rows[1].unit.isEmpty()); // being edited
    // 0,25 + 3,00; a zero card percent gives 0,00 discounts and the plain layout leaves the VAT
    // sum empty.
    EXPECT_EQ(t.total, A("3.25"));
}

TEST(NetFromGross, GrossPricesBecomeNet)
{
    struct Case {
        const char *gross, *q, *rate, *vat, *net;
    } cases[] = {
        {"12.00", "1", "20", "2.00", "10.00"},
        {"9.99", "3", "20", "5.00", "8.32"},  // T = 4,995 rounds to even 5,00
        {"0.01", "1", "20", "0.00", "0.01"},
        {"100", "2", "0", "0.00", "100.00"},
    };
    for (const Case& c : cases) {
        // gross is a unit price and q the quantity; the VAT comes out of the whole sum, 12,00 × 20
        // / 120 = 2,00, and net is the unit price left, (29,97 − 5,00) / 3 = 8,32 in the second
        // case.
        const NetPrice n = NetFromGross(A(c.gross), A(c.q), A(c.rate));
        EXPECT_EQ(n.vat, A(c.vat)) << c.gross;
        EXPECT_EQ(n.net, A(c.net)) << c.gross;
    }
}

TEST(ToggleVat, BothWays)
{
    BasketRates rates;
    rates.goods.insert(5, A("20"));
    QList<BasketRow> rows = {Row("5", "Товар", "3", "9,99", "12 мес."), Row("", "Услуга", "1", "12"),
                             Row("", "Пустая", "0", "7"), BasketRow()};
    BasketLayout layout = BasketLayout::Plain;
    // Plain to VAT: goods prices split as NetFromGross does (9,99 → 8,32 at 20 %), free rows are
    // divided by 1,2 (12 → 10,00), guarantees are cleared, a zero-quantity row gets 0,00 and the
    // empty row keeps an empty price.
    ToggleVat(rows, layout, rates, {});
    EXPECT_EQ(layout, BasketLayout::Vat);
    EXPECT_EQ(rows[0].price, "8,32");
    EXPECT_EQ(rows[0].rate, "20");
    EXPECT_EQ(rows[0].vatSum, "4,99");
    EXPECT_EQ(rows[0].cost, "29,95");
    EXPECT_TRUE(rows[0].guarantee.isEmpty());
    EXPECT_EQ(rows[1].price, "10,00");
    EXPECT_EQ(rows[2].price, "0,00");
    EXPECT_EQ(rows[2].rate, "20");
    EXPECT_TRUE(rows[3].price.isEmpty());
    // 29,95 + 10,00 × 1,2 = 41,95; the zero-quantity row adds nothing.
    const BasketTotals t = RecalcBasket(rows, layout, rates, 0);
    EXPECT_EQ(rows[0].cost, "29,95");
    EXPECT_EQ(t.total, A("41.95"));

    rows[0].guarantee = "1 год";
    // Back to plain, the map gives retail prices by goods id, so goods 5 returns to 9,99 rather
    // than 8,32 grossed up, and rate and guarantee are cleared.
    ToggleVat(rows, layout, rates, {{5, A("9.99")}});
    EXPECT_EQ(layout, BasketLayout::Plain);
    EXPECT_EQ(rows[0].price, "9,99"); // the goods' retail price
    EXPECT_EQ(rows[0].cost, "29,97");
    EXPECT_TRUE(rows[0].guarantee.isEmpty());
    EXPECT_TRUE(rows[0].rate.isEmpty());
    EXPECT_EQ(rows[1].price, "12,00"); // 10,00 × 1,2
}

TEST(SortBasketRows, ByCharacterCodesPrefixesStay)
{
    QList<BasketRow> rows = {Row("", "в", "1", "1"), Row("", "абв", "1", "1"), Row("", "аб", "1", "1"),
                             Row("", "Я", "1", "1"), Row("", "б", "1", "1")};
    // Character codes put the capital Я before every lower-case letter; абв stays ahead of аб as
    // in the input, so a name that extends another does not move past it.
    SortBasketRows(rows);
    QStringList names;
    for (const BasketRow& r : rows)
        names << r.name;
    EXPECT_EQ(names, QStringList({"Я", "абв", "аб", "б", "в"}));
}

TEST(BasketStatusName, Codes)
{
    EXPECT_EQ(BasketStatusName(0), "Свободен");
    EXPECT_EQ(BasketStatusName(1), "Резерв");
    EXPECT_EQ(BasketStatusName(2), "Выставлен");
    EXPECT_EQ(BasketStatusName(3), "Закрыт");
    // Codes outside 0 to 3 have no name.
    EXPECT_EQ(BasketStatusName(4), "");
    EXPECT_EQ(BasketStatusCode("Закрыт"), 3);
}

// --- database ---

TEST_F(BasketTest, SaveAndOpenKeepAwkwardTextsInBothLayouts)
{
    // The quotes, backslashes, percent signs and underscores must survive the round trip through
    // the database unchanged.
    const int g = goods("Кабель 'А' \\ 5%", "10", "12.00", "10");
    for (BasketLayout layout : {BasketLayout::Plain, BasketLayout::Vat}) {
        BasketContext c = ctx(seller);
        BasketDraft d = NewBasket(c, A("20"));
        d.layout = layout;
        d.name = "Счёт №1 'ООО \"Ромашка\"' \\ 100%";
        d.rows = {Row(QString::number(g), "Кабель 'А' \\ 5%", "2", "12", "12 мес."),
                  Row("", "Работа № 5 \\ '_%'", "1,5", "3.333", "1 год")};
        d.rows[1].serial = "SN'\\%";
        ui.answerYesNo(false); // no reserve
        ASSERT_TRUE(SaveBasket(c, d)) << ui.messages().join("|").toStdString();
        EXPECT_GT(d.id, 0);
        EXPECT_EQ(d.rows[1].price, "3,33"); // rounded to its column on commit
        std::optional<BasketDraft> o = ReadStoredBasket(db(), d.id, A("20"));
        ASSERT_TRUE(o);
        EXPECT_EQ(o->name, d.name);
        EXPECT_EQ(o->layout, layout);
        EXPECT_EQ(o->ownerName, "Продавец");
        ASSERT_EQ(o->rows.size(), 2);
        EXPECT_EQ(o->rows[0].name, "Кабель 'А' \\ 5%");
        EXPECT_EQ(o->rows[0].guarantee, "12 мес.");
        EXPECT_EQ(o->rows[1].name, "Работа № 5 \\ '_%'");
        EXPECT_EQ(o->rows[1].serial, "SN'\\%");
        EXPECT_EQ(o->rows[1].quantity, "1,5");
        EXPECT_EQ(o->rows[1].guarantee, "1 год");
        // snds holds the stored layout: 1 for VAT, 0 for plain.
        const int snds = count("SELECT snds FROM korzsp WHERE id=?", {d.id});
        EXPECT_EQ(snds, layout == BasketLayout::Vat ? 1 : 0);
        if (layout == BasketLayout::Vat) {
            EXPECT_EQ(o->rows[0].rate, "10");
            EXPECT_EQ(o->rows[0].cost, "26,40"); // 24,00 + 10 % of the goods' rate
            EXPECT_EQ(o->storedTotal, A("32.40")); // + 5,00 + 20 % of 1,5 × 3,33 = 1,00
        } else {
            EXPECT_EQ(o->storedTotal, A("29.00")); // 24,00 + 5,00 (1,5 × 3,33 = 4,995)
        }
        EXPECT_EQ(o->storedTotal, o->recalc().total);
        // The stamp read with the basket equals a fresh StoredBasketStamp, which the failure tests
        // use as proof that nothing changed.
        EXPECT_EQ(o->stamp, StoredBasketStamp(db(), d.id));

        // Lines written by older versions may hold NULL serials and guarantees: shown empty,
        // and the basket read with them is still the one stored (saving is not refused).
        db().exec("UPDATE korzina SET serial=NULL, garant=NULL WHERE id_korzsp=?", {d.id});
        o = ReadStoredBasket(db(), d.id, A("20"));
        ASSERT_TRUE(o);
        EXPECT_EQ(o->rows[1].serial, "");
        EXPECT_EQ(o->rows[0].guarantee, "");
        EXPECT_EQ(o->stamp, StoredBasketStamp(db(), d.id));
    }
}

TEST_F(BasketTest, RefusalsAndFailuresWriteNothing)
{
    BasketContext c = ctx(seller);
    BasketDraft d = NewBasket(c, A("20"));
    d.name = "Первый";
    d.rows = {Row("", "Строка", "1", "5")};
    ASSERT_TRUE(SaveBasket(c, d));
    // Fingerprint of the stored header and lines; each refusal below must leave it as it is.
    const QByteArray before = StoredBasketStamp(db(), d.id);

    struct Case {
        const char* what;
        std::function<void(BasketDraft&)> edit;
        const char* message;
    } cases[] = {
        {"unit", [](BasketDraft& b) { b.rows[0].unit = "123456789"; }, "ед.изм."},
        {"guarantee", [](BasketDraft& b) { b.rows[0].guarantee = "12345678901"; }, "гарантия"},
        {"quantity", [](BasketDraft& b) { b.rows[0].quantity = "10000"; }, "количество"},
        {"price", [](BasketDraft& b) { b.rows[0].price = "100000000"; }, "цена"},
        {"goods without quantity", [](BasketDraft& b) { b.rows.append(Row("5", "Т", "0", "1")); }, "больше 0"},
        {"past quarter", [](BasketDraft& b) { b.date = QDate(2024, 3, 31); }, "квартал"},
    };
    // Each case edits a copy of the saved basket and adds a line, and must be refused with a
    // message holding the fragment. The draft keeps its new line and the stored basket stays
    // untouched; the past-quarter date is judged against the context's clock.
    for (const Case& k : cases) {
        BasketDraft e = d;
        k.edit(e);
        e.rows.append(Row("", "Новая", "1", "1"));
        ui.log.clear();
        EXPECT_FALSE(SaveBasket(c, e)) << k.what;
        EXPECT_TRUE(ui.messages().join("|").contains(QString::fromUtf8(k.message))) << k.what << ui.messages().join("|").toStdString();
        EXPECT_EQ(e.rows.last().name, "Новая") << k.what; // the tab keeps its lines
        EXPECT_EQ(StoredBasketStamp(db(), d.id), before) << k.what;
    }

    // A failure at a later insert: the header and the lines stay as they were, and a new
    // basket leaves no header behind.
    db().exec("CREATE TRIGGER korzina_fail BEFORE INSERT ON korzina FOR EACH ROW "
              "BEGIN IF NEW.naim='сбой' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='insert failed'; END IF; END");
    // The trigger signals an error for any line named сбой; in e that is the second line, so the
    // save fails partway through the lines.
    BasketDraft e = d;
    e.name = "Изменён";
    e.rows = {Row("", "Строка", "2", "5"), Row("", "сбой", "1", "1")};
    EXPECT_FALSE(SaveBasket(c, e));
    EXPECT_TRUE(ui.messages().join("|").contains("insert failed")) << ui.messages().join("|").toStdString();
    EXPECT_EQ(StoredBasketStamp(db(), d.id), before);
    EXPECT_EQ(e.rows.size(), 2);
    BasketDraft fresh = NewBasket(c, A("20"));
    fresh.rows = {Row("", "сбой", "1", "1")};
    const int baskets = count("SELECT COUNT(*) FROM korzsp");
    EXPECT_FALSE(SaveBasket(c, fresh));
    // A new basket whose save failed keeps id 0 and so is still treated as new.
    EXPECT_EQ(fresh.id, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp"), baskets);
    db().exec("DROP TRIGGER korzina_fail");
}

TEST_F(BasketTest, LostUpdateAndConcurrentCreation)
{
    // A second connection with its own session and scripted answers acts as another workstation.
    std::unique_ptr<Database> second = openSecondConnection();
    ScriptedInteraction ui2;
    BasketContext c1 = ctx(seller);
    BasketContext c2{*second, other, clock, ui2};

    // Two workstations creating at once get two baskets.
    BasketDraft a = NewBasket(c1, A("20"));
    BasketDraft b = NewBasket(c2, A("20"));
    a.rows = {Row("", "А", "1", "1")};
    b.rows = {Row("", "Б", "1", "1")};
    ASSERT_TRUE(SaveBasket(c1, a)) << ui.messages().join("|").toStdString();
    ASSERT_TRUE(SaveBasket(c2, b));
    EXPECT_NE(a.id, b.id);

    // Both open basket a; the second save of a stale copy is refused.
    std::optional<BasketDraft> copy = ReadStoredBasket(*second, a.id, A("20"));
    ASSERT_TRUE(copy);
    a.rows[0].quantity = "5";
    ASSERT_TRUE(SaveBasket(c1, a)) << ui.messages().join("|").toStdString();
    copy->rows[0].quantity = "7";
    EXPECT_FALSE(SaveBasket(c2, *copy));
    EXPECT_EQ(ui2.messages().last(), BasketText::ChangedElsewhere);
    // The stored quantity is the 5 of the first save, not the refused 7.
    EXPECT_EQ(count("SELECT kolvo FROM korzina WHERE id_korzsp=?", {a.id}), 5);
    // ... and so is a basket deleted elsewhere.
    db().exec("DELETE FROM korzsp WHERE id=?", {a.id});
    a.rows[0].quantity = "6";
    EXPECT_FALSE(SaveBasket(c1, a));
    // With the header gone the save is refused and the line count for that id is still 1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina WHERE id_korzsp=?", {a.id}), 1);
}

TEST_F(BasketTest, ReservingTheLastUnitOnceAndGrowingAReserve)
{
    const int g = goods("Последний", "1");
    std::unique_ptr<Database> second = openSecondConnection();
    ScriptedInteraction ui2;
    BasketContext c1 = ctx(seller);
    BasketContext c2{*second, other, clock, ui2};
    BasketDraft a = NewBasket(c1, A("20"));
    BasketDraft b = NewBasket(c2, A("20"));
    a.rows = {Row(QString::number(g), "Последний", "1", "12")};
    b.rows = a.rows;
    ui.answerYesNo(true);
    ui2.answerYesNo(true);
    ASSERT_TRUE(SaveBasket(c1, a)) << ui.messages().join("|").toStdString();
    // The second save also asks to reserve, finds the unit held by basket a, and stores the basket
    // as free with a message naming the stock and the reserve.
    ASSERT_TRUE(SaveBasket(c2, b)); // saved, but not reserved
    EXPECT_EQ(a.status, BasketReserve);
    EXPECT_EQ(b.status, BasketFree);
    EXPECT_EQ(ui2.messages().last(), "Последний\n-> Столько (1 шт.) нет на складе.\n-> В резерве: 1");
    EXPECT_EQ(count("SELECT status FROM korzsp WHERE id=?", {b.id}), 0);
    // ReservingBaskets lists each reserving basket id followed by "; ", and gives an empty text
    // for goods id 0.
    EXPECT_EQ(ReservingBaskets(db(), g), QString::number(a.id) + "; ");
    EXPECT_EQ(ReservingBaskets(db(), 0), "");

    // A reserved basket may keep its own unit but not grow past the stock.
    a.rows[0].price = "11";
    // Changing only the price keeps the quantity of 1, which basket a's own reserve covers.
    EXPECT_TRUE(SaveBasket(c1, a));
    a.rows[0].quantity = "2";
    EXPECT_FALSE(SaveBasket(c1, a));
    EXPECT_TRUE(ui.messages().last().endsWith("-> В резерве: 1"));
    EXPECT_EQ(count("SELECT kolvo FROM korzina WHERE id_korzsp=?", {a.id}), 1);
}

TEST_F(BasketTest, EditRulesOnSave)
{
    struct Case {
        const char* what;
        int status;
        int owner;
        QDate date;
        bool sellerMay;
        bool adminMay;
    } cases[] = {
        {"own issued", BasketIssued, 2, QDate(2024, 4, 1), true, true},
        {"another owner's issued", BasketIssued, 3, QDate(2024, 4, 1), false, true},
        {"closed", BasketClosed, 2, QDate(2024, 4, 1), false, true},
        {"past quarter", BasketFree, 2, QDate(2024, 3, 1), false, true},
    };
    // Each case runs under the seller and the admin with a fresh basket; the date moves to today
    // and quantity 1 becomes 2, so a stored 2 shows the save went through.
    for (const Case& k : cases)
        for (const Session* s : {&seller, &admin}) {
            const int id = storedBasket(k.status, k.owner, 0, "1", k.date);
            std::optional<BasketDraft> d = ReadStoredBasket(db(), id, A("20"));
            ASSERT_TRUE(d);
            d->date = today;
            d->rows[0].quantity = "2";
            BasketContext c = ctx(*s);
            ui.log.clear();
            const bool may = s == &admin ? k.adminMay : k.sellerMay;
            EXPECT_EQ(SaveBasket(c, *d), may) << k.what << " " << s->CurrentUserGroup << ui.messages().join("|").toStdString();
            EXPECT_EQ(count("SELECT kolvo FROM korzina WHERE id_korzsp=?", {id}), may ? 2 : 1) << k.what;
            // BasketEditAllowed matches the save except for the past-quarter free basket, which it
            // allows, so the quarter rule is enforced by the save alone.
            EXPECT_EQ(BasketEditAllowed(db(), *s, ui, id), k.status == BasketFree || may) << k.what;
        }
    ScriptedInteraction quiet;
    EXPECT_TRUE(BasketEditAllowed(db(), seller, quiet, 0));
}

TEST_F(BasketTest, OwnWaybillNumber)
{
    BasketContext c = ctx(seller);
    BasketDraft d = NewBasket(c, A("20"));
    d.rows = {Row("", "Строка", "1", "5")};
    ASSERT_TRUE(SaveBasket(c, d));
    // Another basket holds the text 123456, to show that duplicates are matched as exact texts.
    const int otherBasket = storedBasket(BasketFree, 2, 0, "1");
    db().exec("UPDATE korzsp SET ttn='123456' WHERE id=?", {otherBasket});

    // Builds a callback that plays the dialog's part: it answers with the given series and number
    // and keeps the date it was offered.
    const auto answer = [](const char* series, const char* number) {
        return [=](const WaybillNumberInput& in) -> std::optional<WaybillNumberInput> {
            return WaybillNumberInput{QString::fromUtf8(series), QString::fromUtf8(number), in.date};
        };
    };
    struct Case {
        const char *series, *number;
        bool result;
        const char* stored;
        const char* message;
    } cases[] = {
        {"AB", "1", false, "0", "Слишком короткий номер накладной."},
        {"", "1_3456", true, "1_3456", ""}, // "123456" elsewhere is not the same text
        {"ab", "12345", true, "AB-12345", ""},
        {"ABCDE", "12345678901234", true, "ABCDE-12345678901234", ""},
        {"ABCDE", "123456789012345", false, "ABCDE-12345678901234", "20 символов"},
    };
    // The cases run in order on one basket, so a refused one leaves the text of the case before
    // it: 0 at first, then ABCDE-12345678901234 after the 21-character attempt.
    for (const Case& k : cases) {
        ui.log.clear();
        EXPECT_EQ(BasketWaybillNumber(c, d, answer(k.series, k.number)), k.result) << k.series << k.number;
        EXPECT_EQ(db().scalar("SELECT ttn FROM korzsp WHERE id=?", {d.id}).toString(), QString::fromUtf8(k.stored));
        if (*k.message) {
            EXPECT_TRUE(ui.messages().join("|").contains(QString::fromUtf8(k.message))) << ui.messages().join("|").toStdString();
        }
    }
    EXPECT_EQ(d.ttn, "ABCDE-12345678901234");
    // The same text on another basket is refused; Cancel changes nothing.
    db().exec("UPDATE korzsp SET ttn='AB-12345' WHERE id=?", {otherBasket});
    // ab upper-cases to AB-12345, now the other basket's text, so it is a duplicate.
    EXPECT_FALSE(BasketWaybillNumber(c, d, answer("ab", "12345")));
    EXPECT_EQ(ui.messages().last(), "Такая запись ТТН уже существует!");
    EXPECT_FALSE(BasketWaybillNumber(c, d, [](const WaybillNumberInput&) { return std::nullopt; }));
    // The dialog starts from the stored text.
    WaybillNumberInput shown;
    // The callback receives the stored text split back into series and number.
    BasketWaybillNumber(c, d, [&](const WaybillNumberInput& in) { shown = in; return std::nullopt; });
    EXPECT_EQ(shown.series, "ABCDE");
    EXPECT_EQ(shown.number, "12345678901234");
    // Another seller may not renumber an issued basket of someone else.
    db().exec("UPDATE korzsp SET status=2 WHERE id=?", {d.id});
    BasketContext o = ctx(other);
    // Status 2 is issued, and the basket belongs to the first seller.
    EXPECT_FALSE(BasketWaybillNumber(o, d, answer("CD", "777777")));
    EXPECT_TRUE(ui.messages().last().endsWith(BasketText::IssuedAdminOnly));
    // Removing the waybill writes back 0, the text the seeded baskets without a waybill hold.
    EXPECT_TRUE(RemoveBasketWaybill(c, d));
    EXPECT_EQ(db().scalar("SELECT ttn FROM korzsp WHERE id=?", {d.id}).toString(), "0");
}

} // namespace
