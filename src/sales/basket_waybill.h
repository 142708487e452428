#pragma once

#include "sales/basket.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// The fields of the own-waybill dialog (TTNkorz).
struct WaybillNumberInput {
    QString series; // at most 5 characters
    QString number; // at most 15 characters
    QDate date;
};
// Shows the dialog filled with the given values; nullopt on Cancel.
using WaybillNumberDialog = std::function<std::optional<WaybillNumberInput>(const WaybillNumberInput&)>;

// The stored text split at its first "-" (series, number); fewer than two characters: empty
// fields and `today`.
WaybillNumberInput WaybillNumberFields(const QString& stored, const QDate& storedDate, const QDate& today);
// Upper-cased series, "-" when there is a series, number.
QString WaybillNumberText(const WaybillNumberInput& in);

// BasketWaybillNumber: saves unsaved edits first (SaveBasket), asks the number and date,
// and stores them for the basket. False on Cancel, a refused save or rule, a text shorter
// than 6 or longer than 20 characters, or one another basket has; true when stored, and
// for a closed basket that already had a number when the user is not an administrator
// (nothing changed).
bool BasketWaybillNumber(BasketContext& c, BasketDraft& d, const WaybillNumberDialog& dialog);
// "Убрать ТТН/ТН". True when removed.
bool RemoveBasketWaybill(BasketContext& c, BasketDraft& d);
