#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;

// A basket line that the sale of a paid invoice could not sell, and why.
struct UnsoldLine {
    int goodsId;
    QString text;
};

// Sells a fully paid invoice as a non-cash sale dated with the payment (or the goods'
// arrival when later); runs inside the caller's transaction. Returns the unsold lines.
QList<UnsoldLine> SellInvoiceOnPayment(Database& db, int basketId, const QDate& payDate);
