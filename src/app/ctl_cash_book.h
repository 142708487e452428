#pragma once

#include <QStringList>

class Database;
class QTextStream;

// torvctl cash-book export С ПО [--out ФАЙЛ] | check | rko ГОД: the book of a period as a
// spreadsheet, the check of its running figures, the year's cash expense orders.
// Exit status 0 on success, 1 on a failure or (check) a broken chain, 2 on wrong arguments.
int CtlCashBook(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlCashBook(Database& db, const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
