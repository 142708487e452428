#pragma once

#include "update/file_ops.h"

#include <QByteArray>
#include <QString>

// The program's executable and the two names beside it in the program folder.
namespace ProgramFileName {
inline const QString Current = QStringLiteral("torv");
inline const QString Downloaded = QStringLiteral("new_torv"); // a download not yet in place, or the build rolled back
inline const QString Previous = QStringLiteral("old_torv");   // the build the last update replaced
} // namespace ProgramFileName

// Puts `program` (already verified) in place as the folder's executable and keeps the
// running build as the previous one. The executable's name never goes missing: the new
// file is renamed over it in one step, and any failing step leaves the running build
// where it was. Returns an empty text on success, else what failed.
QString InstallProgram(FileOps& ops, const QString& folder, const QByteArray& program);

// Puts the previous build back in place; the build taken out is kept as the downloaded
// one and the previous stays, so the rollback can be repeated. Returns an empty text on
// success, else what failed (the executable is then unchanged).
QString RestorePreviousProgram(FileOps& ops, const QString& folder);

// Starts the folder's executable by its absolute path as a separate process.
bool StartProgramDetached(const QString& folder);
