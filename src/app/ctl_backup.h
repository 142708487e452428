#pragma once

#include "db/backup.h"

#include <QStringList>
#include <QTextStream>

// torvctl backup
//   Saves today's archive backup/dd.mm.yyyy.zip; for cron and other schedulers.
// torvctl restore FILE --yes
//   Replaces the database by the dump in FILE (a path, or a name in backup/). The
//   current database is first saved into a safety archive; other workstations must
//   be disconnected.
// `args` are the words after the command's name; `settings` are the program folder's
// SQL and backup settings. Exit code 0 on success; messages in Russian on `err`.
int CtlBackup(const QStringList& args, const BackupSettings& settings, QTextStream& out, QTextStream& err);
int CtlRestore(const QStringList& args, const BackupSettings& settings, QTextStream& out, QTextStream& err);
