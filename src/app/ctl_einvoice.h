#pragma once

#include <QStringList>

class Clock;
class Database;
class QTextStream;
class Amount;

// torvctl einvoice --basket N | --order N --out ФАЙЛ [--blank-code КОД]: the e-invoice file
// of a stored basket or order, loaded, built and checked as the command "Выгрузить в ЭСчФ"
// does. No questions: a plain-layout basket is declared at 0 %, the blank code is the one
// given or empty. Exit status 0 when written, 1 when refused or on a database or file
// error (the reason on stderr, nothing written), 2 on wrong arguments.
int CtlEInvoice(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlEInvoice(Database& db, const Clock& clock, bool noVat, const Amount& defaultRate, const QStringList& args,
                QTextStream& out, QTextStream& err);
