#include "db/connection.h"
#include "sales/sale.h"

// Stands in for the sale of a paid invoice until the sales code provides it: it only
// closes the invoice. The real definition replaces this weak one at link time.
__attribute__((weak)) QList<UnsoldLine> SellInvoiceOnPayment(Database& db, int basketId, const QDate&)
{
    db.exec(QStringLiteral("UPDATE korzsp SET status=3 WHERE id=? AND status<>3"), {basketId});
    return {};
}
