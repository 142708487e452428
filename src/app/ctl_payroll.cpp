/*
 * Lists or sets the dated payroll rates from the console. With no arguments it lists every rate
 * row; otherwise it stores one named rate from a change date. The folder overload opens the
 * database and seeds missing rates from the workstation settings through EnsureRates. It then
 * passes the server's date to the database overload.
 */
#include "app/ctl_payroll.h"

#include "db/server_clock.h"
#include "db/connection.h"
#include "payroll/pay_rates.h"
#include "shell/settings.h"

#include <QTextStream>
#include <stdexcept>

namespace {

const char* const kUsage =
    "Использование: torvctl payroll-rates [ИМЯ ЗНАЧЕНИЕ [--from ДД.ММ.ГГГГ]]\n"
    "  без аргументов - список датированных ставок зарплаты;\n"
    "  ИМЯ ЗНАЧЕНИЕ   - новая ставка с первого числа текущего месяца (или с даты --from).\n"
    "  Имена: NalogFizich Pensiya FSZN PensStrah SocStrah NormaBudni NormaSubbota NormaVoskres NalogYrid\n";

} // namespace

int CtlPayrollRates(Database& db, const QStringList& args, const QDate& today, QTextStream& out, QTextStream& err)
{
    try {
        if (args.isEmpty()) {
            // A negative field width in QString::arg pads on the right, so the columns are
            // left-aligned at 14 and 10 characters.
            out << QStringLiteral("%1  %2  %3\n").arg(QStringLiteral("Ставка"), -14).arg(QStringLiteral("С даты"), -10).arg(QStringLiteral("Значение"));
            const DatedRates rates = LoadDatedRates(db);
            for (const RateRow& r : rates.rows())
                out << QStringLiteral("%1  %2  %3\n")
                           .arg(r.param, -14)
                           .arg(r.from.toString(QStringLiteral("dd.MM.yyyy")), -10)
                           .arg(r.value.toText());
            return 0;
        }
        QStringList rest = args;
        // The default change date comes from RateChangeDate(today); --from overrides it.
        QDate from = RateChangeDate(today);
        const qsizetype at = rest.indexOf(QStringLiteral("--from"));
        if (at >= 0) {
            from = QDate::fromString(rest.value(at + 1), QStringLiteral("dd.MM.yyyy"));
            // Removes the flag and its value, or only the flag when it is the last word: "FSZN 35
            // --from" leaves ["FSZN", "35"] and then fails on the invalid empty date.
            rest.remove(at, std::min<qsizetype>(2, rest.size() - at));
        }
        const std::optional<RateParam> p = FindRateParam(rest.value(0));
        // Exactly a known rate name and one value must remain.
        if (rest.size() != 2 || !p || !from.isValid()) {
            err << QString::fromUtf8(kUsage);
            return 2;
        }
        SetRate(db, *p, rest.at(1), from);
        out << QStringLiteral("%1 = %2 с %3\n").arg(RateParamName(*p), rest.at(1), from.toString(QStringLiteral("dd.MM.yyyy")));
        return 0;
    } catch (const std::invalid_argument&) {
        err << QStringLiteral("Значение ставки должно быть неотрицательным числом: %1\n").arg(args.value(1));
        return 2;
    } catch (const DbError& e) {
        err << e.text() << '\n';
        return 1;
    }
}

int CtlPayrollRates(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    Settings settings;
    settings.load(programFolder);
    std::unique_ptr<Database> db;
    try {
        db = Database::open(settings.sqlSettings());
        // A database that never had the rates gets them from this workstation's options.
        EnsureRates(*db, RatesFromSettings(settings));
        return CtlPayrollRates(*db, args, ServerClock(*db).today(), out, err);
    } catch (const DbError& e) {
        err << e.text() << '\n';
        return 1;
    }
}
