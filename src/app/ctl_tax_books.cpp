/*
 * Computes a quarter's tax books from the console. It parses the year and quarter, then runs
 * RunTaxBooks with a StreamInteraction over the output streams and the server clock. It prints the
 * text box lines and, with --store, has the result written. The folder overload opens the database
 * from the settings.
 */
#include "app/ctl_tax_books.h"
#include "app/ctl_common.h"

#include "db/connection.h"
#include "db/server_clock.h"
#include "documents/tax_books.h"
#include "shell/settings.h"

#include <QTextStream>

namespace {

const char* const Usage = "Использование: torvctl tax-books --year ГГГГ --quarter 1..4 [--store]\n"
                          "  доходы, расходы и строки декларации за квартал; с --store расчёт записывается\n"
                          "  в книгу товаров и налоги (как кнопка «Учёт доходов и расходов»)\n";

} // namespace

int CtlTaxBooks(Database& db, const QStringList& argsIn, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    QStringList args = argsIn;
    // --store is removed first, so it may stand anywhere; the other words must form
    // --year/--quarter pairs.
    const bool store = args.removeAll(QStringLiteral("--store")) > 0;
    int year = 0, quarter = 0;
    while (!args.isEmpty()) {
        const QString key = args.takeFirst();
        if (args.isEmpty()) {
            err << Usage;
            return 2;
        }
        bool ok = false;
        const int value = args.takeFirst().toInt(&ok);
        if (!ok || (key != QStringLiteral("--year") && key != QStringLiteral("--quarter"))) {
            err << Usage;
            return 2;
        }
        (key == QStringLiteral("--year") ? year : quarter) = value;
    }
    // A repeated key keeps its last value; a key never given stays 0 and fails this range check.
    if (year < 1900 || year > 9999 || quarter < 1 || quarter > 4) {
        err << Usage;
        return 2;
    }
    Settings settings;
    settings.load(programFolder);
    try {
        ServerClock clock(db);
        StreamInteraction ui(out, err);
        // The store flag is passed through to RunTaxBooks, and the confirmation line is printed
        // only when it was set.
        const TaxRun run = RunTaxBooks(db, ui, clock, year, quarter, TaxOptionsOf(settings), store);
        for (const QString& line : run.tax.textBox)
            out << line << "\n";
        if (store)
            out << QStringLiteral("Записано: книга товаров и налоги за %1 год.").arg(year) << "\n";
        return 0;
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
}

int CtlTaxBooks(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    Settings settings;
    settings.load(programFolder);
    try {
        std::unique_ptr<Database> db = Database::open(settings.sqlSettings());
        return CtlTaxBooks(*db, args, programFolder, out, err);
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
}
