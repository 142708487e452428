/*
 * Tests the discount card functions against a test database. LookupDiscountCard and LoadClientCard
 * fill an ActiveDiscountCard and return the card id. CardPurchases sums a card's purchases over
 * the last twelve months as seen by a FixedClock. BindDiscountCard asks through a
 * ScriptedInteraction before giving a card to a person. The fixture helpers write rows straight
 * into discount_card, client_shops and klients, so each test builds only the cards, purchases and
 * people it needs, and the clock stays at 15 June 2024 10:30 on every run.
 */
#include "core/clock.h"
#include "counterparties/clients.h"
#include "counterparties/discount_cards.h"
#include "counterparties/texts.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

namespace {

class DiscountCardTest : public DbTest {
protected:
    FixedClock clock{QDateTime(QDate(2024, 6, 15), QTime(10, 30))};

    // Returns the new card's id; owner 0 leaves the card without a person, which ownerOf later
    // reads back as 0.
    int addCard(const QString& number, int minProc = 1, int owner = 0)
    {
        return int(db().insert(QStringLiteral("INSERT INTO discount_card (number, min_proc, id_klients) VALUES (?,?,?)"),
                               {number, minProc, owner}));
    }
    void addPurchase(int card, const QDate& date, const QString& sum)
    {
        db().exec(QStringLiteral("INSERT INTO client_shops (date, id_card, summ, skidka) VALUES (?,?,?,0)"),
                  {date, card, sum});
    }
    // Only name and client type vary between the people these tests need; the phone is a constant.
    int addPerson(const QString& fio, int type = ClientPrivate)
    {
        return int(db().insert(QStringLiteral("INSERT INTO klients (fio, type_client, phone) VALUES (?,?,'1')"), {fio, type}));
    }
};

TEST_F(DiscountCardTest, PercentFromTheYearsPurchases)
{
    struct Case {
        const char* purchases;
        int minProc;
        int expected;
    };
    // Expected percent per yearly total: 199.99 gives 1, 200.00 and 299.99 give 2, 300.00 gives 3,
    // 499.99 gives 4 and 650.00 gives 5. A min_proc of 7, above what 650.00 earns, wins. A card
    // with min_proc 0 and zero purchases gets 0, and a card with no purchase rows at all gets its
    // min_proc.
    const Case cases[] = {
        {"199.99", 1, 1}, {"200.00", 1, 2}, {"299.99", 1, 2}, {"300.00", 1, 3},
        {"499.99", 1, 4}, {"650.00", 1, 5}, {"650.00", 7, 7}, {"0", 0, 0}, {nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        // The number joins min_proc and the total, e.g. "N7650.00" or "N1none", so each case gets
        // its own card even where totals repeat.
        const QString number = QStringLiteral("N%1%2").arg(c.minProc).arg(QString::fromLatin1(c.purchases ? c.purchases : "none"));
        const int card = addCard(number, c.minProc);
        if (c.purchases) {
            // Split over two days to check that the purchases are summed.
            const Amount total = *Amount::parse(QString::fromLatin1(c.purchases));
            // Half of the whole part goes on 2 January and the rest on the clock's day, e.g.
            // 199.99 becomes 99.00 plus 100.99, and 650.00 becomes 325.00 plus 325.00.
            const Amount first = Amount::fromInt(total.wholePart() / 2);
            addPurchase(card, QDate(2024, 1, 2), first.toPlainText(2));
            addPurchase(card, QDate(2024, 6, 15), (total - first).toPlainText(2));
        }
        ActiveDiscountCard active;
        EXPECT_EQ(LookupDiscountCard(db(), clock, number, active), card) << number.toStdString();
        EXPECT_EQ(active.percent, c.expected) << number.toStdString();
        EXPECT_EQ(active.number, number);
    }
}

TEST_F(DiscountCardTest, TwelveMonthEdge)
{
    const int card = addCard(QStringLiteral("100"));
    addPurchase(card, QDate(2023, 6, 15), QStringLiteral("300")); // exactly twelve months back: no longer counts
    // The next day is inside the window, so at 15 June 2024 only the 200 counts, giving 2 percent.
    addPurchase(card, QDate(2023, 6, 16), QStringLiteral("200"));
    EXPECT_EQ(CardPurchases(db(), clock, card), Amount::fromInt(200));
    ActiveDiscountCard active;
    LookupDiscountCard(db(), clock, QStringLiteral("100"), active);
    EXPECT_EQ(active.percent, 2);
    // One day earlier the window reaches back to 15 June 2023, so both purchases count: 300 plus
    // 200 is 500.
    clock.set(QDateTime(QDate(2024, 6, 14), QTime(23, 59)));
    EXPECT_EQ(CardPurchases(db(), clock, card), Amount::fromInt(500));
}

TEST_F(DiscountCardTest, LookupAndLoadByClient)
{
    const int anna = addPerson(QStringLiteral("Сидорова Анна"));
    const int bob = addPerson(QStringLiteral("Без Карты"));
    const int card = addCard(QStringLiteral("555"), 3, anna);

    ActiveDiscountCard active;
    // With no purchases the percent is the card's min_proc of 3.
    EXPECT_EQ(LoadClientCard(db(), clock, anna, active), card);
    EXPECT_EQ(active.number, QStringLiteral("555"));
    EXPECT_EQ(active.percent, 3);
    EXPECT_EQ(active.ownerName, QStringLiteral("Сидорова Анна"));

    // Id 0 changes nothing; a person without a card leaves no active card.
    EXPECT_EQ(LoadClientCard(db(), clock, 0, active), card);
    EXPECT_EQ(LoadClientCard(db(), clock, bob, active), 0);
    EXPECT_FALSE(active.isSet());
    EXPECT_EQ(active.number, QString());
    EXPECT_EQ(active.percent, 0);

    // An unknown number clears the card that was active.
    LookupDiscountCard(db(), clock, QStringLiteral("555"), active);
    EXPECT_EQ(LookupDiscountCard(db(), clock, QStringLiteral("556"), active), 0);
    EXPECT_FALSE(active.isSet());
    EXPECT_EQ(active.percent, 0);
}

TEST_F(DiscountCardTest, BindingAsksAndKeepsOneCardPerPerson)
{
    const int anna = addPerson(QStringLiteral("Сидорова Анна"));
    const int bob = addPerson(QStringLiteral("Петров Борис"));
    const int firm = addPerson(QStringLiteral("ООО"), ClientLegal);
    const int annas = addCard(QStringLiteral("10"), 1, anna);
    const int free = addCard(QStringLiteral("20"));
    // Reads the owner column from the table, so each check sees what BindDiscountCard stored
    // rather than what the active card holds.
    const auto ownerOf = [&](int card) {
        return db().scalar(QStringLiteral("SELECT id_klients FROM discount_card WHERE id=?"), {card}).toInt();
    };

    ActiveDiscountCard active;
    {
        SCOPED_TRACE("no active card: nothing");
        ScriptedInteraction ui;
        // Without an active card the call returns false before showing anything, so the log stays
        // empty.
        EXPECT_FALSE(BindDiscountCard(db(), ui, active, bob));
        EXPECT_TRUE(ui.log.isEmpty());
    }
    LookupDiscountCard(db(), clock, QStringLiteral("20"), active);
    {
        SCOPED_TRACE("\"Не\" binds nothing");
        ScriptedInteraction ui;
        // The queued false answers the bind question, and the card keeps owner 0.
        ui.answerQuestion(false);
        EXPECT_FALSE(BindDiscountCard(db(), ui, active, bob));
        EXPECT_EQ(ui.messages(), QStringList{ClientText::BindCardQuestion(QStringLiteral("20"), QStringLiteral("Петров Борис"))});
        EXPECT_EQ(ownerOf(free), 0);
    }
    {
        SCOPED_TRACE("a free card");
        ScriptedInteraction ui;
        ui.answerQuestion(true);
        EXPECT_TRUE(BindDiscountCard(db(), ui, active, bob));
        EXPECT_EQ(ui.messages().last(), ClientText::Done);
        EXPECT_EQ(ownerOf(free), bob);
        EXPECT_EQ(active.ownerName, QStringLiteral("Петров Борис"));
    }
    {
        SCOPED_TRACE("someone else's card: the question says whose; the person's own card is released");
        LookupDiscountCard(db(), clock, QStringLiteral("10"), active);
        ScriptedInteraction ui;
        ui.answerQuestion(true);
        EXPECT_TRUE(BindDiscountCard(db(), ui, active, bob));
        // The rebind question names the card, its current owner and the new one, with the note
        // that the person's earlier card 20 is freed appended to the same message.
        EXPECT_EQ(ui.messages().first(),
                  ClientText::RebindCardQuestion(QStringLiteral("10"), QStringLiteral("Сидорова Анна"),
                                                 QStringLiteral("Петров Борис"))
                      + ClientText::PreviousCardReleased(QStringLiteral("20")));
        EXPECT_EQ(ownerOf(annas), bob);
        EXPECT_EQ(ownerOf(free), 0);
        // After taking card 10, the person owns exactly one card.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM discount_card WHERE id_klients=?"), {bob}).toInt(), 1);
    }
    {
        SCOPED_TRACE("legal entities get no card");
        ScriptedInteraction ui;
        // No answer is queued: for a legal entity only the private-only message is shown, with no
        // question, and card 10 stays where it was.
        EXPECT_FALSE(BindDiscountCard(db(), ui, active, firm));
        EXPECT_EQ(ui.messages(), QStringList{ClientText::BindPrivateOnly});
        EXPECT_EQ(ownerOf(annas), bob);
    }
}

} // namespace
