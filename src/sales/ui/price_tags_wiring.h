#pragma once

#include "sales/price_tags.h"

class BasketWindows;
class Clock;
class Database;
class Interaction;
class Settings;
class TPrintCeni;
class WarehouseTab;
struct Session;

// What the command "Ценники" works with in a session.
struct PriceTagSession {
    Database& db;
    const Session& session;
    const Settings& settings;
    Interaction& ui;
    const Clock& clock;
};

// On the warehouse tab: the paper question for more than 256 rows, then the window
// `TPrintCeni` with every row of the search (not only those fetched on screen); its
// "Печать" makes the sheet.
void StartWarehousePriceTags(PriceTagSession& s, WarehouseTab& tab, TPrintCeni& window);
// "Печать" of the window: the paper question over the tags (copies option), then the sheet.
void PrintListPriceTags(PriceTagSession& s, const QList<PriceTagRow>& rows);
// On the basket tab: the paper question, the basket's own waybill (its dialog), then the
// sheet from the basket table.
void StartBasketPriceTags(PriceTagSession& s, BasketWindows& baskets);
