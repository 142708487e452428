#pragma once

#include "db/backup.h"

#include <QDate>
#include <QString>
#include <functional>

class TFSpis;
class TorvShell;

// The mode of the shared list window while it lists the backups: choosing a row
// restores that archive.
inline const QString BackupListMode = QStringLiteral("backups");

// Attaches "Сохранить базу (backup)" and "Восстановить базу" to the main window.
// `settings` is asked each time a command runs (the options may have changed);
// `list` gives the session's shared list window, none while nobody is logged in.
void InstallBackupCommands(TorvShell& shell, std::function<BackupSettings()> settings, std::function<TFSpis*()> list);

// Fills `list` with the archives of backup/ in restore mode and shows it.
void ShowBackupList(TorvShell& shell, std::function<BackupSettings()> settings, TFSpis& list);

// The automatic backup at log-in: made when the option is on and the program last ran
// on another day, at most once a day however often the session is opened again.
// True when a backup was made.
bool RunLoginDailyBackup(TorvShell& shell, const BackupSettings& settings, bool dailyOption,
                         const QDate& today = QDate::currentDate());
