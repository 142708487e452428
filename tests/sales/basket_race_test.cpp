/*
 * Runs two SaveBasket calls at the same time, each on its own thread with its own database
 * connection and scripted interaction, to check that stock and reserve checks hold under
 * concurrency. In the first test, two identical drafts compete for a single unit: both save, but
 * exactly one ends up reserved, and the other sees the out-of-stock message. In the second test,
 * two reserved baskets hold the same two goods in opposite row order and grow together over three
 * rounds; both saves must succeed every time. Each thread fills an Outcome, and the test reads it
 * only after joining.
 */
#include "basket_fixture.h"

#include "print_qstring.h"

#include <QSqlQuery>
#include <thread>

namespace {

Amount A(const char* text)
{
    return Amount::parse(QString::fromUtf8(text)).value();
}

// Two workstations saving at the same moment, each on its own connection and thread.
class BasketRaceTest : public BasketTest {
protected:
    // Written only by its own thread and read after join, so it needs no locking.
    struct Outcome {
        bool saved = false;
        int status = -1;
        QStringList messages;
    };
    // Saves `d` as `s` on a connection of its own; `reserve` answers the reserve question.
    std::thread saveOnOwnConnection(BasketDraft d, const Session& s, bool reserve, Outcome& out)
    {
        // The settings are copied before the thread starts, so the thread never reads the
        // fixture's settings.
        const DbSettings dbs = settings();
        // The draft is captured by value and the lambda is mutable, so SaveBasket can change this
        // copy's status. The session and the Outcome are captured by reference, so they must
        // outlive the join.
        return std::thread([this, d, &s, reserve, &out, dbs]() mutable {
            // A connection per thread keeps the two saves in separate database sessions.
            std::unique_ptr<Database> db = Database::open(dbs);
            ScriptedInteraction ui;
            // One queued yes answers the reserve question; with no answer queued, the save runs
            // without a reserve reply.
            if (reserve)
                ui.answerYesNo(true);
            BasketContext c{*db, s, clock, ui};
            out.saved = SaveBasket(c, d);
            // The status is read from the draft after saving, so it shows what SaveBasket settled
            // on.
            out.status = d.status;
            out.messages = ui.messages();
        });
    }
};

TEST_F(BasketRaceTest, TheLastUnitIsReservedOnce)
{
    const int g = goods("Последний", "1");
    BasketDraft a = NewBasket(ctx(seller), A("20"));
    a.rows = {Row(QString::number(g), "Последний", "1", "12")};
    // A copy of the same unsaved draft, so both saves ask for the one unit in stock.
    BasketDraft b = a;
    Outcome oa, ob;
    std::thread ta = saveOnOwnConnection(a, seller, true, oa);
    std::thread tb = saveOnOwnConnection(b, other, true, ob);
    ta.join();
    tb.join();
    EXPECT_TRUE(oa.saved);
    EXPECT_TRUE(ob.saved);
    // Adding the two booleans counts the reserved outcomes.
    EXPECT_EQ((oa.status == BasketReserve) + (ob.status == BasketReserve), 1) << oa.status << ob.status;
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp WHERE status=1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzsp"), 2); // two ids
    // The refused side is whichever save did not end up reserved.
    const QStringList refused = oa.status == BasketReserve ? ob.messages : oa.messages;
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_EQ(refused.last(), "Последний\n-> Столько (1 шт.) нет на складе.\n-> В резерве: 1");
}

TEST_F(BasketRaceTest, TwoReservedBasketsGrowingInOppositeOrderBothFinish)
{
    const int g1 = goods("Первый", "10");
    const int g2 = goods("Второй", "10");
    // Builds a reserved basket of one unit of each goods item, reads it back, and raises both rows
    // to 3. Basket a lists g1 first and basket b lists g2 first, so the two saves touch the goods
    // in opposite orders.
    const auto reserved = [&](int owner, int first, int second) {
        const int id = storedBasket(BasketReserve, owner, first, "1");
        db().exec("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (?,?,'т',1,1)", {id, second});
        std::optional<BasketDraft> d = ReadStoredBasket(db(), id, A("20"));
        d->rows = {Row(QString::number(first), "т", "3", "1"), Row(QString::number(second), "т", "3", "1")};
        return *d;
    };
    const BasketDraft a = reserved(2, g1, g2);
    const BasketDraft b = reserved(3, g2, g1);
    for (int round = 0; round < 3; ++round) {
        // Round 0 saves the drafts as built; later rounds reload them.
        BasketDraft da = a, db2 = b;
        if (round > 0) { // the stamps moved on with the last round's save
            da = *ReadStoredBasket(db(), a.id, A("20"));
            db2 = *ReadStoredBasket(db(), b.id, A("20"));
            // Round 1 asks for 4 of each item and round 2 for 5.
            da.rows[0].quantity = da.rows[1].quantity = QString::number(3 + round);
            db2.rows[0].quantity = db2.rows[1].quantity = QString::number(3 + round);
        }
        Outcome oa, ob;
        std::thread ta = saveOnOwnConnection(da, seller, false, oa);
        std::thread tb = saveOnOwnConnection(db2, other, false, ob);
        ta.join();
        tb.join();
        EXPECT_TRUE(oa.saved) << round << oa.messages.join("|").toStdString();
        EXPECT_TRUE(ob.saved) << round << ob.messages.join("|").toStdString();
    }
    // After the last round each basket holds 5 of g1, and 5 + 5 = 10 equals the stock received.
    EXPECT_EQ(count("SELECT SUM(kolvo) FROM korzina WHERE id_ttn=?", {g1}), 10);
}

} // namespace
