#pragma once

#include <QStringList>

class Database;
class QTextStream;

// torvctl check [--repair]: the consistency check of the warehouse tables and the bank
// statements, run as administrator. One tab-separated line per finding (check, id,
// name, explanation); with --repair every repairable finding is repaired in one
// transaction (the rows first saved as SQL into backup/) and the lines carry the final
// texts. Exit status 0 nothing found, 1 findings, 2 wrong arguments, 3 a failure with
// nothing changed.
int CtlCheck(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlCheck(Database& db, const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
