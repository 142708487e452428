#pragma once

#include "bank/statement.h"
#include "core/amount.h"
#include "sales/sale.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class Clock;
class Database;
class Interaction;
class BulkInsert;
struct Session;

// ---- The remainder of a statement line ----

// A derived table (id_vipiski, linked): the sum of every payment link of each statement
// line, over the four link tables. `lineCondition` (a condition on `vipiski`, may hold `?`)
// limits it to the lines a statement reads; its parameters are repeated by
// LinkSumsParams. Every reader of a remainder takes it from here.
QString StatementLinkSums(const QString& lineCondition = {});
QVariantList LinkSumsParams(const QVariantList& conditionParams);
// "vipiski.summa-IFNULL(<alias>.linked,0)", with the sums joined as `alias`.
QString StatementRemainderColumn(const QString& alias = QStringLiteral("pl"));
// " LEFT JOIN <sums> alias ON alias.id_vipiski=vipiski.id"
QString StatementRemainderJoin(const QString& lineCondition = {}, const QString& alias = QStringLiteral("pl"));

// The same sums read for the lines whose ids lie between `first` and `last` (a range that
// takes in the lines just read: a list reads its lines first, then their sums, instead of
// joining the sums per line). Lines without links are missing. Throws DbError.
QHash<int, Amount> LinkSumsBetween(Database& db, int first, int last);

// A line's amount less its links; 0 when the line does not exist. Throws DbError.
Amount StatementRemainder(Database& db, int statementId);

// ---- Links ----

enum class PaidDocument { Waybill, Invoice, Order, Expense };

// The one writer of payment links: rows are collected per table and sent in bulk by
// flush(), inside the caller's transaction. An amount of 0 or less is refused
// (std::invalid_argument), whatever old data may hold.
class PaymentLinkWriter {
public:
    explicit PaymentLinkWriter(Database& db);
    ~PaymentLinkWriter();
    PaymentLinkWriter(const PaymentLinkWriter&) = delete;
    PaymentLinkWriter& operator=(const PaymentLinkWriter&) = delete;

    void add(PaidDocument kind, int documentId, int statementId, const Amount& amount);
    void flush();
    qint64 written() const;

private:
    std::unique_ptr<BulkInsert> tables_[4];
};

// ---- Allocation ----

struct LineRemainder {
    int id = 0;
    Amount remainder;
    QDate date;
};

struct AllocatedLink {
    int statementId = 0;
    Amount amount;
};

struct Allocation {
    bool touched = false;       // the counterparty has lines: the document takes part
    QList<AllocatedLink> links; // each above 0
    Amount paidAfter;
    bool fullyPaid = false;
    QDate paidDate;             // the line that completed it (invalid when paid without a link)
};

// Pays amount `a` already paid `p` from `lines` in their order. Without lines nothing
// happens. a <= 0 counts as paid without a link; p >= a > 0 as paid already (no link);
// otherwise each line with a remainder above 0 gives min(remainder, a - p) until paid.
Allocation allocate(const Amount& a, const Amount& p, const QList<LineRemainder>& lines);

// ---- Orders matched by purpose ----

// Every "client-order" pair a purpose names: two whole numbers joined by "-", "–" or "/",
// blanks allowed around it, neither number part of a longer one. A number may be the
// second of one pair and the first of the next. Leading zeros do not name the number.
QList<std::pair<qint64, qint64>> OrderPairsIn(const QString& purpose);
// Whether the purpose names order `orderId` of client `clientId`.
bool PurposeNamesOrder(const QString& purpose, int clientId, int orderId);

struct OrderPaymentLine {
    int id = 0;
    int clientId = 0;
    Amount remainder;
    QString purpose;
    QDate date;
    qint64 number = 0;
};

// The first line (in the given order) with a remainder above 0 that either names the
// order in its purpose (only a line of the order's client or of no client), or belongs
// to the client with a remainder of at least `orderAmount`; -1 for none.
int MatchOrderLine(const QList<OrderPaymentLine>& lines, int clientId, int orderId, const Amount& orderAmount);

// The statement line that pays order `orderId` of client `clientId` (incomes of status 1
// of the last 12 months by the server's date); id 0 when none. Its `summ` is the remainder.
TVipiski FindOrderPayment(Database& db, const Clock& serverClock, int clientId, int orderId);

// ---- Manual payments ----

struct PaymentContext {
    Database& db;
    const Session& session;
    const Clock& serverClock;
    Interaction& ui;
};

struct PayResult {
    bool paid = false;         // a link was written or the document marked paid
    bool fullyPaid = false;
    QList<UnsoldLine> unsold;  // invoice lines the sale could not sell
};

// Pays the document from statement line `statementId` (the one the register picked).
// One transaction: the line, then the document, locked; refusals are message boxes.
PayResult PayWaybill(PaymentContext c, int waybillId, int statementId);
PayResult PayInvoice(PaymentContext c, int basketId, int statementId);
PayResult PayOrder(PaymentContext c, int orderId, int statementId);
PayResult PayExpense(PaymentContext c, int expenseId, int statementId);

// ---- Automatic runs ----

struct AutoPayRow {
    int id = 0;
    QString kind;
    QString text;
};

struct AutoPayResult {
    QString mode;              // the pick list's mode: "ttnsp", "korzsp", "zakaz", "rashod"
    QList<AutoPayRow> rows;
    int candidates = 0;        // documents looked at
    qint64 links = 0;          // links written
    int fullyPaid = 0;
    QList<std::pair<int, UnsoldLine>> unsold; // (basket id, line)
    QString error;             // the database's text when the run failed (nothing written)
};

AutoPayResult AutoPayWaybills(PaymentContext c, int year);
AutoPayResult AutoPayInvoices(PaymentContext c, int year);
AutoPayResult AutoPayOrders(PaymentContext c);
AutoPayResult AutoPayExpenses(PaymentContext c, int year);

inline const QString AutoPayModeWaybills = QStringLiteral("ttnsp");
inline const QString AutoPayModeInvoices = QStringLiteral("korzsp");
inline const QString AutoPayModeOrders = QStringLiteral("zakaz");
inline const QString AutoPayModeExpenses = QStringLiteral("rashod");
