/*
 * Benchmarks loading the two parts of the NDS book over one whole calendar year. Both prepare
 * steps compute the same year from sale dates into one shared int. Each run reports the rows
 * loaded and the statements issued.
 */
#include "vat_book_operations.h"

#include "documents/tax_book_data.h"

#include <memory>

namespace {

// The last year the data covers whole: the year before its newest sale (or that year when
// the data holds only one).
int LastFullYear(Database& db)
{
    const QVariant newest = db.scalar(QStringLiteral("SELECT MAX(dateprod) FROM prodal"));
    const QVariant oldest = db.scalar(QStringLiteral("SELECT MIN(dateprod) FROM prodal"));
    // With sales from 2021 to 2024 the result is 2023. With sales only in 2024 it is 2024. With no
    // sales at all it is the current year.
    const int last = newest.toDate().isValid() ? newest.toDate().year() : QDate::currentDate().year();
    const int first = oldest.toDate().isValid() ? oldest.toDate().year() : last;
    return last > first ? last - 1 : last;
}

} // namespace

std::vector<BenchOperation> VatBookOperations()
{
    std::vector<BenchOperation> ops;
    auto year = std::make_shared<int>(0);
    {
        BenchOperation op;
        op.key = QStringLiteral("vat_book_1");
        op.title = QStringLiteral("Книга НДС ч. I за год");
        op.prepare = [year](OpContext& c) { *year = LastFullYear(*c.db); };
        op.run = [year](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            // The period runs from 1 January to 31 December of the chosen year.
            const VatPurchaseBook book = LoadVatPurchaseBook(*c.db, QDate(*year, 1, 1), QDate(*year, 12, 31));
            r.rows = int(book.rows.size());
            r.statements = c.db->statementCount() - before;
            return r;
        };
        ops.push_back(op);
    }
    {
        BenchOperation op;
        op.key = QStringLiteral("vat_book_2");
        op.title = QStringLiteral("Книга НДС ч. II за год");
        op.prepare = [year](OpContext& c) { *year = LastFullYear(*c.db); };
        op.run = [year](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            const VatSaleBook book = LoadVatSaleBook(*c.db, QDate(*year, 1, 1), QDate(*year, 12, 31), false, false);
            // The row count is read before the statement count, but it issues no query, so the
            // count is unaffected.
            r.rows = int(book.rows.size());
            r.statements = c.db->statementCount() - before;
            return r;
        };
        ops.push_back(op);
    }
    return ops;
}
