/*
 * Spells money amounts in words from a key=value word list, either built in or loaded from a
 * language file. TInWord holds the list, the value, the currency's gender, the comma text and the
 * item separator. Each setter that changes one of these calls recompute, which rebuilds the text
 * and emits textChanged. Lookups go through entry (the key's line) and then item (the n-th item
 * split by the separator). InWord gives one shared converter to the AmountInWords helpers;
 * GetInWord sets its value and reads back the text.
 */
#include "documents/in_word.h"

#include "documents/date_words.h"
#include "documents/words_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QString ClassName = QStringLiteral("TInWord");

// Items further than this past the previous separator are cut off (the word lists
// have always been read this way; lists that fit are unaffected).
constexpr int ItemRemainderLimit = 255;
// The finished text is cut to 256 characters.
constexpr int TextLimit = 256;

// Values above 999 999 999 999.99 cannot be spelled with billions as the largest group.
constexpr std::int64_t SpellLimitRaw = 1'000'000'000'000LL * Amount::Scale;

// Values of "CurrencyMale" that mean a masculine currency (any substring of it).
const QString MaleMarks = QStringLiteral("YES,Y,T,TRUE,ДА,Д,М,M,1");

QStringList builtInList()
{
    // "One" holds twelve items: 1..9, then the feminine one and two (items 10 and 11), then zero
    // (item 12). spellGroup and recompute use those positions.
    return {
        QStringLiteral("One=один;два;три;четыре;пять;шесть;семь;восемь;девять;одна;две;ноль"),
        QStringLiteral("Ten=десять;одиннадцать;двенадцать;тринадцать;четырнадцать;пятнадцать;"
                       "шестнадцать;семнадцать;восемнадцать;девятнадцать"),
        QStringLiteral("Twen=двадцать;тридцать;сорок;пятьдесят;шестьдесят;семьдесят;восемьдесят;девяносто"),
        QStringLiteral("Hndr=сто;двести;триста;четыреста;пятьсот;шестьсот;семьсот;восемьсот;девятьсот"),
        QStringLiteral("Thou=тысяча;тысячи;тысяч"),
        QStringLiteral("Mill=миллион;миллиона;миллионов"),
        QStringLiteral("Bill=миллиард;миллиарда;миллиардов"),
        QStringLiteral("Currency=белорусский рубль;белорусских рубля;белорусских рублей"),
        QStringLiteral("CurrencyMale=1"),
        QStringLiteral("Cop=копейка;копейки;копеек"),
        QStringLiteral("Comma=,"),
        QStringLiteral("Month1=Января;Февраля;Марта;Апреля;Мая;Июня;Июля;Августа;Сентября;Октября;Ноября;Декабря"),
        QStringLiteral("Month2=Январь;Февраль;Март;Апрель;Май;Июнь;Июль;Август;Сентябрь;Октябрь;Ноябрь;Декабрь"),
        QStringLiteral("DayOfWeek=воскресенье;понедельник;вторник;среда;четверг;пятница;суббота"),
    };
}

// Language files written by older installations are Windows-1251; ours are UTF-8.
QString decodeLanguageFile(const QByteArray& bytes, bool& ok)
{
    // UTF-8 is tried first. On a decode error the same bytes are decoded as Windows-1251, and ok
    // turns false if that codec is missing or also fails.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    ok = true;
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    if (!cp1251.isValid()) {
        ok = false;
        return {};
    }
    text = cp1251.decode(bytes);
    ok = !cp1251.hasError();
    return text;
}

// Form 1 for a count ending in 1, form 2 for 2-4, form 3 otherwise (0, 5-9, 10-19).
int formFor(int lastDigits)
{
    if (lastDigits == 1)
        return 1;
    if (lastDigits >= 2 && lastDigits <= 4)
        return 2;
    return 3;
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

InWordError::InWordError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

// Starts from the built-in list, and recompute fills the text for the default value at once.
TInWord::TInWord(QObject* parent) : QObject(parent), list_(builtInList())
{
    recompute();
}

void TInWord::setValue(Amount value)
{
    if (value == value_)
        return;
    value_ = value;
    recompute();
}

void TInWord::setMale(bool male)
{
    // The entry is written even when the gender does not change, so SaveToFile records it;
    // recompute runs only on a change.
    setEntry(QStringLiteral("CurrencyMale"), male ? QStringLiteral("1") : QStringLiteral("0"));
    if (male == male_)
        return;
    male_ = male;
    recompute();
}

void TInWord::setComma(const QString& comma)
{
    const QString trimmed = comma.trimmed();
    // The comma is stored trimmed, in the list and in comma_ alike.
    setEntry(QStringLiteral("Comma"), trimmed);
    if (trimmed == comma_)
        return;
    comma_ = trimmed;
    recompute();
}

// The separator lives only in the object, not in the word list, so it is never saved.
void TInWord::setSeparator(QChar separator)
{
    if (separator == separator_)
        return;
    separator_ = separator;
    recompute();
}

void TInWord::setFileName(const QString& fileName)
{
    // Names are compared without case and an equal name does nothing. An empty name returns to the
    // built-in list. A missing file throws before any state changes.
    if (fileName.compare(fileName_, Qt::CaseInsensitive) == 0)
        return;
    if (fileName.isEmpty()) {
        SetDefList();
        return;
    }
    if (!QFileInfo::exists(fileName))
        throw InWordError(WordsTexts::FileNotFound.arg(fileName));
    LoadFromFile(fileName);
}

QString TInWord::currencyName() const
{
    return item(QStringLiteral("Currency"), 1);
}

QString TInWord::GetInWord(Amount value)
{
    setValue(value);
    return text_;
}

void TInWord::SetDefList()
{
    // Gender and comma go back to their built-in values; the separator is kept.
    list_ = builtInList();
    male_ = true;
    comma_ = QStringLiteral(",");
    fileName_.clear();
    recompute();
}

void TInWord::LoadFromFile(const QString& fileName)
{
    // Any failure below restores the built-in list and is thrown again inside LoadFailure, with
    // the class name.
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw InWordError(WordsTexts::CannotReadFile.arg(fileName));
        bool decoded = false;
        QString content = decodeLanguageFile(file.readAll(), decoded);
        if (!decoded)
            throw InWordError(WordsTexts::CannotReadFile.arg(fileName));
        content.remove(u'\r');
        QStringList lines = content.split(u'\n');
        // Trailing blank lines are dropped so that they are not saved back.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        list_ = lines;
        // A file counts as a language file only if "One" has a ninth item.
        if (item(QStringLiteral("One"), 9).isEmpty())
            throw InWordError(WordsTexts::NotLanguageFile);

        // An empty mark is feminine: every text "contains" the empty text.
        const QString mark = item(QStringLiteral("CurrencyMale"), 1).toUpper();
        // The mark only has to appear inside the list, so "ES" or "Д" counts as masculine while
        // "NO" does not.
        male_ = !mark.isEmpty() && MaleMarks.contains(mark);
        comma_ = item(QStringLiteral("Comma"), 1);
        fileName_ = fileName;
        recompute();
    } catch (const InWordError& e) {
        SetDefList();
        throw InWordError(WordsTexts::LoadFailure.arg(e.message(), ClassName));
    }
}

void TInWord::SaveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    QByteArray bytes;
    for (const QString& line : list_)
        bytes += line.toUtf8() + '\n';
    // QSaveFile replaces an existing file only when commit succeeds, so a failed write leaves the
    // old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw InWordError(WordsTexts::WriteFailure.arg(ClassName, fileName));
}

QString TInWord::GetMonth(bool nominative, QDate date) const
{
    if (!date.isValid())
        return {};
    return item(nominative ? QStringLiteral("Month2") : QStringLiteral("Month1"), date.month());
}

QString TInWord::GetDate(QDate date) const
{
    if (!date.isValid())
        return {};
    return NormalizeBlanks(QString::number(date.day()) + u' ' + GetMonth(false, date).toLower() + u' '
                           + QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0')));
}

QString TInWord::GetDayOfWeek(QDate date) const
{
    if (!date.isValid())
        return {};
    // The list starts with Sunday.
    return item(QStringLiteral("DayOfWeek"), date.dayOfWeek() % 7 + 1);
}

// The first line whose key before its first '=' matches, trimmed and without case, wins. The value
// is everything after that '=', untrimmed, and is empty when no line matches.
QString TInWord::entry(const QString& key) const
{
    for (const QString& line : list_) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Replaces the value of the first matching line, keeping its key as written, or appends a new
// line.
void TInWord::setEntry(const QString& key, const QString& value)
{
    for (QString& line : list_) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            line = line.left(eq + 1) + value;
            return;
        }
    }
    list_.append(key + u'=' + value);
}

// Items are 1-based; n of 0 or less, or past the last item, gives an empty result. For example,
// item("Thou", 2) on the built-in list is "тысячи".
QString TInWord::item(const QString& key, int n) const
{
    if (n <= 0)
        return {};
    QString rest = entry(key);
    for (int i = 1; i < n; ++i) {
        const qsizetype pos = rest.indexOf(separator_);
        if (pos < 0)
            return {};
        rest = rest.mid(pos + 1, ItemRemainderLimit);
    }
    const qsizetype pos = rest.indexOf(separator_);
    if (pos >= 0)
        rest.truncate(pos);
    return rest.trimmed();
}

QString TInWord::word(const QString& key, int n) const
{
    const QString w = item(key, n);
    // A missing item stays empty, so it adds no stray blank to the spelled text.
    return w.isEmpty() ? QString() : w + u' ';
}

// One group of three digits; kind 0 = units (carries the currency), 1 = thousands,
// 2 = millions, 3 = billions.
QString TInWord::spellGroup(int digits, int kind) const
{
    // A zero group of thousands, millions or billions is left out, but the unit group always adds
    // the currency word.
    if (digits == 0 && kind != 0)
        return {};
    // For example, 21 thousands is feminine: "двадцать" (Twen item 1), then "одна" (One item 10),
    // then "тысяча" (form 1).
    const bool feminine = kind == 1 || (kind == 0 && !male_);
    int a = digits;
    // Under a hundred, a / 100 is 0 and item returns empty for it.
    QString s = word(QStringLiteral("Hndr"), a / 100);
    a %= 100;
    if (a >= 20) {
        s += word(QStringLiteral("Twen"), a / 10 - 1);
        a %= 10;
    }
    if (a >= 10)
        s += word(QStringLiteral("Ten"), a - 9);
    else if (feminine && (a == 1 || a == 2))
        s += word(QStringLiteral("One"), a + 9);
    else
        s += word(QStringLiteral("One"), a);
    static const QString names[] = {QStringLiteral("Currency"), QStringLiteral("Thou"), QStringLiteral("Mill"),
                                    QStringLiteral("Bill")};
    return s + word(names[kind], formFor(a));
}

void TInWord::recompute()
{
    QString t;
    const std::int64_t raw = value_.raw();
    Amount v;
    // Out-of-range values are not rounded; v stays zero and the overflow test below catches them.
    if (raw < SpellLimitRaw && raw > -SpellLimitRaw)
        v = value_.roundedHalfEven(2);
    const bool negative = v.isNegative();
    if (negative)
        v = -v;
    // The check is repeated on the rounded, sign-dropped value, in case rounding reaches the
    // limit.
    if (raw >= SpellLimitRaw || raw <= -SpellLimitRaw || v.raw() >= SpellLimitRaw) {
        t = WordsTexts::Overflow;
    } else {
        if (negative) {
            // A "Minus" entry in the list takes precedence over the built-in word.
            const QString minus = item(QStringLiteral("Minus"), 1);
            t = (minus.isEmpty() ? WordsTexts::Minus : minus) + u' ';
        }
        std::int64_t r = v.wholePart();
        const int kopecks = int(v.raw() % Amount::Scale / 100);
        if (r != 0) {
            t += spellGroup(int(r / 1'000'000'000), 3);
            t += spellGroup(int(r % 1'000'000'000 / 1'000'000), 2);
            t += spellGroup(int(r % 1'000'000 / 1000), 1);
            r %= 1000;
        } else {
            // A whole part of 0 spells the zero item, and the unit group then adds the currency in
            // form 3, e.g. "ноль белорусских рублей".
            t += word(QStringLiteral("One"), 12);
        }
        t += spellGroup(int(r), 0);
        if (kopecks != 0) {
            // Kopecks are written as two digits, not words: 5 becomes "05" followed by form 3,
            // "копеек".
            t = t.trimmed() + comma_ + u' ' + QStringLiteral("%1").arg(kopecks, 2, 10, QChar(u'0')) + u' ';
            // Kopecks 11..20 go to formFor directly and give form 3. Above 20 only the last digit
            // counts, so 21 gives form 1.
            t += word(QStringLiteral("Cop"), formFor(kopecks > 20 ? kopecks % 10 : kopecks));
        }
        t = capitalised(t.trimmed()).left(TextLimit).trimmed();
    }
    text_ = t;
    emit textChanged(text_);
}

TInWord& InWord()
{
    // One converter is shared by every AmountInWords call that is not given its own, so a language
    // file loaded into it applies to all of them.
    static TInWord converter;
    return converter;
}

QString AmountInWords(const QString& amountText, TInWord& converter)
{
    // Text that does not parse is spelled as zero.
    return converter.GetInWord(Amount::parse(amountText).value_or(Amount()));
}

QString AmountInWords(const QString& amountText)
{
    return AmountInWords(amountText, InWord());
}

QString AmountInWords(Amount amount)
{
    return InWord().GetInWord(amount);
}
