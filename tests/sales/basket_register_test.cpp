/*
 * Checks the rules for adding goods to a basket, adding in the VAT layout with a serial picker,
 * and the basket register. The add test runs a table of stock and reserve cases, each on a fresh
 * goods item, and checks either the grown row or the refusal text. The register tests cover search
 * by year, client and text, debt totals, row colours and cell texts. They also cover applying a
 * status, deleting under seller and administrator sessions, and creating a basket dated in the
 * past quarter. Messages are read from the fixture's shared ScriptedInteraction.
 */
#include "basket_fixture.h"

#include "db/value_helpers.h"
#include "print_qstring.h"
#include "sales/basket_actions.h"
#include "sales/basket_register.h"
#include "sales/texts.h"

namespace {

Amount A(const char* text)
{
    return Amount::parse(QString::fromUtf8(text)).value();
}

TEST_F(BasketTest, AddDecisions)
{
    // Remaining 5, others' reserve 3: an unsaved basket or a reserved one holding part of it.
    struct Case {
        const char* what;
        bool reservedBasket; // this basket is stored with status 1 holding `own`
        const char* own;
        const char* inRow;
        const char* others;
        const char* ask;
        bool added;
    } cases[] = {
        {"unsaved, free 2, ask 2", false, "0", "0", "3", "2", true},
        {"unsaved, free 2, ask 3", false, "0", "0", "3", "3", false},
        {"unsaved, row 1 + ask 2 > 2", false, "0", "1", "3", "2", false},
        {"reserved 2 of its own, row 2 + 1", true, "2", "2", "1", "1", true},
        {"reserved 2 of its own, row 2 + 3", true, "2", "2", "1", "3", false},
        {"nobody else, row 4 + 1", false, "0", "4", "0", "1", true},
    };
    // A new goods item per case keeps stock and reserves from leaking between cases.
    for (const Case& k : cases) {
        const int g = goods("Товар", "5", "12.00");
        // The other seller's reserve is stored as a basket of user 3.
        if (A(k.others) > Amount())
            storedBasket(BasketReserve, 3, g, k.others);
        BasketContext c = ctx(seller);
        BasketDraft d = NewBasket(c, A("20"));
        if (k.reservedBasket) {
            // Replaces the draft's id with a stored reserved basket of user 2 that already holds
            // `own`. For example, with own 2 and others 1 the basket may grow to 4: row 2 + 1 is
            // added, but row 2 + 3 is refused.
            d.id = storedBasket(BasketReserve, 2, g, k.own);
            d.status = BasketReserve;
        }
        // An empty row above the goods' own row: the goods' row is the one that grows.
        d.rows = {Row("", "Другое", "1", "1"), BasketRow()};
        if (A(k.inRow) > Amount())
            d.rows[1] = Row(QString::number(g), "Товар", QString::fromUtf8(k.inRow), "12,00");
        d.rows.append(BasketRow());
        // When the goods already have a row, it is moved to index 2 and row 1 stays empty, so the
        // add must grow that existing row rather than fill the gap.
        if (A(k.inRow) > Amount())
            std::swap(d.rows[1], d.rows[2]);
        // Cleared so the last message belongs to this case.
        ui.log.clear();
        // The refusal reports the total reserve, this basket's own plus others', e.g. 0 + 3 or 2 +
        // 1.
        const Amount reserve = A(k.others) + A(k.own);
        EXPECT_EQ(AddGoodsToBasket(c, d, g, A(k.ask), {}), k.added) << k.what;
        if (k.added) {
            // A new row fills the first empty slot at index 1; an existing one grows at index 2.
            const int row = A(k.inRow) > Amount() ? 2 : 1;
            EXPECT_EQ(d.rows[row].goods(), g) << k.what;
            EXPECT_EQ(ParseDecimal(d.rows[row].quantity), A(k.inRow) + A(k.ask)) << k.what;
            EXPECT_EQ(d.rows[row].price, "12,00") << k.what;
        } else {
            EXPECT_EQ(ui.messages().last(), "Товар\n-> Столько (" + QString::fromUtf8(k.ask) +
                                                " шт.) нет на складе.\n-> В резерве: " + reserve.toText())
                << k.what;
        }
    }
}

TEST_F(BasketTest, AddingInTheVatLayoutWithASerial)
{
    const int g = goods("Телефон", "2", "9.99", "20");
    const int s1 = int(db().insert("INSERT INTO serial (id_ttn,ser,status) VALUES (?,'IMEI-1',2)", {g}));
    const int s2 = int(db().insert("INSERT INTO serial (id_ttn,ser,status) VALUES (?,'IMEI-2',0)", {g}));
    BasketContext c = ctx(seller);
    BasketDraft d = NewBasket(c, A("20"));
    d.layout = BasketLayout::Vat;
    // The picker receives an int and returns the chosen serial id; returning no value is the
    // cancel path, and the add fails.
    EXPECT_FALSE(AddGoodsToBasket(c, d, g, A("1"), [](int) { return std::nullopt; })); // Cancel
    EXPECT_FALSE(AddGoodsToBasket(c, d, g, A("1"), [&](int) { return s1; }));         // sold
    ASSERT_TRUE(AddGoodsToBasket(c, d, g, A("1"), [&](int) { return s2; }));
    EXPECT_EQ(d.rows[0].serial, "IMEI-2");
    EXPECT_EQ(d.rows[0].price, "8,33"); // 9,99 − 1,665 → 1,66 (even) = 8,33
    EXPECT_EQ(d.rows[0].rate, "20");
    // A successful add marks the draft as changed.
    EXPECT_TRUE(d.dirty);
}

TEST_F(BasketTest, RegisterSearchFiltersDebtsAndColours)
{
    const int client = int(db().insert("INSERT INTO klients (fio,type_client,organization) VALUES ('И','2','ООО Ромашка')"));
    const auto basket = [&](const char* name, const QDate& date, int status, const char* total, int cl, const char* ttn) {
        return int(db().insert("INSERT INTO korzsp (name,date,status,stoim,id_klients,ttn,id_users) VALUES (?,?,?,?,?,?,2)",
                               {QString::fromUtf8(name), date, status, QString::fromUtf8(total), cl, QString::fromUtf8(ttn)}));
    };
    // ids are not 15 themselves except where inserted so.
    db().exec("INSERT INTO korzsp (id,name,date,status,stoim,id_klients,ttn) VALUES (15,'Пятнадцать','2020-05-01',0,0,0,'0')");
    const int issued = basket("Счёт 12-34", today, BasketIssued, "100.00", client, "0");
    const int part = basket("Частично", today, BasketClosed, "50.00", client, "0");
    // Dated 2023, with "15" inside its waybill text, so it matches the "15" search only because
    // that search ignores the year.
    const int other = basket("Прошлый год", QDate(2023, 6, 1), BasketIssued, "70.00", client, "AA-1150");
    const int plain = basket("Без клиента", today, BasketFree, "5.00", 0, "0");
    const int v = int(db().insert("INSERT INTO vipiski (date,nomer,summa,type) VALUES (?,'77',40,1)", {today}));
    // Payment order 77 pays 30 towards issued and 10 towards part.
    db().exec("INSERT INTO korzina_pay (id_korzsp,id_vipiski,summa) VALUES (?,?,30),(?,?,10)", {issued, v, part, v});

    const auto ids = [&](const BasketRegisterFilter& f) {
        QList<int> out;
        for (const BasketRegisterRow& r : RegisterList(db(), f))
            out << r.id;
        return out;
    };
    // Only the three baskets dated 2024 match, in reverse order of insertion.
    EXPECT_EQ(ids({2024, 0, ""}), QList<int>({plain, part, issued}));
    EXPECT_EQ(ids({2024, 0, "15"}), QList<int>({other, 15})); // any year, id or own waybill
    EXPECT_EQ(ids({2024, client, "12-34"}), QList<int>({issued}));
    EXPECT_EQ(ids({2024, client, "част"}), QList<int>({part}));
    // "Без" matches plain by name, but plain has no client, so the client filter drops it.
    EXPECT_EQ(ids({2024, client, "Без"}), QList<int>());
    // A literal percent sign matches no name.
    EXPECT_EQ(ids({2024, 0, "%"}), QList<int>());

    const QList<BasketRegisterRow> rows = RegisterList(db(), {2024, 0, ""});
    // 70 is issued's 100 less its 30 paid; neither part nor plain adds to the total.
    EXPECT_EQ(BasketDebtsText(BasketDebts(rows)), "Сумма долгов: 70,00 руб.");
    // Rows come back as plain, part, issued, matching the order of the first search.
    EXPECT_EQ(BasketRegisterColour(rows[0]), BasketRowColour::White);
    EXPECT_EQ(BasketRegisterColour(rows[1]), BasketRowColour::Yellow);
    EXPECT_EQ(BasketRegisterColour(rows[2]), BasketRowColour::Red);
    // Column 4 shows the 30 paid against issued.
    EXPECT_EQ(rows[2].text(4), "30,00");
    EXPECT_EQ(rows[2].text(5), "01.01.0001");
    EXPECT_EQ(rows[2].text(7), "ООО Ромашка");
    const std::optional<BasketRegisterRow> o = RegisterRow(db(), other);
    ASSERT_TRUE(o);
    // The waybill text is followed by an empty date.
    EXPECT_EQ(o->text(8), "AA-1150 от ");
    EXPECT_EQ(BasketPaymentsText(db(), issued), "Оплачено: п/п №77 от 15.04.2024; ");
}

TEST_F(BasketTest, RegisterDeleteAndApply)
{
    const int g = goods("Товар", "2");
    const int a = storedBasket(BasketFree, 2, g, "1");
    const int b = storedBasket(BasketReserve, 3, g, "1");
    db().exec("INSERT INTO korzina_pay (id_korzsp,id_vipiski,summa) VALUES (?,1,5)", {a});
    // A sale record tied to a, which must survive a's deletion.
    db().exec("INSERT INTO prodal (id_ttn,id_korzsp,kol,dateprod,typeprod) VALUES (?,?,1,?,1)", {g, a, today});
    BasketContext c = ctx(seller);

    // The reserve another basket holds leaves no unit for "Резерв" here: nothing changes.
    EXPECT_FALSE(RegisterApply(c, a, "Новое", today, BasketReserve, std::nullopt));
    EXPECT_TRUE(ui.messages().last().contains("нет на складе"));
    // The refused apply leaves the status at 0.
    EXPECT_EQ(count("SELECT status FROM korzsp WHERE id=?", {a}), 0);
    EXPECT_TRUE(RegisterApply(c, a, "Новое", today, BasketClosed, std::nullopt));
    // Closing stamps today as the payment date and stores the new name in the same call.
    EXPECT_EQ(db().scalar("SELECT dateoplati FROM korzsp WHERE id=?", {a}).toDate(), today);
    EXPECT_EQ(db().scalar("SELECT name FROM korzsp WHERE id=?", {a}).toString(), "Новое");
    // Closed now: a seller may not delete it; an administrator may.
    ui.answerYesNo(true);
    EXPECT_FALSE(RegisterDelete(c, a));
    BasketContext ca = ctx(admin);
    ui.answerYesNo(true);
    EXPECT_TRUE(RegisterDelete(ca, a));
    // Deleting removes the header, its lines and its payment links, while the prodal record and
    // basket b stay.
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp WHERE id=?", {a}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina WHERE id_korzsp=?", {a}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina_pay WHERE id_korzsp=?", {a}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id_korzsp=?", {a}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina WHERE id_korzsp=?", {b}), 1);
    EXPECT_EQ(ui.messages().last(), "Torv - информация | Корзина №" + QString::number(a) + "\nУспешно удалена.");

    // Adding in the register: the past quarter for the administrator only.
    EXPECT_EQ(CreateBasketRow(c, "Старый", QDate(2024, 3, 31)), 0);
    EXPECT_EQ(ui.messages().last(), BasketText::PastQuarterAdd);
    EXPECT_GT(CreateBasketRow(ca, "Старый", QDate(2024, 3, 31)), 0);
}

} // namespace
