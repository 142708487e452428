/*
 * Implements torvctl backup and restore over the shared backup routines. A ConsoleInteraction
 * prints their messages, turning carriage returns into newlines and flushing after each, and
 * declines every question and pick. Backup takes no arguments and writes an archive for today's
 * local date; restore needs exactly one file plus --yes, resolves a bare name inside the backup
 * folder, opens the database and restores under an administrator session, with an archive password
 * taken once from the environment.
 */
#include "app/ctl_backup.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/backup_texts.h"

#include <QDate>
#include <QFileInfo>

namespace {

// Messages of the shared routines, printed instead of shown; nothing is asked.
class ConsoleInteraction : public Interaction {
public:
    ConsoleInteraction(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    void information(const QString&, const QString& text) override { print(out_, text); }
    void error(const QString&, const QString& text) override { print(err_, text); }
    // Nobody answers at the console, so yes/no is no and question returns a default Answer.
    bool yesNo(const QString&, const QString&) override { return false; }
    Answer question(const QString&, const std::optional<QString>&, bool) override { return {}; }
    void notify(const QString&, const QString& text) override { print(out_, text); }
    void beginWait(const QString& message, int) override { print(out_, message); }
    void setWaitProgress(int) override {}
    void endWait() override {}
    std::optional<int> pick(const QString&, const QStringList&, int) override { return std::nullopt; }

private:
    static void print(QTextStream& s, QString text)
    {
        // Each carriage return becomes a newline, so "a\r\nb" prints as "a", an empty line, then
        // "b".
        text.replace(u'\r', u'\n');
        s << text << "\n";
        s.flush();
    }
    QTextStream& out_;
    QTextStream& err_;
};

} // namespace

int CtlBackup(const QStringList& args, const BackupSettings& settings, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << "Использование: torvctl backup\n";
        return 2;
    }
    // The archive is named by the local date, not the server's.
    const BackupOutcome r = MakeBackup(settings, QDate::currentDate());
    if (!r.ok) {
        // The error text gets the same carriage-return replacement as the interaction's messages.
        err << BackupText::NotSaved(r.error).replace(u'\r', u'\n') << "\n";
        return 1;
    }
    out << BackupText::Saved << " " << r.archive << "\n";
    return 0;
}

int CtlRestore(const QStringList& args, const BackupSettings& settings, QTextStream& out, QTextStream& err)
{
    QStringList rest = args;
    // --yes may stand anywhere and repeat; all copies are removed before the count, so exactly one
    // other word must remain.
    const bool yes = rest.removeAll(QStringLiteral("--yes")) > 0;
    if (rest.size() != 1) {
        err << "Использование: torvctl restore ФАЙЛ --yes\n";
        return 2;
    }
    if (!yes) {
        err << "Восстановление удалит ВСЕ текущие данные базы " << settings.sql.database
            << " (прежде они будут сохранены в папку backup). Подтвердите ключом --yes.\n";
        return 2;
    }
    QString archive = rest.first();
    // A path that exists as given wins; otherwise the word is tried inside backupFolder(), joined
    // with no separator added.
    if (!QFileInfo::exists(archive) && QFileInfo::exists(settings.backupFolder() + archive))
        archive = settings.backupFolder() + archive;
    // isFile rejects directories as well as missing paths; the message shows the word as typed.
    if (!QFileInfo(archive).isFile()) {
        err << "Файл не найден: " << rest.first() << "\n";
        return 1;
    }
    std::unique_ptr<Database> db;
    try {
        db = Database::open(settings.sql);
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
    // Whoever can read the program's SQL settings administers its database.
    Session session;
    session.CurrentUserName = QStringLiteral("torvctl");
    session.CurrentUserGroup = GroupAdmin;
    session.AdminMode = true;
    session.ProgramFolder = settings.programFolder;
    // The archive's password, when the stored one does not open it.
    class RestoreInteraction : public ConsoleInteraction {
    public:
        using ConsoleInteraction::ConsoleInteraction;
        // Read once when the interaction is built; unset or empty means no password is offered.
        QString password = qEnvironmentVariable("TORV_ARCHIVE_PASSWORD");
        Answer secretQuestion(const QString&) override
        {
            Answer a;
            if (password.isEmpty())
                return a;
            a.accepted = true;
            a.input = password;
            password.clear(); // given once: a wrong one ends the restore
            return a;
        }
    } ui(out, err);
    const RestoreOutcome r = RestoreBackup(*db, session, settings, archive, ui, false);
    // The safety archive is printed even when the restore failed, so the pre-restore copy can be
    // found.
    if (!r.safetyArchive.isEmpty())
        out << "Копия базы до восстановления: " << r.safetyArchive << "\n";
    return r.restored ? 0 : 1;
}
