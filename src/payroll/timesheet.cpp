/*
 * Checks and stores the monthly timesheet, a row of 31 day cells followed by three totals, all
 * kept as 34 text fields joined with "|". A typed cell goes through NormalizeDayCell, which
 * accepts a legend code, a number of hours or blank. DayCellHours and DayCellCode then read a
 * stored cell back as hours or as a code. TimesheetCalc recomputes one month in place from those
 * readings, and FillDaysOff marks calendar days off in months not yet begun. Both write "В" or
 * recognise it, in either case, as the day-off mark.
 */
#include "payroll/timesheet.h"

namespace {

// FillDaysOff writes this mark, and TimesheetCalc counts it (in either case) as a day off.
const QString kDayOff = QStringLiteral("В");

const QStringList& LegendCodes()
{
    // Codes are stored in upper case here, so callers compare in upper case. DayCellCode returns
    // the upper form, while NormalizeDayCell keeps the case as typed.
    static const QStringList codes = {QStringLiteral("В"), QStringLiteral("О"), QStringLiteral("О*"),
                                      QStringLiteral("Б"), QStringLiteral("К")};
    return codes;
}

// Hours typed into a day cell: digits with at most one "," or "." and two decimals.
std::optional<Amount> ParseHours(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    int separators = 0, decimals = 0, digits = 0;
    for (const QChar c : text) {
        // Only ASCII digits count, because QChar::isDigit also accepts digits of other scripts
        // that Amount::parse might not read.
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
            // Every digit after a separator is a decimal, so "7,5" gives 1 and "1.234" gives 3.
            if (separators > 0)
                ++decimals;
        } else if (c == u',' || c == u'.') {
            ++separators;
        } else {
            return std::nullopt;
        }
    }
    // A lone "," has no digits, "1,2,3" has two separators and "1.234" has three decimals, so all
    // three are refused before parsing.
    if (digits == 0 || separators > 1 || decimals > 2)
        return std::nullopt;
    const std::optional<Amount> value = Amount::parse(text);
    // Keeps a day within 0 to 24 hours, so "24" passes and "24,01" is refused.
    if (!value || value->isNegative() || *value > Amount::fromInt(24))
        return std::nullopt;
    return value;
}

} // namespace

// Always writes exactly 34 fields, each followed by "|". Missing cells become empty fields through
// value(), and cells past 34 are dropped.
QString EncodeTabel(const QStringList& cells)
{
    QString text;
    for (int i = 0; i < TabelFieldCount; ++i)
        text += cells.value(i) + u'|';
    return text;
}

QStringList DecodeTabel(const QString& text)
{
    // For "a|b|" the split gives "a", "b" and a trailing empty piece, which the next step drops.
    // An empty text gives one empty field, which is then padded to 34.
    QStringList fields = text.split(u'|');
    // The text ends with "|": the piece after it is not a field.
    if (text.endsWith(u'|'))
        fields.removeLast();
    while (fields.size() < TabelFieldCount)
        fields << QString();
    return fields.mid(0, TabelFieldCount);
}

QStringList EmptyTabel()
{
    QStringList cells;
    for (int i = 0; i < TabelFieldCount; ++i)
        cells << QString();
    return cells;
}

std::optional<QString> NormalizeDayCell(const QString& text)
{
    const QString t = text.trimmed();
    // A blank cell is accepted and stored as empty, so an empty string here is not a refusal. Only
    // nullopt is.
    if (t.isEmpty())
        return QString();
    if (LegendCodes().contains(t.toUpper()))
        return t;
    if (const std::optional<Amount> hours = ParseHours(t))
        return hours->toText();
    return std::nullopt;
}

Amount DayCellHours(const QString& cell)
{
    // Codes and anything unparsable read as zero hours.
    return ParseHours(cell.trimmed()).value_or(Amount());
}

QString DayCellCode(const QString& cell)
{
    const QString upper = cell.trimmed().toUpper();
    return LegendCodes().contains(upper) ? upper : QString();
}

TimesheetTotals TimesheetCalc(int year, int month, QStringList& cells, const PayRates& rates)
{
    // The list is padded, so the writes into fields 31 to 33 below never go out of range.
    while (cells.size() < TabelFieldCount)
        cells << QString();
    const QDate first(year, month, 1);
    const int days = first.daysInMonth();
    TimesheetTotals t;
    int daysOff = 0, workingSaturdays = 0, workingSundays = 0;
    for (int day = 1; day <= TabelDayCount; ++day) {
        QString& cell = cells[day - 1];
        // Cells past the month's end are cleared; for a 28-day February, cells 29 to 31 are
        // emptied.
        if (day > days) {
            cell.clear();
            continue;
        }
        const Amount hours = DayCellHours(cell);
        // Hours are summed before the day-off test. Any cell with non-zero hours also counts as a
        // day present.
        t.hours += hours;
        if (!hours.isZero())
            ++t.daysPresent;
        // Only "в" lowers the norm. Other codes, such as "О" or "Б", count as ordinary days of
        // their weekday.
        if (cell.trimmed().toLower() == QStringLiteral("в")) {
            ++daysOff;
            continue;
        }
        const int weekday = first.addDays(day - 1).dayOfWeek();
        if (weekday == Qt::Saturday)
            ++workingSaturdays;
        else if (weekday == Qt::Sunday)
            ++workingSundays;
    }
    // Each unmarked day falls into exactly one bucket. In a 30-day month with 8 cells "в" and one
    // unmarked Saturday, that gives 21 weekdays, and norm = normaBudni*21 + normaSubbota*1.
    const int weekdays = days - daysOff - workingSaturdays - workingSundays;
    t.norm = rates.normaBudni * weekdays + rates.normaSubbota * workingSaturdays + rates.normaVoskres * workingSundays;
    cells[TabelHoursField] = t.hours.toText();
    cells[TabelNormField] = t.norm.toText();
    cells[TabelPresentField] = QString::number(t.daysPresent);
    return t;
}

bool IsDayOffByCalendar(const QDate& day)
{
    // Month and day pairs that are days off every year. Saturdays are not days off here; only
    // Sundays are.
    static const int holidays[][2] = {{1, 1}, {1, 7}, {3, 8}, {5, 1}, {5, 9}, {7, 3}, {11, 7}};
    if (day.dayOfWeek() == Qt::Sunday)
        return true;
    for (const auto& h : holidays)
        if (day.month() == h[0] && day.day() == h[1])
            return true;
    return false;
}

QList<int> FillDaysOff(int year, QList<QStringList>& months)
{
    QList<int> filled;
    // Missing months are added, so rows 0 to 11 exist for any input shorter than 12.
    while (months.size() < 12)
        months << EmptyTabel();
    for (int m = 1; m <= 12; ++m) {
        QStringList& cells = months[m - 1];
        while (cells.size() < TabelFieldCount)
            cells << QString();
        // A month counts as begun once any day holds something: filling it again would
        // write over hours typed on a Sunday while the 1st was still empty.
        bool begun = false;
        for (int day = 0; day < TabelDayCount && !begun; ++day)
            begun = !cells.at(day).trimmed().isEmpty();
        if (begun)
            continue;
        const QDate first(year, m, 1);
        // Only calendar days off get "В". Other days and the cells past the month's end stay
        // empty.
        for (int day = 1; day <= first.daysInMonth(); ++day)
            if (IsDayOffByCalendar(first.addDays(day - 1)))
                cells[day - 1] = kDayOff;
        // Months are returned 1-based, in the form PayGridModel and TimesheetModel take in
        // monthsChanged.
        filled << m;
    }
    return filled;
}
