#pragma once

#include "core/amount.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;
struct EschfEntry;

// rashodi.status
enum ExpenseStatus : int {
    ExpenseUnpaid = 0, // "Ждёт оплаты"
    ExpensePaid = 1,   // "Оплачен"
};
// "Оплачен" for 1, "Ждёт оплаты" for any other code.
QString ExpenseStatusName(int status);

struct ExpenseContext {
    Database& db;
    const Session& session;
    const Clock& serverClock; // today and now of the open-period rule and of the payment date
    Interaction& ui;
};

// --- the list ---

// The columns, in order.
enum class ExpenseColumn { Id, Number, Date, PayDate, Sum, Paid, Organization, Status, Comment };
inline constexpr int ExpenseColumnCount = 9;
QStringList ExpenseHeaders();

// One row as shown.
struct ExpenseRow {
    int id = 0;
    QString number;
    QString date;       // dd.MM.yyyy
    QString payDate;    // dd.MM.yyyy, "01.01.0001" when none
    QString sum;        // grouped
    QString paid;       // the sum of the payment links, grouped
    QString organization;
    QString status;     // ExpenseStatusName
    QString comment;
    QString cell(int column) const;
};

// RefreshExpenseList: the expenses dated in `year`, newest first, each with the sum of its
// payment links. Throws DbError.
QList<ExpenseRow> RefreshExpenseList(Database& db, int year);
// One row of the list by id; nullopt when it is gone. Throws DbError.
std::optional<ExpenseRow> ReadExpenseRow(Database& db, int id);

// Row colour (the selected row is drawn sky blue by the view): fully paid by links green,
// marked paid yellow, otherwise red.
enum class ExpenseColour { Green, Yellow, Red };
ExpenseColour ExpenseRowColour(const ExpenseRow& row);

// The key a header click sorts a column by: numbers (ParseDecimal) for "id", "Сумма",
// "Оплачено"; dates for "Дата" and "Дата оплаты" (a text that is no date counts as
// 01.01.1799); case-folded text for the rest. Keys of one column compare with
// ExpenseSortLess.
QVariant ExpenseSortKey(int column, const QString& text);
bool ExpenseSortLess(const QVariant& a, const QVariant& b);


// --- the fields of one expense ---

struct ExpenseFields {
    int id = 0;                  // hidden id; 0: none selected
    QString number;              // "Счёт №:"
    QDate date;                  // "от"
    bool paid = false;           // "Оплачен"
    std::optional<QDate> payDate; // the payment date; nullopt: none given
    QString sum;                 // "Сумма:" as typed
    QString rate;                // "НДС %"
    QString vatSum;              // "Сумма НДС" (read-only)
    QString comment;             // "Коммент.:"
    int clientId = 0;            // "Организация:"
    QString organization;
};

// LoadExpense: the stored fields of expense `id` (the VAT in it rounded by the server);
// nullopt for id 0 or a missing row. Throws DbError.
std::optional<ExpenseFields> LoadExpense(Database& db, int id);

// Leaving "НДС %": amount × rate / (rate + 100), kopecks rounded half to even, as a plain
// number text.
QString ExpenseVatText(const QString& sum, const QString& rate);
// The box "Оплачен" checked by the user: a field without a payment date gets the bill date.
std::optional<QDate> PayDateWhenBoxChecked(const std::optional<QDate>& payDate, const QDate& billDate);

// "Применить"'s paid rule: the status to store and the payment date to write (nullopt:
// keep what is stored). Checked: status 1 and the field's date, or `now` when it has
// none. Unchecked: status 0 and the stored date kept.
struct PaidMark {
    int status = ExpenseUnpaid;
    std::optional<QDate> payDate;
    bool operator==(const PaidMark&) const = default;
};
PaidMark ApplyPaidRule(bool checked, const std::optional<QDate>& payDate, const QDate& now);

// The refusal text for fields that cannot be stored (organization, amount, the columns'
// limits), empty when they can.
QString CheckExpenseFields(const ExpenseFields& f);

// --- commands ---

// "Добавить": a new unpaid expense from the fields (the box and the selection play no
// part). The open-period rule on the bill date, then the field checks. The new id, 0 when
// refused or failed.
int AddExpense(ExpenseContext& c, const ExpenseFields& f);

// "Применить": stores the edited fields into expense `edited.id`. `loaded` is what the
// fields held when the expense was selected: only the columns that differ from it are
// written, so a payment booked meanwhile on another workstation survives an untouched box.
// The row is re-read and locked first; the open-period rule covers its stored bill and
// payment dates and the new ones. The row as the list shows it afterwards, nullopt when
// refused or failed (or nothing was selected).
std::optional<ExpenseRow> ApplyExpense(ExpenseContext& c, const ExpenseFields& loaded, const ExpenseFields& edited);

// The manual payment of one expense from a statement line (the payment register's picker
// and the link); true when a link was written.
using PayExpenseFn = std::function<bool(int expenseId, const Amount& amount)>;
// "Оплатить": administrator or head; the stored amount, which must not be negative, is
// passed to `pay`. True when `pay` answered true.
bool PayExpenseFromList(ExpenseContext& c, int id, const PayExpenseFn& pay);

// "Отменить оплату": administrator or head, the open-period rule on the stored dates, a
// confirmation, then one transaction: the links go, status 0, no payment date. True when done.
bool CancelExpensePayment(ExpenseContext& c, int id);

// "Удалить": administrator or head, the open-period rule on the stored dates, the
// confirmation, then the links and the expense in one transaction. True when deleted.
bool DeleteExpense(ExpenseContext& c, int id);

// "Номер ЭСчФ" of expense `id` issued by `clientId`, the window showing `year`. `ask` shows
// the number window with a preset and returns what was confirmed (nullopt: cancelled).
// True when a number was stored.
using ExpenseEschfAsk = std::function<std::optional<EschfEntry>(const EschfEntry& preset)>;
bool EditExpenseEschf(ExpenseContext& c, int id, int clientId, int year, const ExpenseEschfAsk& ask);
