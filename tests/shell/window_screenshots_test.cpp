/*
 * Saves PNG pictures of two shell windows for a person to look at. The fixture skips the test
 * unless TORV_SCREENSHOT_DIR is set, and only then runs the database setup and creates the folder.
 * The test inserts two users and a second warehouse linked to the first user, then opens the users
 * window as an administrator with that user selected and saves it. It then writes a dump file,
 * packs it into two password-protected archives in the backup folder, shows the backup list and
 * saves that too.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/password.h"
#include "db/backup.h"
#include "shell/ui/application.h"
#include "shell/ui/backup_commands.h"
#include "shell/ui/list_window.h"
#include "shell/ui/users_window.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>

namespace {

// Pictures of the users window and the list of backups for a person to look at; taken
// only when TORV_SCREENSHOT_DIR names the folder to put them in (run under a real X
// server to see real fonts).
class WindowScreenshots : public DbTest {
protected:
    void SetUp() override
    {
        // The variable is checked before DbTest::SetUp, so no database is opened or reset when no
        // pictures are wanted.
        target = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
        if (target.isEmpty())
            GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
        DbTest::SetUp();
        // GTEST_SKIP and ASSERT inside DbTest::SetUp only return from that call, so this check
        // stops the folder work when there is no server or setup failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(folder.isValid());
    }
    void save(QWidget& w, const QString& name)
    {
        w.show();
        w.raise();
        // Waiting lets the event loop lay out and paint the shown window before grab() renders it.
        QTest::qWait(300);
        const QString path = QDir(target).filePath(name);
        // The path is streamed into the failure message so a failed write says where it went.
        ASSERT_TRUE(w.grab().save(path, "PNG")) << path.toStdString();
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    QString target;
    QTemporaryDir folder;
};

TEST_F(WindowScreenshots, UsersWindowAndBackupList)
{
    const QString hash = HashPassword(QStringLiteral("pw"));
    // insert returns the new row's id, which later selects the user and links the warehouse; this
    // user has status 1, the second user 0.
    const int petrov = int(db().insert(
        QStringLiteral("INSERT INTO users (name, lnom, login, pass, usergroup, doljnost, bonus_prod, bonus_uslugi, status) "
                       "VALUES (?,?,?,?,?,?,?,?,1)"),
        {QStringLiteral("Петров Пётр Сергеевич"), QStringLiteral("3010180A001PB1"), QStringLiteral("petrov"), hash, 2,
         QStringLiteral("Старший продавец-консультант"), QStringLiteral("12.50"), QStringLiteral("7.25")}));
    db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, doljnost, status) VALUES (?,?,?,?,?,0)"),
                {QStringLiteral("Сидорова Анна Викторовна"), QStringLiteral("anna"), hash, 3, QStringLiteral("Стажёр")});
    const int second = int(db().insert(QStringLiteral("INSERT INTO skladname (naim) VALUES (?)"),
                                       {QStringLiteral("Склад №2 (ул. Ленина, 15)")}));
    // Links the first user to the new warehouse, so the access data for the selected user includes
    // it.
    db().exec(QStringLiteral("INSERT INTO access_sklad (id_users, id_skladname) VALUES (?,?)"), {petrov, second});

    Session admin;
    admin.CurrentUserId = 1;
    admin.CurrentUserGroup = GroupAdmin;
    admin.AdminMode = true;
    // The trailing slash matters: the dump path below is built by plain concatenation with this
    // folder.
    admin.ProgramFolder = folder.path() + u'/';
    ScriptedInteraction ui;
    TUsersForm users(db(), admin, ui);
    users.show();
    users.selectUser(petrov);
    save(users, QStringLiteral("users_window.png"));
    users.hide();

    BackupSettings backup;
    backup.sql = settings();
    backup.programFolder = admin.ProgramFolder;
    QDir().mkpath(backup.backupFolder());
    const QString dump = backup.programFolder + QStringLiteral("dump.sql");
    {
        QFile f(dump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-- MariaDB dump\n");
        // Incompressible, so that the archive has a size worth showing.
        QList<quint32> noise(400 * 1024);
        QRandomGenerator::global()->fillRange(noise.data(), noise.size());
        f.write(reinterpret_cast<const char*>(noise.constData()), noise.size() * qsizetype(sizeof(quint32)));
        f.write("\n-- Dump completed on 2024-03-15 10:00:00\n");
    }
    // Both archives pack the same dump under the inner name torv.sql with the same password; an
    // ASSERT fails on the first error.
    for (const char* name : {"14.03.2024.zip", "15.03.2024.zip"}) {
        QString error;
        ASSERT_TRUE(WriteDumpArchive(dump, QStringLiteral("torv.sql"), backup.backupFolder() + QString::fromLatin1(name),
                                     QStringLiteral("пароль"), &error));
    }
    TorvShell shell(backup.programFolder, false);
    TFSpis list;
    // The lambda captures the settings by value, so it hands back the same copy each time it is
    // called.
    ShowBackupList(shell, [backup] { return backup; }, list);
    save(list, QStringLiteral("backup_list.png"));
}

} // namespace
