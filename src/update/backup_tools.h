#pragma once

#include <QString>
#include <QStringList>

class Interaction;

// The dump and load programs the backup runs; they come from the system's mariadb-client
// package.
inline const QStringList BackupToolNames = {QStringLiteral("mariadb-dump"), QStringLiteral("mariadb")};

// Full path of a tool, or an empty text when it is not installed. `searchPaths` empty
// means the PATH of the process.
QString FindBackupTool(const QString& name, const QStringList& searchPaths = {});
// The tools of BackupToolNames that are not installed.
QStringList MissingBackupTools(const QStringList& searchPaths = {});

// Makes sure the backup can run: creates the "backup" folder and checks for the tools.
// When a tool is missing it says which ones and names the package to install. True when
// everything is in place.
bool DownloadTools(Interaction& ui, const QString& programFolder, const QStringList& searchPaths = {});
