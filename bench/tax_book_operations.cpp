#include "tax_book_operations.h"

#include "db/server_clock.h"
#include "documents/tax_books.h"

#include <memory>

namespace {

struct TaxTarget {
    int year = 0;
    TaxOptions options;
};

// The latest year with waybills; the year before gets its book first, so that the carry-over
// is read as in a business that keeps its books (and nothing is asked).
void ChooseYear(OpContext& c, TaxTarget& t)
{
    const QDate last = c.db->scalar(QStringLiteral("SELECT MAX(date) FROM ttnsp")).toDate();
    if (!last.isValid())
        throw DbError(QStringLiteral("нет ТТН"));
    t.year = last.year();
    t.options.noVat = false; // the payer: the NDS sums are read as well
    const TaxInputs previous = LoadTaxInputs(*c.db, t.year - 1, t.options);
    StoreGoodsBook(*c.db, CalcGoodsBook(previous));
}

} // namespace

BenchOperation TaxGoodsBookOperation()
{
    auto target = std::make_shared<TaxTarget>();
    BenchOperation op;
    op.key = QStringLiteral("tax_goods_book");
    op.title = QStringLiteral("КУДиР: книга товаров за год");
    op.prepare = [target](OpContext& c) { ChooseYear(c, *target); };
    op.run = [target](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            const TaxInputs in = LoadTaxInputs(*c.db, target->year, target->options);
            const GoodsBook g = CalcGoodsBook(in);
            StoreGoodsBook(*c.db, g);
            r.rows = int(g.lines.size());
        });
    };
    return op;
}

BenchOperation TaxQuarterFourOperation()
{
    auto target = std::make_shared<TaxTarget>();
    BenchOperation op;
    op.key = QStringLiteral("tax_quarter4");
    op.title = QStringLiteral("КУДиР: налог за 4 квартал (с книгой товаров)");
    op.prepare = [target](OpContext& c) { ChooseYear(c, *target); };
    op.run = [target](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            ServerClock clock(*c.db);
            const TaxRun run = RunTaxBooks(*c.db, c.ui, clock, target->year, 4, target->options, true);
            r.rows = int(run.tax.book.size());
        });
    };
    return op;
}
