#pragma once

#include <QStringList>
#include <QTextStream>

// torvctl import-statements [--kind N] [FILE...]
//   Named files are read whole, each of kind N or of the kind its content shows; without
//   files, every ticked kind (or kind N) from the configured export folder with the usual
//   cut-off. Prints the report per file. Exit code 0 when everything was read, 1 when a
//   file or the database failed, 2 when some lines could not be read.
int CtlImportStatements(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
