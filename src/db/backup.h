#pragma once

#include "db/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Interaction;
struct Session;

// What saving and restoring need from the settings.
struct BackupSettings {
    DbSettings sql;          // the program's account and database
    QString backupPassword;  // the archives' password; empty = the SQL password (first backup only)
    QString programFolder;   // ends with '/'
    // The external programs; empty = found on PATH (mariadb-dump / mariadb, then the
    // mysql* names, and arj for the archives of the old program).
    QString dumpTool;
    QString clientTool;
    QString arjTool;

    // The archives' password must outlive a change of the SQL password: when the first
    // backup had to take the SQL password, it is handed here to be kept in the settings.
    std::function<void(const QString& password)> keepArchivePassword;
    // Free bytes in a folder; empty = asked of the file system (tests give their own).
    std::function<qint64(const QString& folder)> freeSpace;

    QString archivePassword() const { return backupPassword.isEmpty() ? sql.password : backupPassword; }
    QString backupFolder() const { return programFolder + QStringLiteral("backup/"); }
};

struct BackupOutcome {
    bool ok = false;
    QString archive; // full path of the archive written
    QString error;   // why not, for the person
};

// The full path of a tool, or empty when it is not installed.
QString DumpToolPath(const BackupSettings& s);
QString ClientToolPath(const BackupSettings& s);
QString ArjToolPath(const BackupSettings& s);

// Day archive name: "dd.mm.yyyy.zip".
QString BackupArchiveName(const QDate& day);

// Dumps the database (one consistent snapshot) into the day's archive
// backup/dd.mm.yyyy.zip. The archive of that day is replaced only once the new one
// is complete and readable; on any failure the earlier archive stays as it was.
// Waits for the dump while the event loop keeps running. Two backups (also from two
// programs) run one after the other.
BackupOutcome MakeBackup(const BackupSettings& s, const QDate& day);
// The same into an archive of the given name (full path).
BackupOutcome MakeBackupTo(const BackupSettings& s, const QString& archivePath);

// The archive: `memberName` holding the dump file, AES-256 with `password` (stored
// unencrypted when the password is empty), written to `archivePath` directly (the
// callers write to a temporary name). False with the reason in *error.
bool WriteDumpArchive(const QString& dumpFile, const QString& memberName, const QString& archivePath,
                      const QString& password, QString* error);

// Whether a dump file ends with the dump tool's completion mark.
bool DumpIsComplete(const QString& dumpFile);

// Takes the single dump out of an archive (.zip, or .arj of the old program when the
// arj tool is installed) into `destination`, and checks that it is complete. Nothing
// else is touched. False with the reason in *error.
bool ExtractBackupDump(const BackupSettings& s, const QString& archivePath, const QString& destination,
                       QString* error);

// One row of the list of backups.
struct BackupListItem {
    int number = 0;     // the row's key, from 1
    QString fileName;
    QString path;
    QString sizeText;   // "1,234 Mb -> Резервная копия"
};
// The archives in backup/, newest first (.arj only when the arj tool is installed).
QList<BackupListItem> ListBackups(const BackupSettings& s);

// Other connections of the program's account to its database (their hosts).
QStringList OtherProgramConnections(Database& db);

struct RestoreOutcome {
    bool restored = false;
    // The database was dropped (restored or not): the program must end, and
    // automatic log-in be switched off.
    bool mustQuit = false;
    QString safetyArchive; // the copy of the database as it was before
};

// Safety copies made before restores that are kept (the older ones are removed).
inline constexpr int kSafetyCopiesKept = 5;

// Replaces the database by the dump in `archivePath`. Administrator only. The archive
// is opened and its dump checked (when the stored password does not open it, the
// password is asked, masked), other workstations must be disconnected and the
// current database is saved into a safety archive before anything is dropped. When
// `confirm` the person is asked first. When the load fails the previous database is
// loaded back from the safety copy. Every message goes through `ui`.
RestoreOutcome RestoreBackup(Database& db, const Session& session, const BackupSettings& s,
                             const QString& archivePath, Interaction& ui, bool confirm = true);

// "Сохранить базу (backup)": saves today's archive behind the wait window and tells
// the outcome in a notification (a failure is also logged).
bool BackupCommand(const BackupSettings& s, const QDate& today, Interaction& ui, const QString& userName);

// The automatic daily backup at log-in: due when the option is on and this is the
// first run of the day. Silent on success; a failure is notified and logged.
bool DailyBackupDue(bool optionOn, const QDate& today, const QDate& lastRunDate);
bool RunDailyBackup(const BackupSettings& s, const QDate& today, Interaction& ui, const QString& userName);

// Checking the daily option: false (the option is unchecked again) with a message
// when the dump tool is not installed.
bool DailyBackupOptionAllowed(const BackupSettings& s, Interaction& ui);

// "Восстановить базу" before the list is shown: administrator only and the client
// tool installed.
bool RestoreCommandAllowed(const Session& session, const BackupSettings& s, Interaction& ui);
