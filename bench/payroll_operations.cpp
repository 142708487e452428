/*
 * Builds the benchmark operation that writes the fourth-quarter ПУ-3 file. The prepare step finds
 * the latest year that has December payroll rows and stores it in a shared int, which the run then
 * reads. The run builds the file for that year on a clock fixed in the following January. It
 * counts the statements used to read and build the data, and writes the file only when the build
 * reports no problems.
 */
#include "payroll_operations.h"

#include "core/clock.h"
#include "payroll/pu3.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

BenchOperation Pu3Operation()
{
    // Held behind a shared_ptr so the prepare and run lambdas, each holding its own copy, see the
    // same year.
    auto year = std::make_shared<int>(0);
    BenchOperation op;
    op.key = QStringLiteral("pu3_q4");
    op.title = QStringLiteral("ПУ-3 за 4 квартал (все сотрудники)");
    op.prepare = [year](OpContext& c) {
        *year = c.db->scalar(QStringLiteral("SELECT MAX(YEAR(date_zp)) FROM zarplata WHERE MONTH(date_zp)=12")).toInt();
        if (*year == 0)
            throw DbError(QStringLiteral("нет строк зарплаты за декабрь"));
    };
    op.run = [year](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        Pu3Options options;
        options.unpf = QStringLiteral("500000001");
        options.kodMmzp = QStringLiteral("02");
        // For a year of 2023 the clock reads 15 January 2024, 09:00, so the result does not depend
        // on when the benchmark runs.
        const FixedClock clock(QDateTime(QDate(*year + 1, 1, 15), QTime(9, 0)));
        const Pu3Result built = BuildPu3(ReadPu3Input(*c.db, *year, 4, options, clock.today()));
        r.statements = c.db->statementCount() - before;
        r.rows = built.employees;
        // Any problem fails the run with all problems joined by "; ", and no file is written.
        if (!built.problems.isEmpty()) {
            r.error = built.problems.join(QStringLiteral("; "));
            return r;
        }
        const QString error = WritePu3File(QDir(c.folder).filePath(built.baseName + QStringLiteral(".txt")), built.lines);
        if (!error.isEmpty())
            r.error = error;
        return r;
    };
    return op;
}
