#include "documents/date_words.h"

#include "documents/in_word.h"
#include "documents/words_texts.h"

#include <initializer_list>

namespace {

QDate readDate(const QString& dateText)
{
    QString text = dateText.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0)
        text.truncate(blank);
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(text, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    throw InWordError(WordsTexts::NotADate.arg(dateText));
}

// `ending` written in the case of the word's last letter, so that titles and names
// typed in capitals stay in capitals.
QString inCaseOf(const QString& word, const QString& ending)
{
    return !word.isEmpty() && word.back().isUpper() ? ending.toUpper() : ending;
}

bool endsWithAny(const QString& word, std::initializer_list<const char16_t*> endings)
{
    for (const char16_t* e : endings)
        if (word.endsWith(QStringView(e), Qt::CaseInsensitive))
            return true;
    return false;
}

// Drops `drop` letters at the end and appends `ending`.
QString replaceEnd(const QString& word, qsizetype drop, const QString& ending)
{
    return word.left(word.size() - drop) + inCaseOf(word, ending);
}

// A single letter or a word with a dot is an initial or an abbreviation: never declined.
bool isInitial(const QString& word)
{
    return word.size() <= 1 || word.endsWith(u'.');
}

QString surnameGenitive(const QString& w)
{
    if (isInitial(w))
        return w;
    if (endsWithAny(w, {u"ая"}))
        return replaceEnd(w, 2, QStringLiteral("ой"));
    if (endsWithAny(w, {u"а"}))
        return replaceEnd(w, 1, QStringLiteral("ой"));
    if (endsWithAny(w, {u"в", u"н"}))
        return replaceEnd(w, 0, QStringLiteral("а"));
    if (endsWithAny(w, {u"й"}))
        return replaceEnd(w, 2, QStringLiteral("ого"));
    return w;
}

QString nameGenitive(const QString& w, bool male)
{
    if (isInitial(w))
        return w;
    if (endsWithAny(w, {u"а"}))
        return replaceEnd(w, 1, QStringLiteral("ы"));
    if (endsWithAny(w, {u"й", u"я", u"ь"}))
        return replaceEnd(w, 1, male ? QStringLiteral("я") : QStringLiteral("и"));
    if (endsWithAny(w, {u"г", u"н", u"р"}))
        return replaceEnd(w, 0, QStringLiteral("а"));
    if (endsWithAny(w, {u"ел"}))
        return replaceEnd(w, 2, male ? QStringLiteral("ла") : QStringLiteral("лы"));
    if (endsWithAny(w, {u"л"}))
        return replaceEnd(w, 0, male ? QStringLiteral("а") : QStringLiteral("ы"));
    return w;
}

QString patronymicGenitive(const QString& w)
{
    if (isInitial(w))
        return w;
    if (endsWithAny(w, {u"а"}))
        return replaceEnd(w, 1, QStringLiteral("ы"));
    if (endsWithAny(w, {u"ч"}))
        return replaceEnd(w, 0, QStringLiteral("а"));
    return w;
}

// Reads one word of a full name from `pos`: up to a blank or a dot, the dot kept.
// `joined` tells whether the next word follows a dot directly ("И.И."), so the
// declined name is written with the same spacing.
struct NamePart {
    QString word;
    bool joined = false;
};

NamePart readNamePart(const QString& s, qsizetype& pos)
{
    NamePart part;
    const qsizetype start = pos;
    while (pos < s.size() && !s[pos].isSpace() && s[pos] != u'.')
        ++pos;
    part.word = s.mid(start, pos - start);
    if (pos < s.size() && s[pos] == u'.') {
        part.word += u'.';
        ++pos;
        part.joined = pos < s.size() && !s[pos].isSpace();
    }
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
    return part;
}

} // namespace

QString DatePart(QDate date, int part, int form, const TInWord& converter)
{
    switch (part) {
    case 1:
        return QString::number(date.day());
    case 2: {
        QString month = converter.GetMonth(form == 0, date);
        if (!month.isEmpty())
            month[0] = month[0].toUpper();
        return month;
    }
    case 3:
        return QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
    default:
        return {};
    }
}

QString DatePart(const QString& dateText, int part, int form, const TInWord& converter)
{
    return DatePart(readDate(dateText), part, form, converter);
}

QString DatePart(const QString& dateText, int part, int form)
{
    return DatePart(dateText, part, form, InWord());
}

QString PostGenitive(const QString& post)
{
    QString s = post.trimmed();
    if (endsWithAny(s, {u"ор", u"ч", u"к"}))
        s = replaceEnd(s, 0, QStringLiteral("а"));
    else if (endsWithAny(s, {u"ый"}))
        s = replaceEnd(s, 2, QStringLiteral("ого"));
    else if (endsWithAny(s, {u"ль"}))
        s = replaceEnd(s, 1, QStringLiteral("я"));
    return u' ' + s;
}

QString FioGenitive(const QString& fio, int sex)
{
    const bool male = sex == 1;
    const QString s = fio.trimmed();
    qsizetype pos = 0;
    const NamePart surname = readNamePart(s, pos);
    const NamePart name = readNamePart(s, pos);
    // The patronymic is all that follows the first name.
    const QString patronymic = s.mid(pos).trimmed();

    QString out = surnameGenitive(surname.word);
    if (!name.word.isEmpty())
        out += (surname.joined ? QString() : QStringLiteral(" ")) + nameGenitive(name.word, male);
    if (!patronymic.isEmpty())
        out += (name.joined ? QString() : QStringLiteral(" ")) + patronymicGenitive(patronymic);
    return out;
}

QString LowerText(const QString& text)
{
    return text.toLower();
}

QString NormalizeBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (QChar c : text) {
        if (c.unicode() <= u' ') {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank && !QStringView(u"!,.;?").contains(c))
            out += u' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}
