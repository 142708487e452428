/*
 * Exercises backup and restore of the program's database against a scratch MariaDB database
 * created for each test. SetUp creates the schema, fills it with values that are hard to dump
 * faithfully and keeps two connections. root serves setup, teardown and CHECKSUM TABLE
 * comparisons; program stands for the running program. The tests call MakeBackup, RestoreBackup,
 * ExtractBackupDump, WriteDumpArchive, the interactive commands and the torvctl entry points,
 * swapping the dump and client tools for small shell scripts that record their arguments or fail
 * on purpose. Outcomes are judged by comparing table checksums taken before and after.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/session.h"
#include "db/backup.h"
#include "db/backup_texts.h"
#include "app/ctl_backup.h"
#include "db/schema.h"
#include "core/rights.h"
#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <zip.h>

namespace {

// Cyrillic, guillemets, both quote kinds, backslashes, percent and underscore in one string,
// written into two tables and compared after a restore.
const QString kCyrillic = QStringLiteral("Ёлка «Щ» O'Brien \"кавычки\" C:\\путь\\ 100% _x_");

// Returns an empty array when the file cannot be opened, so a missing file reads as empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fails the current test if the file cannot be created; executable files get owner-only read,
// write and execute so the shell scripts can run.
void writeFile(const QString& path, const QByteArray& data, bool executable = false)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    if (executable)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Quotes a string as an SQL literal by doubling single quotes, e.g. O'Brien becomes 'O''Brien';
// used where a password is spliced into CREATE USER text.
QString sqlText(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

class BackupTest : public DbTest {
protected:
    // Each step needs the one before: the scratch database must exist before the program
    // connection opens, and the schema before fill.
    void SetUp() override
    {
        DbTest::SetUp();
        // Returns early if the base fixture skipped or failed, leaving root null for TearDown.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")).isEmpty())
            GTEST_SKIP() << "mariadb-client is not installed";
        ASSERT_TRUE(folder.isValid());
        // The process id keeps the scratch database name apart from other test processes running
        // at the same time.
        scratch = QStringLiteral("torv_bk_%1").arg(QCoreApplication::applicationPid());
        root = Database::open(rootSettings());
        root->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(scratch));
        root->exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci").arg(scratch));
        settings.sql = rootSettings();
        settings.sql.database = scratch;
        // The trailing slash matters: backup paths and scripts are formed by appending names to
        // programFolder.
        settings.programFolder = folder.path() + u'/';
        program = Database::open(settings.sql);
        CreateSchema(*program, TORV_BUILD, StartingAdminHash());
        fill(*program);
        admin.CurrentUserId = 1;
        admin.CurrentUserGroup = GroupAdmin;
        admin.AdminMode = true;
        admin.CurrentUserName = QStringLiteral("Администратор");
        admin.ProgramFolder = settings.programFolder;
    }
    void TearDown() override
    {
        // The program connection is closed before the database is dropped; root is null when SetUp
        // stopped early, and then nothing is dropped.
        program.reset();
        if (root) {
            root->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(scratch));
            // Accounts a test created are listed in accounts and removed here even when the test
            // failed.
            for (const QString& account : accounts)
                root->exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account));
        }
        root.reset();
        DbTest::TearDown();
    }

    // Values a dump must carry exactly: Cyrillic, both quotes, backslashes, percent and
    // underscore, NULL, DECIMAL and DATE.
    static void fill(Database& db)
    {
        // doljn is stored as NULL and dopinf holds a newline and a tab.
        db.exec(QStringLiteral("INSERT INTO klients (fio, doljn, organization, dopinf, unn) VALUES (?, NULL, ?, ?, 123456789)"),
                {kCyrillic, QStringLiteral("ООО \"Рога\\Копыта\""), QStringLiteral("line1\nline2\ttab")});
        // A large and a negative DECIMAL, and one NULL and one set DATE.
        db.exec(QStringLiteral("INSERT INTO ttnsp (ttn, date, stoim, date_eschf, status, id_klients) VALUES "
                               "('ТН-1', '2024-03-31', 1234567890.12, NULL, 1, 1), ('ТН-2', '2024-04-01', -0.01, '2024-04-02', 0, 1)"));
        db.exec(QStringLiteral("INSERT INTO ttn (idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES "
                               "(1, ?, 1234.567, 0.10, 20.00, 12.3456789, 99999999.99)"),
                {kCyrillic});
        // Text made of SQL quote, comment and backtick tokens, which a dump must carry as data.
        db.exec(QStringLiteral("INSERT INTO zametki (date, for_user, create_user, zametka, status) VALUES (NULL, 1, 1, ?, 0)"),
                {QStringLiteral("\\' ; -- /* */ `x`")});
    }

    // Read on the root connection, which has no database of its own and so does not
    // count as a workstation of the program.
    QMap<QString, QString> checksums()
    {
        QMap<QString, QString> sums;
        for (const QString& t : SchemaTables()) {
            // Column 1 of the CHECKSUM TABLE result is the checksum; keying by table name lets two
            // maps compare table by table.
            QSqlQuery q = root->exec(QStringLiteral("CHECKSUM TABLE `%1`.`%2`").arg(scratch, t));
            q.next();
            sums.insert(t, q.value(1).toString());
        }
        return sums;
    }

    // A fake dump tool (a shell script) in the program folder.
    QString script(const QString& name, const QByteArray& body)
    {
        // The shebang is prepended, so the body holds plain sh commands.
        const QString path = settings.programFolder + name;
        writeFile(path, "#!/bin/sh\n" + body, true);
        return path;
    }

    // A closed connection leaves the server's process list a moment later.
    void waitUntilAlone()
    {
        // Polls up to 100 times, 20 ms apart, about two seconds in all, for connections whose
        // current database is the scratch one.
        for (int i = 0; i < 100; ++i) {
            if (root->scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB=?"), {scratch})
                    .toInt() == 0)
                return;
            QThread::msleep(20);
        }
        FAIL() << "connections to the scratch database stay open";
    }

    QString backupFile(const QString& name) const { return settings.programFolder + QStringLiteral("backup/") + name; }

    QStringList backupFolderEntries() const
    {
        // Hidden files are included, so a leftover work file whose name starts with a dot shows up
        // in the comparisons.
        return QDir(settings.programFolder + QStringLiteral("backup"))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
    QString scratch;
    std::unique_ptr<Database> root;
    std::unique_ptr<Database> program; // the program's own connection
    BackupSettings settings;
    Session admin;
    ScriptedInteraction ui;
    QStringList accounts;
    // 15 March 2024, which names the archive 15.03.2024.zip.
    const QDate day{2024, 3, 15};
};

TEST_F(BackupTest, RoundTripKeepsEveryValue)
{
    const QMap<QString, QString> before = checksums();
    settings.backupPassword = QStringLiteral("архив-пароль");
    const BackupOutcome made = MakeBackup(settings, day);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    EXPECT_EQ(made.archive, backupFile(QStringLiteral("15.03.2024.zip")));
    EXPECT_EQ(backupFolderEntries(), QStringList{QStringLiteral("15.03.2024.zip")});
    // Neither group nor others may read the archive.
    EXPECT_EQ(QFile::permissions(made.archive) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // One AES-256 member named after the database.
    {
        int code = 0;
        // Opened read-only with libzip; zip_discard closes it without writing anything back.
        zip_t* za = zip_open(QFile::encodeName(made.archive).constData(), ZIP_RDONLY, &code);
        ASSERT_NE(za, nullptr);
        ASSERT_EQ(zip_get_num_entries(za, 0), 1);
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
        EXPECT_EQ(QString::fromUtf8(st.name), scratch + QStringLiteral(".sql"));
        EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
        zip_discard(za);
    }

    // Everything changes after the backup...
    program->exec(QStringLiteral("DELETE FROM klients"));
    program->exec(QStringLiteral("UPDATE ttn SET cena=1"));
    program->exec(QStringLiteral("INSERT INTO zametki (for_user, create_user, zametka, status) VALUES (1,1,'new',0)"));
    // Guards the test: the restore below must actually change something.
    ASSERT_NE(checksums(), before);

    ui.answerQuestion(true);
    const RestoreOutcome r = RestoreBackup(*program, admin, settings, made.archive, ui);
    EXPECT_TRUE(r.restored) << ui.log.join(u'\n').toStdString();
    EXPECT_TRUE(r.mustQuit);
    EXPECT_EQ(ui.messages().last(), BackupText::Restored);
    EXPECT_EQ(ui.waitDepth, 0);
    // ...and comes back exactly.
    EXPECT_EQ(checksums(), before);
    auto check = Database::open(settings.sql);
    // Spot checks on a fresh connection, beyond the checksums: the string, the NULL and the exact
    // decimal text.
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT fio FROM klients WHERE id=2")).toString(), kCyrillic);
    EXPECT_TRUE(check->scalar(QStringLiteral("SELECT doljn IS NULL FROM klients WHERE id=2")).toBool());
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT stoim FROM ttnsp WHERE ttn='ТН-1'")).toString(),
              QStringLiteral("1234567890.12"));

    // The database as it was before the restore is kept and restorable.
    ASSERT_FALSE(r.safetyArchive.isEmpty());
    // Before loading, the restore saved the current database as a safety archive whose name ends
    // with SafetySuffix.
    EXPECT_TRUE(QFileInfo(r.safetyArchive).fileName().endsWith(BackupText::SafetySuffix + QStringLiteral(".zip")));
    const QString dump = settings.programFolder + QStringLiteral("safety.sql");
    QString error;
    ASSERT_TRUE(ExtractBackupDump(settings, r.safetyArchive, dump, &error)) << error.toStdString();
    // The safety dump holds the note inserted after the backup, so it is the state just before the
    // restore.
    EXPECT_TRUE(readAll(dump).contains("'new'"));
    const QStringList left = backupFolderEntries();
    EXPECT_EQ(left.size(), 2) << left.join(u' ').toStdString(); // no dump or temporary file left behind
}

TEST_F(BackupTest, FailedBackupsLeaveTheEarlierArchiveAlone)
{
    // Every failing case below must leave this first archive byte for byte unchanged.
    const BackupOutcome first = MakeBackup(settings, day);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const QByteArray earlier = readAll(first.archive);

    struct Case {
        const char* what;
        std::function<void(BackupSettings&)> spoil;
        QString expectedStart;
    };
    // Each case spoils a copy of settings, and the error must start with the expected text; for
    // the wrong SQL password only the start is fixed, hence the empty detail.
    const Case cases[] = {
        {"tool fails", [&](BackupSettings& s) {
             // Prints a dump header, writes an error to stderr and exits 2; the message must carry
             // the script name, the exit code and that stderr line.
             s.dumpTool = script(QStringLiteral("fail.sh"), "echo '-- MariaDB dump'\necho 'Got error: 2013' >&2\nexit 2\n");
         }, BackupText::ToolFailed(QStringLiteral("fail.sh"), 2, QStringLiteral("Got error: 2013"))},
        {"dump cut short", [&](BackupSettings& s) {
             // Exits 0 but stops after one statement, so the dump must be recognised as
             // incomplete.
             s.dumpTool = script(QStringLiteral("short.sh"), "echo '-- MariaDB dump'\necho 'CREATE TABLE t (a int);'\n");
         }, BackupText::DumpIncomplete},
        {"wrong SQL password", [](BackupSettings& s) { s.sql.password += QStringLiteral("x"); },
         BackupText::ToolFailed(QStringLiteral("mariadb-dump"), 2, {})},
        {"tool missing", [](BackupSettings& s) { s.dumpTool = QStringLiteral("/nonexistent/mariadb-dump"); },
         BackupText::ToolMissing(QStringLiteral("mariadb-dump"))},
    };
    for (const Case& c : cases) {
        // A copy, so a spoiled tool or password never leaks into the next case.
        BackupSettings s = settings;
        c.spoil(s);
        const BackupOutcome r = MakeBackup(s, day);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.error.startsWith(c.expectedStart)) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(readAll(first.archive), earlier) << c.what;
        // No partial archive or work file stays in the backup folder.
        EXPECT_EQ(backupFolderEntries(), QStringList{QStringLiteral("15.03.2024.zip")}) << c.what;
    }

    // The command tells the real outcome.
    BackupSettings broken = settings;
    broken.sql.password += QStringLiteral("x");
    EXPECT_FALSE(BackupCommand(broken, day, ui, admin.CurrentUserName));
    // Exactly two log entries, the second being the error notification whose text starts with
    // NotSaved.
    ASSERT_EQ(ui.log.size(), 2);
    EXPECT_TRUE(ui.log[1].startsWith(QStringLiteral("notify: ") + BackupText::ErrorTitle + QStringLiteral(" | ") +
                                     BackupText::NotSaved({})));
    // The failure is also written to data/torv.log under the program folder, naming the tool.
    EXPECT_TRUE(readAll(settings.programFolder + QStringLiteral("data/torv.log")).contains("mariadb-dump"));
    ui.log.clear();
    EXPECT_TRUE(BackupCommand(settings, day, ui, admin.CurrentUserName));
    EXPECT_EQ(ui.log.last(), QStringLiteral("notify: ") + BackupText::InfoTitle + QStringLiteral(" | ") + BackupText::Saved);
    EXPECT_EQ(ui.waitDepth, 0);

    // The daily backup is silent unless it fails.
    EXPECT_TRUE(DailyBackupDue(true, day, day.addDays(-1)));
    EXPECT_FALSE(DailyBackupDue(true, day, day));
    EXPECT_FALSE(DailyBackupDue(false, day, day.addDays(-1)));
    ui.log.clear();
    // A successful daily backup adds nothing to the log; a failed one adds a single entry.
    EXPECT_TRUE(RunDailyBackup(settings, day.addDays(1), ui, admin.CurrentUserName));
    EXPECT_TRUE(ui.log.isEmpty());
    EXPECT_FALSE(RunDailyBackup(broken, day.addDays(1), ui, admin.CurrentUserName));
    EXPECT_EQ(ui.log.size(), 1);
    BackupSettings noTools = settings;
    noTools.dumpTool = noTools.clientTool = QStringLiteral("/nonexistent/tool");
    // With both tools missing the daily option is refused, and the restore command's message names
    // the missing client tool, mariadb.
    EXPECT_FALSE(DailyBackupOptionAllowed(noTools, ui));
    EXPECT_TRUE(DailyBackupOptionAllowed(settings, ui));
    EXPECT_FALSE(RestoreCommandAllowed(admin, noTools, ui));
    EXPECT_EQ(ui.messages().last(), BackupText::ToolMissing(QStringLiteral("mariadb")));
}

TEST_F(BackupTest, BadArchivesAreRefusedBeforeAnythingIsDropped)
{
    settings.backupPassword = QStringLiteral("верный");
    const BackupOutcome made = MakeBackup(settings, day);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // Checksums taken after the backup; every refused archive below must leave them as they are.
    const QMap<QString, QString> before = checksums();
    const QByteArray good = readAll(made.archive);
    const QString dump = settings.programFolder + QStringLiteral("good.sql");
    QString error;
    ASSERT_TRUE(ExtractBackupDump(settings, made.archive, dump, &error)) << error.toStdString();
    const QByteArray dumpText = readAll(dump);

    // Builds an archive from arbitrary dump text, with the member name a real backup would have.
    const auto archiveOf = [&](const QString& name, const QByteArray& content, const QString& password) {
        const QString sql = settings.programFolder + name + QStringLiteral(".sql");
        writeFile(sql, content);
        const QString path = backupFile(name + QStringLiteral(".zip"));
        QString e;
        EXPECT_TRUE(WriteDumpArchive(sql, scratch + QStringLiteral(".sql"), path, password, &e)) << e.toStdString();
        return path;
    };
    // Copies the good archive and XORs up to 16 bytes from the given offset with a fixed non-zero
    // mask. The middle of the file hits the compressed data; 30 bytes from the end hits the zip
    // directory.
    const auto corrupt = [&](const QString& name, qsizetype at) {
        QByteArray bytes = good;
        for (qsizetype i = at; i < at + 16 && i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        const QString path = backupFile(name);
        writeFile(path, bytes);
        return path;
    };
    // A valid one-member archive to which libzip then adds a second one-byte member, b.sql, so it
    // breaks the one-dump rule.
    const QString twoMembers = backupFile(QStringLiteral("two.zip"));
    {
        QString e;
        ASSERT_TRUE(WriteDumpArchive(dump, QStringLiteral("a.sql"), twoMembers, settings.backupPassword, &e));
        int code = 0;
        zip_t* za = zip_open(QFile::encodeName(twoMembers).constData(), 0, &code);
        ASSERT_NE(za, nullptr);
        zip_source_t* src = zip_source_buffer(za, "x", 1, 0);
        ASSERT_GE(zip_file_add(za, "b.sql", src, 0), 0);
        ASSERT_EQ(zip_close(za), 0);
    }

    struct Case {
        const char* what;
        QString archive;
        QString password;
        QString expectedStart;
    };
    // Only message starts are compared, so ArchiveDamaged({}) matches whatever detail follows. The
    // incomplete-dump case cuts the last 80 bytes of a real dump inside a properly encrypted
    // archive, so only the dump check can catch it.
    const Case cases[] = {
        {"wrong password", made.archive, QStringLiteral("неверный"), BackupText::WrongPassword},
        {"no password", made.archive, QString(), BackupText::WrongPassword},
        {"damaged data", corrupt(QStringLiteral("data.zip"), good.size() / 2), settings.backupPassword,
         BackupText::WrongPasswordOrDamaged},
        {"damaged directory", corrupt(QStringLiteral("dir.zip"), good.size() - 30), settings.backupPassword,
         BackupText::ArchiveDamaged({})},
        {"cut short", [&] {
             const QString p = backupFile(QStringLiteral("short.zip"));
             writeFile(p, good.left(good.size() / 3));
             return p;
         }(), settings.backupPassword, BackupText::ArchiveDamaged({})},
        {"incomplete dump", archiveOf(QStringLiteral("partial"), dumpText.left(dumpText.size() - 80), settings.backupPassword),
         settings.backupPassword, BackupText::DumpIncomplete},
        {"two members", twoMembers, settings.backupPassword, BackupText::NotOneDump},
        {"not an archive", [&] {
             const QString p = backupFile(QStringLiteral("text.zip"));
             writeFile(p, "just text");
             return p;
         }(), settings.backupPassword, BackupText::ArchiveDamaged({})},
    };
    for (const Case& c : cases) {
        ui.log.clear();
        BackupSettings s = settings;
        s.backupPassword = c.password;
        // With no archive password the SQL password is cleared too, so neither setting supplies
        // one.
        s.sql.password = c.password.isEmpty() ? QString() : settings.sql.password;
        // A password that does not open the archive is asked for; declined, it is refused.
        const bool asked = c.expectedStart == BackupText::WrongPassword || c.expectedStart == BackupText::WrongPasswordOrDamaged;
        if (asked)
            ui.answerQuestion(false);
        const RestoreOutcome r = RestoreBackup(*program, admin, s, c.archive, ui);
        // Every queued answer was consumed, so the password cases did ask.
        EXPECT_TRUE(ui.allAnswersUsed()) << c.what;
        EXPECT_FALSE(r.restored) << c.what;
        EXPECT_FALSE(r.mustQuit) << c.what;
        // Refusals come before any safety copy is made.
        EXPECT_TRUE(r.safetyArchive.isEmpty()) << c.what;
        ASSERT_FALSE(ui.messages().isEmpty()) << c.what;
        EXPECT_TRUE(ui.messages().last().startsWith(c.expectedStart)) << c.what << ": " << ui.messages().last().toStdString();
        EXPECT_EQ(ui.waitDepth, 0);
    }
    // Nothing was dropped, and the good archive is untouched.
    EXPECT_EQ(checksums(), before);
    EXPECT_EQ(readAll(made.archive), good);

    // Not an administrator; another workstation connected; "Не" at the question.
    Session seller = admin;
    seller.AdminMode = false;
    seller.CurrentUserGroup = GroupSeller;
    ui.log.clear();
    // A seller gets the admin-only message and nothing else.
    EXPECT_FALSE(RestoreBackup(*program, seller, settings, made.archive, ui).mustQuit);
    EXPECT_EQ(ui.messages(), QStringList{RightsText::AdminOnly});
    {
        // A second connection to the scratch database, alive only within this block, counts as
        // another workstation at 127.0.0.1.
        auto other = Database::open(settings.sql);
        ui.log.clear();
        EXPECT_FALSE(RestoreBackup(*program, admin, settings, made.archive, ui).mustQuit);
        EXPECT_EQ(ui.messages(), QStringList{BackupText::OtherConnections(QStringLiteral("127.0.0.1"))});
    }
    ui.log.clear();
    ui.answerQuestion(false);
    EXPECT_FALSE(RestoreBackup(*program, admin, settings, made.archive, ui).mustQuit);
    // Declining the confirmation shows only the question and leaves no safety copy.
    EXPECT_EQ(ui.messages(), QStringList{BackupText::ConfirmRestore});
    EXPECT_EQ(checksums(), before);
    EXPECT_EQ(backupFolderEntries().filter(BackupText::SafetySuffix).size(), 0);
}

TEST_F(BackupTest, AFailedLoadBringsThePreviousDatabaseBack)
{
    const BackupOutcome made = MakeBackup(settings, day);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // A row added after the backup marks the current state that must come back.
    program->exec(QStringLiteral("INSERT INTO uslugi (naim, cena) VALUES ('после копии', 2.50)"));
    const QMap<QString, QString> current = checksums();

    // The client fails on the archive's dump and works for the safety copy.
    const QString mark = settings.programFolder + QStringLiteral("failed-once");
    // The first call finds no mark file, creates it and exits 1 with a syntax error. Every later
    // call finds the mark and execs the real mariadb with the same arguments.
    settings.clientTool = script(QStringLiteral("client.sh"),
                                 QStringLiteral("if [ -e '%1' ]; then exec '%2' \"$@\"; fi\ntouch '%1'\n"
                                                "echo 'ERROR 1064 (42000) at line 1: boom' >&2\nexit 1\n")
                                     .arg(mark, QStandardPaths::findExecutable(QStringLiteral("mariadb")))
                                     .toUtf8());
    ui.answerQuestion(true);
    RestoreOutcome r = RestoreBackup(*program, admin, settings, made.archive, ui);
    EXPECT_FALSE(r.restored);
    EXPECT_TRUE(r.mustQuit);
    const QString safetyName = QFileInfo(r.safetyArchive).fileName();
    // The message combines the tool failure with the safety archive's name.
    EXPECT_EQ(ui.messages().last(),
              BackupText::LoadFailedPreviousBack(
                  BackupText::ToolFailed(QStringLiteral("client.sh"), 1, QStringLiteral("ERROR 1064 (42000) at line 1: boom")),
                  safetyName));
    // The database matches the state before the restore, including the row added after the backup.
    EXPECT_EQ(checksums(), current);

    // Nothing loads at all: the safety copy is named for the person to restore later.
    settings.clientTool = script(QStringLiteral("broken.sh"), "exit 1\n");
    program = Database::open(settings.sql);
    ui.log.clear();
    ui.answerQuestion(true);
    r = RestoreBackup(*program, admin, settings, made.archive, ui);
    EXPECT_FALSE(r.restored);
    EXPECT_TRUE(r.mustQuit);
    ASSERT_TRUE(QFileInfo::exists(r.safetyArchive));
    EXPECT_TRUE(ui.messages().last().contains(QFileInfo(r.safetyArchive).fileName()));
    QString error;
    // The named safety archive still holds the row added after the backup.
    EXPECT_TRUE(ExtractBackupDump(settings, r.safetyArchive, settings.programFolder + QStringLiteral("s.sql"), &error));
    EXPECT_TRUE(QString::fromUtf8(readAll(settings.programFolder + QStringLiteral("s.sql"))).contains(QStringLiteral("после копии")));
}

TEST_F(BackupTest, AwkwardPasswordsNeverReachTheCommandLine)
{
    // Spaces, shell metacharacters, both quotes, a backslash, backticks, a command substitution
    // and Cyrillic.
    const QString password = QStringLiteral("p a&;$%'\"\\#`x` $(id) пароль");
    const QString account = QStringLiteral("torv_bk_u%1").arg(QCoreApplication::applicationPid());
    // Recorded so TearDown drops the account; the account's host is 127.0.0.1.
    accounts << QStringLiteral("'%1'@'127.0.0.1'").arg(account);
    root->exec(QStringLiteral("DROP USER IF EXISTS %1").arg(accounts.last()));
    root->exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(accounts.last(), sqlText(password)));
    root->exec(QStringLiteral("GRANT ALL ON `%1`.* TO %2").arg(scratch, accounts.last()));

    settings.sql.user = account;
    settings.sql.password = password;
    // Wrappers that record what the tools were given, then run the real ones.
    const QString seen = settings.programFolder + QStringLiteral("seen.txt");
    // Each wrapper appends its arguments, one per line, and its whole environment to seen.txt,
    // then execs the real tool so backup and restore still work.
    const auto wrapper = [&](const QString& name, const QString& real) {
        return script(name, QStringLiteral("printf '%s\\n' \"$@\" >> '%1'\nenv >> '%1'\nexec '%2' \"$@\"\n")
                                .arg(seen, QStandardPaths::findExecutable(real))
                                .toUtf8());
    };
    settings.dumpTool = wrapper(QStringLiteral("dump.sh"), QStringLiteral("mariadb-dump"));
    settings.clientTool = wrapper(QStringLiteral("client.sh"), QStringLiteral("mariadb"));

    const QMap<QString, QString> before = checksums();
    const BackupOutcome made = MakeBackup(settings, day);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // Reconnects as the new account before the restore.
    program = Database::open(settings.sql);
    ui.answerQuestion(true);
    const RestoreOutcome r = RestoreBackup(*program, admin, settings, made.archive, ui);
    EXPECT_TRUE(r.restored) << ui.log.join(u'\n').toStdString();
    EXPECT_EQ(checksums(), before);

    const QString recorded = QString::fromUtf8(readAll(seen));
    EXPECT_TRUE(recorded.contains(QStringLiteral("--single-transaction")));
    EXPECT_TRUE(recorded.contains(QStringLiteral("--user=") + account));
    EXPECT_FALSE(recorded.contains(QStringLiteral("p a&"))) << "the password leaked into arguments or environment";
    EXPECT_FALSE(recorded.contains(QStringLiteral("MYSQL_PWD")));
    // The option files are gone with the run.
    for (const QString& line : recorded.split(u'\n')) {
        if (line.startsWith(QStringLiteral("--defaults-file="))) {
            // mid(16) drops the 16-character --defaults-file= prefix, leaving the option file's
            // path.
            EXPECT_FALSE(QFileInfo::exists(line.mid(16))) << line.toStdString();
        }
    }

    // Without a password nothing about one is passed at all.
    root->exec(QStringLiteral("ALTER USER %1 IDENTIFIED BY ''").arg(accounts.last()));
    QFile::remove(seen);
    settings.sql.password.clear();
    ASSERT_TRUE(MakeBackup(settings, day).ok);
    const QString plain = QString::fromUtf8(readAll(seen));
    // With no password the tools start with --no-defaults and no option naming a password.
    EXPECT_TRUE(plain.contains(QStringLiteral("--no-defaults")));
    EXPECT_FALSE(plain.contains(QStringLiteral("password")));
}

TEST_F(BackupTest, ArchivesStayRestorableAfterTheSqlPasswordChanges)
{
    const QString account = QStringLiteral("torv_bk_p%1").arg(QCoreApplication::applicationPid());
    accounts << QStringLiteral("'%1'@'127.0.0.1'").arg(account);
    root->exec(QStringLiteral("DROP USER IF EXISTS %1").arg(accounts.last()));
    root->exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'first-pass'").arg(accounts.last()));
    root->exec(QStringLiteral("GRANT ALL ON `%1`.* TO %2").arg(scratch, accounts.last()));
    settings.sql.user = account;
    settings.sql.password = QStringLiteral("first-pass");
    settings.backupPassword.clear();
    // Collects every password passed to keepArchivePassword.
    QStringList kept;
    settings.keepArchivePassword = [&](const QString& p) { kept << p; };

    // The first backup keeps the password it used.
    const QMap<QString, QString> before = checksums();
    const BackupOutcome made = MakeBackup(settings, day);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // With backupPassword empty, the first backup used the SQL password, first-pass, and passed it
    // on to be kept.
    EXPECT_EQ(kept, QStringList{QStringLiteral("first-pass")});

    // The SQL password changes; the archive password stays what was kept.
    root->exec(QStringLiteral("ALTER USER %1 IDENTIFIED BY 'second-pass'").arg(accounts.last()));
    settings.sql.password = QStringLiteral("second-pass");
    settings.backupPassword = kept.first();
    // Deleted so the restore has something to bring back.
    program->exec(QStringLiteral("DELETE FROM klients"));
    program = Database::open(settings.sql);
    ui.answerQuestion(true);
    RestoreOutcome r = RestoreBackup(*program, admin, settings, made.archive, ui);
    EXPECT_TRUE(r.restored) << ui.log.join(u'\n').toStdString();
    EXPECT_EQ(checksums(), before);
    EXPECT_EQ(kept.size(), 1); // the safety copy used the kept password, nothing new to keep

    // A workstation without the kept password: it is asked, masked, and the archive opens.
    settings.backupPassword.clear();
    settings.keepArchivePassword = {};
    program = Database::open(settings.sql);
    ui.log.clear();
    // The wrong password is followed by a second prompt, and the next answer opens the archive.
    ui.answerQuestion(true, QStringLiteral("wrong"));
    ui.answerQuestion(true, QStringLiteral("first-pass"));
    ui.answerQuestion(true); // the confirmation
    r = RestoreBackup(*program, admin, settings, made.archive, ui);
    EXPECT_TRUE(r.restored) << ui.log.join(u'\n').toStdString();
    // The password prompt was shown twice.
    EXPECT_EQ(ui.log.filter(BackupText::AskArchivePassword(QFileInfo(made.archive).fileName())).size(), 2);
    EXPECT_TRUE(ui.allAnswersUsed());

    // Declined: refused with the reason, nothing dropped.
    program = Database::open(settings.sql);
    ui.log.clear();
    ui.answerQuestion(false);
    r = RestoreBackup(*program, admin, settings, made.archive, ui);
    EXPECT_FALSE(r.restored);
    EXPECT_FALSE(r.mustQuit);
    EXPECT_TRUE(ui.messages().last().contains(QStringLiteral("пароль"), Qt::CaseInsensitive));

    // torvctl restore takes it from TORV_ARCHIVE_PASSWORD.
    program.reset();
    waitUntilAlone();
    qputenv("TORV_ARCHIVE_PASSWORD", "first-pass");
    // Removes the variable when the test ends, even on failure.
    const auto unset = qScopeGuard([] { qunsetenv("TORV_ARCHIVE_PASSWORD"); });
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    EXPECT_EQ(CtlRestore({made.archive, QStringLiteral("--yes")}, settings, out, err), 0) << errText.toStdString();
}

TEST_F(BackupTest, BackupNeedsRoomForTwiceTheLastArchiveAndSafetyCopiesKeepFive)
{
    const BackupOutcome first = MakeBackup(settings, day);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    const qint64 size = QFileInfo(first.archive).size();
    // The free-space probe reports one byte short of twice the last archive's size: an archive of
    // 4000 bytes needs 8000 free, and 7999 is refused.
    settings.freeSpace = [&](const QString&) { return 2 * size - 1; };
    const BackupOutcome refused = MakeBackup(settings, day.addDays(1));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, BackupText::NoRoom(2 * size, 2 * size - 1));
    // The refused backup wrote no archive.
    EXPECT_FALSE(QFileInfo::exists(backupFile(BackupArchiveName(day.addDays(1)))));
    settings.freeSpace = [&](const QString&) { return 2 * size; };
    EXPECT_TRUE(MakeBackup(settings, day.addDays(1)).ok);

    // Six older safety copies: after a restore the newest five copies are left.
    for (int i = 0; i < 6; ++i) {
        const QString name = backupFile(QStringLiteral("0%1.03.2024-120000").arg(i + 1) + BackupText::SafetySuffix + QStringLiteral(".zip"));
        QFile::copy(first.archive, name);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Modification times from 10:00 to 10:05, so 01.03 is the oldest copy and 06.03 the
        // newest.
        ASSERT_TRUE(f.setFileTime(QDateTime(day, QTime(10, i)), QFileDevice::FileModificationTime));
    }
    program = Database::open(settings.sql);
    ui.answerQuestion(true);
    const RestoreOutcome r = RestoreBackup(*program, admin, settings, first.archive, ui);
    ASSERT_TRUE(r.restored) << ui.log.join(u'\n').toStdString();
    const QStringList copies = backupFolderEntries().filter(BackupText::SafetySuffix);
    EXPECT_EQ(copies.size(), kSafetyCopiesKept) << copies.join(u' ').toStdString();
    EXPECT_TRUE(copies.contains(QFileInfo(r.safetyArchive).fileName()));
    // The restore adds a seventh copy; keeping five drops the two oldest, 01.03 and 02.03.
    EXPECT_FALSE(copies.contains(QStringLiteral("01.03.2024-120000") + BackupText::SafetySuffix + QStringLiteral(".zip")));
    EXPECT_FALSE(copies.contains(QStringLiteral("02.03.2024-120000") + BackupText::SafetySuffix + QStringLiteral(".zip")));
}

TEST_F(BackupTest, TwoBackupsRunOneAfterTheOther)
{
    QDir().mkpath(settings.backupFolder());
    // The test holds the backup folder's lock, so the backup below must wait for it.
    QLockFile other(settings.backupFolder() + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    BackupOutcome nested;
    // Both timers fire while the outer MakeBackup waits. At 100 ms a second backup in the same
    // process starts and must refuse with AlreadyRunning; at 600 ms the lock is released.
    QTimer::singleShot(100, [&] { nested = MakeBackup(settings, day); });
    QTimer::singleShot(600, [&] { other.unlock(); });
    QElapsedTimer t;
    t.start();
    const BackupOutcome first = MakeBackup(settings, day);
    // The outer backup finished only after the release, with 50 ms of slack.
    EXPECT_GE(t.elapsed(), 550);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_FALSE(nested.ok);
    EXPECT_EQ(nested.error, BackupText::AlreadyRunning);

    // A second backup of the day replaces the archive with the later state.
    program->exec(QStringLiteral("INSERT INTO uslugi (naim, cena) VALUES ('позже', 1)"));
    // Same date, same archive name.
    ASSERT_TRUE(MakeBackup(settings, day).ok);
    const QString dump = settings.programFolder + QStringLiteral("later.sql");
    QString error;
    ASSERT_TRUE(ExtractBackupDump(settings, first.archive, dump, &error)) << error.toStdString();
    EXPECT_TRUE(QString::fromUtf8(readAll(dump)).contains(QStringLiteral("позже")));
}

TEST_F(BackupTest, ListOfBackups)
{
    QDir().mkpath(settings.backupFolder());
    struct File {
        const char* name;
        qint64 size;
        int ageDays;
    };
    // Sizes are shown in Mb of 1048576 bytes, with at most three decimals and a comma. 524 bytes
    // is 0.0004997 and shows 0; 525 is 0.0005007 and shows 0,001; old.arj is 2.000999 and shows
    // 2,001.
    const File files[] = {
        {"01.03.2024.zip", 524, 3},                 // 0,0004997 Mb
        {"02.03.2024.zip", 525, 2},                 // 0,0005007 Mb: rounds up
        {"03.03.2024.zip", 1572864, 1},             // 1,5 Mb
        {"old.arj", 1048576 * 2 + 1048576 / 1000, 4},
        {".dump-abc.sql", 10, 0},                   // work files are not backups
        {"notes.txt", 10, 0},
    };
    const QDateTime now = QDateTime::currentDateTime();
    for (const File& f : files) {
        const QString path = backupFile(QString::fromLatin1(f.name));
        writeFile(path, QByteArray(f.size, 'x'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(now.addDays(-f.ageDays), QFileDevice::FileModificationTime);
    }
    // With no arj tool, .arj files are left out of the list.
    settings.arjTool = QStringLiteral("/nonexistent/arj");
    QList<BackupListItem> items = ListBackups(settings);
    // Only the three zip archives, newest first by modification time, numbered from 1.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].fileName, QStringLiteral("03.03.2024.zip"));
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[0].sizeText, QStringLiteral("1,5 Mb -> Резервная копия"));
    EXPECT_EQ(items[1].sizeText, QStringLiteral("0,001 Mb -> Резервная копия"));
    EXPECT_EQ(items[2].sizeText, QStringLiteral("0 Mb -> Резервная копия"));
    EXPECT_EQ(items[2].number, 3);

    // Without arj installed the rest is not checked.
    const QString arj = QStandardPaths::findExecutable(QStringLiteral("arj"));
    if (arj.isEmpty())
        return;
    settings.arjTool = arj;
    items = ListBackups(settings);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3].fileName, QStringLiteral("old.arj"));
    EXPECT_EQ(items[3].sizeText, QStringLiteral("2,001 Mb -> Резервная копия"));
}

// Archives of the old program: one dump, garbled with the SQL password.
TEST_F(BackupTest, OldArjArchivesAreRestored)
{
    const QString arj = QStandardPaths::findExecutable(QStringLiteral("arj"));
    if (arj.isEmpty())
        GTEST_SKIP() << "arj is not installed";
    settings.arjTool = arj;
    const BackupOutcome made = MakeBackup(settings, day);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QMap<QString, QString> before = checksums();
    const QString work = settings.programFolder + QStringLiteral("old/");
    QDir().mkpath(work);
    QString error;
    // The dump of a current backup becomes the content, packed under the member name Torv.sql.
    ASSERT_TRUE(ExtractBackupDump(settings, made.archive, work + QStringLiteral("Torv.sql"), &error));
    const QString old = backupFile(QStringLiteral("14.03.2024.arj"));
    QProcess p;
    p.setWorkingDirectory(work);
    // The -g switch garbles the archive with the given password, here the SQL password; -e stores
    // the name without its path.
    p.start(arj, {QStringLiteral("a"), QStringLiteral("-e"), QStringLiteral("-g") + settings.sql.password, old,
                  QStringLiteral("Torv.sql")});
    ASSERT_TRUE(p.waitForFinished());
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();

    BackupSettings wrong = settings;
    wrong.backupPassword = QStringLiteral("не тот");
    // Another password fails with the message that does not tell a wrong password from damage.
    EXPECT_FALSE(ExtractBackupDump(wrong, old, work + QStringLiteral("x.sql"), &error));
    EXPECT_EQ(error, BackupText::WrongPasswordOrDamaged);

    program->exec(QStringLiteral("DELETE FROM ttn"));
    ui.answerQuestion(true);
    const RestoreOutcome r = RestoreBackup(*program, admin, settings, old, ui);
    EXPECT_TRUE(r.restored) << ui.log.join(u'\n').toStdString();
    EXPECT_EQ(checksums(), before);
}

TEST_F(BackupTest, CommandLine)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // With no arguments the backup goes to today's archive, and its path is printed.
    ASSERT_EQ(CtlBackup({}, settings, out, err), 0) << errText.toStdString();
    const QString archive = backupFile(BackupArchiveName(QDate::currentDate()));
    EXPECT_TRUE(outText.contains(archive));
    ASSERT_TRUE(QFileInfo::exists(archive));

    const QMap<QString, QString> before = checksums();
    program->exec(QStringLiteral("DELETE FROM klients"));
    const QMap<QString, QString> changed = checksums();
    // The archive is named without a folder; without --yes the exit code is 2 and nothing changes.
    EXPECT_EQ(CtlRestore({BackupArchiveName(QDate::currentDate())}, settings, out, err), 2);
    EXPECT_EQ(checksums(), changed) << "nothing happens without --yes";
    // The program's own connection counts as another workstation.
    EXPECT_EQ(CtlRestore({BackupArchiveName(QDate::currentDate()), QStringLiteral("--yes")}, settings, out, err), 1);
    EXPECT_EQ(checksums(), changed);
    // Closing the program connection and waiting for it to leave lets the restore through.
    program.reset();
    waitUntilAlone();
    errText.clear();
    EXPECT_EQ(CtlRestore({BackupArchiveName(QDate::currentDate()), QStringLiteral("--yes")}, settings, out, err), 0)
        << errText.toStdString();
    EXPECT_EQ(checksums(), before);
    // An archive that does not exist fails with exit code 1.
    EXPECT_EQ(CtlRestore({QStringLiteral("nope.zip"), QStringLiteral("--yes")}, settings, out, err), 1);
}

} // namespace
