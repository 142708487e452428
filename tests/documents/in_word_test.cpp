/*
 * Tests TInWord, which spells an amount of money in Russian words. Each amount is spelled twice:
 * once with the built-in masculine rouble list and once with a feminine currency loaded from a
 * word-list file. Further tests cover when textChanged is emitted, how the gender mark is read,
 * loading Windows-1251 or UTF-8 files, saving UTF-8 and the error messages for missing, malformed
 * or unwritable files. The AmountInWords helper, which accepts loose decimal text, is tested last.
 * The helpers below take TInWord's own default wordList() as the starting point and write it to
 * temporary files, so every test starts from the built-in list.
 */
#include "documents/in_word.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the expected Cyrillic texts from UTF-8 literals.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
// Amounts are written as decimal text with a comma before the kopecks, just as the case tables
// read.
Amount A(const char* text) { return Amount::fromDecimalText(QString::fromUtf8(text)); }

// The built-in list with the currency switched to a feminine one.
QStringList feminineList(const QString& maleMark)
{
    // Starts from a fresh object's list, so every key other than the two replaced below keeps its
    // built-in value.
    QStringList lines = TInWord().wordList();
    for (QString& line : lines) {
        // The prefix includes the equals sign, so a "CurrencyMale=" line never matches this branch
        // and falls through to the next one.
        if (line.startsWith(u"Currency="))
            line = U("Currency=гривна;гривны;гривен");
        else if (line.startsWith(u"CurrencyMale="))
            line = U("CurrencyMale=") + maleMark;
    }
    return lines;
}

// A failed open is a fatal gtest failure, but it returns only from this helper; the calling test
// keeps running and then fails on the load.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives bytes that are not UTF-8, so loading has to detect the single-byte Cyrillic encoding.
QByteArray cp1251(const QString& text)
{
    QStringEncoder enc("windows-1251");
    return enc.encode(text);
}

// Each test gets its own temporary directory, which is removed together with the fixture.
class InWordFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST(InWord, SpellsAmountsInBothGenders)
{
    // The words for 999 999 999 999, the largest whole part that is still spelled; a case with an
    // empty expected text stands for this prefix followed by the currency and "99 копеек".
    const char* nines = "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
                        "девятьсот девяносто девять тысяч девятьсот девяносто девять ";
    struct Case { const char* amount; const char* roubles; const char* hryvnias; };
    // Each case is checked against both objects, so the masculine rouble and the feminine currency
    // show where "один/одна" and "два/две" differ, including inside thousands. The rounding rows
    // agree with rounding half to even: 0,125 gives 12 kopecks, while 999999999999,995 rounds up
    // to a whole 1 000 000 000 000, which is out of range and gives the asterisk row. -0,004
    // rounds to zero and loses its minus.
    const Case cases[] = {
        {"0", "Ноль белорусских рублей", "Ноль гривен"},
        {"1", "Один белорусский рубль", "Одна гривна"},
        {"2", "Два белорусских рубля", "Две гривны"},
        {"5", "Пять белорусских рублей", "Пять гривен"},
        {"11", "Одиннадцать белорусских рублей", "Одиннадцать гривен"},
        {"12", "Двенадцать белорусских рублей", "Двенадцать гривен"},
        {"14", "Четырнадцать белорусских рублей", "Четырнадцать гривен"},
        {"21", "Двадцать один белорусский рубль", "Двадцать одна гривна"},
        {"22", "Двадцать два белорусских рубля", "Двадцать две гривны"},
        {"111", "Сто одиннадцать белорусских рублей", "Сто одиннадцать гривен"},
        {"1000", "Одна тысяча белорусских рублей", "Одна тысяча гривен"},
        {"1001", "Одна тысяча один белорусский рубль", "Одна тысяча одна гривна"},
        {"2000", "Две тысячи белорусских рублей", "Две тысячи гривен"},
        {"11000", "Одиннадцать тысяч белорусских рублей", "Одиннадцать тысяч гривен"},
        {"22000", "Двадцать две тысячи белорусских рублей", "Двадцать две тысячи гривен"},
        {"101000", "Сто одна тысяча белорусских рублей", "Сто одна тысяча гривен"},
        {"1000001", "Один миллион один белорусский рубль", "Один миллион одна гривна"},
        {"5000000", "Пять миллионов белорусских рублей", "Пять миллионов гривен"},
        {"2000000000", "Два миллиарда белорусских рублей", "Два миллиарда гривен"},
        {"1000000000", "Один миллиард белорусских рублей", "Один миллиард гривен"},
        {"100,01", "Сто белорусских рублей, 01 копейка", "Сто гривен, 01 копейка"},
        {"100,02", "Сто белорусских рублей, 02 копейки", "Сто гривен, 02 копейки"},
        {"100,11", "Сто белорусских рублей, 11 копеек", "Сто гривен, 11 копеек"},
        {"100,12", "Сто белорусских рублей, 12 копеек", "Сто гривен, 12 копеек"},
        {"100,21", "Сто белорусских рублей, 21 копейка", "Сто гривен, 21 копейка"},
        {"100,20", "Сто белорусских рублей, 20 копеек", "Сто гривен, 20 копеек"},
        {"0,50", "Ноль белорусских рублей, 50 копеек", "Ноль гривен, 50 копеек"},
        {"1234567,89",
         "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь белорусских рублей, 89 копеек",
         "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь гривен, 89 копеек"},
        // Rounded to kopecks before it is split: never "100 копеек".
        {"1,999", "Два белорусских рубля", "Две гривны"},
        {"1,0049", "Один белорусский рубль", "Одна гривна"},
        {"0,125", "Ноль белорусских рублей, 12 копеек", "Ноль гривен, 12 копеек"},
        {"-5", "Минус пять белорусских рублей", "Минус пять гривен"},
        {"-0,01", "Минус ноль белорусских рублей, 01 копейка", "Минус ноль гривен, 01 копейка"},
        {"-0,004", "Ноль белорусских рублей", "Ноль гривен"},
        {"999999999999,99", "", ""},
        {"999999999999,994", "", ""},
        {"999999999999,995", "******************", "******************"},
        {"1000000000000", "******************", "******************"},
        {"-1000000000000", "******************", "******************"},
        {"922337203685477,5807", "******************", "******************"},
    };

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("uah.lng"));
    // An empty CurrencyMale mark is read as feminine, as ReadsTheGenderMark confirms.
    writeFile(file, feminineList(QString()).join(u'\n').toUtf8());
    TInWord roubles;
    TInWord hryvnias;
    hryvnias.LoadFromFile(file);
    // Stops the test here if the load did not switch the gender, because every feminine
    // expectation below would fail for that one reason.
    ASSERT_FALSE(hryvnias.male());

    for (const Case& c : cases) {
        // An empty rouble text marks a case that expects the full nines spelling.
        const bool full = *c.roubles == '\0';
        const QString r = full ? U(nines) + U("белорусских рублей, 99 копеек") : U(c.roubles);
        const QString h = full ? U(nines) + U("гривен, 99 копеек") : U(c.hryvnias);
        // Streaming the amount labels each failure with the case that caused it.
        EXPECT_EQ(roubles.GetInWord(A(c.amount)), r) << c.amount;
        EXPECT_EQ(hryvnias.GetInWord(A(c.amount)), h) << c.amount;
    }
}

TEST(InWord, StartsAtZeroAndRebuildsOnlyOnChange)
{
    TInWord w;
    // A new object already holds the text for the zero amount, before any value is set.
    EXPECT_EQ(w.text(), U("Ноль белорусских рублей"));
    EXPECT_EQ(w.currencyName(), U("белорусский рубль"));
    // The spy is attached after construction, so it counts only the changes made below.
    QSignalSpy spy(&w, &TInWord::textChanged);

    // None of these three calls changes the spelled text of zero, which has no kopecks part for
    // the comma to affect, so no signal is expected.
    w.setValue(Amount());
    w.setMale(true);
    w.setComma(QStringLiteral(" , "));
    EXPECT_EQ(spy.count(), 0);

    // The first call that changes the text emits exactly once, and the signal's argument is the
    // new text.
    w.setValue(A("2,02"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), U("Два белорусских рубля, 02 копейки"));

    // Switching off the male flag changes "Два" to "Две" even for the rouble words, and the list
    // returned by wordList() now carries the mark as 0.
    w.setMale(false);
    EXPECT_EQ(w.text(), U("Две белорусских рубля, 02 копейки"));
    EXPECT_TRUE(w.wordList().contains(QStringLiteral("CurrencyMale=0")));
    // A setter changes the text only if a kopecks part follows; here " ; " puts a semicolon
    // directly after the currency.
    w.setComma(QStringLiteral(" ; "));
    EXPECT_EQ(w.text(), U("Две белорусских рубля; 02 копейки"));
    // The count is three: one signal for the value, one for the gender and one for the comma.
    EXPECT_EQ(spy.count(), 3);
}

TEST(InWord, ReadsTheGenderMark)
{
    struct Case { const char* mark; bool male; };
    const Case cases[] = {
        {"1", true}, {"Y", true}, {"yes", true}, {"да", true}, {"М", true}, {" t ", true},
        {"0", false}, {"", false}, {"  ", false}, {"нет", false}, {"ж", false},
    };
    // Every mark is tried on its own object loaded from the same file name; male marks include a
    // padded " t ", while blanks alone read as feminine.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("g.lng"));
        // Removes the previous case's file before the next one is written.
        QFile::remove(file);
        writeFile(file, feminineList(U(c.mark)).join(u'\n').toUtf8());
        TInWord w;
        w.LoadFromFile(file);
        EXPECT_EQ(w.male(), c.male) << c.mark;
        // With a male mark the feminine currency word is still preceded by "Один": the number's
        // gender follows the mark, not the currency.
        EXPECT_EQ(w.GetInWord(A("1")), c.male ? U("Один гривна") : U("Одна гривна")) << c.mark;
    }
}

TEST_F(InWordFiles, ReadsWindows1251AndUtf8AndSavesUtf8)
{
    QStringList lines = feminineList(U("да"));
    // Replaces the built-in Comma entry, so this file's separator differs from the default.
    lines.replaceInStrings(QStringLiteral("Comma=,"), QStringLiteral("Comma= ; "));
    // The minus word is given in lower case, and the expected text shows it capitalised at the
    // start.
    lines.append(U("Minus=минус"));
    const QString ansi = path("ansi.lng");
    // Writes CRLF line ends in Windows-1251, so the loader has to handle both the encoding and the
    // carriage returns.
    writeFile(ansi, cp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    TInWord w;
    w.LoadFromFile(ansi);
    // After a load, fileName() reports the path that was read.
    EXPECT_EQ(w.fileName(), ansi);
    EXPECT_EQ(w.currencyName(), U("гривна"));
    // Comma item 1 of " ; " is empty: the kopecks follow the currency after a blank.
    EXPECT_EQ(w.GetInWord(A("-1,5")), U("Минус один гривна 50 копеек"));

    const QString saved = path("saved.lng");
    // SaveToFile writes the object's current list, including the keys replaced above.
    w.SaveToFile(saved);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(U("Currency=гривна;гривны;гривен\n").toUtf8()));
    // The saved file is UTF-8 with LF line ends, whatever encoding and line ends the loaded file
    // had.
    EXPECT_FALSE(bytes.contains('\r'));

    TInWord again;
    again.LoadFromFile(saved);
    // Reloading the saved file reproduces the same list.
    EXPECT_EQ(again.wordList(), w.wordList());
    // Comparing with w.text() passes only if GetInWord leaves the object's text at its last
    // result.
    EXPECT_EQ(again.GetInWord(A("-1,5")), w.text());
}

TEST_F(InWordFiles, RefusesAFileThatIsNotAWordListAndFallsBack)
{
    const QString good = path("good.lng");
    writeFile(good, feminineList(QStringLiteral("0")).join(u'\n').toUtf8());
    const QString bad = path("bad.lng");
    // A file with only a few keys counts as no word-list file at all.
    writeFile(bad, U("One=один;два;три;четыре;пять;шесть;семь;восемь\nCurrency=гривна\n").toUtf8());

    TInWord w;
    w.setFileName(good);
    // setFileName loads the file at once; the currency name then comes from that file.
    ASSERT_EQ(w.currencyName(), U("гривна"));

    // A missing file throws, the message includes the path, and the object keeps the file and
    // currency it had before.
    try {
        w.setFileName(path("missing.lng"));
        ADD_FAILURE() << "missing file accepted";
    } catch (const InWordError& e) {
        EXPECT_EQ(e.message(), U("Файл %1 не найден!").arg(path("missing.lng")));
    }
    EXPECT_EQ(w.fileName(), good);
    EXPECT_EQ(w.currencyName(), U("гривна"));

    // A malformed file throws too, but afterwards the file name is cleared and the object is back
    // on the built-in masculine rouble list.
    try {
        w.setFileName(bad);
        ADD_FAILURE() << "bad file accepted";
    } catch (const InWordError& e) {
        EXPECT_EQ(e.message(), U("Это не файл поддержки языка!\nTInWord"));
    }
    EXPECT_TRUE(w.fileName().isEmpty());
    EXPECT_TRUE(w.male());
    EXPECT_EQ(w.GetInWord(A("1,01")), U("Один белорусский рубль, 01 копейка"));
}

// Saving into a folder that does not exist throws, and the message ends with the target path.
TEST_F(InWordFiles, ReportsAWriteFailure)
{
    TInWord w;
    const QString target = path("no-such-folder/words.lng");
    try {
        w.SaveToFile(target);
        ADD_FAILURE() << "save into a missing folder succeeded";
    } catch (const InWordError& e) {
        EXPECT_EQ(e.message(), U("TInWord\nОшибка записи файла ") + target);
    }
}

TEST(InWord, AmountTextReadsCommaPointAndBlanks)
{
    TInWord w;
    // A blank is accepted as a thousands separator and a comma before the kopecks.
    EXPECT_EQ(AmountInWords(QStringLiteral("1 234,50"), w),
              U("Одна тысяча двести тридцать четыре белорусских рубля, 50 копеек"));
    // A point is also read as the decimal mark; the text matches because the previous call left it
    // in w.
    EXPECT_EQ(AmountInWords(QStringLiteral("1234.5"), w), w.text());
    // Text that is not a plain number gives the zero amount rather than an error.
    EXPECT_EQ(AmountInWords(QStringLiteral("12р"), w), U("Ноль белорусских рублей"));
    // The overload without a TInWord spells the amount with the built-in rouble words.
    EXPECT_EQ(AmountInWords(A("21")), U("Двадцать один белорусский рубль"));
}

} // namespace
