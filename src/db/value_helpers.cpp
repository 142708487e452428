#include "db/value_helpers.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// Typed and pasted numbers carry ordinary, no-break and narrow no-break blanks alike.
bool isBlank(QChar c)
{
    return c == u' ' || c == QChar(0xA0) || c == QChar(0x202F);
}

// ASCII only: QChar::isDigit() would also let Arabic-Indic and other digits through.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString withoutBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            out += c;
    return out;
}

// The text as a normalised number (decimal comma, trailing decimal zeros dropped), or
// nothing when it is not one: a stray character, two separators, a minus sign anywhere
// but first, or no digit at all.
std::optional<QString> numberText(const QString& text)
{
    const QString s = NormalizeNumberText(withoutBlanks(text));
    int separators = 0;
    bool digit = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isDigit(c))
            digit = true;
        else if (c == DecimalComma)
            ++separators;
        else if (!(c == u'-' && i == 0 && s.size() > 1))
            return std::nullopt;
    }
    if (!digit || separators > 1)
        return std::nullopt;
    return s;
}

} // namespace

QString SqlQuote(const QString& text)
{
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

QString SqlDate(const QDate& date)
{
    return SqlQuote(date.toString(QStringLiteral("yyyy.MM.dd")));
}

QString SqlDateDashed(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString SqlNumber(const QString& text)
{
    QString s = CleanNumber(text, false);
    s.replace(DecimalComma, u'.');
    return s.isEmpty() ? QStringLiteral("0") : s;
}

QString DotDecimalText(const Amount& amount)
{
    return amount.toPlainText();
}

QString NormalizeNumberText(const QString& text)
{
    for (QChar c : text) {
        if (isDigit(c))
            continue;
        if ((c == u',' || c == u'.' || c == u'-') && text.size() > 1)
            continue;
        return text;
    }
    QString s = text;
    s.replace(u'.', DecimalComma);
    if (s.contains(DecimalComma)) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(DecimalComma))
            s.chop(1);
    }
    return s;
}

Amount ParseDecimal(const QString& text)
{
    // The common cell, plain digits with at most one separator and a leading minus, is
    // read as it is; blanks and anything unusual take the normalising path below.
    bool plain = true;
    bool digit = false;
    int separators = 0;
    for (qsizetype i = 0; i < text.size() && plain; ++i) {
        const QChar c = text[i];
        if (isDigit(c))
            digit = true;
        else if (c == u',' || c == u'.')
            ++separators;
        else if (!(c == u'-' && i == 0))
            plain = false;
    }
    if (plain && digit && separators <= 1)
        return Amount::parse(text).value_or(Amount{});
    const std::optional<QString> s = numberText(text);
    if (!s)
        return {};
    // Out of the 64-bit range is not a number either.
    return Amount::parse(*s).value_or(Amount{});
}

qint64 ParseInteger(const QString& text)
{
    // Up to 18 plain digits cannot overflow: read them without copying the text.
    if (!text.isEmpty() && text.size() <= 18 && std::all_of(text.cbegin(), text.cend(), isDigit)) {
        qint64 value = 0;
        for (QChar c : text)
            value = value * 10 + (c.unicode() - u'0');
        return value;
    }
    const QString s = withoutBlanks(text);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!isDigit(c) && !(c == u'-' && i == 0 && s.size() > 1))
            return 0;
    }
    bool ok = false;
    const qint64 value = s.toLongLong(&ok);
    return ok ? value : 0;
}

QString CleanNumber(const QString& text, bool twoDecimals)
{
    QString s = numberText(text).value_or(QStringLiteral("0"));
    const bool negative = s.startsWith(u'-');
    if (s.at(negative ? 1 : 0) == DecimalComma)
        s.insert(negative ? 1 : 0, u'0');
    // "-0" and "-0,0" would otherwise show a signed zero.
    if (negative && std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c > u'0' && c <= u'9'; }))
        s.remove(0, 1);
    if (twoDecimals) {
        const qsizetype sep = s.indexOf(DecimalComma);
        if (sep < 0)
            s += QStringLiteral(",00");
        else
            for (qsizetype decimals = s.size() - sep - 1; decimals < 2; ++decimals)
                s += u'0';
    }
    return s;
}

QString DigitsAndSeparator(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (isDigit(c))
            out += c;
        else if (c == u'.' || c == u',')
            out += DecimalComma;
    }
    return out;
}

QString GroupThousands(const QString& text)
{
    QString s = CleanNumber(text, true);
    if (s.size() < 4)
        return s;
    // The sign is not one of the grouped characters: "-123,00", never "- 123,00".
    const qsizetype start = s.startsWith(u'-') ? 1 : 0;
    const qsizetype sep = s.indexOf(DecimalComma);
    for (qsizetype pos = sep - 3; pos > start; pos -= 3)
        s.insert(pos, u' ');
    return s;
}

Amount RoundHalfUp(const Amount& x, int n)
{
    if (n > 0)
        throw std::invalid_argument("RoundHalfUp: step above one unit");
    return x.roundedHalfUp(-n);
}

Amount RoundCurrency(const Amount& x, int n)
{
    if (n > 0)
        throw std::invalid_argument("RoundCurrency: step above one unit");
    return x.roundedHalfEven(-n);
}

QString PickListItem(qint64 id, const QString& name)
{
    return QString::number(id) + QStringLiteral(" - ") + name;
}

QString PickListId(const QString& item)
{
    const qsizetype dash = item.indexOf(QStringLiteral(" - "));
    return dash < 0 ? item : item.left(dash);
}

int SelectListRow(qint64 id, const QStringList& captions)
{
    if (id == 0)
        return -1;
    return int(captions.indexOf(QString::number(id)));
}

void NumberRows(QList<QStringList>& rows)
{
    qsizetype last = 0;
    for (qsizetype i = rows.size() - 1; i >= 1; --i) {
        if (rows[i].size() > 1 && !rows[i][1].isEmpty()) {
            last = i;
            break;
        }
    }
    for (qsizetype i = 1; i <= last; ++i) {
        const QString number = QString::number(i);
        if (rows[i].isEmpty())
            rows[i].append(number);
        else
            rows[i][0] = number;
    }
}

QString LikeContains(const QString& term)
{
    QString escaped;
    escaped.reserve(term.size() + 2);
    for (const QChar c : term) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}
