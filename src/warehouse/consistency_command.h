#pragma once

#include "db/consistency.h"

#include <QList>
#include <QString>
#include <functional>

class Database;
class Interaction;
struct Session;

// What "Проверить ошибки" ended with.
struct ConsistencyCommandResult {
    bool allowed = false;                 // false: refused (not an administrator)
    QList<ConsistencyFinding> findings;   // in the order of the checks, texts as last shown
    bool repairAsked = false;
    bool repaired = false;                // a repair was committed
    bool failed = false;                  // a statement failed (nothing of the repair stays)
    ConsistencyRepairResult repair;
    int errors() const { return int(findings.size()); }
};

// Shows the findings (the pick list in its mode "err" with its header); called after the
// find and again after a committed repair.
using ShowFindings = std::function<void(const QList<ConsistencyFinding>& findings, const QString& header)>;

// "Проверить ошибки" for an administrator: finds (read-only, wait window with a gauge),
// shows the count and the list, then asks whether to repair what can be repaired, with a
// summary per table. Yes repairs in one transaction, writing the restore file into the
// program folder's backup/; No writes nothing. A failure is shown with the server's text
// and logged.
ConsistencyCommandResult RunConsistencyCommand(Database& db, const Session& session, Interaction& ui,
                                               const ShowFindings& show = {});

// The Yes/No question: what the repair would delete or change, per check's table.
QString ConsistencyRepairQuestion(const QList<ConsistencyFinding>& findings);

// Whether a finding's "Наименование" is one of the two bank statement checks (its id is
// then a statement line, not goods).
bool ConsistencyFindingIsStatement(const QString& name);
