/*
 * Checks that ParseStatements turns the raw bytes of each numbered statement kind into records
 * plus a list of refused lines. The kinds covered are star-separated fields (1), fixed columns
 * (2), ^Key=value^ pairs read two ways (3 and 5), semicolon columns (4) and exchange text (6). The
 * helpers above the tests build input lines in each layout and reduce a parse result to comparable
 * values. ExpectLines checks the records in order; Problems turns each refusal into a
 * "line:reason" string. The last tests cover RecogniseStatementKind, ParseStatementDate and
 * UnpFromField on their own.
 */
#include "bank/statement.h"
#include "bank/texts.h"
#include "core/codec.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The sources hold Cyrillic literals, so every test string goes through UTF-8 decoding here before
// it is encoded into the codec under test.
QString S(const char* text) { return QString::fromUtf8(text); }

// One expected statement line.
struct Line {
    // Expected document number; ExpectLines asserts the parsed number is present before comparing
    // it.
    qint64 nom;
    // Operation type as an int; in these tests 2 is an income (credit) and 1 an outgoing payment
    // (debit).
    int type;
    const char* date; // dd.MM.yyyy
    // Amount as printed by toPlainText(2): dot separator, two decimals, no grouping, so "1 500,00"
    // in the input is expected as "1500.00".
    const char* sum;
    // Taxpayer number; 0 where the line carries none or it cannot be read.
    qint64 unp;
    // Purpose text, compared byte for byte after conversion to std::string.
    const char* kom;
};

// The size check is an ASSERT, so a count mismatch ends the helper before any index goes out of
// range. The "where" label goes into every message so failures from different kinds can be told
// apart.
void ExpectLines(const StatementParse& p, const std::vector<Line>& expected, const std::string& where)
{
    ASSERT_EQ(p.records.size(), qsizetype(expected.size())) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TVipiski& r = p.records.at(qsizetype(i)).record;
        const Line& e = expected[i];
        SCOPED_TRACE(where + " line " + std::to_string(i));
        ASSERT_TRUE(r.nom.has_value());
        EXPECT_EQ(*r.nom, e.nom);
        EXPECT_EQ(int(r.type_op), e.type);
        // An unparsable expected date gives an invalid QDate here, so a typo in a test table shows
        // up as a mismatch rather than passing silently.
        EXPECT_EQ(r.Mdate, QDate::fromString(QString::fromLatin1(e.date), QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(r.summ.toPlainText(2), QString::fromLatin1(e.sum));
        EXPECT_EQ(r.unp, e.unp);
        EXPECT_EQ(r.kom.toStdString(), std::string(e.kom));
    }
}

// The line numbers and reasons of what was not taken.
QStringList Problems(const StatementParse& p)
{
    // Joining number and reason lets a test compare the whole refusal list, order included, with
    // one EXPECT_EQ.
    QStringList out;
    for (const StatementLineProblem& x : p.problems)
        out << QString::number(x.line) + u':' + x.reason;
    return out;
}

// A "*" line of kind 1: fields 2 (date), 12, 13, 15, 18, 19 filled.
QString Kind1Line(const QString& date, const QString& number, const QString& unp, const QString& code,
                  const QString& amount, const QString& purpose)
{
    // Twenty empty fields joined by '*' give 19 separators, so the filled fields keep their index
    // whatever is left blank. The header line in the test starts with "00" and yields neither
    // record nor problem, while these lines start with "01". Field 2 holds the date as yyMMdd and
    // field 15 the operation code.
    QStringList f(20);
    f[0] = QStringLiteral("01");
    f[2] = date;
    f[12] = number;
    f[13] = unp;
    f[15] = code;
    f[18] = amount;
    f[19] = purpose;
    return f.join(u'*');
}

// A kind-2 line: the text of each column placed at its 1-based position.
QString Kind2Line(const QList<std::pair<int, QString>>& columns)
{
    // Each column is written at its 1-based position: the line is first padded with spaces to the
    // column's end, then overwritten there. For position 11 and "   777", end is 10 + 6 = 16, so
    // the line grows to 16 characters and characters 10..15 are replaced. Gaps between columns
    // stay spaces, which the fixed-column reader has to skip.
    QString line;
    for (const auto& [pos, text] : columns) {
        const qsizetype end = pos - 1 + text.size();
        if (line.size() < end)
            line.resize(end, u' ');
        line.replace(pos - 1, text.size(), text);
    }
    return line;
}

} // namespace

TEST(StatementParse, Kind1StarFieldsInCp866)
{
    // A no-break space as thousands separator and a comma as decimal point; the expectation reads
    // it back as 1500.00.
    const QString nbspAmount = S("1\u00A0500,00");
    const QString text = QStringList{
        S("00*header line*ignored"),
        Kind1Line(S("240131"), S("125"), S("190000021"), S("4"), S("150.00"), S("Оплата по счёту №5")),
        Kind1Line(S("240131"), S("126"), S("0"), S("1"), nbspAmount, S("Перечисление поставщику")),
        Kind1Line(S("240131"), S("127"), S("0"), S("14"), S("10.00"), S("код 14")),
        Kind1Line(S("240131"), S("128"), S("0"), S("2"), S("10.00"), S("код 2 не документ")),
        Kind1Line(S("240231"), S("129"), S("0"), S("4"), S("10.00"), S("31 февраля")),
        Kind1Line(S("240201"), S("12x"), S("0"), S("4"), S("10.00"), S("номер")),
    }.join(S("\r\n")) + S("\r\n");
    // Operation code 4 gives an income (type 2) and code 1 an outgoing line (type 1). Date 240131
    // becomes 31.01.2024.
    const StatementParse p = ParseStatements(1, EncodeText(text, TextCodec::Cp866));
    ExpectLines(p,
                {{125, 2, "31.01.2024", "150.00", 190000021, "Оплата по счёту №5"},
                 {126, 1, "31.01.2024", "1500.00", 0, "Перечисление поставщику"}},
                "kind 1");
    EXPECT_EQ(Problems(p), (QStringList{S("4:") + BankText::UnknownOperation(S("14")),
                                        S("6:") + BankText::BadDate(S("240231")),
                                        S("7:") + BankText::BadNumber(S("12x"))}));
}

TEST(StatementParse, Kind2FixedColumns)
{
    const QString purpose = S("Оплата за товар по ТТН 123");
    // Columns used: date at 1, number at 11, debit at 52, credit at 67, purpose at 139, UNP at
    // 534. Leading spaces or zeros in the number ("   777", "000778"), trailing spaces in the
    // purpose and spaces inside the UNP ("190 000 021") must all be read through.
    const QString text = QStringList{
        // 0 in the debit column, 150.00 in the credit column: an income.
        Kind2Line({{1, S("31.01.2024")}, {11, S("   777")}, {52, S("           0.00")}, {67, S("        150.00")},
                   {139, purpose + S("        ")}, {534, S("190 000 021")}}),
        // A short line: purpose and УНП stay empty.
        Kind2Line({{1, S("01.02.2024")}, {11, S("000778")}, {52, S("      1 234.56")}}),
        S("   "),
        Kind2Line({{1, S("31.02.2024")}, {11, S("000779")}, {52, S("5.00")}}),
        Kind2Line({{1, S("01.02.2024")}, {11, S("000780")}, {52, S("0")}, {67, S("0")}}),
    }.join(u'\n');
    const StatementParse p = ParseStatements(2, EncodeText(text, TextCodec::Cp866));
    ExpectLines(p,
                {{777, 2, "31.01.2024", "150.00", 190000021, "Оплата за товар по ТТН 123"},
                 {778, 1, "01.02.2024", "1234.56", 0, ""}},
                "kind 2");
    EXPECT_EQ(Problems(p), (QStringList{S("4:") + BankText::BadDate(S("31.02.2024")),
                                        S("5:") + BankText::AmountNotPositive(S("0"))}));
}

TEST(StatementParse, KeyedKindsReadByKey)
{
    // Windows-1251; the first document has no УНП and must not take the second's; the
    // statement's totals (DB=/CR=) follow the last document and are no amount of it.
    const QString text = S("***** ^Type=3^ ^Acc=BY00^  -  Выписка\n"
                           "[OUT_PARAM]\n"
                           "^DateIn=31/01/2024^\n"
                           "^DocDate=31/01/2024^\n"
                           "^DocTime=10:00:00^\n"
                           "^Num=11^\n"
                           "^Db=12,34^\n"
                           "^Amount=999.00^\n"
                           "^Credit=0.00^\n"
                           "^Nazn=Оплата по договору\n"
                           " № 7 от 01.01.2024^\n"
                           "^DocDate=31.01.2024^\n"
                           "^Num=12^\n"
                           "^UNNKorr=UNP platelshchika:190000021^\n"
                           "^UNNRec=100000009^\n"
                           "^Db=0.00^\n"
                           "^Credit=500.00^\n"
                           "^Nazn=Оплата; счёт 5^\n"
                           "^Nazn2= и 6^\n"
                           "^DocDate=31.02.2024^\n"
                           "^Num=13^\n"
                           "^Db=1.00^\n"
                           "^DocDate=01.02.2024^\n"
                           "^Num=14^\n"
                           "^Deb=0.00^\n"
                           "^Cre=534.61^\n"
                           "^DocDate=01.02.2024^\n"
                           "^Num=15^\n"
                           "^Credit=0.00^\n"
                           "^Nazn=пусто^\n"
                           "^DB=12.34^\n"
                           "^CR=500.00^\n"
                           "^DateOut=01/02/2024^\n"
                           "###################\n");
    // The same bytes are parsed as kind 3 and as kind 5 so that only the UNP source differs. The
    // "UNNKorr" value "UNP platelshchika:190000021" yields 190000021 under kind 3, and "UNNRec"
    // 100000009 under kind 5. Other expectations: "Db=12,34" is read with a comma, the "Amount"
    // key is not taken as the sum, and a value running onto the next line up to its closing ^ ends
    // up as one line. "Nazn2" is appended to "Nazn", and DocDate accepts both slashes and dots.
    const QByteArray bytes = EncodeText(text, TextCodec::Windows1251);
    // Kind 3 takes its own УНП key first, kind 5 its own.
    ExpectLines(ParseStatements(3, bytes),
                {{11, 1, "31.01.2024", "12.34", 0, "Оплата по договору № 7 от 01.01.2024"},
                 {12, 2, "31.01.2024", "500.00", 190000021, "Оплата; счёт 5 и 6"}},
                "kind 3");
    const StatementParse five = ParseStatements(5, bytes);
    ExpectLines(five,
                {{11, 1, "31.01.2024", "12.34", 0, "Оплата по договору № 7 от 01.01.2024"},
                 {12, 2, "31.01.2024", "500.00", 100000009, "Оплата; счёт 5 и 6"}},
                "kind 5");
    EXPECT_EQ(Problems(five), (QStringList{S("20:") + BankText::BadDate(S("31.02.2024")),
                                           S("23:") + BankText::NoDbCredit, S("27:") + BankText::NoDbCredit}));
}

TEST(StatementParse, Kind4SemicolonsWithQuotesInUtf8WithBom)
{
    // Pads each line with trailing spaces to 60 characters, so the parser has to trim them. The
    // last line is neither padded nor followed by a line break, and the expectations below take no
    // record and no problem from it.
    const auto line = [](const char* fields) {
        QString l = S(fields);
        return l + QString(std::max<qsizetype>(0, 60 - l.size()), u' ');
    };
    const QString text = QStringList{
        line("Счёт;Дата выписки;Номер;Дебет;Кредит;Валюта;Дата;Назначение;Контрагент;УНП"),
        line("1;x;=\"000125\";0;150,00;BYN;31.01.2024;\"Оплата; по счёту \"\"5\"\"\";ООО Ромашка;190000021"),
        line("2;x;=\"000126\";12.50;0;BYN;31.01.2024;Комиссия;Банк;"),
        line("3;x;=\"000127\";0;0;BYN;31.01.2024;обе суммы 0;Банк;100000001"),
        S("4;x;=\"000128\";0;1,00;BYN;31.01.2024;коротко;;"),
    }.join(S("\r\n"));
    const StatementParse p = ParseStatements(4, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    ExpectLines(p,
                {{125, 2, "31.01.2024", "150.00", 190000021, "Оплата; по счёту \"5\""},
                 {126, 1, "31.01.2024", "12.50", 0, "Комиссия"}},
                "kind 4");
    EXPECT_EQ(Problems(p), (QStringList{S("4:") + BankText::AmountNotPositive(S("0"))}));
}

TEST(StatementParse, DatesAndTaxpayerNumbers)
{
    // Slashes and dots both separate the day, month and year, and a trailing time is ignored.
    // Year-first ISO text and a day that does not exist in the month give an invalid date.
    EXPECT_EQ(ParseStatementDate(S("31/01/2024")), QDate(2024, 1, 31));
    EXPECT_EQ(ParseStatementDate(S("31.01.2024 10:00")), QDate(2024, 1, 31));
    EXPECT_FALSE(ParseStatementDate(S("31.02.2024")).isValid());
    EXPECT_FALSE(ParseStatementDate(S("2024-01-31")).isValid());
    // Digits after a colon-ended prefix, or a bare nine-digit number, give the UNP. A prefixed
    // value with letters inside and a ten-digit number both give 0.
    EXPECT_EQ(UnpFromField(S("UNP platelshchika:190000021")), 190000021);
    EXPECT_EQ(UnpFromField(S("190000021")), 190000021);
    EXPECT_EQ(UnpFromField(S("УНП корреспондента:INN0000000000.KPP000000000")), 0);
    EXPECT_EQ(UnpFromField(S("7700000001")), 0);
}

// The real exports (skipped when the reference folder is absent).
TEST(StatementParse, RealSamples)
{
    // TORV_SHARED_DATA is supplied by the build; the test is skipped when the first sample is not
    // there.
    const QString folder = QStringLiteral(TORV_SHARED_DATA "/bank/");
    if (!QFile::exists(folder + QStringLiteral("demo-type3-vpsk.txt")))
        GTEST_SKIP() << "no reference statements";
    // A failed open is recorded as a failure but still returns the (empty) contents, so the
    // remaining checks run and fail with their own messages.
    const auto read = [&](const char* name) {
        QFile f(folder + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    ExpectLines(ParseStatements(3, read("demo-type3-vpsk.txt")),
                {{101, 1, "08.01.2026", "300.00", 190000021, "oplata po schetu 12 ot 01.01.2026"},
                 {102, 2, "08.01.2026", "500.00", 190000022, "za uslugi po dog 25 ot 01.08.2025"}},
                "type3");
    // The same document number 362 appears on two records, so parsing does not merge lines with
    // equal numbers.
    ExpectLines(ParseStatements(5, read("demo-type4-alfa.txt")),
                {{362, 1, "12.02.2026", "140.18", 200000001, "OTHR 122601 oplata po dogovoru"},
                 {362, 1, "12.02.2026", "57.05", 200000002, "TAXS 190102 nalog"},
                 {480, 1, "12.02.2026", "100.00", 200000003, "OTHR komissiya banka"}},
                "type4");
    const StatementParse byn = ParseStatements(5, read("demo-prior-byn.txt"));
    ExpectLines(byn,
                {{4234, 1, "28.09.2023", "50.00", 191234567,
                  "Плата за Зачисление валютных средств на счета клиента в евро и долларах США, поступивших через "
                  "Raiffeisen Bank International (RBI), за валютный перевод  на сумму 10000.00 в EUR за  27.09.2023 "
                  "года  ООО \"РОМАШКА\" согласно  договору 00001 от 01.01.2020 и Перечню банк. и иных операций, "
                  "оказ. \"Приорбанк\" ОАО за плату, и величин платы. Без НДС."}},
                "prior byn");
    EXPECT_TRUE(byn.problems.isEmpty());
    const StatementParse vpsk5 = ParseStatements(5, read("demo-type5-vpsk.txt"));
    EXPECT_TRUE(vpsk5.records.isEmpty());
    EXPECT_EQ(Problems(vpsk5), QStringList{S("24:") + BankText::NoDbCredit});
    const StatementParse cny = ParseStatements(5, read("demo-prior-cny.txt"));
    EXPECT_TRUE(cny.records.isEmpty());
    // The other-currency sample also gives no record; only the count of its refusals is fixed
    // here.
    EXPECT_EQ(cny.problems.size(), 2);
    const QByteArray exchange = read("demo-1c-exchange.txt");
    // Recognition works from the bytes alone, with no kind given, and returns 6 for the exchange
    // text.
    EXPECT_EQ(RecogniseStatementKind(exchange), 6);
    // Key files: the one with UNNKorr is kind 3, those with UNNRec or KorUNP kind 5.
    EXPECT_EQ(RecogniseStatementKind(read("demo-type3-vpsk.txt")), 3);
    EXPECT_EQ(RecogniseStatementKind(read("demo-prior-byn.txt")), 5);
    EXPECT_EQ(RecogniseStatementKind(read("demo-type4-alfa.txt")), 5);
    // Exchange-text records carry no UNP here, so 0 is expected for both.
    ExpectLines(ParseStatements(6, exchange),
                {{4, 1, "25.01.2018", "15000.00", 0, "Оплата по счёту №1 за услуги. Без НДС."},
                 {5, 2, "26.01.2018", "20000.00", 0, "Оплата за товар по договору 7 от 10.01.2018"}},
                "1c");
}

TEST(StatementParse, ExchangeTextOwnAccountsAndDosCode)
{
    const QString text = S("1CClientBankExchange\r\n"
                           "Кодировка=DOS\r\n"
                           "РасчСчет=BY01\r\n"
                           "СекцияДокумент=Платежное поручение\r\n"
                           "Номер=9\r\nДата=02.02.2024\r\nСумма=10.00\r\n"
                           "ПлательщикСчет=BY99\r\nПлательщикИНН=190000021\r\n"
                           "ПолучательСчет=BY01\r\nНазначениеПлатежа=Оплата\r\n"
                           "КонецДокумента\r\n"
                           "СекцияДокумент=Платежное поручение\r\n"
                           "Номер=10\r\nДата=02.02.2024\r\nСумма=10.00\r\n"
                           "ПлательщикСчет=BY98\r\nПолучательСчет=BY97\r\n"
                           "КонецДокумента\r\nКонецФайла\r\n");
    const StatementParse p = ParseStatements(6, EncodeText(text, TextCodec::Cp866));
    ExpectLines(p, {{9, 2, "02.02.2024", "10.00", 190000021, "Оплата"}}, "dos");
    EXPECT_EQ(Problems(p), QStringList{S("13:") + BankText::NoOwnAccount});
}
