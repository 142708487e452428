#pragma once

#include <QStringList>

class Database;
class QTextStream;

// torvctl nds-book --part 1|2 --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--only-private]: the rows of
// the NDS book for a period, tab-separated, with the "ВСЕГО" row last. `noVat` is
// "Работаем БЕЗ НДС". Exit status 0 on success, 1 on a database failure, 2 on wrong arguments.
int CtlVatBook(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
int CtlVatBook(Database& db, bool noVat, const QStringList& args, QTextStream& out, QTextStream& err);
