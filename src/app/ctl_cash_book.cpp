/*
 * Implements torvctl cash-book with three subcommands. "--out" and its value are removed from
 * anywhere in the words first; the rest must match check, rko or export with an exact word count,
 * and anything else prints the usage with status 2. A DbError from any subcommand prints its text
 * and returns 1; the outer overload loads the settings and opens the database, turning a failed
 * open into 1 the same way.
 */
#include "app/ctl_cash_book.h"
#include "app/ctl_common.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/server_clock.h"
#include "documents/documents.h"
#include "payroll/cash_book.h"
#include "shell/settings.h"

#include <QFile>
#include <QTextStream>

namespace {

const char* const Usage =
    "Использование: torvctl cash-book КОМАНДА\n"
    "  export С ПО [--out ФАЙЛ]   книга кассира за период в таблицу .xlsx (даты ДД.ММ.ГГГГ или ГГГГ-ММ-ДД)\n"
    "  check                      проверить показания, накопление и остаток всех дней\n"
    "  rko ГОД                    расходные кассовые ордера на возвраты за год (id строки и номер)\n";

} // namespace

int CtlCashBook(Database& db, const QStringList& argsIn, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    QStringList args = argsIn;
    QString outFile;
    // Removing the pair first keeps the positional counts below independent of where --out stands;
    // "--out" as the last word is a usage error.
    const int o = int(args.indexOf(QStringLiteral("--out")));
    if (o >= 0) {
        if (o + 1 >= args.size()) {
            err << Usage;
            return 2;
        }
        outFile = args.at(o + 1);
        args.remove(o, 2);
    }
    const QString what = args.value(0);
    try {
        // Exit status 1 whenever any day has problems, so a script can test the chain.
        if (what == QStringLiteral("check") && args.size() == 1) {
            const QStringList problems = CashBookChainProblems(db);
            for (const QString& p : problems)
                out << p << "\n";
            out << (problems.isEmpty() ? QStringLiteral("Книга кассира сходится.")
                                       : QStringLiteral("Дней с ошибками: %1").arg(problems.size()))
                << "\n";
            return problems.isEmpty() ? 0 : 1;
        }
        if (what == QStringLiteral("rko") && args.size() == 2) {
            bool ok = false;
            const int year = args.at(1).toInt(&ok);
            // The year must parse and lie in 1900–9999, otherwise usage and 2.
            if (!ok || year < 1900 || year > 9999) {
                err << Usage;
                return 2;
            }
            for (const CashOrderItem& i : CashOrderList(db, year))
                out << i.rowId << "\t" << i.caption() << "\n";
            return 0;
        }
        if (what == QStringLiteral("export") && args.size() == 3) {
            // Each date may be in either format; the same day for both is allowed, a reversed
            // range is not.
            const QDate first = CtlDate(args.at(1)), last = CtlDate(args.at(2));
            if (!first.isValid() || !last.isValid() || last < first) {
                err << Usage;
                return 2;
            }
            ServerClock clock(db);
            Session session;
            session.CurrentUserName = QStringLiteral("torvctl");
            session.ProgramFolder = programFolder;
            StreamInteraction ui(out, err);
            DocumentContext ctx{db, ui, clock, session, programFolder, true, false};
            QString file = ExportCashBook(ctx, first, last);
            // An empty file name means the export failed; the status is 1.
            if (file.isEmpty())
                return 1;
            if (!outFile.isEmpty()) {
                // QFile::copy does not overwrite an existing file, so the target is removed first.
                QFile::remove(outFile);
                if (!QFile::copy(file, outFile)) {
                    err << "Не удалось записать " << outFile << "\n";
                    return 1;
                }
                // The exported file is removed only after a successful copy; on failure it stays
                // where the export wrote it.
                QFile::remove(file);
                file = outFile;
            }
            out << file << "\n";
            return 0;
        }
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
    err << Usage;
    return 2;
}

int CtlCashBook(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    Settings settings;
    settings.load(programFolder);
    try {
        std::unique_ptr<Database> db = Database::open(settings.sqlSettings());
        return CtlCashBook(*db, args, programFolder, out, err);
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
}
