#pragma once

#include "sales/basket.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// The filter of the basket register (TSpisKorzina).
struct BasketRegisterFilter {
    int year = 0;
    int clientId = 0;  // 0: every client
    QString search;    // "Счёт (ТТН) №": a whole number finds the basket and own waybills in any year
    int sortColumn = -1; // a list column; -1: newest first
    bool ascending = true;
};

struct BasketRegisterRow {
    int id = 0;
    QDate date;
    QString name;
    Amount total;
    Amount paid;
    QDate paidDate;     // invalid: none
    int status = 0;
    int clientId = 0;
    QString client;     // organization, or the person's name
    QString ttn;        // own waybill text ("0" when none)
    QDate ttnDate;

    // The list's column texts: "Счёт №", "Дата", "Наименование", "Сумма", "Оплачено",
    // "Дата оплаты", "Статус", "Клиент", "ТН/ТТН".
    QString text(int column) const;
};
inline constexpr int BasketRegisterColumns = 9;
QStringList BasketRegisterHeaders();

enum class BasketRowColour { White, Green, Yellow, Red };
BasketRowColour BasketRegisterColour(const BasketRegisterRow& row);

// The one statement of RegisterList and its bound values.
struct BasketRegisterStatement {
    QString sql;
    QVariantList params;
};
BasketRegisterStatement RegisterListStatement(const BasketRegisterFilter& filter);
// RegisterList: the baskets the filter selects, newest first; one statement. Throws DbError.
QList<BasketRegisterRow> RegisterList(Database& db, const BasketRegisterFilter& filter);
// The listed issued baskets' unpaid remainder (status 2: total − paid).
Amount BasketDebts(const QList<BasketRegisterRow>& rows);
// "Сумма долгов: 1 234,50 руб."
QString BasketDebtsText(const Amount& debts);
// RefreshRegisterRow: one basket as the list shows it; nullopt when it is gone.
std::optional<BasketRegisterRow> RegisterRow(Database& db, int id);
// "Оплачено: п/п №12 от 01.02.2024; ..." of the statement lines paying the basket; empty when none.
QString BasketPaymentsText(Database& db, int id);
// "Только их счета": the basket's client (id and organization).
std::pair<int, QString> BasketClientOf(Database& db, int id);

// CreateBasketRow ("Добавить"): a free basket of the user with this name and date. Dates
// outside the current quarter are for the administrator only. The new id, 0 when refused.
int CreateBasketRow(BasketContext& c, const QString& name, const QDate& date);
// RegisterApply: name, date, status and payment date of a basket (edit rule, trainee,
// open period of the stored and the new date; a status that makes it hold a reserve
// checks the stock). "Закрыт" without a payment date gets today. True when written.
bool RegisterApply(BasketContext& c, int id, const QString& name, const QDate& date, int status,
                   const std::optional<QDate>& paidDate);
// RegisterDelete: asks, then removes the payment links, lines and header in one
// transaction (sale records stay). True when deleted.
bool RegisterDelete(BasketContext& c, int id);
