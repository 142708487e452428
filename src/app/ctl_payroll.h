#pragma once

#include <QDate>
#include <QStringList>

class Database;
class QTextStream;

// torvctl payroll-rates [ИМЯ ЗНАЧЕНИЕ [--from ДД.ММ.ГГГГ]]: lists the dated payroll rates,
// or dates a new one (from the first of the current month unless --from is given).
// Exit status 0 on success, 1 on a database error, 2 on wrong arguments.
int CtlPayrollRates(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlPayrollRates(Database& db, const QStringList& args, const QDate& today, QTextStream& out, QTextStream& err);
