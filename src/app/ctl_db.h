#pragma once

#include "db/connection.h"
#include "db/upgrade.h"

#include <QString>
#include <QStringList>

class QTextStream;

// torvctl create-db --server HOST[:PORT] --name NAME [--root-user USER] [--account NAME]
// `args` are the words after the command name. The root password comes from the
// variable TORV_ROOT_PASSWORD or, when it is not set, from the first line of standard
// input. On success the new database's server, name, account and password are written
// into the SQL settings of the program folder. Exit code 0 on success.
int CtlCreateDb(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);

// torvctl upgrade: brings the database of the program folder's settings up to this
// build and prints each step run. `hooks` may bring the downloads and the program update
// (the settings' commission words are handled here). Exit code 0 when the database is
// current afterwards, 1 on a failure, 3 when the database is newer than the program.
int CtlUpgrade(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err,
               const UpgradeHooks& hooks = {});

// The SQL settings of the program folder (data/settings.ini); the rest of the file is kept.
DbSettings LoadSqlSettings(const QString& programFolder);
bool StoreSqlSettings(const QString& programFolder, const DbSettings& settings, QString* error = nullptr);
