#pragma once

#include "sales/basket.h"

#include <functional>
#include <optional>

// The serial-number window for an item: the chosen serial's id, nullopt on Cancel.
using SerialChooser = std::function<std::optional<int>(int goodsId)>;

// What the stock check of one addition decides: may `quantity` more go into a row already
// holding `inRow`, with `remaining` left, `reserve` reserved in all, `ownReserve` of it by
// this basket's stored lines?
bool MayAddToBasket(const Amount& quantity, const Amount& inRow, const Amount& remaining, const Amount& reserve,
                    const Amount& ownReserve);

// AddGoodsToBasket: the goods' row (or the first empty one) gets `quantity` more after the
// stock check, the serial choice and the price (net in the VAT layout). True when added.
bool AddGoodsToBasket(BasketContext& c, BasketDraft& d, int goodsId, const Amount& quantity,
                      const SerialChooser& chooseSerial);
// The same for a typed id: checks the user's access to the goods' warehouse first.
bool AddTypedGoods(BasketContext& c, BasketDraft& d, int goodsId, const SerialChooser& chooseSerial);

// One row of the warehouse list for AddAllListed.
struct ListedGoods {
    int id = 0;
    QString name;
    QString serial;
    Amount remaining;
    QString priceText; // the retail price as listed
};
// AddAllListed: every listed item into its row (or the first empty one) with its whole
// remaining quantity, no stock check. Returns the number of items.
int AddAllListed(Database& db, BasketDraft& d, const QList<ListedGoods>& items);

// UsePurchasePrices: the price of every goods line becomes its purchase price: with its VAT
// in the plain layout, the net purchase price (ttn.stoim) in the VAT layout.
void UsePurchasePrices(Database& db, BasketDraft& d);
// Retail prices (ttn.cena) of the goods, for ToggleVat.
QHash<int, Amount> GoodsRetailPrices(Database& db, const QList<int>& ids);

// MoveToWarehouse: after the confirmation every goods line's item moves to warehouse
// `warehouseId` (whole items). True when moved.
bool MoveToWarehouse(BasketContext& c, const BasketDraft& d, int warehouseId);

// Binds client `clientId` to the saved basket (after the edit rule). True when bound.
bool BindBasketClient(BasketContext& c, BasketDraft& d, int clientId);
// "Отвязать клиента". True when unbound (the client field then shows "Успешно удалено!").
bool UnbindBasketClient(BasketContext& c, BasketDraft& d);
// "Сменить владельца" (administrator only). True when changed.
bool ChangeBasketOwner(BasketContext& c, BasketDraft& d, int userId);
// RequireBasketClient: with no client bound, says so and runs `bind` (BindClient); false then.
bool RequireBasketClient(BasketContext& c, BasketDraft& d, const std::function<void()>& bind);
// The baskets of status 1 or 2 holding the goods, as pick-list rows ("Счёт/Корзина №12 от
// 01.02.2024", organization) and their ids.
struct ReservingBasket {
    int id = 0;
    QDate date;
    QString organization;
};
QList<ReservingBasket> ReservingBasketList(Database& db, int goodsId);
