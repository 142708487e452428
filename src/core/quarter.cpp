/*
 * Gives a date's calendar quarter, and tells whether two dates share both year and quarter.
 */
#include "core/quarter.h"

int QuarterOf(const QDate& date)
{
    // Integer division groups the months: August, month 8, gives (8-1)/3+1 = 3.
    return date.isValid() ? (date.month() - 1) / 3 + 1 : 0;
}

bool IsCurrentQuarter(const QDate& date, const QDate& today)
{
    return date.isValid() && today.isValid() && date.year() == today.year()
        && QuarterOf(date) == QuarterOf(today);
}
