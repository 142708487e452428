#pragma once

#include <QDate>
#include <QString>

// Numbers of incoming e-invoices: nine digits (the issuer's UNP), "-", four digits (a
// year), "-", ten digits; 25 characters.
inline constexpr int EschfNumberLength = 25;

// The input mask of the number field; "_" shows an unfilled position.
QString EschfInputMask();

// The number a new entry starts from: UNP + "-" + year + "-0000000000". A UNP that is not
// nine digits leaves those positions unfilled (blanks), for the user to type.
QString EschfPrefill(qint64 unp, int year);

// Whether the text is a complete number: \d{9}-\d{4}-\d{10}.
bool IsEschfNumber(const QString& text);

// The address of the tax authority's e-invoice portal, shown in the number window.
inline const QString EschfPortalAddress = QStringLiteral("https://vat.gov.by");

// A number and date as the number window takes and returns them.
struct EschfEntry {
    QString number; // 25 characters, a blank for each unfilled position
    QDate date;
};
