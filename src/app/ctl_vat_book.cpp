/*
 * Prints a VAT book as tab-separated text: part 1 lists purchases and part 2 lists sales over a
 * date range. ParseArgs validates the flags. The database overload prints a header line, one line
 * per row and a closing line for the book's total, using PrintPurchase or PrintSale, whose cell
 * order matches the header. The folder overload checks the arguments before opening the database
 * and passes the NoVat setting.
 */
#include "app/ctl_vat_book.h"
#include "app/ctl_common.h"

#include "db/connection.h"
#include "documents/tax_book_data.h"
#include "shell/settings.h"

#include <QTextStream>
#include <optional>

namespace {

const char* const Usage =
    "Использование: torvctl nds-book --part 1|2 --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--only-private]\n"
    "  --part 1        часть I: накладные и расходы за период (НДС при приобретении)\n"
    "  --part 2        часть II: продажи за период (касса по дням, проданные счета, заказы юрлиц)\n"
    "  --only-private  часть II только с продажами физическим лицам (без счетов и заказов)\n";

// Amounts in the book are written with two decimals.
QString Money(const Amount& a) { return a.toText(2); }

void PrintPurchase(QTextStream& out, const VatPurchaseRow& r)
{
    // Fifteen cells in the order of the part 1 header; a change here must be matched in that
    // header.
    const QStringList cells = {r.document,         r.documentDate,           r.payments,          r.eInvoiceDate,
                               r.eInvoiceNumber,   r.supplier,               r.supplierUnp,       Money(r.total),
                               Money(r.rate20.net), Money(r.rate20.vat),     Money(r.rate10.net), Money(r.rate10.vat),
                               Money(r.otherRates.net), Money(r.otherRates.vat), Money(r.zeroRate)};
    out << cells.join(QLatin1Char('\t')) << '\n';
}

void PrintSale(QTextStream& out, const VatSaleRow& r)
{
    // Thirteen cells; here the 0% column precedes the other rates, as in the part 2 header.
    const QStringList cells = {r.document,          r.buyer,               r.buyerUnp,          r.paymentDate,
                               Money(r.total),      Money(r.rate20.net),   Money(r.rate20.vat), Money(r.rate10.net),
                               Money(r.rate10.vat), Money(r.zeroRate),     Money(r.otherRates.net),
                               Money(r.otherRates.vat), Money(r.exempt)};
    out << cells.join(QLatin1Char('\t')) << '\n';
}

struct VatBookArgs {
    int part = 0;
    QDate from, to;
    bool onlyPrivate = false;
};

// Takes the list by value, so removing --only-private does not alter the caller's arguments.
std::optional<VatBookArgs> ParseArgs(QStringList args)
{
    VatBookArgs a;
    a.onlyPrivate = args.removeAll(QStringLiteral("--only-private")) > 0;
    // Once the flag is removed the rest must be key/value pairs; an odd count is rejected before
    // at(i + 1) could run past the end.
    if (args.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString& key = args.at(i);
        const QString& value = args.at(i + 1);
        if (key == QStringLiteral("--part"))
            a.part = value == QStringLiteral("1") ? 1 : value == QStringLiteral("2") ? 2 : -1;
        else if (key == QStringLiteral("--from"))
            a.from = CtlDate(value);
        else if (key == QStringLiteral("--to"))
            a.to = CtlDate(value);
        else
            return std::nullopt;
    }
    // The range may be a single day, with to equal to from; --only-private is accepted only with
    // part 2.
    if (a.part < 1 || !a.from.isValid() || !a.to.isValid() || a.to < a.from || (a.onlyPrivate && a.part != 2))
        return std::nullopt;
    return a;
}

} // namespace

int CtlVatBook(Database& db, bool noVat, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const std::optional<VatBookArgs> a = ParseArgs(args);
    if (!a) {
        err << Usage;
        return 2;
    }
    const QDate from = a->from, to = a->to;
    try {
        if (a->part == 1) {
            out << "Документ\tДата\tОплата\tДата ЭСчФ\tНомер ЭСчФ\tПоставщик\tУНП\tС НДС\t20% без НДС\t20% НДС\t"
                   "10% без НДС\t10% НДС\tиные без НДС\tиные НДС\tБез НДС\n";
            const VatPurchaseBook book = LoadVatPurchaseBook(db, from, to);
            for (const VatPurchaseRow& r : book.rows)
                PrintPurchase(out, r);
            // The total row is printed last, with the same formatter as the rows.
            PrintPurchase(out, book.total);
        } else {
            out << "Документ\tПокупатель\tУНП\tДата оплаты\tС НДС\t20% без НДС\t20% НДС\t10% без НДС\t10% НДС\t0%\t"
                   "иные без НДС\tиные НДС\tОсвобождено\n";
            // onlyPrivate and noVat are used only for the sales part.
            const VatSaleBook book = LoadVatSaleBook(db, from, to, a->onlyPrivate, noVat);
            for (const VatSaleRow& r : book.rows)
                PrintSale(out, r);
            PrintSale(out, book.total);
        }
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
    return 0;
}

int CtlVatBook(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    // Arguments are checked before settings are loaded, so a usage error exits with 2 without a
    // connection.
    if (!ParseArgs(args)) {
        err << Usage;
        return 2;
    }
    Settings settings;
    settings.load(programFolder);
    try {
        std::unique_ptr<Database> db = Database::open(settings.sqlSettings());
        return CtlVatBook(*db, settings.boolValue(SettingKey::NoVat), args, out, err);
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
}
