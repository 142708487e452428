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
