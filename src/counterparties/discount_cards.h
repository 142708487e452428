#pragma once

#include "core/amount.h"

#include <QString>

class Clock;
class Database;
class Interaction;

// The discount card in use for the current sale. Whoever owns the session holds one;
// the card window sets it, the basket, sale and order code read it and reset it when a
// sale is finished, a new basket is started or an order is paid by card.
struct ActiveDiscountCard {
    int cardId = 0; // 0: no card
    QString number;
    int percent = 0;
    QString ownerName; // empty when the card is not bound

    bool isSet() const { return cardId != 0; }
    void reset() { *this = ActiveDiscountCard(); }
};

// The percent a card earns with `purchases` bought on it over the last twelve months:
// 2 from 200.00, 3 from 300.00, 4 from 400.00, 5 from 500.00, never less than `minPercent`.
int DiscountPercent(Amount purchases, int minPercent);

// The sum of the card's purchases dated within the twelve months before today
// (the day exactly twelve months back no longer counts).
Amount CardPurchases(Database& db, const Clock& clock, int cardId);

// Makes the card with this number the active one and returns its id; with no such card
// the active card is cleared and 0 returned. A failing query leaves no active card and
// throws DbError.
int LookupDiscountCard(Database& db, const Clock& clock, const QString& number, ActiveDiscountCard& active);

// Makes the card of counterparty `clientId` the active one (nothing for id 0). A person
// without a card leaves no active card and an empty number. Returns the card id.
int LoadClientCard(Database& db, const Clock& clock, int clientId, ActiveDiscountCard& active);

// Binds the active card to the private person `clientId` after asking; a card bound to
// someone else says so in the question, and the person's earlier card, if any, is
// released, so that one person keeps one card. True when bound ("Выполнено!" shown).
bool BindDiscountCard(Database& db, Interaction& ui, ActiveDiscountCard& active, int clientId);
