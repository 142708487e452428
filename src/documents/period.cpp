/*
 * Turns a year and a quarter number, clamped to 0–3, into the quarter's first and last dates.
 */
#include "documents/period.h"

PeriodDates QuarterPeriod(int year, int quarter)
{
    const int q = quarter < 0 ? 0 : (quarter > 3 ? 3 : quarter);
    const QDate first(year, 3 * q + 1, 1);
    const QDate lastMonth(year, 3 * q + 3, 1);
    return {first, QDate(year, 3 * q + 3, lastMonth.daysInMonth())};
}

QDate YearStart(int year) { return QDate(year, 1, 1); }
