/*
 * Brings a database's schema up to the last upgrade step this build knows. UpgradeSchema reads the
 * level kept in the settings rows verDB and verDBBuild and refuses a database holding a later
 * step. It then locks the torv_locks row 'upgrade' through a second connection, rereads the level
 * and runs each missing step through RunUpgradeStep, stamping after every completed step.
 * Inherited steps run under a relaxed sql_mode and advance verDB alone, while own steps also
 * record the build. StatementAlreadyApplied checks information_schema so that a repeated ALTER
 * TABLE is skipped.
 */
#include "db/upgrade.h"

#include "core/interaction.h"
#include "core/log.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/texts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>

namespace {

const QString kLogOperation = DbText::LogUpgrade;

// The inherited steps were written for servers that were not strict: making a column
// NOT NULL turned its NULLs into zeros, a too long value was cut. Under the strict
// session mode such a step would fail on every start of an old database for ever, so
// those steps run with the old rules; the program's own steps keep the strict mode.
const char* const kLegacySqlMode = "SET SESSION sql_mode='NO_BACKSLASH_ESCAPES,NO_ENGINE_SUBSTITUTION'";

// Switches the session to the legacy sql_mode while it lives and restores the saved mode in its
// destructor. UpgradeSchema keeps it in an optional, made before the first inherited step and
// reset before own steps, so their stamps use the usual mode.
class SqlModeScope {
public:
    explicit SqlModeScope(Database& db) : db_(db)
    {
        saved_ = db_.scalar(QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
        db_.exec(QString::fromLatin1(kLegacySqlMode));
    }
    ~SqlModeScope()
    {
        try {
            // A destructor is noexcept by default, so a DbError escaping it would call
            // std::terminate.
            db_.exec(QStringLiteral("SET SESSION sql_mode=?"), {saved_});
        } catch (const DbError&) {
            // The connection is gone; a new one is pinned again when it opens.
        }
    }
    SqlModeScope(const SqlModeScope&) = delete;
    SqlModeScope& operator=(const SqlModeScope&) = delete;

private:
    Database& db_;
    QString saved_;
};

// Two workstations started together with a new build must not both run the ladder:
// the second would find columns half added by the first. The lock is the row 'upgrade' of
// the lock table, read FOR UPDATE by a second connection that keeps its transaction open
// while the steps run (each DDL statement commits the transaction of the connection that
// sends it). A lost connection ends the transaction and frees the row. A named lock of the
// server (GET_LOCK) would not do: a cluster's other nodes never see it.
class UpgradeLock {
public:
    explicit UpgradeLock(Database& db) : db_(db) {}
    ~UpgradeLock()
    {
        if (!holder_)
            return;
        try {
            // Rolling back ends the transaction that keeps the row locked, which lets the FOR
            // UPDATE of a waiting workstation go on.
            holder_->rollback();
        } catch (const DbError&) {
            // A lost connection releases the row on the server.
        }
    }
    UpgradeLock(const UpgradeLock&) = delete;
    UpgradeLock& operator=(const UpgradeLock&) = delete;

    // Returns false only when the FOR UPDATE read waits too long; any other DbError propagates. It
    // makes the table and makes sure the row exists, then opens a second connection with the same
    // settings, begins a transaction there and locks the row.
    bool acquire(int timeoutSeconds)
    {
        db_.exec(LockTableStatement());
        // A plain read: inserting over a row another connection holds would wait for it.
        if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM torv_locks WHERE name='upgrade'")).toInt() == 0) {
            try {
                db_.exec(QStringLiteral("INSERT INTO torv_locks (name) VALUES ('upgrade')"));
            } catch (const DbError& e) {
                if (e.nativeCode() != kDuplicateKey) // the other workstation inserted it first
                    throw;
            }
        }
        std::unique_ptr<Database> holder = Database::open(db_.settings());
        // This bounds the wait of the FOR UPDATE below: 600 stays 600, while 0 or a negative value
        // becomes 1.
        holder->exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=%1").arg(qMax(1, timeoutSeconds)));
        holder->begin();
        try {
            holder->exec(QStringLiteral("SELECT name FROM torv_locks WHERE name='upgrade' FOR UPDATE"));
        } catch (const DbError& e) {
            // On a timeout, the new connection is destroyed along with its local pointer as the
            // function returns.
            if (e.nativeCode() == kLockWaitTimeout)
                return false;
            throw;
        }
        holder_ = std::move(holder);
        return true;
    }

private:
    static constexpr int kDuplicateKey = 1062;
    static constexpr int kLockWaitTimeout = 1205;
    Database& db_;
    std::unique_ptr<Database> holder_;
};

// Writes verDB as text, updating the row when it exists and inserting it otherwise. verDBBuild is
// left as it is, which is how inherited steps advance.
void StampVersion(Database& db, int version)
{
    const QString text = QString::number(version);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE param='verDB'")).toInt() > 0)
        db.exec(QStringLiteral("UPDATE settings SET value=? WHERE param='verDB'"), {text});
    else
        db.exec(QStringLiteral("INSERT INTO settings (param, value) VALUES ('verDB', ?)"), {text});
}

// Trims, then strips one enclosing pair of backticks: " `col` " gives "col". A single backtick is
// kept, because the size check needs two characters.
QString Unquote(QString name)
{
    name = name.trimmed();
    if (name.startsWith(u'`') && name.endsWith(u'`') && name.size() >= 2)
        name = name.mid(1, name.size() - 2);
    return name;
}

// "ADD PRIMARY KEY (...)" or "ADD CONSTRAINT ..." fits the column pattern with the keyword as its
// name. Rejecting such words makes the statement run instead of being checked as a column.
bool IsClauseKeyword(const QString& word)
{
    static const QStringList keywords = {
        QStringLiteral("INDEX"), QStringLiteral("KEY"), QStringLiteral("UNIQUE"), QStringLiteral("PRIMARY"),
        QStringLiteral("CONSTRAINT"), QStringLiteral("FOREIGN"), QStringLiteral("FULLTEXT"),
        QStringLiteral("SPATIAL"), QStringLiteral("CHECK"), QStringLiteral("PARTITION"),
    };
    return keywords.contains(word, Qt::CaseInsensitive);
}

// Only a hook that exists and returns true gives NewerUpdated, after the problem is shown as
// information. Otherwise the problem is shown as an error and the outcome is NewerRefused.
UpgradeResult NewerDatabase(UpgradeResult result, const SchemaLevel& level, int lastKnown, Interaction& ui,
                            const UpgradeHooks& hooks)
{
    const QString problem = DbText::UnknownSchemaStep(level.lastStep, level.build, lastKnown);
    if (hooks.updateProgram) {
        ui.information(DbText::CaptionInfo, problem + QStringLiteral("\r") + DbText::NewerDatabaseTryUpdate);
        if (hooks.updateProgram()) {
            result.outcome = UpgradeOutcome::NewerUpdated;
            return result;
        }
    }
    ui.error(DbText::CaptionError, problem + QStringLiteral("\r") + DbText::NewerDatabaseStop);
    result.outcome = UpgradeOutcome::NewerRefused;
    return result;
}

} // namespace

// The primary key on name makes a second insert of the same lock fail with a duplicate key, which
// acquire accepts.
QString LockTableStatement()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `torv_locks` (`name` varchar(64) NOT NULL, PRIMARY KEY(`name`)) "
                          "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;");
}

// An invalid or null value counts as no row and gives 0. Text that is not a number also gives 0,
// since toInt returns 0 when it fails.
int StoredSchemaVersion(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT value FROM settings WHERE param='verDB'"));
    if (!v.isValid() || v.isNull())
        return 0;
    return v.toString().trimmed().toInt();
}

bool ColumnExists(Database& db, const QString& table, const QString& column)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS "
                                    "WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=? AND COLUMN_NAME=?"),
                     {table, column})
               .toInt() > 0;
}

// Groups index rows by INDEX_NAME, with lower-cased columns in SEQ_IN_INDEX order, and looks for
// one list that equals the wanted one. (`a`, b) matches an index on (a, b), but not (b, a) or (a,
// b, c). A unique index also answers a non-unique request.
bool IndexExists(Database& db, const QString& table, const QStringList& columns, bool unique)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME FROM information_schema.STATISTICS "
                                         "WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=? "
                                         "ORDER BY INDEX_NAME, SEQ_IN_INDEX"),
                          {table});
    struct Index {
        bool unique = false;
        QStringList columns;
    };
    QHash<QString, Index> indexes;
    while (q.next()) {
        Index& i = indexes[q.value(0).toString()];
        i.unique = q.value(1).toInt() == 0;
        i.columns << q.value(2).toString().toLower();
    }
    QStringList wanted;
    for (const QString& c : columns)
        wanted << Unquote(c).toLower();
    for (const Index& i : std::as_const(indexes))
        if (i.columns == wanted && (i.unique || !unique))
            return true;
    return false;
}

// Handles only a single-clause ALTER TABLE of the kinds listed at UpgradeAction, with any trailing
// semicolon dropped. Every other statement gives false and is run.
bool StatementAlreadyApplied(Database& db, const QString& statement)
{
    static const QRegularExpression alter(QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(`?\w+`?)\s+(.*?)\s*;?\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression addIndex(
        QStringLiteral(R"(^ADD\s+(?:(UNIQUE)\b\s*(?:(?:INDEX|KEY)\b)?|(?:INDEX|KEY)\b)\s*(?:`?\w+`?\s*)?\(([^)]*)\)$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression addColumn(QStringLiteral(R"(^ADD\s+(?:COLUMN\s+)?(`?\w+`?)\s)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression change(QStringLiteral(R"(^CHANGE\s+(?:COLUMN\s+)?(`?\w+`?)\s+(`?\w+`?)\s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression drop(QStringLiteral(R"(^DROP\s+(?:COLUMN\s+)?(`?\w+`?)$)"),
                                         QRegularExpression::CaseInsensitiveOption);

    const auto m = alter.match(statement);
    if (!m.hasMatch())
        return false;
    const QString table = Unquote(m.captured(1));
    const QString clause = m.captured(2);

    // The index pattern is tried first, because "ADD INDEX (`c`)" would also fit the column
    // pattern with INDEX as the column name.
    if (const auto i = addIndex.match(clause); i.hasMatch())
        return IndexExists(db, table, i.captured(2).split(u','), !i.captured(1).isEmpty());
    if (const auto a = addColumn.match(clause); a.hasMatch()) {
        const QString column = Unquote(a.captured(1));
        return !IsClauseKeyword(column) && ColumnExists(db, table, column);
    }
    if (const auto c = change.match(clause); c.hasMatch()) {
        const QString from = Unquote(c.captured(1));
        const QString to = Unquote(c.captured(2));
        if (from.compare(to, Qt::CaseInsensitive) == 0)
            return false; // a type change: running it again does no harm
        // For example, CHANGE a b is skipped only when a is gone and b exists; in any other case
        // the statement runs.
        return !ColumnExists(db, table, from) && ColumnExists(db, table, to);
    }
    if (const auto d = drop.match(clause); d.hasMatch()) {
        const QString column = Unquote(d.captured(1));
        // For example, DROP c is skipped when column c is absent; a keyword in place of the name
        // is never taken as done.
        return !IsClauseKeyword(column) && !ColumnExists(db, table, column);
    }
    return false;
}

// Only a list of exactly two lines gets the word: [x, y] becomes [x, y, договор] and gives true. A
// second call sees three lines and gives false.
bool AddCommissionWord(QStringList& words)
{
    if (words.size() != 2)
        return false;
    words << QStringLiteral("договор");
    return true;
}

// Statement actions run only when StatementAlreadyApplied says no, and routines report skipped
// when they return false. Nothing is caught here, so a DbError ends the step at its first failing
// action.
void RunUpgradeStep(const UpgradeStep& step, UpgradeContext& context)
{
    for (const UpgradeAction& action : step.actions) {
        if (action.routine) {
            const bool done = action.routine(context);
            if (context.hooks.actionDone)
                context.hooks.actionDone(action.description, !done);
            continue;
        }
        const bool skip = StatementAlreadyApplied(context.db, action.statement);
        if (!skip)
            context.db.exec(action.statement);
        if (context.hooks.actionDone)
            context.hooks.actionDone(action.statement, skip);
    }
}

// With empty hooks, routines that need downloads or the caller's settings find nothing to call. No
// lock, sql_mode change or stamp happens here, and notices are appended only when a list is given.
void ApplyOwnUpgradeSteps(Database& db, const QString& programFolder, QStringList* notices)
{
    const UpgradeHooks none;
    QStringList collected;
    UpgradeContext context{db, programFolder, none, collected};
    for (const UpgradeStep& step : UpgradeSteps())
        if (step.version >= kFirstOwnUpgradeStep)
            RunUpgradeStep(step, context);
    if (notices)
        *notices << collected;
}

int LastKnownUpgradeStep()
{
    int last = 0;
    for (const UpgradeStep& s : UpgradeSteps())
        last = qMax(last, s.version);
    return last;
}

// There are three cases. With a build stamp, lastStep is verDB (390 gives 390). Without one, a
// verDB of 386 or more gives 385, so every own step runs again. Below that, lastStep is -1 and the
// inherited ladder begins at verDB.
SchemaLevel StoredSchemaLevel(Database& db)
{
    SchemaLevel level;
    level.value = StoredSchemaVersion(db);
    const QVariant build = db.scalar(QStringLiteral("SELECT value FROM settings WHERE param='verDBBuild'"));
    level.build = build.isValid() && !build.isNull() ? build.toString().trimmed().toInt() : 0;
    if (level.build > 0)
        level.lastStep = level.value;
    else if (level.value >= kFirstOwnUpgradeStep)
        // Stamped with a build number by a build of the older rule: its own steps are all
        // safe to run again, so they are looked at once more.
        level.lastStep = kFirstOwnUpgradeStep - 1;
    else
        level.lastStep = -1; // an inherited database: the ladder starts at its value
    return level;
}

void StampSchemaLevel(Database& db, int lastStep, int programBuild)
{
    StampVersion(db, lastStep);
    const QString build = QString::number(programBuild);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE param='verDBBuild'")).toInt() > 0)
        db.exec(QStringLiteral("UPDATE settings SET value=? WHERE param='verDBBuild'"), {build});
    else
        db.exec(QStringLiteral("INSERT INTO settings (param, value) VALUES ('verDBBuild', ?)"), {build});
}

// A database without a build stamp is never refused. For example, a stamped lastStep of 392
// against a lastKnown of 390 gives the warning, while 390 or less gives an empty string.
QString SchemaLevelProblem(const SchemaLevel& level, int lastKnownStep)
{
    if (level.build <= 0 || level.lastStep <= lastKnownStep)
        return {};
    return DbText::UnknownSchemaStep(level.lastStep, level.build, lastKnownStep);
}

// Returns Current at once, with no lock or wait window, when a build stamp is present and lastStep
// equals lastKnown. Otherwise it waits up to 600 seconds for the lock before any step runs.
UpgradeResult UpgradeSchema(Database& db, int programBuild, const QString& programFolder, Interaction& ui,
                            const UpgradeHooks& hooks)
{
    UpgradeResult result;
    const int lastKnown = LastKnownUpgradeStep();
    SchemaLevel level = StoredSchemaLevel(db);
    result.foundVersion = result.storedVersion = level.value;
    if (!SchemaLevelProblem(level, lastKnown).isEmpty())
        return NewerDatabase(result, level, lastKnown, ui, hooks);
    if (level.build > 0 && level.lastStep == lastKnown)
        return result;

    bool newerMeanwhile = false;
    {
        WaitScope wait(ui, DbText::Upgrading, lastKnown);
        UpgradeLock lock(db);
        try {
            if (!lock.acquire(600)) {
                result.outcome = UpgradeOutcome::Failed;
                result.error = DbText::UpgradeBusy;
                ui.error(DbText::CaptionError, DbText::UpgradeBusy);
                AppendLog(programFolder, {}, kLogOperation, DbText::UpgradeBusy);
                return result;
            }
            // Another workstation may have done the work while this one waited.
            level = StoredSchemaLevel(db);
            result.storedVersion = level.value;
            // A level above lastKnown here also makes doneMeanwhile true, so no step runs in that
            // case.
            newerMeanwhile = !SchemaLevelProblem(level, lastKnown).isEmpty();
            const bool doneMeanwhile = level.build > 0 && level.lastStep >= lastKnown;

            UpgradeContext context{db, programFolder, hooks, result.notices};
            std::optional<SqlModeScope> legacyMode;
            bool failed = false;
            int skipBelow = 0; // a step's continueAt passes over the versions before it
            if (!doneMeanwhile) {
                for (const UpgradeStep& step : UpgradeSteps()) {
                    const int v = step.version;
                    const bool legacy = v < kFirstOwnUpgradeStep;
                    // An inherited database holds its value as the first step still to run.
                    if (legacy ? (level.lastStep >= 0 || v < level.value || v < skipBelow) : v <= level.lastStep)
                        continue;
                    if (legacy && !legacyMode)
                        legacyMode.emplace(db);
                    else if (!legacy && legacyMode)
                        legacyMode.reset();
                    if (hooks.stepStarted)
                        hooks.stepStarted(v);
                    try {
                        RunUpgradeStep(step, context);
                    } catch (const DbError& e) {
                        failed = true;
                        result.outcome = UpgradeOutcome::Failed;
                        result.failedStep = v;
                        result.error = e.text();
                        AppendLog(programFolder, {}, kLogOperation,
                                  DbText::LogStepFailed(v, e.statement(), e.text()));
                        legacyMode.reset();
                        // Everything before this step is done: the next start begins with it.
                        if (legacy) {
                            StampVersion(db, v);
                            result.storedVersion = v;
                        }
                        break;
                    }
                    result.stepsRun << v;
                    if (legacy) {
                        skipBelow = step.continueAt;
                        // With no continueAt, the next value is v+1: after step 300, verDB becomes
                        // 301.
                        const int next = qMax(v + 1, step.continueAt);
                        StampVersion(db, next);
                        result.storedVersion = next;
                    } else {
                        legacyMode.reset();
                        StampSchemaLevel(db, v, programBuild);
                        result.storedVersion = v;
                    }
                    ui.setWaitProgress(v);
                }
            }
            legacyMode.reset();
            if (!failed && !newerMeanwhile) {
                // An unstamped database on which no step ran gets both rows stamped with
                // lastKnown, so its next start takes the early return.
                if (!doneMeanwhile && result.stepsRun.isEmpty() && level.build == 0) {
                    StampSchemaLevel(db, lastKnown, programBuild);
                    result.storedVersion = lastKnown;
                }
                result.outcome = doneMeanwhile ? UpgradeOutcome::Current : UpgradeOutcome::Upgraded;
            }
        } catch (const DbError& e) {
            // The version could not be stamped (or read): the connection is in trouble.
            result.outcome = UpgradeOutcome::Failed;
            result.error = e.text();
            AppendLog(programFolder, {}, kLogOperation, e.text());
        }
    }
    // This runs after the lock and the wait window are gone, so a program update is tried without
    // the lock held.
    if (newerMeanwhile)
        return NewerDatabase(result, level, lastKnown, ui, hooks);
    if (result.outcome == UpgradeOutcome::Failed)
        ui.error(DbText::CaptionError, DbText::UpgradeFailed);
    if (!result.notices.isEmpty()) {
        ui.information(DbText::CaptionInfo, result.notices.join(QStringLiteral("\r\r")));
        AppendLog(programFolder, {}, kLogOperation, result.notices.join(u' '));
    }
    return result;
}

// Non-InnoDB base tables are collected first and filtered by SchemaTables, then each kept one is
// converted and returned. Tables not named in SchemaTables are left untouched.
QStringList ConvertProgramTablesToInnoDb(Database& db)
{
    QStringList tables;
    QSqlQuery q = db.exec(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES "
                                         "WHERE TABLE_SCHEMA=DATABASE() AND TABLE_TYPE='BASE TABLE' "
                                         "AND ENGINE<>'InnoDB' ORDER BY TABLE_NAME"));
    while (q.next()) {
        const QString t = q.value(0).toString();
        if (SchemaTables().contains(t)) // tables of others are left alone
            tables << t;
    }
    for (const QString& t : std::as_const(tables))
        db.exec(QStringLiteral("ALTER TABLE `%1` ENGINE=InnoDB").arg(t));
    return tables;
}
