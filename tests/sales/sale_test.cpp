/*
 * Checks the sale operations straight against the database. It covers SellGoodsLine's checks,
 * SellBasket's all-or-nothing writing, discount card purchases, invoices sold on payment,
 * cancelling, correcting and deleting sale records, returns to a supplier, and direct sales with
 * write-off hooks. Tests set up rows with fixture helpers and call one operation. They then check
 * rows with count, or compare snapshot output taken before and after. Operations that ask for
 * confirmation use answers queued through ui.answerQuestion, and their messages are read from
 * ui.messages().
 */
#include "sale_fixture.h"

#include "core/rights.h"
#include "db/value_helpers.h"
#include "sales/texts.h"
#include "print_qstring.h"

#include <QSqlRecord>

namespace {

TEST_F(SaleTest, SellGoodsLineChecksInOrder)
{
    const QDate d = today;
    struct Case {
        const char* what;
        int goods;
        const char* quantity;
        int kind;
        int basket;
        QDate date;
        QString error;
    };
    const int g5 = goods("Пять", "5");
    const int r1 = basketWith(BasketReserve, 2, {{g5, "1"}});
    const int r2 = basketWith(BasketIssued, 3, {{g5, "2"}});
    const int other = goods("Другой", "5");
    const int b = basketWith(BasketFree, 2, {{other, "1"}});
    const int half = goods("Полтора", "1.5");
    // Cases run in this order on shared goods, so later cases see earlier sales. g5 has 5 units, 3
    // of them reserved by r1 and r2, which leaves 2 free. A cash sale of 3 is refused and lists
    // both baskets. A non-cash sale ignores the reserves and takes 3, so the next non-cash 3 is
    // more than the 2 left and gets Oversell. The first sale of other into basket b succeeds, and
    // repeating it is refused as AlreadySold.
    const QList<Case> cases = {
        {"no goods", 0, "1", SaleCash, 0, d, SaleText::NoGoodsId},
        {"zero", g5, "0", SaleCash, 0, d, SaleText::ZeroQuantity},
        {"negative", g5, "-1", SaleCash, 0, d, SaleText::BadQuantity},
        {"too many decimals", g5, "0.0001", SaleCash, 0, d, SaleText::BadQuantity},
        {"above the column", g5, "10000", SaleCash, 0, d, SaleText::BadQuantity},
        {"before the waybill", g5, "1", SaleCash, 0, d.addDays(-1), SaleText::BeforeWaybill},
        {"reserved by others", g5, "3", SaleCash, 0, d,
         QStringLiteral("Товар в резерве: 3 шт.\n\rКорзина/Счёт №: %1; %2; ").arg(r1).arg(r2)},
        {"oversell", other, "6", SaleCard, 0, d, SaleText::Oversell},
        {"non-cash past the reserve", g5, "3", SaleNonCash, 0, d, {}},
        {"non-cash past the stock", g5, "3", SaleNonCash, 0, d, SaleText::Oversell},
        {"first in the basket", other, "1", SaleCash, b, d, {}},
        {"again in the basket", other, "1", SaleCash, b, d, SaleText::AlreadySold},
        {"1,5 - 1,5", half, "1.5", SaleCash, 0, d, {}},
    };
    for (const Case& c : cases) {
        const int before = count("SELECT COUNT(*) FROM prodal");
        const SoldLine r = SellGoodsLine(db(), c.goods, c.kind, c.basket, c.date, Qty(c.quantity), 2);
        EXPECT_EQ(r.error, c.error) << c.what;
        // A prodal row is added only for a case that expects no error. Every refusal leaves the
        // count as it was and returns recordId 0.
        EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), before + (c.error.isEmpty() ? 1 : 0)) << c.what;
        if (c.error.isEmpty()) {
            // The stored row must carry the returned id, goods, quantity, kind and basket exactly
            // as passed in.
            EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id=? AND id_ttn=? AND kol=? AND typeprod=? AND id_korzsp=?",
                            {r.recordId, c.goods, QString::fromLatin1(c.quantity), c.kind, c.basket}),
                      1)
                << c.what;
        } else {
            EXPECT_EQ(r.recordId, 0) << c.what;
        }
    }
    // g5 received 5 and lost 3 to the non-cash sale. half sold its whole 1.5, so its remaining
    // stock is an empty Amount.
    EXPECT_EQ(stockStatus(g5), GoodsInStock); // 2 left
    EXPECT_EQ(stockStatus(half), GoodsNone);
    EXPECT_EQ(remaining(half), Amount());
}

TEST_F(SaleTest, ABasketsOwnReserveDoesNotBlockItsLine)
{
    const int g = goods("Весь", "2");
    const int b = basketWith(BasketReserve, 2, {{g, "2"}});
    // All stock is reserved, but by basket b itself. Selling the line through b succeeds and
    // leaves the goods empty.
    EXPECT_EQ(SellGoodsLine(db(), g, SaleCash, b, today, Qty("2"), 2).error, QString());
    EXPECT_EQ(stockStatus(g), GoodsNone);
}

} // namespace

namespace {

class BasketSaleTest : public SaleTest {
protected:
    ActiveDiscountCard noCard;
    // Reads a basket written by basketWith. It marks the test failed and returns an empty draft if
    // the basket cannot be read.
    BasketDraft stored(int id)
    {
        std::optional<BasketDraft> d = ReadStoredBasket(db(), id, Qty("20"));
        EXPECT_TRUE(d.has_value());
        return d.value_or(BasketDraft{});
    }
    bool sell(BasketDraft& d, int kind, const ActiveDiscountCard& card, QList<UnsoldLine>& unsold,
              const Session* as = nullptr)
    {
        // A yes is queued before each sale because SellBasket asks for confirmation. The seller
        // session is used unless another one is passed.
        ui.answerQuestion(true);
        BasketContext c = ctx(as ? *as : seller);
        return SellBasket(c, d, kind, card, unsold);
    }
};

TEST_F(BasketSaleTest, AReservedBasketHoldingEverythingSellsAndCloses)
{
    const int g1 = goods("Первый", "2");
    const int g2 = goods("Второй", "3", "12.00", "20", {});
    db().exec("INSERT INTO serial (id_ttn,ser,dopinf,status) VALUES (?, 'SN-1', '', 0)", {g1});
    // The line with goods id 0 has no goods behind it, so it writes no prodal row. That is why two
    // rows are expected below.
    const int b = basketWith(BasketReserve, 2, {{g1, "2"}, {g2, "1.5"}, {0, "1"}});
    db().exec("UPDATE korzina SET serial='SN-1' WHERE id_korzsp=? AND id_ttn=?", {b, g1});
    BasketDraft d = stored(b);
    QList<UnsoldLine> unsold;
    ASSERT_TRUE(sell(d, SaleCash, noCard, unsold)) << ui.log.join("\n").toStdString();
    EXPECT_TRUE(unsold.isEmpty());
    EXPECT_EQ(d.status, BasketClosed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp WHERE id=? AND status=3 AND dateoplati=?", {b, today}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id_korzsp=? AND id_users=2 AND typeprod=0 AND dateprod=?", {b, today}), 2);
    EXPECT_EQ(stockStatus(g1), GoodsNone);
    EXPECT_EQ(stockStatus(g2), GoodsInStock);
    EXPECT_EQ(remaining(g2), Qty("1.5"));
    // Here count returns the serial's status column. The serial attached to the basket line ends
    // at 2.
    EXPECT_EQ(count("SELECT status FROM serial WHERE id_ttn=?", {g1}), 2);
    EXPECT_EQ(ui.messages().last(), SaleText::BasketTitle + " | " + SaleText::Sold);
}

TEST_F(BasketSaleTest, OneFailingLineWritesNothingAndListsEveryFailure)
{
    const int g1 = goods("Есть", "5");
    const int g2 = goods("Мало", "1");
    const int g3 = goods("Нет", "1");
    // User 1 sells g3's only unit beforehand, so g3 has nothing left for the basket.
    SellGoodsLine(db(), g3, SaleCash, 0, today, Qty("1"), 1);
    // The same three lines are tried as a stored issued basket with a payment link, and as an
    // unsaved draft.
    for (bool saved : {true, false}) {
        BasketDraft d;
        if (saved) {
            d = stored(basketWith(BasketIssued, 2, {{g1, "1"}, {g2, "2"}, {g3, "1"}}));
            db().exec("INSERT INTO korzina_pay (id_korzsp,id_vipiski,summa) VALUES (?,1,10)", {d.id});
        } else {
            d = NewBasket(ctx(seller), Qty("20"));
            d.rows = {Row(QString::number(g1), "Есть", "1", "12"), Row(QString::number(g2), "Мало", "2", "12"),
                      Row(QString::number(g3), "Нет", "1", "12")};
        }
        const QStringList before = snapshot();
        QList<UnsoldLine> unsold;
        EXPECT_FALSE(sell(d, SaleCash, noCard, unsold)) << saved;
        // Both failing lines are listed in row order. g2 asks for 2 with 1 in stock, and g3 has
        // none. The good g1 line is not written either.
        ASSERT_EQ(unsold.size(), 2) << saved;
        EXPECT_EQ(unsold[0].goodsId, g2);
        EXPECT_EQ(unsold[0].text, SaleText::Oversell);
        EXPECT_EQ(unsold[1].goodsId, g3);
        EXPECT_EQ(unsold[1].text, SaleText::Oversell);
        EXPECT_EQ(snapshot(), before) << saved;
        EXPECT_EQ(ui.messages().last(), SaleText::ErrorTitle + " | " + SaleText::SaleCancelled);
        // Every basket is put back to status 0, so this issued basket's reserve does not count
        // against the next round.
        db().exec("UPDATE korzsp SET status=0"); // its reserve is not the next round's business
    }
}

TEST_F(BasketSaleTest, AFailingWriteLeavesEverythingAsItWas)
{
    // The k-th write of the sale fails on the server: nothing of the sale may stay.
    const int g1 = goods("Один", "5");
    const int g2 = goods("Два", "5");
    const int g3 = goods("Три", "5");
    db().exec("INSERT INTO serial (id_ttn,ser,dopinf,status) VALUES (?, 'S1', '', 0)", {g1});
    struct Fault {
        const char* what;
        QString trigger;
    };
    // Each trigger makes one later write of the sale fail. These are the prodal insert for g3, the
    // client_shops insert for the card purchase, and the korzsp update to status 3. SIGNAL
    // SQLSTATE '45000' raises a user error on the MySQL-family server, and its text is expected in
    // ui.log.
    const QList<Fault> faults = {
        {"third line", QStringLiteral("CREATE TRIGGER sale_fault BEFORE INSERT ON prodal FOR EACH ROW "
                                      "IF NEW.id_ttn=%1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='fault'; END IF")
                           .arg(g3)},
        {"card purchase", QStringLiteral("CREATE TRIGGER sale_fault BEFORE INSERT ON client_shops FOR EACH ROW "
                                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='fault'")},
        {"status", QStringLiteral("CREATE TRIGGER sale_fault BEFORE UPDATE ON korzsp FOR EACH ROW "
                                  "IF NEW.status=3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='fault'; END IF")},
    };
    ActiveDiscountCard card;
    card.cardId = 7;
    card.percent = 5;
    for (const Fault& f : faults) {
        for (bool saved : {true, false}) {
            if (!saved && QString::fromLatin1(f.what) == "status")
                continue; // an unsaved basket has no status to write
            BasketDraft d;
            if (saved) {
                const int b = basketWith(BasketReserve, 2, {{g1, "1"}, {g2, "1"}, {g3, "1"}});
                db().exec("UPDATE korzina SET serial='S1' WHERE id_korzsp=? AND id_ttn=?", {b, g1});
                db().exec("INSERT INTO korzina_pay (id_korzsp,id_vipiski,summa) VALUES (?,1,36)", {b});
                d = stored(b);
            } else {
                d = NewBasket(ctx(seller), Qty("20"));
                d.rows = {Row(QString::number(g1), "Один", "1", "12"), Row(QString::number(g2), "Два", "1", "12"),
                          Row(QString::number(g3), "Три", "1", "12")};
                d.rows[0].serial = "S1";
            }
            // With a card percent and card id 7, the sale writes a client_shops row, so the
            // card-purchase trigger is reached.
            d.cardPercent = 5;
            // Any trigger left from the previous round is dropped before the new one is created.
            // It is dropped again after the sale, so no later statement meets it.
            db().exec("DROP TRIGGER IF EXISTS sale_fault");
            db().exec(f.trigger);
            const QStringList before = snapshot();
            QList<UnsoldLine> unsold;
            EXPECT_FALSE(sell(d, SaleCash, card, unsold)) << f.what << saved;
            db().exec("DROP TRIGGER IF EXISTS sale_fault");
            EXPECT_EQ(snapshot(), before) << f.what << saved;
            EXPECT_TRUE(ui.log.join('\n').contains("fault")) << f.what << ui.log.join("\n").toStdString();
        }
    }
}

TEST_F(BasketSaleTest, CardPurchaseHoldsTheLineCostsAndHalfUpDiscounts)
{
    const int g = goods("Мелочь", "10", "0.10");
    BasketDraft d = NewBasket(ctx(seller), Qty("20"));
    d.rows = {Row(QString::number(g), "Мелочь", "1", "0,10"), Row("", "Работа", "1,5", "3,33")};
    d.cardPercent = 5;
    ActiveDiscountCard card;
    card.cardId = 4;
    card.percent = 5;
    card.ownerName = "Иванов";
    QList<UnsoldLine> unsold;
    ui.answerQuestion(true);
    BasketContext c = ctx(seller);
    ASSERT_TRUE(SellBasket(c, d, SaleCash, card, unsold));
    // 0,10 + 5,00 (1,5 × 3,33 = 4,995); discounts 0,005 → 0,01 and 0,24975 → 0,25
    EXPECT_EQ(count("SELECT COUNT(*) FROM client_shops WHERE id_card=4 AND summ=5.10 AND skidka=0.26 AND date=?", {today}), 1);
    // The confirmation question includes the card owner's name from ownerName.
    EXPECT_TRUE(ui.log.join('\n').contains("Вы точно хотите оформить продажу? Так же сумма будет зачислена клиенту ( Иванов ) на карту, продолжить?"))
        << ui.log.join("\n").toStdString();
}

TEST_F(BasketSaleTest, RefusalsBeforeTheQuestion)
{
    const int g = goods("Товар", "5");
    BasketDraft unsaved = NewBasket(ctx(seller), Qty("20"));
    unsaved.rows = {Row(QString::number(g), "Товар", "1", "12")};
    QList<UnsoldLine> unsold;
    BasketContext c = ctx(seller);
    // A non-cash sale of a basket that was never saved is refused with NonCashUnsaved.
    EXPECT_FALSE(SellBasket(c, unsaved, SaleNonCash, noCard, unsold));
    EXPECT_EQ(ui.messages().last(), SaleText::NonCashUnsaved);
    // A basket dated 2024-01-10 is refused for the seller as a closed period. Neither refusal
    // writes a prodal row.
    BasketDraft past = stored(basketWith(BasketFree, 2, {{g, "1"}}, QDate(2024, 1, 10)));
    EXPECT_FALSE(SellBasket(c, past, SaleCash, noCard, unsold));
    EXPECT_EQ(ui.messages().last(), SaleText::InfoTitle + " | " + RightsText::ClosedPeriodSell);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), 0);
    EXPECT_TRUE(ui.allAnswersUsed());
}

TEST_F(BasketSaleTest, AStaleTabIsRefusedAndDeletesNothing)
{
    const int g = goods("Товар", "5");
    const int b = basketWith(BasketReserve, 2, {{g, "2"}});
    BasketDraft a = stored(b);
    // stale is a copy taken before the sale. It still shows the basket as reserved after a later
    // sale has closed it.
    BasketDraft stale = a;
    QList<UnsoldLine> unsold;
    ASSERT_TRUE(sell(a, SaleCash, noCard, unsold));
    const QStringList after = snapshot();
    // Selling the stale copy as another user is refused with Closed. It deletes nothing of the
    // first sale, so the snapshot and the one prodal row stay.
    EXPECT_FALSE(sell(stale, SaleCash, noCard, unsold, &other));
    EXPECT_EQ(snapshot(), after);
    EXPECT_TRUE(ui.messages().contains(SaleText::ErrorTitle + " | " + SaleText::Closed));
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id_korzsp=?", {b}), 1);
}

TEST_F(BasketSaleTest, EditsOfASavedBasketAreSavedThenSoldFromTheStoredLines)
{
    const int g = goods("Товар", "5");
    BasketDraft d = stored(basketWith(BasketFree, 2, {{g, "1"}}));
    d.rows[0].quantity = "3";
    // dirty makes SellBasket store the edited rows first. The quantity sold is then read back from
    // korzina, so 3 leaves 5 - 3 = 2 and kolvo becomes 3.
    d.dirty = true;
    ui.answerQuestion(true); // no reserve question on the way
    QList<UnsoldLine> unsold;
    BasketContext c = ctx(seller);
    ASSERT_TRUE(SellBasket(c, d, SaleCash, noCard, unsold)) << ui.log.join("\n").toStdString();
    EXPECT_EQ(remaining(g), Qty("2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina WHERE id_korzsp=? AND kolvo=3", {d.id}), 1);
}

} // namespace

namespace {

TEST_F(SaleTest, InvoicePaidSellsWhatIsThereAndCloses)
{
    const int capped = goods("Мало", "2");
    const int later = goods("Позже", "5");
    // later's waybill is dated three days ahead, and its sale row below takes that date instead of
    // the payment date.
    db().exec("UPDATE ttnsp SET date=? WHERE id=(SELECT idsp FROM ttn WHERE id=?)", {today.addDays(3), later});
    const int gone = goods("Нет", "1");
    SellGoodsLine(db(), gone, SaleCash, 0, today, Qty("1"), 1);
    // The line order matters. capped's first line asks for 5 and gets the 2 there are. The id-0
    // line writes nothing. gone is sold out. capped's second line then finds nothing left.
    const int b = basketWith(BasketIssued, 3, {{capped, "5"}, {later, "1"}, {0, "1"}, {gone, "1"}, {capped, "1"}});
    db().exec("UPDATE korzsp SET id_users=NULL WHERE id=?", {b}); // an owner lost long ago
    const QDate pay = today.addDays(1);
    QList<UnsoldLine> unsold;
    // The test wraps SellInvoiceOnPayment in a ReadCommitted transaction. The function returns the
    // lines it could not sell instead of refusing the whole invoice.
    RunInTransaction(db(), Isolation::ReadCommitted, [&] { unsold = SellInvoiceOnPayment(db(), b, pay); });
    ASSERT_EQ(unsold.size(), 2);
    EXPECT_EQ(unsold[0].goodsId, gone);
    EXPECT_EQ(unsold[0].text, SaleText::Oversell);
    EXPECT_EQ(unsold[1].goodsId, capped); // its second line: nothing left (and already sold here)
    // The invoice sale is stored as typeprod 1. The NULL owner is written as user 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id_korzsp=? AND id_ttn=? AND kol=2 AND dateprod=? AND typeprod=1 "
                    "AND id_users=0",
                    {b, capped, pay}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id_korzsp=? AND id_ttn=? AND kol=1 AND dateprod=?",
                    {b, later, today.addDays(3)}),
              1);
    EXPECT_EQ(count("SELECT status FROM korzsp WHERE id=?", {b}), BasketClosed);
    EXPECT_EQ(stockStatus(capped), GoodsNone);
    // A closed invoice is left alone.
    const QStringList before = snapshot();
    // A second payment of the already closed invoice writes nothing and reports nothing unsold.
    RunInTransaction(db(), Isolation::ReadCommitted, [&] { unsold = SellInvoiceOnPayment(db(), b, pay); });
    EXPECT_TRUE(unsold.isEmpty());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SaleTest, CancelRestoresStockStatusAndSerialsExactly)
{
    const int g1 = goods("Один", "1");
    const int g2 = goods("Два", "5");
    const int untouched = goods("Чужой", "1");
    // This goods is not in the basket. Its hand-set status must survive the cancel.
    db().exec("UPDATE sklad SET status=2 WHERE id_ttn=?", {untouched}); // set by hand: not this basket's business
    // Serial A belongs to the basket line. Serial B, already at status 2, is not touched by the
    // sale or the cancel.
    db().exec("INSERT INTO serial (id_ttn,ser,dopinf,status) VALUES (?, 'A', '', 0), (?, 'B', '', 2)", {g1, g2});
    const int b = basketWith(BasketReserve, 2, {{g1, "1"}, {g2, "2"}});
    db().exec("UPDATE korzina SET serial='A' WHERE id_korzsp=? AND id_ttn=?", {b, g1});
    db().exec("INSERT INTO korzina_pay (id_korzsp,id_vipiski,summa) VALUES (?,1,36)", {b});
    const QStringList before = snapshot();
    BasketDraft d = *ReadStoredBasket(db(), b, Qty("20"));
    QList<UnsoldLine> unsold;
    ui.answerQuestion(true);
    BasketContext c = ctx(seller);
    ActiveDiscountCard card;
    ASSERT_TRUE(SellBasket(c, d, SaleCash, card, unsold));
    EXPECT_EQ(count("SELECT status FROM serial WHERE ser='A'"), 2);
    // A chief session for user 2, the basket's owner, which is allowed to cancel.
    BasketContext chief = ctx(BasketSessionOf(2, GroupChief));
    ASSERT_TRUE(CancelFromRegister(chief, b));
    // Cancelling undoes every prodal, sklad and serial change of the sale. Only the korzsp and
    // korzina_pay rows differ from the snapshot taken before it.
    QStringList after = snapshot();
    // What cancelling changes on purpose: the payment links go, the status is 0, the
    // payment date of the sale stays.
    QStringList expected = before;
    expected.removeIf([](const QString& l) { return l.startsWith("korzina_pay"); });
    for (QString& l : expected)
        if (l.startsWith(QStringLiteral("korzsp: %1|").arg(b)))
            l = QStringLiteral("korzsp: %1|0|%2").arg(b).arg(today.toString(Qt::ISODate));
    EXPECT_EQ(after, expected);
    EXPECT_EQ(stockStatus(untouched), GoodsNone);
}

TEST_F(SaleTest, CancelFromRegisterRules)
{
    const int g = goods("Товар", "5");
    const int own = basketWith(BasketClosed, 2, {{g, "1"}});
    const int past = basketWith(BasketClosed, 2, {{g, "1"}}, QDate(2024, 2, 1));
    SellGoodsLine(db(), g, SaleCash, own, today, Qty("1"), 2);
    const Session chief = BasketSessionOf(2, GroupChief);
    // Two sessions are refused with NoCancelRight: the seller, and a chief for user 3, who does
    // not own the basket.
    BasketContext asSeller = ctx(seller), asChief = ctx(chief), asOther = ctx(BasketSessionOf(3, GroupChief));
    EXPECT_FALSE(CancelFromRegister(asSeller, own));
    EXPECT_EQ(ui.messages().last(), SaleText::NoCancelRight);
    EXPECT_FALSE(CancelFromRegister(asOther, own));
    EXPECT_EQ(ui.messages().last(), SaleText::NoCancelRight);
    // The basket dated 2024-02-01 lies outside the open period even for the owner's chief. No
    // refusal removes the one prodal row, and the permitted cancel below deletes it.
    EXPECT_FALSE(CancelFromRegister(asChief, past));
    EXPECT_EQ(ui.messages().last(), RightsText::ClosedPeriodEdit);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), 1);
    EXPECT_TRUE(CancelFromRegister(asChief, own));
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), 0);
}

TEST_F(SaleTest, CorrectSaleRecord)
{
    const int g = goods("Товар", "10");
    const int mine = SellGoodsLine(db(), g, SaleCash, 0, today, Qty("2"), 2).recordId;
    SellGoodsLine(db(), g, SaleCard, 0, today, Qty("5"), 3);
    const int writeOff = SellGoodsLine(db(), g, SaleWriteOff, 0, today, Qty("1"), 2).recordId;
    const int b = basketWith(BasketClosed, 2, {});
    const int inBasket = SellGoodsLine(db(), g, SaleCash, b, today, Qty("1"), 2).recordId;
    // Admin and seller contexts for CorrectSaleRecord. Each case records its own message, so the
    // order of checks is shown by which message comes first.
    BasketContext a = ctx(admin), s = ctx(seller);
    struct Case {
        BasketContext* c;
        int record;
        const char* quantity;
        int kind;
        QString message;
    };
    const QList<Case> cases = {
        {&s, mine, "1", SaleCash, SaleText::CorrectAdminOnly},
        {&a, mine, "0", SaleCash, SaleText::CorrectZero},
        {&a, writeOff, "1", SaleCash, SaleText::CorrectWriteOff},
        {&a, inBasket, "1", SaleCash, SaleText::BasketRecord.arg(b)},
        {&a, mine, "1", SaleNonCash, SaleText::CorrectNonCash},
        // received 10, sold 9 in all, this record 2: at most 3
        {&a, mine, "3.001", SaleCash,
         "Вы установили количество товара слишком большое.\rНа складе только 10 ед.\rУже продано 9 ед.\r"
         "Максимально возможное количество единиц: 3"},
        {&a, mine, "3", SaleCredit, {}},
    };
    for (const Case& k : cases) {
        // The log is cleared so that value(0) is this case's first message.
        ui.log.clear();
        const bool ok = CorrectSaleRecord(*k.c, k.record, Qty(k.quantity), k.kind, today.addDays(1));
        EXPECT_EQ(ok, k.message.isEmpty()) << k.quantity;
        if (!k.message.isEmpty()) {
            EXPECT_EQ(ui.messages().value(0), k.message);
        }
    }
    // Only the last case went through. It stored quantity 3, kind 4 and the new date, and with 10
    // of 10 now sold the goods is empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id=? AND kol=3 AND typeprod=4 AND dateprod=?", {mine, today.addDays(1)}), 1);
    EXPECT_EQ(stockStatus(g), GoodsNone);
}

TEST_F(SaleTest, DeletingASaleRecord)
{
    const int g = goods("Станок", "2");
    const QDate into = today;
    // One unit written off into fixed assets (dated at the end of its 13 months), the other
    // sold for cash.
    const int asset = SellGoodsLine(db(), g, SaleWriteOff, 0, into, Qty("1"), 2).recordId;
    // The write-off is moved 13 months ahead and linked to an osn_sredstva row, so deleting it
    // later must also remove that row.
    db().exec("UPDATE prodal SET dateprod=? WHERE id=?", {into.addMonths(13), asset});
    db().exec("INSERT INTO osn_sredstva (id_ttn,date_vvod,srok_mes,shifr) VALUES (?,?,13,0)", {g, into});
    const int cash = SellGoodsLine(db(), g, SaleCash, 0, today, Qty("1"), 2).recordId;
    EXPECT_EQ(stockStatus(g), GoodsNone);
    BasketContext s = ctx(seller), o = ctx(other);
    // Another user may not delete the seller's cash record, and gets DeleteForeign.
    EXPECT_FALSE(DeleteSaleRecord(o, cash));
    EXPECT_EQ(ui.messages().last(), SaleText::DeleteForeign);
    // Deleting the cash sale frees one unit, so the stock status goes back to in stock. The asset
    // row belongs to the write-off and stays.
    ASSERT_TRUE(DeleteSaleRecord(s, cash));
    EXPECT_EQ(count("SELECT COUNT(*) FROM osn_sredstva"), 1); // the other unit's asset stays
    EXPECT_EQ(stockStatus(g), GoodsInStock);
    // The write-off is dated next year: outside the open period for a seller.
    EXPECT_FALSE(DeleteSaleRecord(s, asset));
    EXPECT_EQ(ui.messages().last(), RightsText::ClosedPeriodCorrect);
    BasketContext a = ctx(admin);
    db().exec("INSERT INTO materialy (id_prodal) VALUES (?)", {asset});
    // The admin may delete outside the open period. Deleting the write-off also removes its
    // osn_sredstva row and the materialy row pointing at it.
    ASSERT_TRUE(DeleteSaleRecord(a, asset));
    EXPECT_EQ(count("SELECT COUNT(*) FROM osn_sredstva"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM materialy"), 0);
    const int b = basketWith(BasketClosed, 2, {});
    const int inBasket = SellGoodsLine(db(), g, SaleCash, b, today, Qty("1"), 2).recordId;
    // A record that belongs to a basket cannot be deleted on its own. The message names the
    // basket.
    EXPECT_FALSE(DeleteSaleRecord(s, inBasket));
    EXPECT_EQ(ui.messages().last(), SaleText::BasketRecord.arg(b));
}

TEST_F(SaleTest, ReturnToTheOneSupplier)
{
    const int g1 = goods("Один", "5");
    const int g2 = goods("Два", "5", "30.00", "10");
    const int otherSupplier = goods("Чужой", "5");
    // This goods is moved to supplier 9, so mixing it with g1 gives two suppliers.
    db().exec("UPDATE ttnsp SET id_klients=9 WHERE id=(SELECT idsp FROM ttn WHERE id=?)", {otherSupplier});
    db().exec("INSERT INTO klients (id,organization,fio,type_client) VALUES (9,'ООО \"Другой\"','',2)");
    BasketContext c = ctx(seller);
    struct Case {
        const char* what;
        QList<BasketRow> rows;
        QString message;
    };
    // Refused returns keep the sale kind as it was and leave every row's price unchanged.
    const QList<Case> refused = {
        {"empty", {Row("", "Услуга", "1", "5")}, SaleText::ReturnEmpty},
        {"two suppliers", {Row(QString::number(g1), "Один", "1", "12"), Row(QString::number(otherSupplier), "Чужой", "1", "12")},
         SaleText::ReturnTwoSuppliers},
    };
    for (const Case& k : refused) {
        BasketDraft d = NewBasket(c, Qty("20"));
        d.name = "к";
        d.rows = k.rows;
        int kind = SaleCash;
        EXPECT_FALSE(ReturnToSupplier(c, d, kind)) << k.what;
        EXPECT_EQ(ui.messages().last(), k.message) << k.what;
        EXPECT_EQ(kind, SaleCash);
        for (int i = 0; i < k.rows.size(); ++i)
            EXPECT_EQ(d.rows[i].price, k.rows[i].price) << k.what;
    }
    for (const char* name : {"Партия", "Возврат мелочи"}) {
        BasketDraft d = NewBasket(c, Qty("20"));
        d.name = QString::fromUtf8(name);
        d.rows = {Row(QString::number(g1), "Один", "1", "12"), Row(QString::number(g2), "Два", "2", "30")};
        int kind = SaleCash;
        ASSERT_TRUE(ReturnToSupplier(c, d, kind)) << ui.log.join("\n").toStdString();
        // An accepted return switches the kind to SaleWriteOff, rewrites both prices to 8.00,
        // turns the basket to the Vat layout and saves it, so dirty is cleared.
        EXPECT_EQ(kind, SaleWriteOff);
        // A name that already contains "озврат" is kept. Any other name gets the "Возврат_"
        // prefix.
        const QString expectedName = QString::fromUtf8(name).contains("озврат") ? QString::fromUtf8(name)
                                                                               : "Возврат_" + QString::fromUtf8(name);
        EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp WHERE id=? AND name=? AND id_klients=1 AND snds=1 AND stoim=27.20",
                        {d.id, expectedName}),
                  1)
            << name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM korzina WHERE id_korzsp=? AND cena=8.00", {d.id}), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM korzina WHERE id_korzsp=? AND nds=10", {d.id}), 1);
        EXPECT_EQ(d.layout, BasketLayout::Vat);
        EXPECT_FALSE(d.dirty);
    }
}

} // namespace

namespace {

TEST_F(SaleTest, DirectSaleAndTheWriteOffHooks)
{
    const int g = goods("Бумага", "10");
    BasketContext c = ctx(seller);
    // Refusals: nothing written, the message shown.
    EXPECT_EQ(DirectSale(c, g, SaleNonCash, today, Qty("1")), 0);
    EXPECT_EQ(ui.messages().last(), SaleText::NonCashDirect);
    EXPECT_EQ(DirectSale(c, g, SaleCash, QDate(2024, 1, 31), Qty("1")), 0);
    EXPECT_EQ(ui.messages().last(), RightsText::ClosedPeriodSell);
    EXPECT_EQ(DirectSale(c, g, SaleCash, today, Qty("11")), 0);
    EXPECT_EQ(ui.messages().last(), "ОШИБКА! " + SaleText::Oversell);
    // Quantities are rounded to three decimals. 1.0005 becomes 1 and 1.0015 becomes 1.002.
    EXPECT_EQ(RoundSaleQuantity(Qty("1.0005")), Qty("1"));
    EXPECT_EQ(RoundSaleQuantity(Qty("1.0015")), Qty("1.002"));

    const int cash = DirectSale(c, g, SaleCard, today, Qty("1.5"));
    ASSERT_NE(cash, 0);
    EXPECT_EQ(ui.messages().last(), SaleText::InfoTitle + " | " + SaleText::SoldDirect);

    // Kind 5: the choice comes first; cancelling it writes nothing.
    WriteOffHooks hooks;
    QList<int> booked;
    std::optional<WriteOffChoice> answer;
    // ask runs before anything is written. A nullopt answer cancels the write-off, and book is
    // never called.
    hooks.ask = [&](int goodsId, const Amount& q) {
        EXPECT_EQ(goodsId, g);
        EXPECT_EQ(q, Qty("1"));
        return answer;
    };
    // book runs inside the sale's transaction with the new record id. Its inserts and any
    // exception therefore commit or roll back together with the prodal row.
    hooks.book = [&](Database& db, int recordId, int goodsId, const QDate& date, const WriteOffChoice& choice) {
        EXPECT_TRUE(db.inTransaction());
        EXPECT_EQ(goodsId, g);
        EXPECT_EQ(date, today);
        booked << recordId;
        if (choice.kind == WriteOffChoice::Consumables)
            db.exec("INSERT INTO materialy (id_prodal) VALUES (?)", {recordId});
        if (choice.kind == WriteOffChoice::FixedAsset)
            throw DbError("отказ сервера");
    };
    // answer is still empty here, so this write-off is cancelled at the question.
    EXPECT_EQ(DirectSale(c, g, SaleWriteOff, today, Qty("1"), hooks), 0);
    EXPECT_TRUE(booked.isEmpty());
    answer = WriteOffChoice{WriteOffChoice::Consumables, 1, 0};
    const int consumed = DirectSale(c, g, SaleWriteOff, today, Qty("1"), hooks);
    ASSERT_NE(consumed, 0);
    EXPECT_EQ(booked, QList<int>{consumed});
    EXPECT_EQ(ui.messages().last(), SaleText::InfoTitle + " | " + SaleText::WrittenOff);
    EXPECT_EQ(count("SELECT COUNT(*) FROM materialy WHERE id_prodal=?", {consumed}), 1);
    // A failing bookkeeping takes the write-off back with it.
    answer = WriteOffChoice{WriteOffChoice::FixedAsset, 13, 0};
    // book was called, but its DbError rolls the write-off back. Only the card sale of 1.5 and the
    // consumables write-off of 1 remain, so 10 - 2.5 = 7.5.
    EXPECT_EQ(DirectSale(c, g, SaleWriteOff, today, Qty("1"), hooks), 0);
    EXPECT_EQ(booked.size(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), 2);
    EXPECT_EQ(remaining(g), Qty("7.5"));
}

} // namespace
