#pragma once

#include "core/amount.h"
#include "payroll/pay_calc.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One month of the timesheet: 31 day cells, then total hours, norm of hours, days present.
inline constexpr int TabelDayCount = 31;
inline constexpr int TabelFieldCount = 34;
inline constexpr int TabelHoursField = 31;
inline constexpr int TabelNormField = 32;
inline constexpr int TabelPresentField = 33;

// The stored form (`zarplata.tabel`, also read by the social-fund file and the documents):
// the 34 fields, each followed by "|".
QString EncodeTabel(const QStringList& cells);
// The 34 fields of a stored text; missing fields are empty, extra ones dropped.
QStringList DecodeTabel(const QString& text);
// 34 empty fields.
QStringList EmptyTabel();

// What a day cell may hold: hours 0-24 with up to two decimals ("," or "."), a legend
// code ("В", "О", "О*", "Б", "К", either case) or nothing. Gives the text to store
// (numbers with the decimal comma, blanks trimmed), nullopt when refused.
std::optional<QString> NormalizeDayCell(const QString& text);
// The hours of a day cell: its number, 0 for a code or nothing.
Amount DayCellHours(const QString& cell);
// The legend code of a cell in upper case ("В", "О*", ...), empty for hours or nothing.
QString DayCellCode(const QString& cell);

struct TimesheetTotals {
    Amount hours;
    Amount norm;
    int daysPresent = 0;
    bool operator==(const TimesheetTotals&) const = default;
};

// Recomputes one month in place: the cells after the month's last day are emptied and
// the three totals written into fields 32-34. Days off are the cells "в" (either case);
// the other Saturdays and Sundays count with their own norm of hours.
TimesheetTotals TimesheetCalc(int year, int month, QStringList& cells, const PayRates& rates);

// Sundays and the fixed public holidays.
bool IsDayOffByCalendar(const QDate& day);
// Marks "В" on the days off of every month (rows 0-11) whose day cells are all empty;
// months already begun are left alone. Returns the months filled (1-12).
QList<int> FillDaysOff(int year, QList<QStringList>& months);
