#pragma once

#include <QDate>

// 1..4; 0 for an invalid date.
int QuarterOf(const QDate& date);
// Whether the date lies in the quarter of `today` (the server's date, from the clock).
bool IsCurrentQuarter(const QDate& date, const QDate& today);
