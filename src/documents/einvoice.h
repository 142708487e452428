#pragma once

#include "core/amount.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// Outgoing e-invoices (ЭСчФ) in the tax portal's import format: the plain record a loader
// fills, the generator (record → bytes) and the schema check. No database here.

// rateType of an item.
enum class EInvoiceRateType { Decimal, Zero, NoVat };

struct EInvoiceItem {
    QString name;
    Amount count;
    Amount price; // net unit price
    Amount cost;  // net line cost
    Amount rate;  // percent
    EInvoiceRateType rateType = EInvoiceRateType::Decimal;
    Amount vat;   // line VAT
    Amount costVat() const { return cost + vat; }
};

struct EInvoiceParty {
    qint64 unp = 0;
    QString name;
    QString address;
};

struct EInvoice {
    QString number;          // 9 digits - year - 10 digits
    QDate dateIssuance;
    QDate dateTransaction;
    EInvoiceParty provider;
    EInvoiceParty recipient;
    QString contractNumber;
    QDate contractDate;
    int documentCode = 615;  // 615 waybill (goods), 612 act (works)
    QDate documentDate;
    QString blankCode;
    QString seria;
    QString documentNumber;
    QList<EInvoiceItem> items;

    // The roster totals: sums over the items written.
    Amount totalCost() const;
    Amount totalVat() const;
    Amount totalCostVat() const;
};

// The e-invoice number: UNP (as stored, digits only) - year - ten-character serial.
QString EInvoiceNumber(qint64 unp, int year, const QString& serial);
// A basket's serial: its id left-padded with "0" to ten characters.
QString BasketInvoiceSerial(int basketId);
// An order's serial: client id, "0"s up to ten characters, order id; nullopt when the
// two ids together have more than ten digits.
std::optional<QString> OrderInvoiceSerial(int clientId, int orderId);
// Whether the UNP has exactly nine digits.
bool IsNineDigitUnp(qint64 unp);

// An order work line (gross price per unit, quantity, rate) split as the order documents
// print it: G = price × q, VAT = G × R / (100 + R), cost = G − VAT, price = cost / q,
// each rounded to kopecks. Quantity must be above 0.
EInvoiceItem OrderWorkItem(const QString& name, Amount grossPrice, Amount quantity, Amount rate, bool noVat);

// The file's bytes: UTF-8 with BOM, no declaration, one element per line, CR LF line ends.
// Characters XML 1.0 cannot carry are dropped from the texts.
QByteArray BuildEInvoiceXml(const EInvoice& invoice);

// The document checked against the portal's schema: empty when valid, else the schema's
// first complaint (with its line).
QString ValidateEInvoiceXml(const QByteArray& xml);

// Checked, then written atomically to `path`: empty on success, else why nothing was
// written (an existing file at `path` is left as it was).
QString WriteEInvoiceFile(const QString& path, const QByteArray& xml);
