/*
 * Turns a card's purchases over the last twelve months into a discount percent, and fills or binds
 * the session's ActiveDiscountCard. LookupDiscountCard finds a card by its number, sums its
 * purchases with CardPurchases, rates them with DiscountPercent and reads the owner's name.
 * LoadClientCard finds a person's card number and passes it to the same lookup. BindDiscountCard
 * asks through Interaction before it writes the active card's owner, and it changes the binding
 * inside one transaction.
 */
#include "counterparties/discount_cards.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "counterparties/clients.h"
#include "counterparties/texts.h"
#include "db/connection.h"

#include <QSqlQuery>

int DiscountPercent(Amount purchases, int minPercent)
{
    struct Step {
        int roubles;
        int percent;
    };
    // The steps run from the highest threshold down, and the first one reached wins. For example,
    // 350.00 fails 500 and 400 and stops at 300, giving 3. 150.00 reaches no step and gives 0
    // before the minimum is applied.
    static constexpr Step steps[] = {{500, 5}, {400, 4}, {300, 3}, {200, 2}};
    int percent = 0;
    for (const Step& s : steps) {
        if (purchases >= Amount::fromInt(s.roubles)) {
            percent = s.percent;
            break;
        }
    }
    // The card's own minimum is a floor, not a bonus. With purchases of 350.00 and minPercent 4
    // the result is 4; with minPercent 2 it is 3.
    return percent < minPercent ? minPercent : percent;
}

Amount CardPurchases(Database& db, const Clock& clock, int cardId)
{
    // Because the query uses date> rather than date>=, purchases made on the day exactly twelve
    // months back are left out.
    const QDate since = clock.today().addMonths(-12);
    return AmountValue(db.scalar(QStringLiteral("SELECT SUM(summ) FROM client_shops WHERE id_card=? AND date>?"),
                                 {cardId, since}));
}

int LookupDiscountCard(Database& db, const Clock& clock, const QString& number, ActiveDiscountCard& active)
{
    // The active card is cleared first, so a query that throws or finds nothing leaves no card
    // active. The result is built in found and copied into active only after every query has
    // succeeded.
    active.reset();
    ActiveDiscountCard found;
    {
        // If a number appears more than once, the card with the lowest id is used. The typed
        // number is matched after trimming, and the card keeps the number as it is stored.
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, min_proc, number FROM discount_card WHERE number=? "
                                             "ORDER BY id LIMIT 1"),
                              {number.trimmed()});
        if (!q.next())
            return 0;
        found.cardId = q.value(0).toInt();
        found.number = q.value(2).toString();
        found.percent = DiscountPercent(CardPurchases(db, clock, found.cardId), q.value(1).toInt());
    }
    // A card with no owner, or one whose owner row no longer exists, yields a null name. That
    // becomes the empty ownerName that marks the card as unbound.
    found.ownerName = db.scalar(QStringLiteral("SELECT (SELECT fio FROM klients WHERE klients.id=discount_card.id_klients) "
                                               "FROM discount_card WHERE id=?"),
                                {found.cardId})
                          .toString();
    active = found;
    return active.cardId;
}

int LoadClientCard(Database& db, const Clock& clock, int clientId, ActiveDiscountCard& active)
{
    // Id 0 leaves the active card as it is and returns its id.
    if (clientId == 0)
        return active.cardId;
    const QVariant number =
        db.scalar(QStringLiteral("SELECT number FROM discount_card WHERE id_klients=? ORDER BY id LIMIT 1"), {clientId});
    // When the person has no card, the active card is cleared rather than left over from an
    // earlier sale.
    if (!number.isValid()) {
        active.reset();
        return 0;
    }
    return LookupDiscountCard(db, clock, number.toString(), active);
}

bool BindDiscountCard(Database& db, Interaction& ui, ActiveDiscountCard& active, int clientId)
{
    if (!active.isSet() || clientId == 0)
        return false;
    const std::optional<ClientRecord> client = LoadClient(db, clientId);
    if (!client)
        return false;
    // Only private persons can hold a card; the refusal is shown and nothing is written.
    if (client->typeClient != ClientPrivate) {
        ui.information(ClientText::RegisterCaption, ClientText::BindPrivateOnly);
        return false;
    }
    QSqlQuery card = db.exec(QStringLiteral("SELECT number, id_klients, (SELECT fio FROM klients WHERE "
                                            "klients.id=discount_card.id_klients) FROM discount_card WHERE id=?"),
                             {active.cardId});
    // The card may have been deleted after it was made active.
    if (!card.next()) {
        ui.information(ClientText::RegisterCaption, ClientText::CardGone);
        return false;
    }
    const QString number = card.value(0).toString();
    const int owner = card.value(1).toInt();
    const QString ownerName = card.value(2).toString();
    const QVariant earlier = db.scalar(
        QStringLiteral("SELECT number FROM discount_card WHERE id_klients=? AND id<>? ORDER BY id LIMIT 1"),
        {clientId, active.cardId});

    // When the current owner has no name, the question shows the owner's id instead, for example
    // "42".
    QString text = owner != 0 && owner != clientId
        ? ClientText::RebindCardQuestion(number, ownerName.isEmpty() ? QString::number(owner) : ownerName, client->fio)
        : ClientText::BindCardQuestion(number, client->fio);
    if (earlier.isValid())
        text += ClientText::PreviousCardReleased(earlier.toString());
    if (!ui.question(text).accepted)
        return false;

    // The card row is locked first, then the person's other cards are released, then this card is
    // bound. As a result, the person ends the transaction with exactly this card.
    RunInTransaction(db, [&] {
        db.exec(QStringLiteral("SELECT id FROM discount_card WHERE id=? FOR UPDATE"), {active.cardId});
        db.execute(QStringLiteral("UPDATE discount_card SET id_klients=0 WHERE id_klients=? AND id<>?"),
                   {clientId, active.cardId});
        db.execute(QStringLiteral("UPDATE discount_card SET id_klients=? WHERE id=?"), {clientId, active.cardId});
    });
    // Keeps the active card's owner in step with the database, so the card window shows the new
    // owner.
    active.ownerName = client->fio;
    ui.information(ClientText::RegisterCaption, ClientText::Done);
    return true;
}
