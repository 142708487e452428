#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class Interaction;

// What the ladder needs from outside the database. Every member may be left empty:
// the step then skips that action (torvctl and tests run without downloads).
struct UpgradeHooks {
    // Step 374: fetch every document template.
    std::function<void()> downloadAllTemplates;
    // Steps 375 and 384: fetch one template, `name` being both the server path and
    // the file under the program folder ("shab/rko.dot").
    std::function<void(const QString& name)> downloadTemplate;
    // Step 253: the settings' bank-commission words get "договор" (see AddCommissionWord);
    // the caller saves them with the settings.
    std::function<void()> addCommissionWord;
    // A database newer than the program: try to install a newer program (with the wait
    // window). True when one was installed and the program is to restart.
    std::function<bool()> updateProgram;

    // Progress reports, for a console (torvctl prints each step it runs).
    std::function<void(int version)> stepStarted;
    // An action of the current step: the statement or a description; `skipped` when
    // the database already had what it makes (or there was nothing to call).
    std::function<void(const QString& action, bool skipped)> actionDone;
};

enum class UpgradeOutcome {
    Current,      // the database has the last step the program knows: nothing ran
    Upgraded,     // every missing step ran; the last one is stored
    Failed,       // a step failed; the stored version is that step's, so the next start retries it
    NewerUpdated, // the database holds a step the program lacks and a newer program was installed: restart
    NewerRefused, // the database holds a step the program lacks and no newer program came: the program must end
};

struct UpgradeResult {
    UpgradeOutcome outcome = UpgradeOutcome::Current;
    int foundVersion = 0;  // stored version before the run
    int storedVersion = 0; // stored version after it
    QList<int> stepsRun;   // completed steps, in order
    int failedStep = -1;
    QString error;         // the server's text of the failing statement
    QStringList notices;   // what the steps reported (also shown to the user)
};

// The schema version kept in the database (`settings` row 'verDB'); 0 without that row.
int StoredSchemaVersion(Database& db);

// The schema level of a database. 'verDB' holds the number of the last upgrade step
// applied, and 'verDBBuild' the build that applied it. A database without 'verDBBuild'
// was stamped by the older rule with a build number: an inherited one (below
// kFirstOwnUpgradeStep) starts the ladder at that number; one of this program's builds
// gets the program's own steps once more (they are safe to run twice).
struct SchemaLevel {
    int value = 0;     // 'verDB' as stored
    int build = 0;     // 'verDBBuild'; 0 when absent (the older rule)
    int lastStep = -1; // the last step known applied; -1 for an inherited database
};
SchemaLevel StoredSchemaLevel(Database& db);
// The number of the last step this build knows.
int LastKnownUpgradeStep();
// Records `lastStep` as applied by `programBuild`.
void StampSchemaLevel(Database& db, int lastStep, int programBuild);
// Why a build knowing steps up to `lastKnownStep` must not work on the database: the
// text names the step and the build that applied it. Empty when it may.
QString SchemaLevelProblem(const SchemaLevel& level, int lastKnownStep);

// Runs every step of the ladder the database lacks, at every start after the connection
// is opened and before the login. A build works on every database whose steps it knows,
// whichever build stamped it; only a database holding a step this build lacks is refused
// (with `hooks.updateProgram` the newer program is tried first). Shows the wait window
// with a gauge (maximum = the last known step, progress = the step being run) and the
// messages through `ui`; the stored level moves after every completed step. Only one workstation upgrades at a time:
// the others wait for it and then find the work done. Throws DbError only when the
// version itself cannot be read.
UpgradeResult UpgradeSchema(Database& db, int programBuild, const QString& programFolder, Interaction& ui,
                            const UpgradeHooks& hooks = {});

// ---- The ladder (its table is in upgrade_steps.cpp) ----

struct UpgradeContext {
    Database& db;
    QString programFolder;
    const UpgradeHooks& hooks;
    QStringList& notices;
};

// One action of a step: a statement, or a routine for what one statement cannot do.
// A statement that makes one change and finds it already made is skipped:
//   ALTER TABLE t ADD col ...         - when `col` exists;
//   ALTER TABLE t CHANGE old new ...  - when `old` is gone and `new` exists (a rename);
//                                       a type change of one column is simply run again;
//   ALTER TABLE t DROP col            - when `col` is absent;
//   ALTER TABLE t ADD [UNIQUE] INDEX [name] (cols) - when an index on exactly those
//                                       columns exists (a unique one for UNIQUE).
// Any other statement must be safe to run twice by itself (CREATE TABLE IF NOT EXISTS,
// an UPDATE that computes a value, an INSERT guarded by NOT EXISTS).
struct UpgradeAction {
    QString statement;
    // Returns false when it found nothing to do (reported as skipped).
    std::function<bool(UpgradeContext&)> routine;
    QString description; // of a routine
};

struct UpgradeStep {
    int version = 0;
    QList<UpgradeAction> actions;
    int continueAt = 0; // when set, the next version looked at (step 0 jumps to 221)
};

// The whole ladder in increasing version order. Schema changes of later subsystems are
// appended there as new numbered steps (below the build number, so that the build that
// introduces them runs them); a new database gets every step from kFirstOwnUpgradeStep on.
const QList<UpgradeStep>& UpgradeSteps();

// Steps from this version on extend the inherited ladder; they also run on a new database.
inline constexpr int kFirstOwnUpgradeStep = 386;

// The table of named locks: one row per lock, read FOR UPDATE by whoever holds it. The
// upgrade makes it before its first step (an old database lacks it); a step makes it too.
QString LockTableStatement();

// Runs one step's actions in order; throws DbError from the first failing statement.
void RunUpgradeStep(const UpgradeStep& step, UpgradeContext& context);

// Runs every step from kFirstOwnUpgradeStep on (a new database, made by the table
// statements, does not have them yet). Throws DbError.
void ApplyOwnUpgradeSteps(Database& db, const QString& programFolder, QStringList* notices = nullptr);

// The rule of step 253: a list of exactly two lines gets the line "договор". True when added.
bool AddCommissionWord(QStringList& words);

// The program's tables that are not InnoDB (a restored old dump, a table made by hand)
// are converted, so transactions hold for all of them. Returns the converted tables.
QStringList ConvertProgramTablesToInnoDb(Database& db);

// What the database has (the current database, via information_schema).
bool ColumnExists(Database& db, const QString& table, const QString& column);
// An index on exactly `columns`, in that order (any name); with `unique`, a unique one.
bool IndexExists(Database& db, const QString& table, const QStringList& columns, bool unique = false);
// Whether a statement of the kinds listed at UpgradeAction would change nothing now.
bool StatementAlreadyApplied(Database& db, const QString& statement);
