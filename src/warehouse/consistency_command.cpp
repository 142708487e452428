/*
 * Runs the administrator's consistency command. It finds faults read-only, shows them, and, only
 * when some finding's check is repairable, asks with a per-table summary before repairing. The
 * result records how far the run got, and each early return leaves the later flags false.
 */
#include "warehouse/consistency_command.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/rights.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/consistency_texts.h"

#include <QMap>

QString ConsistencyRepairQuestion(const QList<ConsistencyFinding>& findings)
{
    // Counts findings per table, split into rows the repair deletes and rows it changes. QMap
    // iterates in key order, so the summary lines follow the table keys alphabetically.
    QMap<QString, int> removed, changed;
    for (const ConsistencyFinding& f : findings) {
        switch (f.check) {
        case 1: ++removed[QStringLiteral("ttn")]; break;
        case 3: ++removed[QStringLiteral("sklad")]; break;
        case 4: ++removed[QStringLiteral("prodal")]; break;
        // Checks 6 and 7 both change sklad rows. Checks not listed here add nothing to the
        // question.
        case 6: case 7: ++changed[QStringLiteral("sklad")]; break;
        case 9: ++removed[QStringLiteral("korzina")]; break;
        case 11: ++changed[QStringLiteral("vipiski")]; break;
        default: break;
        }
    }
    auto list = [](const QMap<QString, int>& counts) {
        QStringList items;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            items << QStringLiteral("  ") + ConsistencyText::TableTitle(it.key()) + QStringLiteral(" — ") + QString::number(it.value());
        return items;
    };
    QStringList text{ConsistencyText::RepairQuestionHead};
    if (!removed.isEmpty()) {
        text << ConsistencyText::WillDelete << list(removed);
        if (removed.contains(QStringLiteral("ttn")))
            text << QStringLiteral("  (с товаром без накладной — и его склад, продажи, строки корзин, серийные номера, осн. средства)");
    }
    if (!changed.isEmpty())
        text << ConsistencyText::WillChange << list(changed);
    return text.join(u'\n');
}

ConsistencyCommandResult RunConsistencyCommand(Database& db, const Session& session, Interaction& ui, const ShowFindings& show)
{
    ConsistencyCommandResult result;
    if (!IsAdmin(session)) {
        ui.information(ConsistencyText::Command, RightsText::AdminOnly);
        return result;
    }
    result.allowed = true;
    // Shared by the find and the repair phases: it marks the result failed, then shows and logs
    // the server text after an optional prefix.
    auto fail = [&](const DbError& e, const QString& prefix) {
        result.failed = true;
        ui.error(ConsistencyText::Command, prefix + e.text());
        AppendLog(session.ProgramFolder, session.CurrentUserName, ConsistencyText::Command, prefix + e.text());
    };
    try {
        // The wait window lives only inside the try block, so it is closed before any error or
        // result message appears. The callback advances its gauge once per check.
        WaitScope wait(ui, ConsistencyText::Searching, ConsistencyCheckCount);
        result.findings = FindConsistencyFaults(db, [&](int check) { wait.progress(check); });
    } catch (const DbError& e) {
        fail(e, {});
        return result;
    }
    const int errors = result.errors();
    if (errors == 0) {
        ui.information(ConsistencyText::Command, ConsistencyText::NothingFound);
        return result;
    }
    ui.information(ConsistencyText::Command, ConsistencyText::FoundCount(errors));
    if (show)
        show(result.findings, ConsistencyText::ListHeader(errors));

    // When no finding's check is repairable, the findings stay shown and nothing is asked.
    bool repairable = false;
    for (const ConsistencyFinding& f : result.findings)
        repairable = repairable || ConsistencyCheckRepairs(f.check);
    if (!repairable)
        return result;
    result.repairAsked = true;
    if (!ui.yesNo(ConsistencyText::RepairCaption, ConsistencyRepairQuestion(result.findings))) {
        ui.information(ConsistencyText::Command, ConsistencyText::NotRepaired);
        return result;
    }
    try {
        WaitScope wait(ui, ConsistencyText::Searching);
        result.repair = RepairConsistencyFaults(db, result.findings, session.ProgramFolder + QStringLiteral("backup/"));
    } catch (const DbError& e) {
        fail(e, ConsistencyText::RepairFailed);
        return result;
    }
    result.repaired = true;
    QStringList summary = result.repair.lines();
    // A committed repair may report no lines. A fixed text is used then, so the log and the
    // message are never empty.
    if (summary.isEmpty())
        summary << ConsistencyText::NothingRepaired;
    if (!result.repair.restoreFile.isEmpty())
        summary << ConsistencyText::RestoreFileNote(result.repair.restoreFile);
    AppendLog(session.ProgramFolder, session.CurrentUserName, ConsistencyText::Command, summary.join(QStringLiteral(" | ")));
    // The list is shown again after the repair, with the header still counting the errors found
    // before it.
    if (show)
        show(result.findings, ConsistencyText::ListHeader(errors));
    ui.information(ConsistencyText::Command, summary.join(u'\n'));
    return result;
}

bool ConsistencyFindingIsStatement(const QString& name)
{
    return name == ConsistencyText::DuplicateStatementName || name == ConsistencyText::StatementOfClientName;
}
