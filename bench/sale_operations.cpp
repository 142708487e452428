/*
 * Adds three sale benchmarks. Two of them share a stored 200-line basket found by its name.
 * sale_basket cancels any earlier sale before each timed sell, and sale_cancel sells the lines
 * again before each timed cancel, so every run starts from the same state. The third sells one
 * unit of a well-stocked goods item directly and deletes that sale record before the next run. All
 * sales run under an admin session for user 1.
 */
#include "sale_operations.h"

#include "core/clock.h"
#include "core/session.h"
#include "counterparties/discount_cards.h"
#include "sales/basket.h"
#include "sales/sale.h"

#include <QSqlQuery>
#include <memory>

namespace {

Session Admin()
{
    Session s;
    s.CurrentUserId = 1;
    s.CurrentUserGroup = GroupAdmin;
    s.AdminMode = true;
    return s;
}

// A basket of `lines` goods that each have at least one unit free today (received
// before today, nothing reserved), one unit per line; made once and kept by its name.
int SaleBasket(OpContext& c, const QString& name, int lines)
{
    // Both basket operations use the name "bench-sale-200", so the first prepare creates the
    // basket and the later one reuses it.
    int id = c.db->scalar(QStringLiteral("SELECT id FROM korzsp WHERE name=? LIMIT 1"), {name}).toInt();
    if (id != 0)
        return id;
    id = int(c.db->insert(QStringLiteral("INSERT INTO korzsp (name, date, status, id_users, snds) VALUES (?, CURDATE(), 0, 1, 0)"),
                          {name}));
    // Picks goods received by today that have at least 2 units not yet sold and are not in any
    // basket of status 1 or 2, newest first. It adds up to `lines` of them, each at quantity 1 and
    // at its waybill price. When fewer goods qualify, the basket is shorter.
    c.db->exec(QStringLiteral(
                   "INSERT INTO korzina (id_korzsp, id_ttn, naim, serial, ed_izm, kolvo, cena, nds, garant) "
                   "SELECT ?, ttn.id, ttn.naim, '', 'шт.', 1, ttn.cena, 0, '' FROM ttn JOIN ttnsp ON ttnsp.id=ttn.idsp "
                   "JOIN sklad ON sklad.id_ttn=ttn.id WHERE ttnsp.date<=CURDATE() "
                   "AND ttn.kolvo-IFNULL((SELECT SUM(kol) FROM prodal WHERE prodal.id_ttn=ttn.id),0)>=2 "
                   "AND NOT EXISTS (SELECT 1 FROM korzina k JOIN korzsp b ON b.id=k.id_korzsp WHERE k.id_ttn=ttn.id "
                   "AND b.status IN (1,2)) ORDER BY ttn.id DESC LIMIT %1")
                   .arg(lines),
               {id});
    return id;
}

void Cancel(OpContext& c, int basketId)
{
    RunInTransaction(*c.db, Isolation::ReadCommitted, [&] { CancelBasketSale(*c.db, basketId); });
}

} // namespace

void AddSaleOperations(std::vector<BenchOperation>& ops)
{
    // Static, so the lambdas below can use it without capturing it, and it outlives this function.
    static SystemClock clock;
    auto basket = std::make_shared<int>(0);

    BenchOperation sell;
    sell.key = QStringLiteral("sale_basket");
    sell.title = QStringLiteral("Продать корзину (200 строк)");
    sell.prepare = [basket](OpContext& c) { *basket = SaleBasket(c, QStringLiteral("bench-sale-200"), 200); };
    // The basket is cancelled before each sell, so the timed sale always starts from an unsold
    // basket.
    sell.beforeEach = [basket](OpContext& c) { Cancel(c, *basket); };
    sell.run = [basket](OpContext& c) {
        OpRun r;
        const Session admin = Admin();
        BasketContext ctx{*c.db, admin, clock, c.ui};
        std::optional<BasketDraft> d = ReadStoredBasket(*c.db, *basket, Amount::fromInt(20));
        if (!d) {
            r.error = QStringLiteral("нет корзины");
            return r;
        }
        // Confirmation questions are answered yes only during the sale, then switched back off.
        c.ui.acceptQuestions = true;
        // Only the statements issued by SellBasket are counted.
        const quint64 before = c.db->statementCount();
        QList<UnsoldLine> unsold;
        const bool sold = SellBasket(ctx, *d, SaleCash, ActiveDiscountCard{}, unsold);
        r.statements = c.db->statementCount() - before;
        c.ui.acceptQuestions = false;
        // Reports the number of lines in the basket, including lines that failed to sell.
        r.rows = int(d->rows.size());
        if (!sold)
            r.error = QStringLiteral("не продано: %1 строк с ошибкой").arg(unsold.size());
        return r;
    };
    ops.push_back(sell);

    BenchOperation cancel;
    cancel.key = QStringLiteral("sale_cancel");
    cancel.title = QStringLiteral("Отменить продажу корзины (200 строк)");
    cancel.prepare = [basket](OpContext& c) { *basket = SaleBasket(c, QStringLiteral("bench-sale-200"), 200); };
    // The lines are cancelled and then sold again through SellLines inside a transaction. This
    // gives the timed cancel a fresh sale to undo; if the basket cannot be read, nothing is sold.
    cancel.beforeEach = [basket](OpContext& c) {
        Cancel(c, *basket);
        std::optional<BasketDraft> d = ReadStoredBasket(*c.db, *basket, Amount::fromInt(20));
        if (d)
            RunInTransaction(*c.db, Isolation::ReadCommitted, [&] { SellLines(*c.db, *d, SaleCash, 1, d->date, 0, 0); });
    };
    cancel.run = [basket](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        Cancel(c, *basket);
        r.statements = c.db->statementCount() - before;
        return r;
    };
    ops.push_back(cancel);

    auto goods = std::make_shared<int>(0);
    auto record = std::make_shared<int>(0);
    BenchOperation direct;
    direct.key = QStringLiteral("sale_direct");
    direct.title = QStringLiteral("Продать одну единицу товара (F6)");
    // Takes the newest goods item received by today with at least 5 unsold units. When none
    // exists, the value is 0.
    direct.prepare = [goods](OpContext& c) {
        *goods = c.db->scalar(QStringLiteral(
                                  "SELECT ttn.id FROM ttn JOIN ttnsp ON ttnsp.id=ttn.idsp JOIN sklad ON sklad.id_ttn=ttn.id "
                                  "WHERE ttnsp.date<=CURDATE() "
                                  "AND ttn.kolvo-IFNULL((SELECT SUM(kol) FROM prodal WHERE prodal.id_ttn=ttn.id),0)>=5 "
                                  "ORDER BY ttn.id DESC LIMIT 1"))
                     .toInt();
    };
    // Deletes the sale row the previous run created. Before the first run, the record is 0 and
    // nothing is deleted.
    direct.beforeEach = [record, goods](OpContext& c) {
        if (*record == 0)
            return;
        c.db->execute(QStringLiteral("DELETE FROM prodal WHERE id=?"), {*record});
        *record = 0;
    };
    direct.run = [record, goods](OpContext& c) {
        OpRun r;
        const Session admin = Admin();
        BasketContext ctx{*c.db, admin, clock, c.ui};
        const quint64 before = c.db->statementCount();
        *record = DirectSale(ctx, *goods, SaleCash, QDate::currentDate(), Amount::fromInt(1));
        r.statements = c.db->statementCount() - before;
        // DirectSale returning 0 means nothing was sold, and the run fails.
        if (*record == 0)
            r.error = QStringLiteral("не продано");
        return r;
    };
    ops.push_back(direct);
}
