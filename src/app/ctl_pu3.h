#pragma once

#include <QStringList>

class Clock;
class Database;
class QTextStream;
struct Pu3Options;

// torvctl pu3 --year ГГГГ --quarter К --out ФАЙЛ: the social-fund quarterly file, built
// as the "ПУ-3" button builds it. Problems go to stderr and nothing is written; months
// with pay but no salary are named on stderr and the file is written without them.
// Exit status 0 when written, 1 when refused or on a database or file error, 2 on wrong
// arguments.
int CtlPu3(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlPu3(Database& db, const Clock& clock, const Pu3Options& options, const QStringList& args, QTextStream& out,
           QTextStream& err);
