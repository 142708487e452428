#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;
struct ActiveDiscountCard;

// zakazi.status
enum OrderStatus : int {
    OrderAccepted = 0, // "Принят"
    OrderDone = 1,     // "Готов"
    OrderInvoiced = 2, // "Выставлен счет": the automatic payment looks only at these
    OrderPaid = 3,     // "Оплачен"
    OrderPaidOther = 4 // "Оплачен*"
};
inline bool OrderClosed(int status) { return status > OrderInvoiced; }
QString OrderStatusName(int status);

// What every order routine works with. `clock` is the server's (closed quarters, "today").
struct OrderContext {
    Database& db;
    const Session& session;
    const Clock& clock;
    Interaction& ui;
};

// The one writer of zakazi.stoim: the sum of quantity × price of the order's works, 0.00
// when it has none.
void RecomputeOrderTotal(Database& db, int orderId);

// A random password for a new order, 0–9999 (a convenience for the client, not a credential).
QString NewOrderPassword();

// ---- works ----

struct WorkInput {
    int workId = 0;   // 0: a new work
    int clientId = 0; // used for loose works (orderId 0); an order's works take its client
    int orderId = 0;  // 0: a loose work
    QString note;
    QString name;
    Amount price;
    Amount rate;      // VAT, percent
    int quantity = 1;
};
// The column limits of a work: an empty text when it fits, else the message.
QString CheckWorkInput(const WorkInput& w);
// SaveWork: writes the work (after the order's or the work's rules, read under lock) and
// recomputes the order's total. The work's id, or nullopt when refused (message shown).
std::optional<int> SaveWork(OrderContext& c, const WorkInput& w);
// RemoveWorkFromOrder ("Убрать из заказа", legal entities only): the work becomes loose.
bool RemoveWorkFromOrder(OrderContext& c, int workId, int orderId);
// "Удалить (безвозвратно)" in the order window (orderId ≠ 0) or "Удалить" on the works tab
// (orderId 0): asks, then deletes the work and recomputes the total.
bool DeleteWork(OrderContext& c, int workId, int orderId);
// "Перекинуть другому клиенту": the work becomes a loose work of legal entity `clientId`.
bool MoveWorkToClient(OrderContext& c, int workId, int orderId, int clientId);

// ---- orders ----

// NewOrder: removes this user's own orders left without a client and inserts a new one
// (today, status 0, no client). The new id.
int NewOrder(OrderContext& c);

struct OrderWork {
    int id = 0;
    QDate date;
    QString name;
    int quantity = 0;
    Amount price;
    Amount rate;
    QString note;
    Amount sum; // quantity × price
    int userId = 0;
};

struct OrderWindowData {
    int id = 0;
    int clientId = 0;
    int clientType = 0;
    QString clientName;
    QString clientPhone; // "Телефон " + phone
    QString description;
    QString password;
    int ownerId = 0;
    QString ownerName; // "Создан: " is the window's
    QDate date;
    QDate paidDate;
    int status = 0;
    Amount total; // zakazi.stoim
    QList<OrderWork> works; // newest first
};
// LoadOrderWindow: the stored order with its works; nullopt when it is gone.
std::optional<OrderWindowData> LoadOrderWindow(Database& db, int orderId);
// "Стоимость: 130,00 руб." and, with a card percent p > 0, the discount lines.
QString OrderTotalText(const Amount& total);
QString OrderDiscountText(const Amount& total, int percent);
Amount OrderDiscount(const Amount& total, int percent); // RoundHalfUp(p × total / 100)
// "Внёс: " + name of the work's creator.
QString WorkAuthorText(Database& db, int workId);

// What the order window holds when it saves. The loaded values decide what changed.
struct OrderWindowState {
    int orderId = 0;
    int clientId = 0;
    QString password;
    QString description;
    int loadedClientId = 0;
    QString loadedPassword;
    QString loadedDescription;
    int documentsMade = 0; // documents actually made in this window
};
// OrderSaveOnClose: with three documents made and status below 2 asks to set "Выставлен
// счет"; writes client, password and description when changed, and the SQL total. True when
// something was written. The counter is reset when the status was set.
bool OrderSaveOnClose(OrderContext& c, OrderWindowState& s);
// Closing a window whose order has no client: asks; true when the window may close (the
// order deleted, or it got a client meanwhile).
bool CloseOrderWithoutClient(OrderContext& c, int orderId);
// "Сменить дату заказа?" (administrator).
bool ChangeOrderDate(OrderContext& c, int orderId, const QDate& date);

// MakeOrderFromWorks ("Оформить заказ"): a new order of status 2 for the client holding the
// ticked loose works, all in one transaction. The new id, or nullopt (refused or a work taken
// by another workstation; message shown, nothing written).
std::optional<int> MakeOrderFromWorks(OrderContext& c, int clientId, const QList<int>& workIds);
// AddWorksToOrder ("Добавить в заказ №"). True when added.
bool AddWorksToOrder(OrderContext& c, int clientId, int orderId, const QList<int>& workIds);

// ApplyOrderStatus ("Применить"): new status with the payment date (nullopt: none set →
// today). A card purchase is written on a move from below 3 to 3 or 4 for a private person
// with an active card, after asking; the card is reset whenever asked. True when applied.
bool ApplyOrderStatus(OrderContext& c, int orderId, int status, std::optional<QDate> payDate,
                      ActiveDiscountCard& card);

// The payment side (statement matching) registers these; unset they say it is unavailable.
struct OrderPaymentHooks {
    std::function<bool(OrderContext&, int orderId)> payOrder;   // PayOrder
    std::function<void(OrderContext&)> autoPayOrders;           // AutoPayOrders
};
OrderPaymentHooks& OrderPayment();

// "Оплатить": a private person's order is closed as "Оплачен" today (ApplyOrderStatus);
// a legal entity's goes to PayOrder. True when paid.
bool PayOrderFromList(OrderContext& c, int orderId, ActiveDiscountCard& card);
// "Отменить оплату" (administrator or head).
bool CancelOrderPayment(OrderContext& c, int orderId);
// "Удалить": asks, then removes its payment links, works and the order in one transaction.
bool DeleteOrder(OrderContext& c, int orderId);
