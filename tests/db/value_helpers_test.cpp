/*
 * Checks the value-conversion helpers case by case: SQL literals, exact decimal parsing and its
 * rejections, normalising and grouping of number text, rounding at exact halves, quarters,
 * pick-list captions and row numbering. Each table test streams its input into the failure
 * message, so a failure names its case. Expected decimals are built as exact Amounts rather than
 * floating values.
 */
#include "db/value_helpers.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }
Amount A(const char* text) { return Amount::fromDecimalText(QString::fromUtf8(text)); }

TEST(ValueHelpers, SqlTexts)
{
    // Single quotes are doubled inside the wrapping quotes, so two quotes in become six out.
    // Backslashes pass through unchanged, and a null string gives an empty literal.
    EXPECT_EQ(SqlQuote(T("O'Neil")), T("'O''Neil'"));
    EXPECT_EQ(SqlQuote(T("''")), T("''''''"));
    EXPECT_EQ(SqlQuote(QString()), T("''"));
    EXPECT_EQ(SqlQuote(T("C:\\temp\\")), T("'C:\\temp\\'"));

    // An invalid date gives an empty quoted literal; the dashed form carries no quotes at all.
    EXPECT_EQ(SqlDate(QDate(2024, 3, 5)), T("'2024.03.05'"));
    EXPECT_EQ(SqlDate(QDate()), T("''"));
    EXPECT_EQ(SqlDateDashed(QDate(2024, 3, 5)), T("2024-03-05"));

    // A comma or point separator and blank grouping are accepted; a point is written and trailing
    // zeros are dropped. Anything unparsable, such as two separators or a trailing minus, becomes
    // "0".
    struct Case { const char* text; const char* sql; };
    const Case cases[] = {
        {"12,50", "12.5"}, {"12,00", "12"}, {"-3,5", "-3.5"}, {"1 234,5", "1234.5"},
        {"1\u00a0234.50", "1234.5"}, {",5", "0.5"}, {"-0", "0"},
        {"abc", "0"}, {"", "0"}, {"1,2,3", "0"}, {"5-", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlNumber(T(c.text)), T(c.sql)) << c.text;
}

TEST(ValueHelpers, DotDecimalTextUsesThePointForNegativesToo)
{
    EXPECT_EQ(DotDecimalText(A("1234.5")), T("1234.5"));
    EXPECT_EQ(DotDecimalText(A("7.0000")), T("7"));
    EXPECT_EQ(DotDecimalText(A("-0.25")), T("-0.25"));
    EXPECT_EQ(DotDecimalText(A("-1234567.125")), T("-1234567.125"));
}

TEST(ValueHelpers, NormalizeNumberText)
{
    struct Case { const char* text; const char* normal; };
    // The input's own separator is kept. Unlike ParseDecimal, text that is not a plain number
    // comes back unchanged rather than as zero.
    const Case cases[] = {
        {"12,50", "12,5"}, {"7.00", "7"}, {"100", "100"}, {"100,0", "100"}, {"-0,50", "-0,5"},
        // Left alone: one-character punctuation, blanks, letters.
        {"-", "-"}, {".", "."}, {"1 234,50", "1 234,50"}, {"12р", "12р"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeNumberText(T(c.text)), T(c.normal)) << c.text;
}

TEST(ValueHelpers, ParseDecimalIsExactAndRejectsToZero)
{
    struct Case { const char* text; const char* value; };
    // Fraction digits past the fourth are cut, not rounded: "12,34565" gives 12.3456. The
    // 922337203685477/…478 pair marks the largest whole part accepted; one more gives 0 rather
    // than wrapping.
    const Case cases[] = {
        {"1 234,5", "1234.5"}, {"1234.5", "1234.5"}, {"1234,50", "1234.5"},
        {"1\u202f234,5", "1234.5"}, {"-5", "-5"}, {"-0,5", "-0.5"}, {",25", "0.25"},
        {"0,1", "0.1"}, {"12,34565", "12.3456"}, {"922337203685477", "922337203685477"},
        {"5.", "5"}, {"-,5", "-0.5"}, {"007,10", "7.1"}, {" 5", "5"}, {"- 5", "-5"},
        // Rejected: each gives 0.
        {"1.234,56", "0"}, {"1,2,3", "0"}, {"5-", "0"}, {"12-34", "0"}, {"--5", "0"},
        {"12р", "0"}, {"+5", "0"}, {"-", "0"}, {",", "0"}, {"", "0"}, {"  ", "0"},
        {"922337203685478", "0"}, {"\u0661\u0662", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimal(T(c.text)), A(c.value)) << c.text;
}

TEST(ValueHelpers, ParseIntegerNeverThrows)
{
    struct Case { const char* text; qint64 value; };
    // A decimal separator, a misplaced minus or a 20-digit overflow gives 0, while the full qint64
    // range still parses.
    const Case cases[] = {
        {"12", 12}, {"1 234", 1234}, {"-5", -5}, {"007", 7}, {"0", 0}, {"999999999999999999", 999999999999999999},
        {"1000000000000000000", 1000000000000000000},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"12-34", 0}, {"--5", 0}, {"-", 0}, {"", 0}, {"12,5", 0}, {"12р", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        EXPECT_NO_THROW(ParseInteger(T(c.text))) << c.text;
        EXPECT_EQ(ParseInteger(T(c.text)), c.value) << c.text;
    }
}

TEST(ValueHelpers, CleanNumber)
{
    struct Case { const char* text; bool two; const char* clean; };
    // True pads the fraction to at least two digits yet keeps a third ("12,567"); false drops
    // trailing zeros. Negative zero loses its sign.
    const Case cases[] = {
        {"5", true, "5,00"}, {"5,1", true, "5,10"}, {"12,567", true, "12,567"},
        {"12.50", true, "12,50"}, {"1 234", true, "1234,00"}, {",5", true, "0,50"},
        {"-,5", false, "-0,5"}, {"-0,0", true, "0,00"}, {"12,50", false, "12,5"},
        {"x", true, "0,00"}, {"x", false, "0"}, {"", true, "0,00"}, {"1.234,56", false, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanNumber(T(c.text), c.two), T(c.clean)) << c.text << " " << c.two;
}

TEST(ValueHelpers, DigitsAndSeparator)
{
    // A point becomes a comma, so the point ending an abbreviation after the amount leaves a
    // second separator in "12,5,".
    EXPECT_EQ(DigitsAndSeparator(T("1 234.56")), T("1234,56"));
    EXPECT_EQ(DigitsAndSeparator(T("BYN 1\u00a0234,56")), T("1234,56"));
    // What the statement import must guard against: an abbreviation's point is kept.
    EXPECT_EQ(DigitsAndSeparator(T("12,5 руб.")), T("12,5,"));
}

TEST(ValueHelpers, GroupThousands)
{
    struct Case { const char* text; const char* grouped; };
    // Spaces split the whole part into groups of three from the right, with the minus kept outside
    // the groups ("-123456" → "-123 456,00"). The fraction is padded to two digits.
    const Case cases[] = {
        {"1234567,5", "1 234 567,50"}, {"999", "999,00"}, {"1000", "1 000,00"},
        {"12345,678", "12 345,678"}, {"1 234 567.5", "1 234 567,50"},
        {"-123", "-123,00"}, {"-1234", "-1 234,00"}, {"-123456", "-123 456,00"},
        {"abc", "0,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupThousands(T(c.text)), T(c.grouped)) << c.text;
}

TEST(ValueHelpers, RoundingAtExactDecimalHalves)
{
    struct Case { const char* x; int n; const char* halfUp; const char* currency; };
    // n is the power of ten kept, so -2 means hundredths. RoundHalfUp takes exact halves away from
    // zero (-2.5 → -3), and RoundCurrency takes them to the even digit (0.125 → 0.12, 0.135 →
    // 0.14). The 2.3449 case shows that only the first dropped digit decides.
    const Case cases[] = {
        {"0.125", -2, "0.13", "0.12"}, {"0.135", -2, "0.14", "0.14"},
        {"2.5", 0, "3", "2"}, {"3.5", 0, "4", "4"}, {"-2.5", 0, "-3", "-2"},
        {"-0.125", -2, "-0.13", "-0.12"}, {"1.0005", -3, "1.001", "1"},
        {"2.3449", -2, "2.34", "2.34"}, {"1.2345", -5, "1.2345", "1.2345"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfUp(A(c.x), c.n), A(c.halfUp)) << c.x << " " << c.n;
        EXPECT_EQ(RoundCurrency(A(c.x), c.n), A(c.currency)) << c.x << " " << c.n;
    }
    EXPECT_THROW(RoundHalfUp(A("15"), 1), std::invalid_argument);
    EXPECT_THROW(RoundCurrency(A("15"), 1), std::invalid_argument);
}

TEST(ValueHelpers, Quarters)
{
    const int expected[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(QuarterOf(QDate(2024, month, 1)), expected[month - 1]) << month;
    EXPECT_EQ(QuarterOf(QDate()), 0);

    // Year and quarter must both match today's: 1 April 2023 is in quarter 2 but a year early. An
    // invalid date on either side gives false.
    const QDate today(2024, 4, 1);
    struct Case { QDate date; bool current; };
    const Case cases[] = {
        {QDate(2024, 3, 31), false}, {QDate(2023, 4, 1), false}, {QDate(2024, 4, 1), true},
        {QDate(2024, 6, 30), true}, {QDate(2024, 7, 1), false}, {QDate(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCurrentQuarter(c.date, today), c.current) << c.date.toString(Qt::ISODate).toStdString();
    EXPECT_FALSE(IsCurrentQuarter(QDate(2024, 1, 15), QDate()));
}

TEST(ValueHelpers, PickListItems)
{
    // PickListId cuts at the first " - ", so a caption containing the separator still yields its
    // id. Without a separator the whole text comes back, and ParseInteger turns it into 0.
    EXPECT_EQ(PickListItem(12, T("Основной")), T("12 - Основной"));
    EXPECT_EQ(PickListId(T("12 - Основной")), T("12"));
    EXPECT_EQ(PickListId(T("3 - Иванов - старший")), T("3"));
    EXPECT_EQ(PickListId(T("Основной")), T("Основной"));
    EXPECT_EQ(ParseInteger(PickListId(T("Основной"))), 0);
    EXPECT_EQ(ParseInteger(PickListId(PickListItem(0, T("Все")))), 0);
}

TEST(ValueHelpers, SelectListRowMatchesTheWholeCaption)
{
    // The whole caption must equal the number, so "120" does not match 12, and the first match
    // wins (row 1, not 3). Zero never selects a row.
    const QStringList captions{T("120"), T("12"), T("7"), T("12")};
    EXPECT_EQ(SelectListRow(12, captions), 1);
    EXPECT_EQ(SelectListRow(7, captions), 2);
    EXPECT_EQ(SelectListRow(1, captions), -1);
    EXPECT_EQ(SelectListRow(0, QStringList{T("0")}), -1);
    EXPECT_EQ(SelectListRow(5, {}), -1);
}

TEST(ValueHelpers, NumberRowsUpToTheLastFilledRow)
{
    // Every row up to the last one with text beyond its number cell gets its index, including
    // cleared rows and rows with no cells. The trailing row holding only an old number keeps it.
    QList<QStringList> rows{
        {T("№"), T("Товар")},
        {T(""), T("Кабель")},
        {T("старый"), T("")},   // a cleared line between filled ones is numbered too
        {},                     // a row with no cells yet gets its number cell
        {T(""), T("Мышь")},
        {T("9"), T("")},        // after the last filled row: left alone
    };
    NumberRows(rows);
    EXPECT_EQ(rows[0][0], T("№"));
    EXPECT_EQ(rows[1][0], T("1"));
    EXPECT_EQ(rows[2][0], T("2"));
    EXPECT_EQ(rows[3], QStringList{T("3")});
    EXPECT_EQ(rows[4], (QStringList{T("4"), T("Мышь")}));
    EXPECT_EQ(rows[5][0], T("9"));

    QList<QStringList> headerOnly{{T("№"), T("Товар")}};
    NumberRows(headerOnly);
    EXPECT_EQ(headerOnly[0][0], T("№"));
}

} // namespace
