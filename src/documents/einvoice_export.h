#pragma once

#include "documents/einvoice.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;

// What the e-invoice exports need.
struct EInvoiceContext {
    Database& db;
    Interaction& ui;
    const Clock& clock; // the server's: dateIssuance is its today
    const Session& session;
    QString programFolder;
    bool noVat = false;  // "Работаем БЕЗ НДС": lines at rate 0 are declared without VAT
    Amount defaultRate;  // the basket's rate for lines without goods of their own
};

// What a loader gives: the invoice, or the refusal to show; neither when nothing is to
// be done (a document without a client).
struct EInvoiceLoad {
    std::optional<EInvoice> invoice;
    QString refusal;
};

// Reads the stored basket in one snapshot and builds its invoice: VAT layout lines at
// their net prices with the basket's own line arithmetic, plain layout lines at 0 %.
// Refuses what would give a file that disagrees with the stored basket. Throws DbError.
EInvoiceLoad LoadBasketInvoice(Database& db, int basketId, const Amount& defaultRate, bool noVat,
                               const QString& blankCode, const QDate& today);

// An order as plain data: what the orders side reads and the invoice is built from.
struct OrderWorkLine {
    QString name;
    Amount price;    // gross unit price
    Amount quantity;
    Amount rate;     // percent
};
struct OrderInvoiceSource {
    int orderId = 0;
    int clientId = 0;
    QDate date;          // datezak
    Amount storedTotal;  // zakazi.stoim
    QList<OrderWorkLine> lines; // by date, id
};
// The invoice of an order from its data and the two parties' requisites; `sameSerial`
// names an order of the same year whose serial is the same (0: none).
EInvoiceLoad BuildOrderInvoice(const OrderInvoiceSource& src, const EInvoiceParty& own, const EInvoiceParty& client,
                               bool noVat, const QDate& today, int sameSerialOrder = 0, int sameSerialClient = 0);
// Reads the order (zakazi, rabota) in one snapshot and builds its invoice. Throws DbError.
EInvoiceLoad LoadOrderInvoice(Database& db, int orderId, bool noVat, const QDate& today);

// "invoice-" + number + ".xml"
QString EInvoiceFileName(const QString& number);

// Builds, checks and writes: empty on success, else the reason nothing was written.
QString SaveEInvoice(const EInvoice& invoice, const QString& path);

// The commands "Выгрузить в ЭСчФ": questions and the save dialog first, then one read,
// the check and the write. True when a file was written.
bool ExportBasketInvoice(EInvoiceContext& c, int basketId);
bool ExportOrderInvoice(EInvoiceContext& c, int orderId);
