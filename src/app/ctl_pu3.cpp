/*
 * Builds the quarterly ПУ-3 file from the console. Options are read as flag/value pairs, and
 * ReadPu3Input gathers the quarter's data using the server date. BuildPu3 turns that data into
 * lines and problems, and WritePu3File writes the lines only when nothing blocks. The folder
 * overload opens the database and takes the Pu3 options from the settings.
 */
#include "app/ctl_pu3.h"

#include "db/server_clock.h"
#include "db/connection.h"
#include "payroll/pu3.h"
#include "payroll/texts.h"
#include "shell/settings.h"

#include <QTextStream>

namespace {

const char* const kUsage = "Использование: torvctl pu3 --year ГГГГ --quarter 1-4 --out ФАЙЛ\n"
                           "  пачка ФСЗН (ПУ-3) за квартал: начисления с января по последний месяц квартала.\n";

// Returns the value after the first occurrence of `name`, or an empty string when the flag is
// absent or is the last word.
QString Option(const QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 ? args.value(at + 1) : QString();
}

} // namespace

int CtlPu3(Database& db, const Clock& clock, const Pu3Options& options, const QStringList& args, QTextStream& out,
           QTextStream& err)
{
    bool yearOk = false, quarterOk = false;
    const int year = Option(args, QStringLiteral("--year")).toInt(&yearOk);
    const int quarter = Option(args, QStringLiteral("--quarter")).toInt(&quarterOk);
    const QString path = Option(args, QStringLiteral("--out"));
    // Exactly six words means three flag/value pairs. A repeated flag leaves another one absent,
    // so its empty value fails these checks: "--year Y --year Y --out F" has no quarter.
    if (args.size() != 6 || !yearOk || year < 1900 || year > 9999 || !quarterOk || quarter < 1 || quarter > 4
        || path.isEmpty()) {
        err << QString::fromUtf8(kUsage);
        return 2;
    }
    try {
        const Pu3Result r = BuildPu3(ReadPu3Input(db, year, quarter, options, clock.today()));
        // Checks run in this order: any problem refuses the file, then a quarter with no paid
        // employees refuses it, and months left out only warn before writing.
        if (!r.problems.isEmpty()) {
            err << Pu3Text::NotCreated << '\n';
            for (const QString& p : r.problems)
                err << p << '\n';
            return 1;
        }
        if (r.employees == 0) {
            err << Pu3Text::NoPay << '\n';
            return 1;
        }
        if (!r.leftOut.isEmpty())
            err << QStringLiteral("Внимание: начисления за месяцы без оклада не попали в отчёт: %1\n")
                       .arg(r.leftOut.join(QStringLiteral("; ")));
        const QString error = WritePu3File(path, r.lines);
        if (!error.isEmpty()) {
            err << Pu3Text::WriteFailed(path, error) << '\n';
            return 1;
        }
        out << QStringLiteral("Файл сохранён: %1 (сотрудников: %2)\n").arg(path).arg(r.employees);
        return 0;
    } catch (const DbError& e) {
        err << e.text() << '\n';
        return 1;
    }
}

int CtlPu3(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    Settings settings;
    settings.load(programFolder);
    try {
        std::unique_ptr<Database> db = Database::open(settings.sqlSettings());
        return CtlPu3(*db, ServerClock(*db), Pu3OptionsFromSettings(settings), args, out, err);
    } catch (const DbError& e) {
        err << e.text() << '\n';
        return 1;
    }
}
