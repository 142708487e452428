/*
 * Turns client-bank statement files into statement records. The bytes are decoded to text and
 * split into lines, then handed to one parser per kind: "*"-separated fields, fixed columns,
 * "^Key=Value^" lines shared by two kinds, ";"-separated fields, and the exchange text made of
 * document sections. Each parser fills one StatementParse: a document it takes either passes
 * CheckRecord through Add into records, or goes with its reason into problems.
 * StatementContentFits tests whether a file has a kind's shape at all, and RecogniseStatementKind
 * tries those tests in a fixed order to name a file's kind.
 */
#include "bank/statement.h"

#include "bank/texts.h"
#include "core/codec.h"
#include "shell/options_texts.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <array>
#include <functional>

namespace {

// The largest amount `vipiski.summa` (DECIMAL(10,2)) holds.
const Amount kMaxAmount = Amount::fromRaw(999999999900LL);

// Both LF and CRLF files give the same lines, because one trailing "\r" is chopped from each
// piece. Only the empty piece after a final newline is dropped. Blank lines inside the text are
// kept, so the 1-based numbers the parsers build from the index still match the file. For example,
// "a\r\n\r\nb\r\n" gives "a", "", "b".
QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The decoded text is thrown away; only the decoder's error flag counts. Pure ASCII passes, so an
// ASCII-only file is read as UTF-8 whatever its kind.
bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder.decode(bytes));
    return !decoder.hasError();
}

// A document number: digits only (blanks around it allowed).
std::optional<qint64> ParseNumber(const QString& text)
{
    // The 18-character cap keeps toLongLong inside qint64, since any 18 digits are below its
    // maximum. The check above 127 rejects non-ASCII characters that isDigit accepts but
    // toLongLong would not read.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    return t.toLongLong();
}

// A taxpayer number written as a plain number, or with text before a ":".
qint64 PlainUnp(const QString& text)
{
    // Blanks are removed first, so "190 000 021" reads as a plain number of any length up to 18
    // digits. Otherwise the untouched text goes to UnpFromField, which accepts only nine digits
    // after the last ":".
    QString t = text;
    t.remove(u' ');
    if (const std::optional<qint64> n = ParseNumber(t))
        return *n;
    return UnpFromField(text);
}

// Reads an amount field: nullopt with a problem when the text is not a number.
// An empty text is 0.
std::optional<Amount> AmountField(const QString& text, QString& problem)
{
    // An empty debit or credit column reads as 0 rather than failing, so the other column can
    // decide the direction.
    if (text.trimmed().isEmpty())
        return Amount();
    const std::optional<Amount> a = Amount::parse(text.trimmed());
    // The problem is only written on failure. When a caller reads two fields into one problem
    // string and both fail, the second message is kept.
    if (!a)
        problem = BankText::BadAmount(text.trimmed());
    return a;
}

// The common checks of a finished record; empty when it may be stored.
QString CheckRecord(TVipiski& r, const QString& amountText)
{
    // The checks run in order: date, rounding, then range. Rounding half-even to two decimals
    // comes before the range checks, so 0.004 becomes 0.00 and is reported as not positive.
    // Because r is taken by reference, the rounded amount is the one Add stores.
    if (!r.Mdate.isValid())
        return BankText::NoDate;
    r.summ = r.summ.roundedHalfEven(2);
    if (r.summ <= Amount())
        return BankText::AmountNotPositive(amountText);
    if (r.summ > kMaxAmount)
        return BankText::AmountTooLarge(amountText);
    return {};
}

void Add(StatementParse& out, int line, TVipiski r, const QString& amountText)
{
    const QString problem = CheckRecord(r, amountText);
    if (problem.isEmpty())
        out.records.append({line, std::move(r)});
    else
        out.problems.append({line, problem});
}

// ---- kind 1: "*" fields ----

void ParseKind1(const QStringList& lines, StatementParse& out)
{
    // Only lines whose second character is "1" are looked at; all others are passed over without a
    // problem. The fields are 2 date, 12 number, 13 UNP, 15 operation, 18 amount and the optional
    // 19 purpose.
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.size() < 2 || line.at(1) != u'1')
            continue;
        const QStringList f = line.split(u'*');
        const int no = i + 1;
        if (f.size() < 16)
            continue; // not a document line
        const QString code = f.at(15).trimmed();
        // Codes not starting with "1" or "4" are other operations and are passed over silently. A
        // longer code such as "12" or "41" is reported as unknown instead.
        if (!code.startsWith(u'1') && !code.startsWith(u'4'))
            continue;
        if (code != QLatin1String("1") && code != QLatin1String("4")) {
            out.problems.append({no, BankText::UnknownOperation(code)});
            continue;
        }
        if (f.size() < 19) {
            out.problems.append({no, BankText::TooFewFields});
            continue;
        }
        TVipiski r;
        // Code "1" is an expense (type 1) and "4" an income (type 2).
        r.type_op = code == QLatin1String("1") ? 1 : 2;
        // The date field holds yyMMdd, so "20" is put in front to make the full yyyyMMdd form.
        r.Mdate = QDate::fromString(QStringLiteral("20") + f.at(2).trimmed(), QStringLiteral("yyyyMMdd"));
        if (!r.Mdate.isValid()) {
            out.problems.append({no, BankText::BadDate(f.at(2).trimmed())});
            continue;
        }
        r.nom = ParseNumber(f.at(12));
        if (!r.nom) {
            out.problems.append({no, BankText::BadNumber(f.at(12).trimmed())});
            continue;
        }
        r.unp = PlainUnp(f.at(13));
        QString problem;
        const std::optional<Amount> a = AmountField(f.at(18), problem);
        if (!a) {
            out.problems.append({no, problem});
            continue;
        }
        r.summ = *a;
        // The purpose field is optional: a line with exactly 19 fields gets an empty purpose.
        r.kom = f.size() > 19 ? f.at(19).trimmed() : QString();
        Add(out, no, std::move(r), f.at(18).trimmed());
    }
}

// ---- kind 2: fixed columns ----

void ParseKind2(const QStringList& lines, StatementParse& out)
{
    // Only blank lines are passed over, so every other line must start with a valid date or it is
    // reported. Columns are 1-based and inclusive: date 1–10, number 11–16, debit 52–66, credit
    // 67–81, purpose 139–528, UNP 534–545. mid returns a short or empty string past the end of a
    // short line, and an empty amount column reads as 0.
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const int no = i + 1;
        // Positions counted from 1, as the bank documents them.
        const auto col = [&](int from, int to) { return line.mid(from - 1, to - from + 1); };
        TVipiski r;
        r.Mdate = ParseStatementDate(col(1, 10));
        if (!r.Mdate.isValid()) {
            out.problems.append({no, BankText::BadDate(col(1, 10).trimmed())});
            continue;
        }
        r.nom = ParseNumber(col(11, 16));
        if (!r.nom) {
            out.problems.append({no, BankText::BadNumber(col(11, 16).trimmed())});
            continue;
        }
        QString problem;
        const std::optional<Amount> debit = AmountField(col(52, 66), problem);
        const std::optional<Amount> credit = AmountField(col(67, 81), problem);
        if (!debit || !credit) {
            out.problems.append({no, problem});
            continue;
        }
        QString amountText = col(52, 66).trimmed();
        // A zero debit makes the line an income of the credit. Any non-zero debit wins and the
        // credit is ignored. When both are zero, the 0 reaches CheckRecord and is reported as not
        // positive; a negative debit is reported the same way.
        if (debit->isZero()) {
            r.summ = *credit;
            r.type_op = 2;
            amountText = col(67, 81).trimmed();
        } else {
            r.summ = *debit;
            r.type_op = 1;
        }
        // Only trailing blanks are cut, so the purpose keeps any leading ones.
        QString purpose = col(139, 528);
        while (!purpose.isEmpty() && purpose.back().isSpace())
            purpose.chop(1);
        r.kom = purpose;
        QString unp = col(534, 545);
        unp.remove(u' ');
        r.unp = PlainUnp(unp);
        Add(out, no, std::move(r), amountText);
    }
}

// ---- kind 4: ";" fields ----

// Splits at ";" outside double quotes; a field wholly in quotes loses them ("" is one
// quote), and a field such as ="000125" keeps its text for the caller.
QStringList SplitCsv(const QString& line)
{
    // Quote characters toggle the quoted state but stay in the field text. That way only a field
    // that is wholly quoted loses its quotes in the second loop. For example, a;"b;c";="007" gives
    // a, b;c and ="007", and the last field keeps its quotes for StripFormulaQuotes.
    QStringList fields;
    QString cur;
    bool quoted = false;
    for (QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields << cur;
    for (QString& f : fields) {
        const QString t = f.trimmed();
        if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
            f = t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return fields;
}

QString StripFormulaQuotes(QString text)
{
    // Turns ="000125" into 000125, keeping the leading zeros that a plain number would lose. Plain
    // or fully quoted text passes through trimmed.
    text = text.trimmed();
    if (text.startsWith(u'='))
        text.remove(0, 1);
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

void ParseKind4(const QStringList& lines, StatementParse& out)
{
    // Lines under 60 characters are ignored outright. The fields are 2 number, 3 debit, 4 credit,
    // 6 date, 7 purpose and 9 UNP.
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.size() < 60)
            continue;
        const int no = i + 1;
        const QStringList f = SplitCsv(line);
        if (f.size() < 10) {
            // A short line is reported only if it had at least one ";". Text without separators is
            // passed over silently.
            if (f.size() > 1)
                out.problems.append({no, BankText::TooFewFields});
            continue;
        }
        // A heading: neither a date nor amounts where the documents have them.
        if (!ParseStatementDate(f.at(6)).isValid() && !Amount::parse(f.at(3).trimmed())
            && !Amount::parse(f.at(4).trimmed()))
            continue;
        TVipiski r;
        r.Mdate = ParseStatementDate(f.at(6));
        if (!r.Mdate.isValid()) {
            out.problems.append({no, BankText::BadDate(f.at(6).trimmed())});
            continue;
        }
        const QString number = StripFormulaQuotes(f.at(2));
        r.nom = ParseNumber(number);
        if (!r.nom) {
            out.problems.append({no, BankText::BadNumber(number)});
            continue;
        }
        QString problem;
        const std::optional<Amount> debit = AmountField(f.at(3), problem);
        const std::optional<Amount> credit = AmountField(f.at(4), problem);
        if (!debit || !credit) {
            out.problems.append({no, problem});
            continue;
        }
        QString amountText = f.at(3).trimmed();
        if (debit->isZero()) {
            r.summ = *credit;
            r.type_op = 2;
            amountText = f.at(4).trimmed();
        } else {
            r.summ = *debit;
            r.type_op = 1;
        }
        r.kom = f.at(7).trimmed();
        r.unp = PlainUnp(StripFormulaQuotes(f.at(9)));
        Add(out, no, std::move(r), amountText);
    }
}

// ---- kinds 3 and 5: "^Key=Value^" lines ----

struct KeyLine {
    // Set when the line has a "^" and an "=" somewhere after it.
    bool isField = false;
    // The key is the text between the first "^" and the first "=" after it; anything before the
    // "^" is ignored.
    QString key;   // as written
    QString value; // without the closing "^"
    // False when the value continues on the following lines; ParseKeyed then joins them until one
    // ends with "^".
    bool closed = false;
};

// For example, "^num=15^" gives key "num", value "15" and closed. "^nazn=Payment for" gives an
// open value that ParseKeyed continues.
KeyLine SplitKeyLine(const QString& line)
{
    KeyLine k;
    const int caret = line.indexOf(u'^');
    if (caret < 0)
        return k;
    const int eq = line.indexOf(u'=', caret + 1);
    if (eq < 0)
        return k;
    k.isField = true;
    k.key = line.mid(caret + 1, eq - caret - 1);
    k.value = line.mid(eq + 1);
    if (k.value.endsWith(u'^')) {
        k.value.chop(1);
        k.closed = true;
    }
    return k;
}

// The keys a document is read from; every other key is passed over.
enum KeyField { FDocDate, FNum, FDb, FCredit, FUnnKorr, FUnnRec, FKorUnp, FNazn, FNazn2, KeyFieldCount };
// The order of the names must follow the KeyField enum, because KeyFieldOf returns the index as
// the field.
const char* const kKeyFieldNames[KeyFieldCount] = {"docdate", "num",    "db",   "credit", "unnkorr",
                                                   "unnrec",  "korunp", "nazn", "nazn2"};

bool SameKey(QStringView key, const char* name)
{
    return key.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

int KeyFieldOf(QStringView key)
{
    for (int f = 0; f < KeyFieldCount; ++f)
        if (SameKey(key, kKeyFieldNames[f]))
            return f;
    return -1;
}

// The statement's closing totals: they end the last document.
bool IsClosingKey(QStringView key)
{
    // "DB" and "CR" match only in exactly that case; the other closing keys match in any case.
    if (key == QLatin1StringView("DB") || key == QLatin1StringView("CR"))
        return true;
    for (const char* name : {"dateout", "debout", "crout", "restout", "outdeb", "outcre"})
        if (SameKey(key, name))
            return true;
    return false;
}

// A document is open from its docdate line until it is finished. Line is the 1-based line of that
// docdate.
struct KeyDocument {
    bool open = false;
    int line = 0;
    // ParseKeyed stores only the first value of each key, so later repeats within one document are
    // ignored.
    std::array<std::optional<QString>, KeyFieldCount> values; // the first value of each key
};

// A missing key reads as empty, so a document with no docdate is reported with an empty date text.
// The UNP keys are tried in a kind-dependent order, and the first one holding nine digits after
// its last ":" wins. When none does, UNP stays 0.
void FinishKeyDocument(int kind, const KeyDocument& d, StatementParse& out)
{
    const auto value = [&](KeyField f) { return d.values[f].value_or(QString()); };
    TVipiski r;
    r.Mdate = ParseStatementDate(value(FDocDate));
    if (!r.Mdate.isValid()) {
        out.problems.append({d.line, BankText::BadDate(value(FDocDate).trimmed())});
        return;
    }
    r.nom = ParseNumber(value(FNum));
    if (!r.nom) {
        out.problems.append({d.line, BankText::BadNumber(value(FNum).trimmed())});
        return;
    }
    QString problem;
    const std::optional<Amount> debit = AmountField(value(FDb), problem);
    const std::optional<Amount> credit = AmountField(value(FCredit), problem);
    if (!debit || !credit) {
        out.problems.append({d.line, problem});
        return;
    }
    QString amountText;
    // A positive debit wins. The credit is used only when the debit is 0, empty or negative. For
    // example, db=0 and credit=150.00 give an income of 150.00. A negative amount with no positive
    // one is reported as not positive, and two zeros as missing debit and credit.
    if (*debit > Amount()) {
        r.summ = *debit;
        r.type_op = 1;
        amountText = value(FDb).trimmed();
    } else if (*credit > Amount()) {
        r.summ = *credit;
        r.type_op = 2;
        amountText = value(FCredit).trimmed();
    } else if (debit->isNegative() || credit->isNegative()) {
        out.problems.append(
            {d.line, BankText::AmountNotPositive(debit->isNegative() ? value(FDb).trimmed() : value(FCredit).trimmed())});
        return;
    } else {
        out.problems.append({d.line, BankText::NoDbCredit});
        return;
    }
    const std::array<KeyField, 3> unpKeys =
        kind == 3 ? std::array<KeyField, 3>{FUnnKorr, FUnnRec, FKorUnp} : std::array<KeyField, 3>{FUnnRec, FUnnKorr, FKorUnp};
    for (KeyField key : unpKeys) {
        if (const qint64 unp = UnpFromField(value(key).trimmed())) {
            r.unp = unp;
            break;
        }
    }
    // Both purpose parts are joined with no separator before trimming.
    r.kom = (value(FNazn) + value(FNazn2)).trimmed();
    Add(out, d.line, std::move(r), amountText);
}

// A document opens at each docdate line, which first finishes the previous one. It ends at a
// "#####" line, at a closing-total key, at the next docdate, or at the end of the text. Fields
// seen while no document is open are dropped.
void ParseKeyed(int kind, const QStringList& lines, StatementParse& out)
{
    KeyDocument doc;
    const auto finish = [&] {
        if (doc.open)
            FinishKeyDocument(kind, doc, out);
        doc = KeyDocument();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(QLatin1String("#####"))) {
            finish();
            continue;
        }
        KeyLine k = SplitKeyLine(line);
        if (!k.isField)
            continue;
        // The field's own line, captured before continuation lines move i on.
        const int start = i + 1;
        // A value may run over several lines up to one that ends with "^"; a line that
        // starts a new field ends it all the same.
        while (!k.closed && i + 1 < lines.size()) {
            const QString& next = lines.at(i + 1);
            if (next.startsWith(u'^') || next.startsWith(QLatin1String("#####")))
                break;
            ++i;
            QString part = next;
            if (part.endsWith(u'^')) {
                part.chop(1);
                k.closed = true;
            }
            k.value += part;
        }
        const QStringView key = QStringView(k.key).trimmed();
        const int field = KeyFieldOf(key);
        // The docdate field opens the new document and then falls through, so its value is stored
        // like any other field.
        if (field == FDocDate) {
            finish();
            doc.open = true;
            doc.line = start;
        } else if (IsClosingKey(key)) {
            finish();
            continue;
        }
        if (doc.open && field >= 0 && !doc.values[field])
            doc.values[field] = std::move(k.value);
    }
    // Finishes the last document when the text ends without a "#####" line or a closing key.
    finish();
}

// ---- kind 6: the 1CClientBankExchange text ----

void ParseExchange(const QStringList& lines, StatementParse& out)
{
    // Works in two passes. The first collects every document section and every account number
    // listed under "РасчСчет" outside sections, so an account listed after the documents still
    // counts. The second reads each document against the full set of own accounts.
    QSet<QString> ownAccounts;
    struct Doc {
        bool open = false;
        int line = 0;
        QHash<QString, QString> values;
    };
    QList<Doc> docs;
    Doc doc;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const int eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // Only sections closed by "КонецДокумента" are kept. A section that is still open at the
        // next "СекцияДокумент" or at the end of the text is dropped without a problem.
        if (key == QStringLiteral("СекцияДокумент")) {
            doc = Doc();
            doc.open = true;
            doc.line = i + 1;
        } else if (key == QStringLiteral("КонецДокумента")) {
            if (doc.open)
                docs.append(doc);
            doc = Doc();
        } else if (doc.open) {
            // The first value of a repeated key is kept.
            if (!doc.values.contains(key))
                doc.values.insert(key, value);
        } else if (key == QStringLiteral("РасчСчет") && !value.isEmpty()) {
            ownAccounts.insert(value);
        }
    }
    for (const Doc& d : docs) {
        const auto value = [&](const char* key) { return d.values.value(QString::fromUtf8(key)); };
        // The second key is a fallback, used only when the first is absent or empty.
        const auto either = [&](const char* a, const char* b) {
            const QString v = value(a);
            return v.isEmpty() ? value(b) : v;
        };
        TVipiski r;
        r.Mdate = ParseStatementDate(value("Дата"));
        if (!r.Mdate.isValid()) {
            out.problems.append({d.line, BankText::BadDate(value("Дата"))});
            continue;
        }
        r.nom = ParseNumber(value("Номер"));
        if (!r.nom) {
            out.problems.append({d.line, BankText::BadNumber(value("Номер"))});
            continue;
        }
        QString problem;
        const std::optional<Amount> a = AmountField(value("Сумма"), problem);
        if (!a) {
            out.problems.append({d.line, problem});
            continue;
        }
        r.summ = *a;
        QString otherInn;
        // The payer side is checked first, so a transfer between two own accounts is read as an
        // expense whose other party is the recipient.
        if (ownAccounts.contains(either("ПлательщикСчет", "ПлательщикРасчСчет"))) {
            r.type_op = 1;
            otherInn = value("ПолучательИНН");
        } else if (ownAccounts.contains(either("ПолучательСчет", "ПолучательРасчСчет"))) {
            r.type_op = 2;
            otherInn = value("ПлательщикИНН");
        } else {
            out.problems.append({d.line, BankText::NoOwnAccount});
            continue;
        }
        // A Belarusian taxpayer number has nine digits; other numbers (a Russian INN) are no УНП.
        const std::optional<qint64> inn = ParseNumber(otherInn);
        r.unp = inn && otherInn.trimmed().size() == 9 ? *inn : 0;
        r.kom = value("НазначениеПлатежа");
        Add(out, d.line, std::move(r), value("Сумма"));
    }
}

// Short-circuits on the first line that passes the test.
bool AnyLine(const QStringList& lines, const std::function<bool(const QString&)>& test)
{
    for (const QString& l : lines)
        if (test(l))
            return true;
    return false;
}

} // namespace

// Kinds 1, 3, 5 and 6, like any number outside 1–6, share "*.txt". Files found under that mask are
// told apart by StatementContentFits.
QString StatementKindMask(int kind)
{
    switch (kind) {
    case 2:
        return QStringLiteral("*.out");
    case 4:
        return QStringLiteral("*.csv");
    default:
        return QStringLiteral("*.txt");
    }
}

QString StatementKindCaption(int kind)
{
    // Kind is a 1-based index into the captions; any number outside them gives an empty caption.
    if (kind < 1 || kind > OptionsText::ClientBankCaptions.size())
        return {};
    return OptionsText::ClientBankCaptions.at(kind - 1);
}

QString DecodeStatementFile(const QByteArray& bytes, int kind)
{
    // The three-byte UTF-8 byte-order mark is dropped before decoding, so it never appears as the
    // first character of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    // Kinds 1 and 2 use CP866 whenever the bytes are not valid UTF-8.
    if (kind == 1 || kind == 2)
        return DecodeText(bytes, TextCodec::Cp866);
    if (kind == 6) {
        // "Кодировка=DOS" is only legible in the code page it names.
        const QString dos = DecodeText(bytes, TextCodec::Cp866);
        if (dos.contains(QStringLiteral("Кодировка=DOS"), Qt::CaseInsensitive))
            return dos;
    }
    return DecodeText(bytes, TextCodec::Windows1251);
}

// The content is decoded exactly as the parser would see it, and one line of the right shape is
// enough. Kind 1 asks for 15 or more "*", which means at least the 16 fields its parser needs.
// Kind 2 asks for lines reaching the debit column, with no "^" and a date in the first ten
// characters. Kind 4 uses its parser's 60-character and ten-field thresholds. Kind 6 looks only at
// the first line.
bool StatementContentFits(int kind, const QByteArray& bytes)
{
    const QStringList lines = SplitLines(DecodeStatementFile(bytes, kind));
    switch (kind) {
    case 1:
        return AnyLine(lines, [](const QString& l) { return l.size() > 1 && l.at(1) == u'1' && l.count(u'*') >= 15; });
    case 2:
        return AnyLine(lines, [](const QString& l) {
            return l.size() >= 66 && !l.contains(u'^') && ParseStatementDate(l.left(10)).isValid();
        });
    case 3:
    case 5:
        return AnyLine(lines, [](const QString& l) {
            const KeyLine k = SplitKeyLine(l);
            return k.isField && k.key.trimmed().compare(QLatin1String("docdate"), Qt::CaseInsensitive) == 0;
        });
    case 4:
        return AnyLine(lines, [](const QString& l) { return l.size() >= 60 && SplitCsv(l).size() >= 10; });
    case 6:
        return !lines.isEmpty() && lines.first().trimmed() == QLatin1String("1CClientBankExchange");
    default:
        return false;
    }
}

// Returns the first kind in this order whose test passes, with kind 2 tried last. Kind 5 is never
// tested on its own: a file that fits kind 3 becomes 3 when any field uses the "unnkorr" key, and
// 5 otherwise.
int RecogniseStatementKind(const QByteArray& bytes)
{
    // The exchange text and the key files first: their shape is unmistakable.
    for (int kind : {6, 3, 1, 4, 2}) {
        if (!StatementContentFits(kind, bytes))
            continue;
        if (kind != 3)
            return kind;
        // Both key kinds read the same lines; the one whose УНП key the file uses is meant.
        const QStringList lines = SplitLines(DecodeStatementFile(bytes, 3));
        return AnyLine(lines, [](const QString& l) {
                   const KeyLine k = SplitKeyLine(l);
                   return k.isField && k.key.trimmed().compare(QLatin1String("unnkorr"), Qt::CaseInsensitive) == 0;
               })
            ? 3
            : 5;
    }
    return 0;
}

// An unknown kind yields an empty parse with neither records nor problems.
StatementParse ParseStatementText(int kind, const QString& text)
{
    StatementParse out;
    const QStringList lines = SplitLines(text);
    switch (kind) {
    case 1:
        ParseKind1(lines, out);
        break;
    case 2:
        ParseKind2(lines, out);
        break;
    case 3:
    case 5:
        ParseKeyed(kind, lines, out);
        break;
    case 4:
        ParseKind4(lines, out);
        break;
    case 6:
        ParseExchange(lines, out);
        break;
    default:
        break;
    }
    return out;
}

StatementParse ParseStatements(int kind, const QByteArray& bytes)
{
    return ParseStatementText(kind, DecodeStatementFile(bytes, kind));
}

QDate ParseStatementDate(const QString& text)
{
    // Only the first ten characters after trimming are read, so a time written after the date is
    // ignored. Days and months must have two digits.
    const QString t = text.trimmed().left(10);
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return d;
}

// Without a ":", lastIndexOf gives -1 and the whole text is taken. Exactly nine ASCII digits are
// required; anything else gives 0, the value meaning "no number".
qint64 UnpFromField(const QString& text)
{
    const QString t = text.mid(text.lastIndexOf(u':') + 1).trimmed();
    if (t.size() != 9)
        return 0;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return 0;
    return t.toLongLong();
}
