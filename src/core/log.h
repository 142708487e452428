#pragma once

#include <QString>

// Appends one line (time, user, operation, text) to data/torv.log under the program
// folder, so support can see what a user was shown. The file is rotated at 1 MiB
// (torv.log.1 keeps the previous one). Never throws.
void AppendLog(const QString& programFolder, const QString& user, const QString& operation, const QString& text);
