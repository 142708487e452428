#include "shell/ui/backup_commands.h"

#include "db/backup_texts.h"
#include "shell/ui/application.h"
#include "shell/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_interaction.h"
#include "shell/texts.h"

#include <QMetaObject>

namespace {

// The day the automatic backup last ran in this program. LastRunDate itself stays as
// read at start (other start-of-day work asks it too), so the program keeps its own
// note: a shop that logs in again after every idle timeout would otherwise dump the
// database at each log-in of its first day.
const char* const kDailyBackupDay = "torvDailyBackupDay";

void restoreChosen(TorvShell& shell, const std::function<BackupSettings()>& settings, TFSpis& list, int row)
{
    Session& session = shell.session();
    if (!session.DbConnection)
        return;
    TorvShell::SessionPause pause(shell);
    const BackupSettings s = settings();
    const QString archive = s.backupFolder() + list.cell(row, 1);
    const RestoreOutcome r = RestoreBackup(*session.DbConnection, session, s, archive, shell.interaction());
    list.hide();
    if (!r.mustQuit)
        return;
    // The database was replaced: this program's session belongs to the old one. The
    // next start asks for credentials, as the restored users may differ.
    shell.options().autoLogin = false;
    // Closed once the double click that got us here has been handled: closing ends the
    // session, and with it the list window whose view is still in its mouse handler.
    TForm1* main = shell.mainWindow();
    QMetaObject::invokeMethod(main, [main] { main->close(); }, Qt::QueuedConnection);
}

} // namespace

void ShowBackupList(TorvShell& shell, std::function<BackupSettings()> settings, TFSpis& list)
{
    list.hide();
    list.clear();
    list.setColumns(ShellText::ListColumns);
    list.setPanelText(BackupText::ListWarning);
    list.setMode(BackupListMode);
    list.setModeAction(BackupListMode, [&shell, settings](TFSpis& l, int row) { restoreChosen(shell, settings, l, row); });
    for (const BackupListItem& item : ListBackups(settings()))
        list.addRow({QString::number(item.number), item.fileName, item.sizeText});
    list.show();
    list.raise();
    list.activateWindow();
}

void InstallBackupCommands(TorvShell& shell, std::function<BackupSettings()> settings, std::function<TFSpis*()> list)
{
    TForm1* main = shell.mainWindow();
    main->setHandler(BackupText::CommandBackup, [&shell, settings] {
        TorvShell::SessionPause pause(shell);
        BackupCommand(settings(), QDate::currentDate(), shell.interaction(), shell.session().CurrentUserName);
    });
    main->setHandler(BackupText::CommandRestore, [&shell, settings, list] {
        if (!RestoreCommandAllowed(shell.session(), settings(), shell.interaction()))
            return;
        if (TFSpis* l = list ? list() : nullptr)
            ShowBackupList(shell, settings, *l);
    });
}

bool RunLoginDailyBackup(TorvShell& shell, const BackupSettings& settings, bool dailyOption, const QDate& today)
{
    if (!DailyBackupDue(dailyOption, today, shell.session().LastRunDate))
        return false;
    if (shell.property(kDailyBackupDay).toDate() == today)
        return false;
    shell.setProperty(kDailyBackupDay, today);
    TorvShell::SessionPause pause(shell);
    return RunDailyBackup(settings, today, shell.interaction(), shell.session().CurrentUserName);
}
