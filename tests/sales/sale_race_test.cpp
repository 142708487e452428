/*
 * Races two threads to sell the single unit of fresh goods. Each thread has its own Database
 * connection and a different user id. The race runs for 15 rounds. In each round exactly one sale
 * must succeed, the other must be refused with Oversell, and the stock must end at zero with
 * status GoodsNone.
 */
#include "sale_fixture.h"

#include "print_qstring.h"

#include <atomic>
#include <thread>

namespace {

// Two workstations selling the last unit of the same goods at the same moment.
TEST_F(SaleTest, TheLastUnitIsSoldOnceEachRound)
{
    const DbSettings dbs = settings();
    for (int round = 0; round < 15; ++round) {
        const int g = goods(QStringLiteral("Последний %1").arg(round), "1");
        std::atomic<int> ready{0};
        SoldLine results[2];
        const auto sell = [&](int which) {
            std::unique_ptr<Database> conn = Database::open(dbs);
            // Each connection is opened before the thread counts itself ready. The spin loop that
            // follows holds both threads until both connections exist, so the two sales start as
            // close together as possible.
            ++ready;
            while (ready < 2) {
            }
            results[which] = SellGoodsLine(*conn, g, SaleCash, 0, today, Qty("1"), 2 + which);
        };
        std::thread a(sell, 0), b(sell, 1);
        a.join();
        b.join();
        EXPECT_EQ(results[0].ok() + results[1].ok(), 1) << round;
        // Whichever side lost, its error text is the one checked against Oversell.
        const QString refusal = results[0].ok() ? results[1].error : results[0].error;
        EXPECT_EQ(refusal, SaleText::Oversell) << round;
        EXPECT_EQ(remaining(g), Amount()) << round;
        EXPECT_EQ(stockStatus(g), GoodsNone) << round;
    }
}

} // namespace
