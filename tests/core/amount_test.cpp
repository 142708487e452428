/*
 * Pins down Amount, a 64-bit fixed-point value whose raw integer is the amount times 10 000. The
 * tests cover parsing decimal text with comma or dot and grouping spaces, printing with and
 * without groups, half-even and half-up rounding, and multiplication and division. Arithmetic
 * rounds ties to even and throws AmountOverflow or std::domain_error when a result does not fit or
 * the divisor is zero.
 */
#include "core/amount.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Shorthand for parsing text that each case knows to be valid.
Amount A(const char* text) { return Amount::fromDecimalText(QString::fromUtf8(text)); }

TEST(Amount, ParsesExactDecimalText)
{
    struct Case { const char* text; std::int64_t raw; };
    // Digits past the fourth decimal round half to even: 0.00005 is raw 0.5, giving 0; 0.00015 is
    // 1.5, giving 2; 0.000051 is above the half, giving 1. The last case is the largest raw value,
    // int64 max.
    const Case cases[] = {
        {"0", 0}, {"1", 10000}, {"-1", -10000}, {"12,5", 125000}, {"12.50", 125000},
        {"1 234,5", 12345000}, {"1\u00a0234.5", 12345000}, {"1\u202f234", 12340000},
        {",5", 5000}, {"0.00005", 0}, {"0.00015", 2}, {"0.000051", 1}, {"-0.00015", -2},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(A(c.text).raw(), c.raw) << c.text;
    // "922337203685478" is one past the integer part of that maximum, so it must be rejected
    // instead of wrapping.
    for (const char* bad : {"", "-", "1,2,3", "12р", "5-", "--5", "abc", "922337203685478"})
        EXPECT_FALSE(Amount::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Amount, PrintsWithCommaAndGroups)
{
    EXPECT_EQ(A("1234567.5").toGroupedText(), QStringLiteral("1 234 567,50"));
    EXPECT_EQ(A("-1234.5").toGroupedText(), QStringLiteral("-1 234,50"));
    EXPECT_EQ(A("-123").toGroupedText(), QStringLiteral("-123,00"));
    EXPECT_EQ(A("1234.5").toText(), QStringLiteral("1234,5"));
    EXPECT_EQ(A("7").toPlainText(), QStringLiteral("7"));
    EXPECT_EQ(A("-0.5").toPlainText(2), QStringLiteral("-0.50"));
    EXPECT_EQ(A("2.345").toPlainText(2), QStringLiteral("2.34"));

    // Every number of decimals, signs, zeros and the ends of the range.
    struct Case { const char* x; int decimals; const char* text; };
    // Decimals -1 prints only the digits needed, with no trailing zeros. A fixed count pads or
    // rounds half to even: 2.5 at 0 gives 2, and -0.005 at 2 gives 0.00 without a minus sign.
    const Case cases[] = {
        {"0", -1, "0"}, {"0", 0, "0"}, {"0", 2, "0.00"}, {"0", 6, "0.000000"},
        {"1.5", -1, "1.5"}, {"1.5", 0, "2"}, {"2.5", 0, "2"}, {"1.5", 1, "1.5"}, {"1.5", 4, "1.5000"},
        {"1.5", 7, "1.5000000"}, {"-1.0001", -1, "-1.0001"}, {"-1.0001", 3, "-1.000"}, {"-0.004", 2, "0.00"},
        {"-0.005", 2, "0.00"}, {"-0.0051", 2, "-0.01"}, {"10.05", -1, "10.05"}, {"1000000", -1, "1000000"},
        {"0.0001", -1, "0.0001"}, {"0.001", 3, "0.001"},
        {"922337203685477.5807", -1, "922337203685477.5807"}, {"-922337203685477.5807", 4, "-922337203685477.5807"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(A(c.x).toPlainText(c.decimals), QString::fromUtf8(c.text)) << c.x << " " << c.decimals;
        EXPECT_EQ(A(c.x).toText(c.decimals), QString::fromUtf8(c.text).replace(u'.', u',')) << c.x << " " << c.decimals;
    }
    // -999.995 at two decimals is a tie between -999.99 and -1000.00; the even one wins, and the
    // grouping space then appears.
    const Case groups[] = {
        {"0", 2, "0,00"}, {"999", 2, "999,00"}, {"1000", 2, "1 000,00"}, {"-1000", 0, "-1 000"}, {"123456", -1, "123 456"},
        {"1234567.891", -1, "1 234 567,891"}, {"-12345.5", 1, "-12 345,5"}, {"-999.995", 2, "-1 000,00"},
        {"922337203685477.5807", 4, "922 337 203 685 477,5807"},
    };
    for (const Case& c : groups)
        EXPECT_EQ(A(c.x).toGroupedText(c.decimals), QString::fromUtf8(c.text)) << c.x << " " << c.decimals;
}

TEST(Amount, RoundsAtExactHalves)
{
    struct Case { const char* x; int decimals; const char* even; const char* up; };
    const Case cases[] = {
        {"0.125", 2, "0.12", "0.13"}, {"0.135", 2, "0.14", "0.14"},
        {"2.345", 2, "2.34", "2.35"}, {"2.355", 2, "2.36", "2.36"},
        {"-2.345", 2, "-2.34", "-2.35"}, {"2.5", 0, "2", "3"}, {"3.5", 0, "4", "4"},
        {"-2.5", 0, "-2", "-3"}, {"1.0005", 3, "1", "1.001"}, {"1.2344", 2, "1.23", "1.23"},
    };
    for (const Case& c : cases) {
        // The two modes differ only on exact halves; 1.2344 and 0.135 give the same result in
        // both.
        EXPECT_EQ(A(c.x).roundedHalfEven(c.decimals), A(c.even)) << c.x;
        EXPECT_EQ(A(c.x).roundedHalfUp(c.decimals), A(c.up)) << c.x;
    }
}

TEST(Amount, MultipliesAndDividesThroughWideIntermediate)
{
    // 900 000 000 * 1000 overflows 64 bits as raw * raw but fits the result.
    EXPECT_EQ(A("900000000") * A("1000"), A("900000000000"));
    EXPECT_EQ(A("12.3456") * A("3"), A("37.0368"));
    EXPECT_EQ(A("0.0001") * A("0.5"), A("0"));      // 0.00005 ties to even
    EXPECT_EQ(A("0.0003") * A("0.5"), A("0.0002")); // 0.00015 ties to even
    // Division rounds rather than truncates: 2 / -3 = -0.66666… becomes -0.6667.
    EXPECT_EQ(A("10") / A("3"), A("3.3333"));
    EXPECT_EQ(A("-10") / A("3"), A("-3.3333"));
    EXPECT_EQ(A("2") / A("-3"), A("-0.6667"));
    // 900 000 000 000 squared is 8.1e23, far past the largest amount, so the product throws
    // instead of wrapping.
    EXPECT_THROW(A("900000000000") * A("900000000000"), AmountOverflow);
    EXPECT_THROW(A("1") / A("0"), std::domain_error);
    // Addition is bounded the same way: one raw step past int64 max throws.
    EXPECT_THROW(Amount::fromRaw(std::numeric_limits<std::int64_t>::max()) + A("0.0001"), AmountOverflow);
}

} // namespace
