#pragma once

#include <QDate>

// The period picker's dates.
struct PeriodDates {
    QDate first;
    QDate last;
};

// Quarter q (0-based) of `year`: 01.(3q+1).year to the last day of month 3q+3.
PeriodDates QuarterPeriod(int year, int quarter);
// "<- начало года": the first date moves to 01.01.year.
QDate YearStart(int year);
