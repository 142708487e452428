/*
 * Builds the short money text by rounding, splitting the grouped text at its comma into roubles
 * and kopecks, and picking each part's abbreviation by which parts are present.
 */
#include "documents/money_text.h"

#include "documents/words_texts.h"

QString MoneyShort(Amount amount)
{
    Amount v = amount.roundedHalfEven(2);
    const bool negative = v.isNegative();
    if (negative)
        v = -v;
    const QString grouped = v.toGroupedText(2);  // "1 234,50"
    const qsizetype comma = grouped.indexOf(u',');
    const QString rubles = grouped.left(comma);
    const QString kopecks = grouped.mid(comma + 1);
    const bool hasKopecks = kopecks != QLatin1String("00");
    const bool hasRubles = rubles != QLatin1String("0");

    QString out;
    if (hasRubles)
        out = rubles + (hasKopecks || rubles.size() > 6 ? WordsTexts::RublesShort : WordsTexts::RublesLong);
    if (hasKopecks)
        out += u' ' + kopecks + (hasRubles ? WordsTexts::KopecksShort : WordsTexts::KopecksLong);
    if (out.isEmpty())
        return WordsTexts::ZeroMoney;
    if (negative)
        out.insert(out.startsWith(u' ') ? 1 : 0, u'-');
    return out;
}

QString MoneyShort(const QString& amountText)
{
    return MoneyShort(Amount::parse(amountText).value_or(Amount()));
}
