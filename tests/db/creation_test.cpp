/*
 * Integration tests, run against a live server through the DbTest fixture, cover creating a
 * database with its own account, the torvctl create and upgrade commands, dropping a database, and
 * the identifier checks. CreationTest hands out names that include the process id and records each
 * one, and TearDown drops every recorded database and every host entry of every recorded account
 * through a root connection, so any name a test may create must come from database() or account().
 * Each test builds a CreateDatabaseRequest from the root settings and drives CreateDatabase, the
 * Ctl functions or DropDatabase with a ScriptedInteraction that supplies scripted answers and
 * records the messages shown. It then checks the result, the exact messages and the server's
 * state.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/password.h"
#include "core/session.h"
#include "db/creation.h"
#include "app/ctl_db.h"
#include "db/texts.h"
#include "db/upgrade.h"
#include "version.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

class CreationTest : public DbTest {
protected:
    // Cleans up before the base teardown; a DbError is reported as a test failure instead of
    // escaping, so DbTest::TearDown still runs and the remaining names are not skipped by an
    // exception.
    void TearDown() override
    {
        try {
            auto root = Database::open(rootSettings());
            for (const QString& d : databases_)
                root->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuoteIdentifier(d)));
            // An account can have several host entries (the anonymous-account test makes three),
            // so its hosts are listed first and each user@host is dropped on its own; an account
            // that was never created simply yields no hosts.
            for (const QString& a : accounts_) {
                // The hosts are collected into a list before any DROP USER runs on the same
                // connection that is reading them.
                QStringList hosts;
                QSqlQuery q = root->exec(QStringLiteral("SELECT Host FROM mysql.user WHERE User=?"), {a});
                while (q.next())
                    hosts << q.value(0).toString();
                for (const QString& h : hosts)
                    root->exec(QStringLiteral("DROP USER %1@'%2'").arg(QuoteIdentifier(a), h));
            }
        } catch (const DbError& e) {
            ADD_FAILURE() << e.what();
        }
        DbTest::TearDown();
    }

    // Names of this process, removed again after the test.
    QString database(const QString& tag)
    {
        // Recorded before anything is created, so a test that fails half way still gets the
        // database removed; for example pid 4312 and tag "new" give torv_c_4312_new.
        databases_ << QStringLiteral("torv_c_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
        return databases_.last();
    }
    QString account(const QString& tag)
    {
        // The short prefix keeps names such as tc4312_new well under the 33 characters that
        // IsValidAccountName rejects in the last test.
        accounts_ << QStringLiteral("tc%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
        return accounts_.last();
    }

    // programBuild is set to TORV_BUILD so the stored schema level can be compared with it.
    // accountPassword stays empty, which makes CreateDatabase ask through the interaction when the
    // account already exists.
    CreateDatabaseRequest request(const QString& name, const QString& acc) const
    {
        const DbSettings root = rootSettings();
        CreateDatabaseRequest r;
        r.server = root.server;
        r.database = name;
        r.rootUser = root.user;
        r.rootPassword = root.password;
        r.account = acc;
        r.programBuild = TORV_BUILD;
        return r;
    }

    // Used after refused or undone creations to show that no schema of that name was left behind.
    bool databaseExists(const QString& name)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=?"), {name})
                   .toInt() > 0;
    }

    // These may hold names that were never created; TearDown uses DROP DATABASE IF EXISTS and
    // looks up hosts first, so those cost nothing.
    QStringList databases_;
    QStringList accounts_;
};

TEST_F(CreationTest, CreatesADatabaseTheNewAccountCanUseAndNothingMore)
{
    const QString name = database(QStringLiteral("new"));
    const QString acc = account(QStringLiteral("new"));
    ScriptedInteraction ui;
    const CreateDatabaseResult r = CreateDatabase(request(name, acc), ui);
    ASSERT_TRUE(r.created) << qPrintable(r.error);
    EXPECT_FALSE(r.accountExisted);
    EXPECT_EQ(r.settings.database, name);
    EXPECT_EQ(r.settings.user, acc);
    // The generated password is expected to be exactly 20 characters long.
    EXPECT_EQ(r.settings.password.size(), 20);
    EXPECT_NE(r.settings.password, QStringLiteral("WenDisto"));
    // The exact list matters: exactly one confirmation followed by one message that reports the
    // new account's generated password, and nothing else.
    EXPECT_EQ(ui.messages(), (QStringList{DbText::Created, DbText::AccountPassword(acc, r.settings.password)}));

    auto db = Database::open(r.settings);
    // A fresh database must already be at the last upgrade step, so a later upgrade has nothing to
    // do.
    EXPECT_EQ(StoredSchemaVersion(*db), LastKnownUpgradeStep());
    EXPECT_EQ(StoredSchemaLevel(*db).build, TORV_BUILD);
    EXPECT_TRUE(VerifyPasswordHash(db->scalar(QStringLiteral("SELECT pass FROM users WHERE login='admin'")).toString(),
                                   QStringLiteral("quelb")));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                                        "WHERE SCHEMA_NAME=DATABASE()"))
                  .toString(),
              QStringLiteral("utf8mb4"));
    EXPECT_TRUE(IndexExists(*db, QStringLiteral("users"), {QStringLiteral("login")}, true));
    EXPECT_TRUE(IndexExists(*db, QStringLiteral("access_sklad"), {QStringLiteral("id_users"), QStringLiteral("id_skladname")}, true));
    // 32 tables, including the lock table.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE()")).toInt(), 32); // with the lock table

    // Rights on its own database only, without the grant option.
    QStringList grants;
    QSqlQuery q = db->exec(QStringLiteral("SHOW GRANTS"));
    while (q.next())
        grants << q.value(0).toString();
    // Exactly two grant lines are expected: the global USAGE line and one for the account's own
    // database.
    EXPECT_EQ(grants.size(), 2) << qPrintable(grants.join(u'\n'));
    EXPECT_TRUE(grants.join(u'\n').contains(QStringLiteral("GRANT USAGE ON *.*")));
    EXPECT_FALSE(grants.join(u'\n').contains(QStringLiteral("GRANT OPTION")));
    // The name comes from database() so that it would still be cleaned up if the server accepted
    // the statement.
    EXPECT_THROW(db->exec(QStringLiteral("CREATE DATABASE %1").arg(QuoteIdentifier(database(QStringLiteral("other"))))),
                 DbError);
    // Reading the fixture's test database must fail, showing that the rights are limited to the
    // new database.
    EXPECT_THROW(db->exec(QStringLiteral("SELECT COUNT(*) FROM %1.users").arg(QuoteIdentifier(TestDatabaseName()))), DbError);

    // A second creation makes another password.
    ScriptedInteraction ui2;
    // A second account with fresh names must get a different password, so passwords are generated
    // per account.
    const CreateDatabaseResult r2 = CreateDatabase(request(database(QStringLiteral("new2")), account(QStringLiteral("new2"))), ui2);
    ASSERT_TRUE(r2.created);
    EXPECT_NE(r2.settings.password, r.settings.password);
}

TEST_F(CreationTest, AnExistingAccountKeepsItsPasswordWhichIsAskedAndChecked)
{
    const QString acc = account(QStringLiteral("twice"));
    ScriptedInteraction ui1;
    const CreateDatabaseResult first = CreateDatabase(request(database(QStringLiteral("a")), acc), ui1);
    ASSERT_TRUE(first.created);

    struct Case {
        const char* what;
        bool accepted;
        QString password;
        QString message;
    };
    // Two ways of being refused: declining the question, and answering with a password the server
    // rejects.
    const Case refused[] = {
        {"declined", false, {}, DbText::AccountPasswordNeeded(acc)},
        {"wrong password", true, QStringLiteral("не тот"), DbText::AccountPasswordWrong(acc, {})},
    };
    const QString second = database(QStringLiteral("b"));
    for (const Case& c : refused) {
        ScriptedInteraction ui;
        // A single scripted answer; allAnswersUsed below proves the question was actually asked.
        ui.answerQuestion(c.accepted, c.password);
        const CreateDatabaseResult r = CreateDatabase(request(second, acc), ui);
        EXPECT_FALSE(r.created) << c.what;
        EXPECT_TRUE(ui.allAnswersUsed()) << c.what;
        ASSERT_FALSE(ui.messages().isEmpty()) << c.what;
        // The expected text is built with an empty second argument, so only its first 60
        // characters are compared with the real message.
        EXPECT_TRUE(ui.messages().last().startsWith(c.message.left(60))) << qPrintable(ui.messages().last());
        // The same name is retried in each case, so a refused attempt must leave no database
        // behind for the next one.
        EXPECT_FALSE(databaseExists(second)) << c.what;
        // The other workstations go on working.
        EXPECT_NO_THROW(Database::open(first.settings)) << c.what;
    }

    // The right one: the new database, same account, same password.
    ScriptedInteraction ui2;
    ui2.answerQuestion(true, first.settings.password);
    const CreateDatabaseResult r = CreateDatabase(request(second, acc), ui2);
    ASSERT_TRUE(r.created) << qPrintable(r.error);
    EXPECT_TRUE(r.accountExisted);
    EXPECT_EQ(r.settings.password, first.settings.password);
    // No password message follows Created here, because the account keeps the password it already
    // had.
    EXPECT_EQ(ui2.messages(), (QStringList{DbText::AskAccountPassword(acc, request(second, acc).server), DbText::Created}));
    EXPECT_NO_THROW(Database::open(first.settings));
    EXPECT_NO_THROW(Database::open(r.settings));

    // torvctl takes the password from TORV_ACCOUNT_PASSWORD and never asks.
    CreateDatabaseRequest given = request(database(QStringLiteral("c")), acc);
    // With accountPassword given, CreateDatabase must use it instead of asking; the interaction
    // has no scripted answer, so unansweredQuestion would be set if it asked.
    given.accountPassword = QStringLiteral("wrong");
    ScriptedInteraction ui3;
    EXPECT_FALSE(CreateDatabase(given, ui3).created);
    EXPECT_FALSE(ui3.unansweredQuestion);
}

TEST_F(CreationTest, TheAccountIsAlsoMadeForLocalhostAndForHostsWithAnonymousAccounts)
{
    // Older default installations have anonymous accounts, which a connection from their
    // host matches before `account`@'%'. (A host no test connects from.)
    auto root = Database::open(rootSettings());
    // The .invalid domain never resolves, so no test connection comes from this host.
    root->exec(QStringLiteral("CREATE USER IF NOT EXISTS ''@'torv-anon.invalid'"));
    // The guard drops the anonymous account even when an ASSERT returns early.
    const auto dropAnonymous = qScopeGuard([&] { root->exec(QStringLiteral("DROP USER IF EXISTS ''@'torv-anon.invalid'")); });
    const QString acc = account(QStringLiteral("anon"));
    ScriptedInteraction ui;
    const CreateDatabaseResult r = CreateDatabase(request(database(QStringLiteral("anon")), acc), ui);
    ASSERT_TRUE(r.created) << qPrintable(r.error);
    QStringList hosts;
    QSqlQuery q = root->exec(QStringLiteral("SELECT Host FROM mysql.user WHERE User=? ORDER BY Host"), {acc});
    while (q.next())
        hosts << q.value(0).toString();
    // Sorted by Host: '%', then localhost, then the host that has the anonymous account.
    EXPECT_EQ(hosts, (QStringList{"%", "localhost", "torv-anon.invalid"}));
    // Every one of them may use the database, and only it.
    q = root->exec(QStringLiteral("SELECT COUNT(*) FROM mysql.db WHERE User=? AND Db=?"), {acc, r.settings.database});
    ASSERT_TRUE(q.next());
    // One mysql.db row for each of the three host entries, all of them for the new database.
    EXPECT_EQ(q.value(0).toInt(), 3);
}

TEST_F(CreationTest, RefusesBadNamesAndWrongRootAndLeavesExistingDatabasesAlone)
{
    // The names cover a hyphen, a backtick, a statement separator, Cyrillic letters, spaces and 65
    // characters ("a" plus 64 digits), one over the limit.
    for (const char* bad : {"bad-name", "a`b", "x; DROP DATABASE mysql", "база", "t o r v",
                            "a1234567890123456789012345678901234567890123456789012345678901234"}) {
        ScriptedInteraction ui;
        const CreateDatabaseResult r = CreateDatabase(request(QString::fromUtf8(bad), account(QStringLiteral("bad"))), ui);
        EXPECT_FALSE(r.created) << bad;
        // Each name must be refused with only the BadDatabaseName message.
        EXPECT_EQ(ui.messages(), QStringList{DbText::BadDatabaseName(QString::fromUtf8(bad))}) << bad;
    }
    {
        ScriptedInteraction ui;
        const CreateDatabaseResult r = CreateDatabase(request(database(QStringLiteral("x")), QStringLiteral("a-b")), ui);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(ui.messages(), QStringList{DbText::BadAccountName(QStringLiteral("a-b"))});
    }
    {
        CreateDatabaseRequest wrongRoot = request(database(QStringLiteral("root")), account(QStringLiteral("root")));
        // Appending text to the right root password yields a wrong one, so the root connection
        // itself fails.
        wrongRoot.rootPassword += QStringLiteral("-wrong");
        ScriptedInteraction ui;
        EXPECT_FALSE(CreateDatabase(wrongRoot, ui).created);
        ASSERT_EQ(ui.messages().size(), 1);
        // The server's own reason comes with it.
        EXPECT_TRUE(ui.messages().first().startsWith(DbText::RootConnectFailed + DbText::ServerReason(QStringLiteral("x")).chopped(1)));
        EXPECT_TRUE(ui.messages().first().contains(QStringLiteral("Access denied"))) << qPrintable(ui.messages().first());
        EXPECT_FALSE(databaseExists(wrongRoot.database));
    }
    {
        // The test database exists: the server refuses, and nothing in it changes.
        ScriptedInteraction ui;
        // The fixture's own database already exists, so the server refuses to create it. The users
        // count of 1 shows that its data stayed as it was.
        const CreateDatabaseResult r = CreateDatabase(request(TestDatabaseName(), account(QStringLiteral("exists"))), ui);
        EXPECT_FALSE(r.created);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages().first().contains(QStringLiteral("exists"))) << qPrintable(ui.messages().first());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
        EXPECT_TRUE(databaseExists(TestDatabaseName()));
    }
}

TEST_F(CreationTest, AFailureAfterTheDatabaseWasMadeRemovesItAgain)
{
    // An administrator account that may create databases and accounts but not grant rights.
    const QString limited = account(QStringLiteral("lim"));
    auto root = Database::open(rootSettings());
    // The limited account comes from account(), so TearDown drops it along with the account it
    // tries to create.
    root->exec(QStringLiteral("CREATE USER %1@'%' IDENTIFIED BY 'Lim1ted'").arg(QuoteIdentifier(limited)));
    // There is no GRANT OPTION, so creating the database and the account succeeds, but granting
    // rights fails afterwards and must undo the database.
    root->exec(QStringLiteral("GRANT CREATE, DROP, CREATE USER ON *.* TO %1@'%'").arg(QuoteIdentifier(limited)));
    CreateDatabaseRequest r = request(database(QStringLiteral("undo")), account(QStringLiteral("undo")));
    r.rootUser = limited;
    r.rootPassword = QStringLiteral("Lim1ted");
    ScriptedInteraction ui;
    const CreateDatabaseResult result = CreateDatabase(r, ui);
    EXPECT_FALSE(result.created);
    ASSERT_EQ(ui.messages().size(), 1);
    // A single message is expected: the fixed failure text that names the database.
    EXPECT_TRUE(ui.messages().first().startsWith(QStringLiteral("Создание базы %1 не удалось").arg(r.database)));
    EXPECT_FALSE(databaseExists(r.database));
}

TEST_F(CreationTest, TorvctlCreatesTheDatabaseAndWritesTheWorkstationSettings)
{
    QTemporaryDir folder;
    const QString programFolder = folder.path() + u'/';
    const QString name = database(QStringLiteral("ctl"));
    const QString acc = account(QStringLiteral("ctl"));
    // The root password reaches torvctl only through the environment and is unset right after the
    // call, so later tests do not see it.
    qputenv("TORV_ROOT_PASSWORD", rootSettings().password.toUtf8());
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = CtlCreateDb({QStringLiteral("--server"), rootSettings().server, QStringLiteral("--name"), name,
                                  QStringLiteral("--root-user=") + rootSettings().user, QStringLiteral("--account"), acc},
                                 programFolder, out, err);
    qunsetenv("TORV_ROOT_PASSWORD");
    // QTextStream buffers, so both streams are flushed before the strings are read.
    out.flush();
    err.flush();
    ASSERT_EQ(code, 0) << qPrintable(errText);
    EXPECT_TRUE(outText.contains(DbText::Created));

    // The settings are read back from the folder that CtlCreateDb wrote to.
    const DbSettings stored = LoadSqlSettings(programFolder);
    EXPECT_EQ(stored.server, rootSettings().server);
    EXPECT_EQ(stored.database, name);
    EXPECT_EQ(stored.user, acc);
    EXPECT_TRUE(outText.contains(stored.password));
    QFile ini(programFolder + QStringLiteral("data/settings.ini"));
    // In Qt's permission flags, 0x0070 holds the group bits and 0x0007 the other bits. A file with
    // mode 0600 gives 0x6600, and 0x6600 & 0x0077 is 0.
    EXPECT_EQ(ini.permissions().toInt() & 0x0077, 0); // owner only: it holds the password
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString iniText = QString::fromUtf8(ini.readAll());
    EXPECT_FALSE(iniText.contains(rootSettings().password)); // root's is never stored
    EXPECT_TRUE(iniText.contains(QStringLiteral("АвтоВход_Логин=admin"))); // the login window comes filled in
    EXPECT_TRUE(iniText.contains(QStringLiteral("АвтоВход=0")));
    EXPECT_NO_THROW(Database::open(stored));

    // The upgrade of a fresh database has nothing to do.
    outText.clear();
    // CtlUpgrade with no arguments reads the settings that were just written.
    EXPECT_EQ(CtlUpgrade({}, programFolder, out, err), 0);
    out.flush();
    EXPECT_TRUE(outText.contains(DbText::CtlSchemaCurrent(LastKnownUpgradeStep()))) << qPrintable(outText);

    // Usage errors.
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--name"), name},
                                    QStringList{QStringLiteral("--server"), QStringLiteral("x"), QStringLiteral("--nmae"), name},
                                    QStringList{QStringLiteral("--server"), QStringLiteral("x"), QStringLiteral("--name"),
                                                QStringLiteral("a;b")}}) {
        // errText is cleared before each call and flushed after it, so each case is judged only by
        // its own output.
        errText.clear();
        EXPECT_EQ(CtlCreateDb(args, programFolder, out, err), 2) << qPrintable(args.join(u' '));
        err.flush();
        EXPECT_FALSE(errText.isEmpty());
    }
}

TEST_F(CreationTest, DropDatabaseOnlyForTheAdministratorAfterTheQuestion)
{
    auto root = Database::open(rootSettings());
    const QString name = database(QStringLiteral("drop"));
    root->exec(QStringLiteral("CREATE DATABASE %1").arg(QuoteIdentifier(name)));
    Session admin;
    admin.CurrentUserId = 1;
    admin.CurrentUserGroup = GroupAdmin;
    admin.AdminMode = true;
    Session chief;
    chief.CurrentUserId = 2;
    chief.CurrentUserGroup = GroupChief;

    {
        // The chief is refused before any question; an empty log proves that nothing was shown at
        // all.
        ScriptedInteraction ui; // no question may be asked
        EXPECT_FALSE(DropDatabase(*root, name, chief, ui));
        EXPECT_TRUE(ui.log.isEmpty());
    }
    {
        ScriptedInteraction ui;
        ui.answerQuestion(false);
        EXPECT_FALSE(DropDatabase(*root, name, admin, ui));
        EXPECT_EQ(ui.messages(), QStringList{DbText::DropQuestion});
        // One question was asked, and its recorded input is an empty QString.
        EXPECT_EQ(ui.questionInputs, QStringList{QString()});
    }
    {
        // A name that is not an identifier is refused before anything is asked.
        ScriptedInteraction ui;
        // The name embeds a backtick and a second statement that targets the test database; it
        // must be refused before the question is asked.
        const QString evil = name + QStringLiteral("`; DROP DATABASE `") + TestDatabaseName();
        EXPECT_FALSE(DropDatabase(*root, evil, admin, ui));
        EXPECT_EQ(ui.messages(), QStringList{DbText::BadDatabaseName(evil)});
    }
    EXPECT_TRUE(databaseExists(name));
    {
        ScriptedInteraction ui;
        ui.answerQuestion(true);
        EXPECT_TRUE(DropDatabase(*root, name, admin, ui));
        EXPECT_EQ(ui.messages(), (QStringList{DbText::DropQuestion, DbText::Goodbye}));
    }
    EXPECT_FALSE(databaseExists(name));
    // The test database is checked as well, to show that only the named database was dropped.
    EXPECT_TRUE(databaseExists(TestDatabaseName()));
}

TEST(CreationNames, IdentifiersAreCheckedAndQuoted)
{
    // The name is wrapped in backticks, and an inner backtick is doubled: a`b becomes `a``b`.
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("Torv")), QStringLiteral("`Torv`"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    for (const char* good : {"Torv", "torv_2024", "_", "A1"})
        EXPECT_TRUE(IsValidDatabaseName(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "a b", "a-b", "a.b", "a`b", "a'b"})
        EXPECT_FALSE(IsValidDatabaseName(QString::fromLatin1(bad))) << bad;
    // 64 characters are allowed and 65 are not; for account names, 33 is already too long.
    EXPECT_TRUE(IsValidDatabaseName(QString(64, u'x')));
    EXPECT_FALSE(IsValidDatabaseName(QString(65, u'x')));
    EXPECT_FALSE(IsValidAccountName(QString(33, u'x')));
}

} // namespace
