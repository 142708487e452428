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
        EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), before + (c.error.isEmpty() ? 1 : 0)) << c.what;
        if (c.error.isEmpty()) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM prodal WHERE id=? AND id_ttn=? AND kol=? AND typeprod=? AND id_korzsp=?",
                            {r.recordId, c.goods, QString::fromLatin1(c.quantity), c.kind, c.basket}),
                      1)
                << c.what;
        } else {
            EXPECT_EQ(r.recordId, 0) << c.what;
        }
    }
    EXPECT_EQ(stockStatus(g5), GoodsInStock); // 2 left
    EXPECT_EQ(stockStatus(half), GoodsNone);
    EXPECT_EQ(remaining(half), Amount());
}

TEST_F(SaleTest, ABasketsOwnReserveDoesNotBlockItsLine)
{
    const int g = goods("Весь", "2");
    const int b = basketWith(BasketReserve, 2, {{g, "2"}});
    EXPECT_EQ(SellGoodsLine(db(), g, SaleCash, b, today, Qty("2"), 2).error, QString());
    EXPECT_EQ(stockStatus(g), GoodsNone);
}

} // namespace

namespace {

class BasketSaleTest : public SaleTest {
protected:
    ActiveDiscountCard noCard;
    BasketDraft stored(int id)
    {
        std::optional<BasketDraft> d = ReadStoredBasket(db(), id, Qty("20"));
        EXPECT_TRUE(d.has_value());
        return d.value_or(BasketDraft{});
    }
    bool sell(BasketDraft& d, int kind, const ActiveDiscountCard& card, QList<UnsoldLine>& unsold,
              const Session* as = nullptr)
    {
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
    EXPECT_EQ(count("SELECT status FROM serial WHERE id_ttn=?", {g1}), 2);
    EXPECT_EQ(ui.messages().last(), SaleText::BasketTitle + " | " + SaleText::Sold);
}

TEST_F(BasketSaleTest, OneFailingLineWritesNothingAndListsEveryFailure)
{
    const int g1 = goods("Есть", "5");
    const int g2 = goods("Мало", "1");
    const int g3 = goods("Нет", "1");
    SellGoodsLine(db(), g3, SaleCash, 0, today, Qty("1"), 1);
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
        ASSERT_EQ(unsold.size(), 2) << saved;
        EXPECT_EQ(unsold[0].goodsId, g2);
        EXPECT_EQ(unsold[0].text, SaleText::Oversell);
        EXPECT_EQ(unsold[1].goodsId, g3);
        EXPECT_EQ(unsold[1].text, SaleText::Oversell);
        EXPECT_EQ(snapshot(), before) << saved;
        EXPECT_EQ(ui.messages().last(), SaleText::ErrorTitle + " | " + SaleText::SaleCancelled);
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
            d.cardPercent = 5;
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
    EXPECT_FALSE(SellBasket(c, unsaved, SaleNonCash, noCard, unsold));
    EXPECT_EQ(ui.messages().last(), SaleText::NonCashUnsaved);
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
    BasketDraft stale = a;
    QList<UnsoldLine> unsold;
    ASSERT_TRUE(sell(a, SaleCash, noCard, unsold));
    const QStringList after = snapshot();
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
    d.dirty = true;
    ui.answerQuestion(true);
    ui.answerYesNo(false); // no reserve
    QList<UnsoldLine> unsold;
    BasketContext c = ctx(seller);
    ASSERT_TRUE(SellBasket(c, d, SaleCash, noCard, unsold)) << ui.log.join("\n").toStdString();
    EXPECT_EQ(remaining(g), Qty("2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina WHERE id_korzsp=? AND kolvo=3", {d.id}), 1);
}

} // namespace
