/*
 * Implements torvctl check: finds consistency faults, repairs them with --repair, prints one
 * tab-separated line per finding and a summary. Status 3 means a database failure, 1 findings
 * (also when repaired), 0 none; failures and repair summaries are appended to the program log
 * under the user "torvctl". The overload taking only a folder opens the database from the folder's
 * settings and returns 3 when that fails.
 */
#include "app/ctl_check.h"

#include "core/log.h"
#include "db/connection.h"
#include "db/consistency.h"
#include "db/consistency_texts.h"
#include "shell/settings.h"

#include <QTextStream>

namespace {

const char* const Usage = "Использование: torvctl check [--repair]\n"
                          "  без ключа   только найти ошибки (ничего не меняется)\n"
                          "  --repair    найти и исправить то, что исправляется (удалённое сохраняется в backup/)\n";

const QString LogUser = QStringLiteral("torvctl");

} // namespace

int CtlCheck(Database& db, const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    bool repair = false;
    // Only --repair is accepted; any other word gives the usage and 2.
    for (const QString& a : args) {
        if (a == QLatin1String("--repair")) {
            repair = true;
        } else {
            err << Usage;
            return 2;
        }
    }
    QList<ConsistencyFinding> found;
    ConsistencyRepairResult result;
    try {
        found = FindConsistencyFaults(db);
        // Repair works on the list just found; the backup folder is programFolder plus "backup/",
        // joined with no separator added.
        if (repair)
            result = RepairConsistencyFaults(db, found, programFolder + QStringLiteral("backup/"));
    } catch (const DbError& e) {
        // The repair-failed prefix appears only with --repair; a plain check prints the bare
        // error.
        err << (repair ? ConsistencyText::RepairFailed : QString()) << e.text() << "\n";
        AppendLog(programFolder, LogUser, ConsistencyText::Command, e.text());
        return 3;
    }
    // Findings are printed only after the try succeeded, so a failure prints none.
    for (const ConsistencyFinding& f : found)
        out << f.check << '\t' << f.id << '\t' << f.name << '\t' << f.explanation << '\n';
    if (found.isEmpty()) {
        out << ConsistencyText::NothingFound << '\n';
        return 0;
    }
    out << ConsistencyText::FoundCount(int(found.size())) << '\n';
    if (repair) {
        QStringList summary = result.lines();
        // A repair that changed nothing still prints a line saying so.
        if (summary.isEmpty())
            summary << ConsistencyText::NothingRepaired;
        if (!result.restoreFile.isEmpty())
            summary << ConsistencyText::RestoreFileNote(result.restoreFile);
        for (const QString& line : summary)
            out << line << '\n';
        AppendLog(programFolder, LogUser, ConsistencyText::Command, summary.join(QStringLiteral(" | ")));
    }
    // Findings return 1 even when every one was repaired.
    return 1;
}

int CtlCheck(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    Settings settings;
    settings.load(programFolder);
    std::unique_ptr<Database> db;
    try {
        db = Database::open(settings.sqlSettings());
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 3;
    }
    return CtlCheck(*db, args, programFolder, out, err);
}
