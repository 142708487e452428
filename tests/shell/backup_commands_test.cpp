/*
 * Drives the backup and restore commands that InstallBackupCommands adds to a TorvShell, through
 * its actions, the TFSpis list window and scripted modal answers. BackupCommandsTest builds an
 * administrator session over a temporary program folder and writes small password-protected
 * archives with chosen modification times. BackupCommandsRealTest points the same commands at a
 * database made for the process, so a real save and restore can drop it. The commands read the
 * settings and the list window through callbacks, so settings changed after installation still
 * reach them. The tests cover refusal for a non-administrator, declining at the confirmation, a
 * full save and restore, timer ticks during a restore and the once-a-day backup at log-in.
 */
#include "support/db_fixture.h"

#include "modal_answers.h"
#include "print_qstring.h"

#include "db/backup.h"
#include "db/backup_texts.h"
#include "db/schema.h"
#include "core/rights.h"
#include "shell/login.h"
#include "shell/ui/application.h"
#include "shell/ui/backup_commands.h"
#include "shell/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "version.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, so a comparison with contents read earlier fails if
    // an archive vanished.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BackupCommandsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped or failed base setup leaves no database to build the shell on, so the rest is
        // not done.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        backup.sql = settings();
        backup.programFolder = folder.path() + u'/';
        // The password mixes a space, quotes and shell characters, and every archive written here
        // carries it.
        backup.backupPassword = QStringLiteral("арх ив&;'\"$%");
        // Any runnable client will do until something is really loaded.
        backup.clientTool = QStringLiteral("/bin/true");
        shell = std::make_unique<TorvShell>(backup.programFolder, false);
        Session& s = shell->session();
        s.CurrentUserId = 1;
        s.CurrentUserName = QStringLiteral("Администратор");
        s.CurrentUserGroup = GroupAdmin;
        s.AdminMode = true;
        s.ProgramFolder = backup.programFolder;
        s.DbConnection = &db();
        list = std::make_unique<TFSpis>();
        // Both callbacks capture this and return the current backup and list on each call, so the
        // changes BackupCommandsRealTest::SetUp makes after this point reach the commands.
        InstallBackupCommands(*shell, [this] { return backup; }, [this] { return list.get(); });
        shell->activateTab(); // the administrator's commands
    }
    void TearDown() override
    {
        list.reset();
        shell.reset();
        DbTest::TearDown();
    }

    // A fatal assertion in this helper only leaves the helper, so a missing or disabled action is
    // reported but the test body carries on.
    void trigger(const QString& caption)
    {
        QAction* a = shell->mainWindow()->action(caption);
        ASSERT_NE(a, nullptr) << caption.toStdString();
        ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
        a->trigger();
    }
    void doubleClickRow(int row)
    {
        QTableView* view = list->view();
        // Aims at the centre of the row's column 1 cell, the file name, and clicks once before
        // double-clicking on the same spot.
        const QPoint at = view->visualRect(list->model()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    QString backupPath(const QString& name) const { return backup.backupFolder() + name; }
    QStringList archives() const
    {
        // Only .zip files, sorted by name, so readme.txt never shows up and 14.03 comes before
        // 15.03.
        return QDir(backup.backupFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }

    // A small archive as the program writes it, with the given modification time.
    void writeArchive(const QString& name, const QDateTime& modified)
    {
        QDir().mkpath(backup.backupFolder());
        const QString dump = backup.programFolder + QStringLiteral("dump.sql");
        QFile f(dump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only a dump header, one table t and a completion line; it is packed under the database
        // name plus .sql.
        f.write("-- MariaDB dump\nCREATE TABLE t (a int);\n-- Dump completed on 2024-03-15 10:00:00\n");
        f.close();
        QString error;
        ASSERT_TRUE(WriteDumpArchive(dump, backup.sql.database + QStringLiteral(".sql"), backupPath(name),
                                     backup.archivePassword(), &error))
            << error.toStdString();
        QFile archive(backupPath(name));
        // setFileTime works on an open file, hence the read-write open after the archive is
        // complete.
        ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
        ASSERT_TRUE(archive.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QTemporaryDir folder;
    BackupSettings backup;
    std::unique_ptr<TorvShell> shell;
    std::unique_ptr<TFSpis> list;
};

TEST_F(BackupCommandsTest, BackupListAndRestoreRefusedAtTheQuestion)
{
    // Two archives a day apart plus a non-archive file; the window must list only the two, the
    // later one on top.
    writeArchive(QStringLiteral("14.03.2024.zip"), QDateTime(QDate(2024, 3, 14), QTime(18, 0)));
    writeArchive(QStringLiteral("15.03.2024.zip"), QDateTime(QDate(2024, 3, 15), QTime(18, 0)));
    {
        QFile other(backupPath(QStringLiteral("readme.txt")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    // The bytes are kept to prove later that declining changed neither archive.
    const QByteArray older = readAll(backupPath(QStringLiteral("14.03.2024.zip")));
    const QByteArray newer = readAll(backupPath(QStringLiteral("15.03.2024.zip")));
    shell->options().autoLogin = true;
    QSignalSpy closing(shell->mainWindow(), &TForm1::closing);

    // Not an administrator (the command still enabled from before): refused before the list.
    shell->session().AdminMode = false;
    shell->session().CurrentUserGroup = GroupChief;
    {
        ModalAnswers answers;
        trigger(BackupText::CommandRestore);
        EXPECT_EQ(answers.seen, QStringList{QStringLiteral("Torv: ") + RightsText::AdminOnly});
    }
    EXPECT_FALSE(list->isVisible());

    shell->session().AdminMode = true;
    shell->session().CurrentUserGroup = GroupAdmin;
    trigger(BackupText::CommandRestore);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->mode(), BackupListMode);
    EXPECT_EQ(list->panelText(), BackupText::ListWarning);
    ASSERT_EQ(list->rowCount(), 2);
    // Column 0 numbers rows from 1 and column 1 holds the name, with 15.03.2024.zip first.
    EXPECT_EQ(list->cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(list->cell(0, 1), QStringLiteral("15.03.2024.zip"));
    EXPECT_EQ(list->cell(1, 0), QStringLiteral("2"));
    EXPECT_EQ(list->cell(1, 1), QStringLiteral("14.03.2024.zip"));
    // Only the size suffix is checked, since the archive's byte count is not fixed here.
    EXPECT_TRUE(list->cell(0, 2).endsWith(BackupText::ListSizeSuffix)) << list->cell(0, 2).toStdString();

    // "Не": the list goes away and nothing is dropped, saved or closed.
    {
        ModalAnswers answers({ModalAnswers::click("noButton")});
        doubleClickRow(0);
        EXPECT_EQ(answers.seen, QStringList{QStringLiteral("Внимание!!!: ") + BackupText::ConfirmRestore});
    }
    // Queued events run first, so a list hidden after the dialog returns is already hidden when
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(closing.count(), 0);
    EXPECT_TRUE(shell->options().autoLogin);
    // The users and skladname tables still hold one row each; the archive's dump creates only
    // table t, so a restore would have replaced them.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM skladname")).toInt(), 1);
    EXPECT_EQ(archives(), (QStringList{"14.03.2024.zip", "15.03.2024.zip"}));
    EXPECT_EQ(readAll(backupPath(QStringLiteral("14.03.2024.zip"))), older);
    EXPECT_EQ(readAll(backupPath(QStringLiteral("15.03.2024.zip"))), newer);

}

// Saving and restoring for real, on a database of its own (a restore drops it).
class BackupCommandsRealTest : public BackupCommandsTest {
protected:
    void SetUp() override
    {
        BackupCommandsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A real save and restore needs both the dump program and the client program on PATH;
        // without them every test of this fixture is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("mariadb")).isEmpty())
            GTEST_SKIP() << "mariadb-client is not installed";
        // The process id keeps parallel runs against one server from sharing a database.
        scratch = QStringLiteral("torv_bkui_%1").arg(QCoreApplication::applicationPid());
        root = Database::open(rootSettings());
        root->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(scratch));
        root->exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci").arg(scratch));
        backup.sql = rootSettings();
        backup.sql.database = scratch;
        backup.clientTool.clear();
        program = Database::open(backup.sql);
        // The scratch database gets the program's schema, and the session switches to it, away
        // from the base fixture's database.
        CreateSchema(*program, TORV_BUILD, StartingAdminHash());
        shell->session().DbConnection = program.get();
    }
    void TearDown() override
    {
        // The session pointer is cleared before program is released, so the shell holds no
        // dangling connection.
        if (shell)
            shell->session().DbConnection = nullptr;
        program.reset();
        // root is still null when SetUp skipped early, hence the guard.
        if (root)
            root->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(scratch));
        root.reset();
        BackupCommandsTest::TearDown();
    }
    int clients(const QString& name)
    {
        // Reads through the root connection with the table qualified by the scratch name, apart
        // from the program connection the restore works on.
        return root->scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.klients WHERE fio=?").arg(scratch), {name}).toInt();
    }

    QString scratch;
    std::unique_ptr<Database> root;
    std::unique_ptr<Database> program;
};

TEST_F(BackupCommandsRealTest, SaveThenRestoreEndsTheProgramWithoutAutoLogin)
{
    program->exec(QStringLiteral("INSERT INTO klients (fio) VALUES (?)"), {QStringLiteral("До копии")});
    trigger(BackupText::CommandBackup);
    // The archive is named after the current date, because the command ran without a date of its
    // own.
    const QString today = BackupArchiveName(QDate::currentDate());
    EXPECT_EQ(archives(), QStringList{today});
    EXPECT_EQ(shell->mainWindow()->statusPanel(2), BackupText::InfoTitle + QStringLiteral(": ") + BackupText::Saved);

    // Added after the backup, so the restore must remove it.
    program->exec(QStringLiteral("INSERT INTO klients (fio) VALUES (?)"), {QStringLiteral("После копии")});
    shell->options().autoLogin = true;
    QSignalSpy closing(shell->mainWindow(), &TForm1::closing);
    trigger(BackupText::CommandRestore);
    ASSERT_EQ(list->rowCount(), 1);
    {
        ModalAnswers answers({ModalAnswers::click("yesButton")});
        doubleClickRow(0);
        EXPECT_EQ(answers.seen, (QStringList{QStringLiteral("Внимание!!!: ") + BackupText::ConfirmRestore,
                                             QStringLiteral("Torv: ") + BackupText::Restored}));
    }
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(shell->options().autoLogin);
    // The closing arrives through the event loop, which qWaitFor keeps spinning for up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.count() == 1; }, 2000));
    EXPECT_EQ(clients(QStringLiteral("До копии")), 1);
    EXPECT_EQ(clients(QStringLiteral("После копии")), 0);
    // The database as it was before the restore is kept beside the day's archive.
    EXPECT_EQ(archives().filter(BackupText::SafetySuffix).size(), 1);
}

TEST_F(BackupCommandsRealTest, SessionTimerFiringDuringARestoreLeavesTheSessionAlone)
{
    qputenv("TORV_NO_EXIT_DELAY", "1");
    trigger(BackupText::CommandBackup);
    ASSERT_EQ(archives().size(), 1);
    // Static, so the captureless lambda below can read it; it is set back to 0 at the end because
    // it outlives the test.
    static int idle = 0;
    shell->idleSecondsOverride = [] { return idle; };
    // A no-op update check leaves the ticks to the session work alone.
    shell->runUpdateCheck = [] {};
    shell->timerTick(); // the first tick of the run
    // One tick short of the keep-alive, so the next tick makes it due.
    shell->session().KeepAliveTicks = kKeepAliveTicks - 1;

    trigger(BackupText::CommandRestore);
    ASSERT_EQ(list->rowCount(), 1);
    {
        // While the restore asks and works, the person is away long enough for a logout
        // and the keep-alive is due: the timer fires and must pass the operation by.
        idle = kIdleLogoutSeconds + 60;
        // While the confirmation is open, two ticks fire with the idle time 60 seconds past the
        // logout limit, the first with the keep-alive due. Only then does yes start the restore.
        ModalAnswers answers({[&](QWidget* w) {
            shell->timerTick();
            shell->timerTick();
            ModalAnswers::click("yesButton")(w);
        }});
        doubleClickRow(0);
        EXPECT_EQ(answers.seen, (QStringList{QStringLiteral("Внимание!!!: ") + BackupText::ConfirmRestore,
                                             QStringLiteral("Torv: ") + BackupText::Restored}));
    }
    EXPECT_EQ(shell->session().CurrentUserId, 1);
    EXPECT_EQ(shell->session().DbConnection, program.get());
    EXPECT_FALSE(shell->sessionPaused());
    // The restored database ends the program (the timer with it), with no log-in between.
    QSignalSpy closing(shell->mainWindow(), &TForm1::closing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.count() == 1; }, 3000));
    EXPECT_EQ(shell->session().CurrentUserId, 1);
    EXPECT_FALSE(shell->timer().isActive());
    idle = 0;
}

TEST_F(BackupCommandsRealTest, DailyBackupAtLogInRunsOnceADay)
{
    const QDate today(2024, 3, 15);
    const QString archive = backupPath(BackupArchiveName(today));
    struct Case {
        const char* what;
        bool option;
        QDate lastRun;
        bool made;
    };
    // The cases run in order on one shell. The last repeats the third case's LastRunDate yet
    // writes nothing, so something the third call left in the shell decides, not LastRunDate
    // alone.
    const Case cases[] = {
        {"option off", false, today.addDays(-1), false},
        {"already ran today", true, today, false},
        {"first run of the day", true, today.addDays(-1), true},
        {"logged in again the same day", true, today.addDays(-1), false},
    };
    for (const Case& c : cases) {
        // Removing the archive first makes its existence afterwards show whether this very call
        // wrote it.
        QFile::remove(archive);
        shell->session().LastRunDate = c.lastRun;
        EXPECT_EQ(RunLoginDailyBackup(*shell, backup, c.option, today), c.made) << c.what;
        EXPECT_EQ(QFile::exists(archive), c.made) << c.what;
    }
    // LastRunDate stays as read at start: other start-of-day work asks it too.
    EXPECT_EQ(shell->session().LastRunDate, today.addDays(-1));
    // Next day, same run.
    EXPECT_TRUE(RunLoginDailyBackup(*shell, backup, true, today.addDays(1)));
}

} // namespace
