/*
 * Prepares a per-program test database on a shared server and resets it before every test. The
 * server comes from environment variables. The database name is made from the program name and a
 * digest of the schema, so each schema version gets its own database. ensureSchema builds the
 * database at most once per process and marks it finished in torv_t_ready.ready, so later runs
 * reuse it. DbTest::SetUp then empties only the tables that show use and inserts the seed rows
 * again.
 */
#include "support/db_fixture.h"

#include "core/password.h"
#include "db/schema.h"
#include "db/upgrade.h"
#include "version.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSet>

bool TestServerSettings(DbSettings& settings)
{
    // An empty or unset variable means no server: the settings are left as they were and the
    // caller skips.
    const QString server = qEnvironmentVariable("TORV_TEST_SERVER");
    if (server.isEmpty())
        return false;
    settings.server = server;
    settings.user = qEnvironmentVariable("TORV_TEST_USER", QStringLiteral("root"));
    settings.password = qEnvironmentVariable("TORV_TEST_PASSWORD");
    // No database is selected, so the connection works at server level, as creating and dropping
    // databases needs.
    settings.database.clear();
    return true;
}

QString TestDatabaseName()
{
    // Named after the program and the schema text, so a changed schema gets a new
    // database while every test of one run reuses the one made by the first.
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    // Every character outside [A-Za-z0-9_] becomes "_", e.g. "shell-tests" becomes "shell_tests",
    // so the name is a plain identifier.
    program.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    // The upgrade steps of this build are part of what a new database gets.
    const QByteArray schema = (TableStatements() + IndexStatements()).join(u'\n').toUtf8()
                              + QByteArray::number(int(UpgradeSteps().size())) + QByteArray::number(TORV_BUILD);
    // The first 8 hex digits of the SHA-1 give names such as torv_t_shell_tests_<8 hex digits>.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(schema, QCryptographicHash::Sha1).toHex().left(8));
    return QStringLiteral("torv_t_%1_%2").arg(program, digest);
}

const QString& StartingAdminHash()
{
    // A function-local static: the hash is computed on the first call only and shared after that.
    static const QString hash = HashPassword(QString::fromLatin1(kStartingAdminPassword));
    return hash;
}

namespace {

// Per-process flag, so later tests of the same program skip the server check entirely.
bool schemaReady = false;

void ensureSchema(const DbSettings& server, const QString& name)
{
    if (schemaReady)
        return;
    auto root = Database::open(server);
    // A database counts as made once its name is recorded here, after the last step.
    root->exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS torv_t_ready"));
    root->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS torv_t_ready.ready (name VARCHAR(64) PRIMARY KEY) ENGINE=InnoDB"));
    // scalar gives an invalid value when no row matches, i.e. the marker was never written.
    if (root->scalar(QStringLiteral("SELECT 1 FROM torv_t_ready.ready WHERE name=?"), {name}).isValid()) {
        schemaReady = true;
        return;
    }
    // Missing or left half-made by an interrupted run.
    root->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    root->exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci").arg(name));
    DbSettings s = server;
    s.database = name;
    auto db = Database::open(s);
    CreateSchema(*db, TORV_BUILD, StartingAdminHash());
    ApplyOwnUpgradeSteps(*db, QString());
    // The marker is written only after schema and upgrades succeed; INSERT IGNORE tolerates a name
    // already recorded under the primary key.
    root->exec(QStringLiteral("INSERT IGNORE INTO torv_t_ready.ready (name) VALUES (?)"), {name});
    schemaReady = true;
}

void resetTables(Database& db)
{
    const QStringList& tables = SchemaTables();
    QStringList probes;
    for (const QString& t : tables)
        probes << QStringLiteral("EXISTS(SELECT 1 FROM `%1`)").arg(t);
    // One query returns a single row with one 0/1 column per table, in the same order as tables.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + probes.join(u','));
    q.next();
    QSet<QString> dirty;
    for (int i = 0; i < tables.size(); ++i)
        if (q.value(i).toInt() != 0)
            dirty.insert(tables.at(i));
    QSqlQuery ai = db.exec(QStringLiteral(
        "SELECT TABLE_NAME, AUTO_INCREMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE()"));
    // A counter above 1 means ids were used even if the rows are gone. Truncating restarts it, so
    // each test sees the same ids. Tables without a counter report NULL.
    while (ai.next())
        if (!ai.value(1).isNull() && ai.value(1).toLongLong() > 1)
            dirty.insert(ai.value(0).toString());
    // Only tables from SchemaTables are truncated, even if information_schema lists others in the
    // database.
    for (const QString& t : tables) {
        if (dirty.contains(t))
            db.exec(QStringLiteral("TRUNCATE TABLE `%1`").arg(t));
    }
    // The seed rows are inserted after truncation, so every test starts from the same starting
    // rows.
    for (const QString& s : SeedStatements(TORV_BUILD, StartingAdminHash()))
        db.exec(s);
}

} // namespace

DbSettings DbTest::rootSettings() const
{
    DbSettings s;
    // The result is ignored, so an unset server gives default settings.
    TestServerSettings(s);
    return s;
}

void DbTest::SetUp()
{
    DbSettings server;
    // With TORV_TEST_REQUIRE_DB set, a missing server fails the test instead of skipping it.
    if (!TestServerSettings(server)) {
        if (qEnvironmentVariableIsSet("TORV_TEST_REQUIRE_DB"))
            FAIL() << "TORV_TEST_SERVER is not set";
        GTEST_SKIP() << "no test database server (run scripts/test)";
    }
    const QString name = TestDatabaseName();
    ensureSchema(server, name);
    settings_ = server;
    settings_.database = name;
    db_ = Database::open(settings_);
    // The reset runs for every test on the fresh connection, after the schema is known to exist.
    resetTables(*db_);
}

void DbTest::TearDown()
{
    // Closing the connection here means none stays open between tests.
    db_.reset();
}

std::unique_ptr<Database> DbTest::openSecondConnection()
{
    return Database::open(settings_);
}
