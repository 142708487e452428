/*
 * Tests MoneyShort's compact money text. Thousands are grouped with blanks, whole amounts up to 99
 * 999 end in "руб.", and 150 000 or more, or any amount with kopecks, uses "р.". An amount below
 * one rouble shows only the kopecks, preceded by a blank. Amounts are rounded to whole kopecks
 * first, and text that cannot be parsed counts as zero.
 */
#include "documents/money_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MoneyShort, FormatsRoublesAndKopecks)
{
    struct Case { const char* amount; const char* text; };
    const Case cases[] = {
        {"1234,5", "1 234 р. 50 к."},
        {"7,05", "7 р. 05 к."},
        {"500", "500 руб."},
        {"999", "999 руб."},
        {"1234", "1 234 руб."},
        {"99999", "99 999 руб."},
        {"150000", "150 000 р."},
        {"1000000", "1 000 000 р."},
        {"0,5", " 50 коп."},
        {"0,015", " 02 коп."},
        {"0", "0 руб."},
        {"0,005", "0 руб."},
        // Always whole kopecks.
        {"12,567", "12 р. 57 к."},
        {"1,999", "2 руб."},
        // The sign goes with the digits.
        {"-0,5", " -50 коп."},
        {"-123", "-123 руб."},
        {"-1234,5", "-1 234 р. 50 к."},
        {"-0,001", "0 руб."},
        {"1 234.50", "1 234 р. 50 к."},
        {"abc", "0 руб."},
        {"", "0 руб."},
    };
    // The text overload gets the same loose input as AmountInWords, including a point as the
    // decimal mark and blanks.
    for (const Case& c : cases)
        EXPECT_EQ(MoneyShort(QString::fromUtf8(c.amount)), QString::fromUtf8(c.text)) << c.amount;
    // The Amount overload gives the same text as the text overload does for the same value.
    EXPECT_EQ(MoneyShort(Amount::fromInt(150000)), QString::fromUtf8("150 000 р."));
}

} // namespace
