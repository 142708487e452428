#include "payroll/texts.h"

#include "documents/date_words.h"

const QStringList& PayText::MonthNames()
{
    // The nominative month names of the documents ("01.<m>.2000").
    static const QStringList names = [] {
        QStringList l;
        for (int m = 1; m <= 12; ++m)
            l << DatePart(QStringLiteral("01.%1.2000").arg(m, 2, 10, QLatin1Char('0')), 2, 0);
        return l;
    }();
    return names;
}
