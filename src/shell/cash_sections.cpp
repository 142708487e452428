#include "shell/cash_sections.h"

#include "db/value_helpers.h"

namespace {

constexpr int kSectionDigits = 4;

} // namespace

CashSectionsCheck CheckCashSections(const QStringList& lines)
{
    CashSectionsCheck result;
    result.lines.reserve(lines.size());
    for (const QString& line : lines)
        result.lines << (line.size() > kSectionDigits ? line.left(kSectionDigits) : line);
    for (qsizetype i = 0; i < result.lines.size(); ++i) {
        if (result.lines[i].trimmed().isEmpty())
            continue;
        // Zero and negative numbers are no sections either.
        if (ParseInteger(result.lines[i]) < 1) {
            result.lines.removeAt(i);
            result.refused = true;
            break;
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
