#pragma once

#include "core/amount.h"
#include "documents/eschf_number.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;
struct StatusColours;

// One row of the waybill register.
struct TVTTNTable {
    int id = 0;
    Amount pokstoim; // cost less returns
    Amount vozvrat;  // returns (WaybillReturns)
    Amount oplata;   // payments
    Amount ostatok;  // goods still in stock, at retail price
    QString ttn;
    QString post_klient;
    QDate date;

    bool operator==(const TVTTNTable&) const = default;
};

// Register columns, in order.
enum WaybillColumn : int {
    WaybillColumnId,
    WaybillColumnNumber,
    WaybillColumnDate,
    WaybillColumnCost,
    WaybillColumnReturns,
    WaybillColumnPaid,
    WaybillColumnStock,
    WaybillColumnSupplier,
    WaybillColumnCount,
};

// Widths of the number fields: the stored text holds at most 20 characters.
inline constexpr int WaybillSeriesLength = 5;
inline constexpr int WaybillNumberLength = 15;
inline constexpr int WaybillTextLength = 20;

// --- pure rules ---

// The stored number text: the series upper-cased, "-" and the number; the number alone
// without a series. ("ab", "12") -> "AB-12"; ("", "12") -> "12".
QString ComposeWaybillNumber(const QString& series, const QString& number);
struct WaybillNumberParts {
    QString series;
    QString number;
    bool operator==(const WaybillNumberParts&) const = default;
};
// Split at the first "-": "A-B-1" -> "A" / "B-1"; without "-" all is the number.
WaybillNumberParts SplitWaybillNumber(const QString& text);

// An amount as the register shows it: "1 234,50".
QString WaybillAmountText(const Amount& amount);

enum class PaymentState { Paid, Unpaid, PartPaid };
// By the shown texts: equal cost and payments is paid (0,00 / 0,00 too), no payments is
// unpaid, anything else (part paid or overpaid) is part-paid.
PaymentState WaybillPaymentState(const TVTTNTable& row);
// 0xRRGGBB of the row's colour in the list palette.
int PaymentStateColour(PaymentState state, const StatusColours& colours);

// Sorts by a column: numbers as numbers, the date as a date, texts as texts (case-sensitive).
void SortWaybillRows(QList<TVTTNTable>& rows, int column, bool ascending);

// The three status-bar panels; empty texts for an empty list.
struct WaybillTotals {
    QString count;
    QString stock;
    QString debt;
};
WaybillTotals WaybillStatusTexts(const QList<TVTTNTable>& rows);

// --- reading ---

// The one statement that reads the register's rows for the waybills satisfying `condition`
// (on `ttnsp`), and its parameters; the same statement serves the year list and one row.
struct WaybillListStatement {
    QString sql;
    QVariantList params;
};
WaybillListStatement WaybillYearStatement(int year, int supplierId);
WaybillListStatement WaybillRowStatement(int id);

// The waybills of a year (of one supplier when supplierId is not 0), newest first.
// Throws DbError.
QList<TVTTNTable> FillWaybillList(Database& db, int year, int supplierId);
// One waybill's row; nullopt when it is gone. Throws DbError.
std::optional<TVTTNTable> RefreshWaybillRow(Database& db, int id);

// What selecting a row loads into the bottom bar.
struct WaybillHeader {
    int id = 0;
    QString series;
    QString number;
    QDate date;
    int supplierId = 0;
    QString supplierName;
    QString payments; // the payments line
};
// nullopt when the waybill is gone. Throws DbError.
std::optional<WaybillHeader> LoadWaybillHeader(Database& db, int id);

// The supplier and its name of a waybill ("Только их накладные"); nullopt when gone.
struct SupplierRef {
    int id = 0;
    QString name;
};
std::optional<SupplierRef> WaybillSupplier(Database& db, int id);

// "$?": the message about what the business and the supplier owe each other.
QString SupplierBalanceText(const Amount& balance);

// --- changes (each shows its refusal or failure through the interaction) ---

struct WaybillContext {
    Database& db;
    const Session& session;
    const Clock& serverClock;
    Interaction& ui;
};

// The bottom bar as typed.
struct WaybillForm {
    QString series;
    QString number;
    QDate date; // invalid when the text is not a date
    int supplierId = 0;
};

// "Добавить": the new waybill's id, 0 when refused or failed.
int AddWaybill(WaybillContext c, const WaybillForm& form);
// "Применить": number, date and supplier of waybill `id`. True when written.
bool ApplyWaybill(WaybillContext c, int id, const WaybillForm& form);
// "Удалить": asks first; refused while its goods are sold, written off or in a basket.
// True when deleted.
bool DeleteWaybill(WaybillContext c, int id);
// "Отменить оплату": the waybill's payment links go and it is unpaid again.
bool CancelWaybillPayment(WaybillContext c, int id);

// Asks the person (the number window): the preset in, the typed entry out, nullopt when
// cancelled.
using EschfAsk = std::function<std::optional<EschfEntry>(const EschfEntry& preset)>;
// The whole command: the stored number or the prefill (the supplier's UNP, the register's
// year), the rights to replace a stored number, the shape check, the write. True when written.
bool EditWaybillEschf(WaybillContext c, int id, int supplierId, int registerYear, const EschfAsk& ask);
