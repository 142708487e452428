#pragma once

#include <QStringList>

class Database;
class QTextStream;

// torvctl tax-books --year ГГГГ --quarter К [--store]: the tax books of a quarter (the text
// box and the declaration lines); without --store nothing is written. A question about an
// uncomputed previous year is answered "no". Exit status 0 on success, 1 on a database
// failure, 2 on wrong arguments.
int CtlTaxBooks(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlTaxBooks(Database& db, const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
