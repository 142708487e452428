/*
 * Builds and checks incoming e-invoice numbers. It gives the input mask, a starting text made from
 * the issuer's UNP and a year, and a test for the complete shape.
 */
#include "documents/eschf_number.h"

#include <QRegularExpression>

QString EschfInputMask()
{
    return QStringLiteral("999999999-9999-9999999999;_");
}

QString EschfPrefill(qint64 unp, int year)
{
    // A UNP outside 100000000..999999999, such as 12345, leaves nine blanks for the user to type.
    const bool nineDigits = unp >= 100000000 && unp <= 999999999;
    const QString issuer = nineDigits ? QString::number(unp) : QString(9, u' ');
    return issuer + u'-' + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral("-0000000000");
}

bool IsEschfNumber(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{9}-[0-9]{4}-[0-9]{10}$"));
    return shape.match(text).hasMatch();
}
