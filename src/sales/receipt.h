#pragma once

#include "sales/basket.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Settings;

// The receipt-printer options ("ЧекПринтер") and the header and footer lines.
struct ReceiptOptions {
    QStringList header;
    QStringList footer;
    QString separator;
    QString priceLabel;
    bool printGoodsId = true; // "Печатать ID/КОД товара"
    bool roubleSuffix = true; // "р."
    bool printDiscount = false; // "Печатать в чеке скидку"
    QString font = QStringLiteral("Courier New");
    int fontSize = 8;
};
ReceiptOptions ReceiptOptionsOf(const Settings& s);

// One printed line; `large` lines are bold at 1.2 times the font size.
struct ReceiptLine {
    QString text;
    bool large = false;
    bool operator==(const ReceiptLine&) const = default;
};

// The lines of a receipt for the basket's rows (as RecalcBasket left them): every row with
// a name, its unit price (gross in the VAT layout), quantity and line cost; the card
// discount when asked for; the total (the basket total) and the total with the discount.
QList<ReceiptLine> BuildReceipt(const BasketDraft& d, const ReceiptOptions& o, const QString& unp, const QDateTime& now,
                                int number);

// The receipt number: "0001" from 1, at least four digits.
QString ReceiptNumberText(int number);
// The next number of the day: 1 when the stored number's date is not `today`, else the
// stored number plus one. The number and `today` are stored in the settings; the caller
// saves them to the file before printing.
int NextReceiptNumber(Settings& s, const QDate& today);
