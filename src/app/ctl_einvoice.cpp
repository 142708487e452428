/*
 * Exports an e-invoice from the console. Parse turns the flag pairs into Arguments. The overload
 * that takes a database loads a basket or order invoice and saves it with SaveEInvoice. The
 * overload that takes a folder opens the database from the folder's settings and passes in the
 * server clock, the NoVat flag and the VAT rate.
 */
#include "app/ctl_einvoice.h"

#include "db/connection.h"
#include "db/server_clock.h"
#include "documents/einvoice_export.h"
#include "shell/settings.h"

#include <QTextStream>
#include <optional>

namespace {

const char* const kUsage = "Использование: torvctl einvoice --basket N | --order N --out ФАЙЛ [--blank-code КОД]\n"
                           "  электронный счёт-фактура (ЭСчФ) сохранённой корзины или заказа для портала.\n";

struct Arguments {
    int basket = 0, order = 0;
    QString path, blankCode;
};

// Reads the words strictly as name/value pairs. An odd count, an unknown or repeated name, a
// non-integer number, a missing --out, or no positive basket or order gives nullopt. --basket and
// --order exclude each other: "--basket 5 --order 7" fails because basket is already set when
// --order is read.
std::optional<Arguments> Parse(const QStringList& args)
{
    int basket = 0, order = 0;
    QString path, blankCode;
    bool ok = true;
    for (qsizetype i = 0; i < args.size() && ok; i += 2) {
        const QString& name = args[i];
        if (i + 1 >= args.size()) {
            ok = false;
            break;
        }
        const QString& value = args[i + 1];
        bool number = true;
        if (name == QLatin1String("--basket") && basket == 0 && order == 0)
            basket = value.toInt(&number);
        else if (name == QLatin1String("--order") && basket == 0 && order == 0)
            order = value.toInt(&number);
        else if (name == QLatin1String("--out") && path.isEmpty())
            path = value;
        else if (name == QLatin1String("--blank-code") && blankCode.isEmpty())
            blankCode = value;
        else
            ok = false;
        // A failed toInt on --basket or --order leaves number false, which ends the loop.
        ok = ok && number;
    }
    if (!ok || path.isEmpty() || (basket <= 0 && order <= 0))
        return std::nullopt;
    return Arguments{basket, order, path, blankCode};
}

} // namespace

int CtlEInvoice(Database& db, const Clock& clock, bool noVat, const Amount& defaultRate, const QStringList& args,
                QTextStream& out, QTextStream& err)
{
    const std::optional<Arguments> a = Parse(args);
    if (!a) {
        err << QString::fromUtf8(kUsage);
        return 2;
    }
    const int basket = a->basket, order = a->order;
    const QString& path = a->path;
    const QString& blankCode = a->blankCode;
    try {
        const QDate today = clock.today();
        // A basket takes the default VAT rate and the blank code; an order uses neither.
        const EInvoiceLoad load = basket > 0 ? LoadBasketInvoice(db, basket, defaultRate, noVat, blankCode, today)
                                             : LoadOrderInvoice(db, order, noVat, today);
        // With no invoice the loader's refusal is shown, or a fixed message about the missing
        // client when the refusal is empty.
        if (!load.invoice) {
            err << (load.refusal.isEmpty() ? QStringLiteral("Не выбран клиент: ЭСчФ не составить") : load.refusal)
                << '\n';
            return 1;
        }
        const QString error = SaveEInvoice(*load.invoice, path);
        if (!error.isEmpty()) {
            err << error << '\n';
            return 1;
        }
        out << QStringLiteral("Файл сохранён: %1 (ЭСчФ %2, строк: %3, сумма с НДС: %4)\n")
                   .arg(path, load.invoice->number)
                   .arg(load.invoice->items.size())
                   .arg(load.invoice->totalCostVat().toText(2));
        return 0;
    } catch (const DbError& e) {
        err << e.text() << '\n';
        return 1;
    }
}

int CtlEInvoice(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    // Arguments are parsed before settings are loaded, so wrong arguments exit with 2 without
    // touching the database; the inner overload parses them again.
    if (!Parse(args)) {
        err << QString::fromUtf8(kUsage);
        return 2;
    }
    Settings settings;
    settings.load(programFolder);
    try {
        // A DbError thrown while opening the database happens outside the inner overload's try, so
        // it is caught here.
        std::unique_ptr<Database> db = Database::open(settings.sqlSettings());
        return CtlEInvoice(*db, ServerClock(*db), settings.boolValue(SettingKey::NoVat), settings.rate(SettingKey::VatRate),
                           args, out, err);
    } catch (const DbError& e) {
        err << e.text() << '\n';
        return 1;
    }
}
