/*
 * QuarterPeriod takes a year and a zero-based quarter index and returns the first and last day of
 * that quarter; YearStart gives the first day of a year.
 */
#include "documents/period.h"

#include <gtest/gtest.h>

namespace {

TEST(Period, QuartersEndOnTheirLastDayLeapYearsIncluded)
{
    struct Case { int year, quarter; QDate first, last; };
    const Case cases[] = {
        {2024, 0, QDate(2024, 1, 1), QDate(2024, 3, 31)},
        {2024, 1, QDate(2024, 4, 1), QDate(2024, 6, 30)},
        {2023, 2, QDate(2023, 7, 1), QDate(2023, 9, 30)},
        {2023, 3, QDate(2023, 10, 1), QDate(2023, 12, 31)},
    };
    for (const Case& c : cases) {
        // Index 0 is the first quarter; the cases cover all four quarter ends.
        const PeriodDates p = QuarterPeriod(c.year, c.quarter);
        EXPECT_EQ(p.first, c.first) << c.year << " " << c.quarter;
        EXPECT_EQ(p.last, c.last) << c.year << " " << c.quarter;
    }
    EXPECT_EQ(YearStart(2024), QDate(2024, 1, 1));
}

} // namespace
