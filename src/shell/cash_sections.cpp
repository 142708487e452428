/*
 * Cleans the cash-book section list while it is typed (CheckCashSections) and when it is left
 * (WithoutEmptyLines).
 */
#include "shell/cash_sections.h"

#include "db/value_helpers.h"

namespace {

constexpr int kSectionDigits = 4;

} // namespace

CashSectionsCheck CheckCashSections(const QStringList& lines)
{
    CashSectionsCheck result;
    result.lines.reserve(lines.size());
    // Truncation comes before the number check, so "12345" becomes "1234" and is then checked as a
    // number.
    for (const QString& line : lines)
        result.lines << (line.size() > kSectionDigits ? line.left(kSectionDigits) : line);
    // Every line that is no section number goes (zero and negative numbers are none either).
    for (qsizetype i = 0; i < result.lines.size();) {
        // Blank lines stay here and only WithoutEmptyLines drops them; i is not advanced after
        // removeAt so the line that moved into slot i is checked too.
        if (!result.lines[i].trimmed().isEmpty() && ParseInteger(result.lines[i]) < 1) {
            result.lines.removeAt(i);
            result.refused = true;
        } else {
            ++i;
        }
    }
    result.changed = result.lines != lines;
    return result;
}

QStringList WithoutEmptyLines(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            result << line;
    return result;
}
