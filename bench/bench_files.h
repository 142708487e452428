#pragma once

#include "db/connection.h"

#include <QMap>
#include <QString>

// The files of a benchmark data folder:
//   connection.ini  the program account of the benchmark database (0600)
//   client.cnf      the same for the mariadb client (0600)
//   generation.txt  what the generator made and how long it took
//   program/        the program folder the operations use (backup/, data/torv.log)
namespace BenchFiles {

QString ConnectionFile(const QString& folder);
QString ClientOptionsFile(const QString& folder);
QString GenerationFile(const QString& folder);
QString ProgramFolder(const QString& folder);

// key=value lines; false when the file is missing or unreadable.
bool ReadValues(const QString& path, QMap<QString, QString>& values);
// Written whole and readable by the owner only. False with the reason in *error.
bool WritePrivate(const QString& path, const QByteArray& content, QString* error);

bool ReadConnection(const QString& folder, DbSettings& settings);
bool WriteConnection(const QString& folder, const DbSettings& settings, QString* error);

} // namespace BenchFiles
