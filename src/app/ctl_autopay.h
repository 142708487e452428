#pragma once

#include <QStringList>

class Clock;
class Database;
class QTextStream;

// torvctl autopay waybills|invoices|orders|expenses [--year ГГГГ]: the automatic payment
// run of that kind of document ("АвтоОплата"), for the year (default: the server's) where
// the kind has one. Prints a row per document it paid ("id вид Оплачено ..."), then the
// totals; invoice lines that could not be sold go to stderr. Exit status 0 when the run
// finished (also when it found nothing), 1 on a database error, 2 on wrong arguments.
int CtlAutoPay(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlAutoPay(Database& db, const Clock& serverClock, const QStringList& args, QTextStream& out, QTextStream& err);
