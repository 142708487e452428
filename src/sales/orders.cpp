/*
 * Carries out the changes to orders and their works: saving, removing, moving and deleting works,
 * creating orders, saving the order window, setting the status and payment, and deleting orders.
 * Where the window's view may be stale, the rights and state checks run twice. They run first on
 * what was read, to answer early, and again inside one transaction on rows locked with SELECT ...
 * FOR UPDATE, because another workstation may have changed them meanwhile. Guarded runs such a
 * transaction and turns a returned refusal text into a rollback and a message. MoveLooseWorks
 * instead throws WorkTaken. After a change to an order's works, RecomputeOrderTotal rewrites the
 * stored total inside the same transaction.
 */
#include "sales/orders.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "counterparties/discount_cards.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "sales/order_texts.h"

#include <QRandomGenerator>

namespace {

// Length limit for a work's name and note and for an order's description; it matches the TooLong
// text.
constexpr int MaxText = 255;

// Amounts are bound to the SQL as plain decimal text with two places.
QString Money(const Amount& a) { return a.toPlainText(2); }

// The order's stored state, read under lock inside the writing transaction.
struct LockedOrder {
    // When false, no row was found and every other field keeps its default.
    bool found = false;
    int status = 0;
    int ownerId = 0;
    int clientId = 0;
    QDate date;
    QDate paidDate;
    Amount total;
};

// The FOR UPDATE lock lasts only until the enclosing transaction ends, so this is called inside
// RunInTransaction. All later checks read this locked copy, not the window's data.
LockedOrder LockOrder(Database& db, int orderId)
{
    LockedOrder o;
    QSqlQuery q = db.exec(QStringLiteral("SELECT status,id_users,id_klients,datezak,dateoplati,stoim FROM zakazi "
                                         "WHERE id=? FOR UPDATE"),
                          {orderId});
    if (!q.next())
        return o;
    o.found = true;
    o.status = q.value(0).toInt();
    o.ownerId = q.value(1).toInt();
    o.clientId = q.value(2).toInt();
    o.date = q.value(3).toDate();
    o.paidDate = q.value(4).toDate();
    o.total = AmountValue(q, 5);
    return o;
}

// The rules every change of an order's works or client applies to the stored order.
QString EditRefusal(const OrderContext& c, const LockedOrder& o, int orderId, bool needClient = true)
{
    if (!o.found)
        return OrderText::OrderGone.arg(orderId);
    if (OrderClosed(o.status) && !IsAdmin(c.session))
        return OrderText::ClosedAdminOnly;
    if (IsTrainee(c.session) && o.ownerId != c.session.CurrentUserId)
        return OrderText::TraineeOtherOrder;
    if (needClient && o.clientId == 0)
        return OrderText::NoClient;
    return {};
}

struct LockedWork {
    bool found = false;
    int orderId = 0;
    int clientId = 0;
    int userId = 0;
};

// Locks the work row the same way LockOrder locks the order, for the rest of the transaction.
LockedWork LockWork(Database& db, int workId)
{
    LockedWork w;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id_zak,id_klients,id_users FROM rabota WHERE id=? FOR UPDATE"), {workId});
    if (!q.next())
        return w;
    w.found = true;
    w.orderId = q.value(0).toInt();
    w.clientId = q.value(1).toInt();
    w.userId = q.value(2).toInt();
    return w;
}

// The refusal for changing a work of order `orderId` (0: the works tab) under lock; the
// work must still be where the window saw it.
QString WorkRefusal(OrderContext& c, int workId, int orderId, bool deleting)
{
    if (orderId != 0) {
        const QString r = EditRefusal(c, LockOrder(c.db, orderId), orderId);
        if (!r.isEmpty())
            return r;
    }
    if (workId == 0)
        return {};
    const LockedWork w = LockWork(c.db, workId);
    if (!w.found || w.orderId != orderId)
        return OrderText::WorkGone.arg(workId);
    if (orderId == 0 && IsTrainee(c.session) && w.userId != c.session.CurrentUserId)
        return deleting ? OrderText::TraineeDeleteOther : OrderText::TraineeOtherWork;
    return {};
}

// Runs `work` in one transaction; a refusal it returns is shown after the rollback.
bool Guarded(OrderContext& c, const std::function<QString()>& work, bool asError = false)
{
    QString refusal;
    struct Refused {};
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            refusal = work();
            if (!refusal.isEmpty())
                throw Refused{};
        });
    } catch (const Refused&) {
    }
    if (refusal.isEmpty())
        return true;
    if (asError)
        c.ui.notify(OrderText::ErrorTitle, refusal);
    else
        c.ui.information(OrderText::InfoTitle, refusal);
    return false;
}

// An invalid date, such as a NULL payment date, counts as open, so it never blocks a change.
bool OpenPeriod(const OrderContext& c, const QDate& date)
{
    return !date.isValid() || InOpenPeriod(c.session, date, c.clock);
}

} // namespace

// A status outside the known names shows as its number, for example 7 gives "7".
QString OrderStatusName(int status)
{
    const QStringList names = OrderText::StatusNames();
    return status >= 0 && status < names.size() ? names[status] : QString::number(status);
}

// Sets the total to the sum of price × quantity over the works whose id_zak is this order. With no
// works, IFNULL makes it 0. For example, works of 2×50 and 1×30 give 130. The nds column plays no
// part.
void RecomputeOrderTotal(Database& db, int orderId)
{
    db.execute(QStringLiteral("UPDATE zakazi SET stoim=IFNULL((SELECT SUM(stoim*kolvo) FROM rabota "
                              "WHERE rabota.id_zak=zakazi.id),0) WHERE id=?"),
               {orderId});
}

// Draws 0..9999 from the system generator and writes it as decimal text without leading zeros, for
// example 42 gives "42".
QString NewOrderPassword()
{
    return QString::number(QRandomGenerator::system()->bounded(10000));
}

// ---- works ----

QString CheckWorkInput(const WorkInput& w)
{
    if (w.quantity < 1 || w.quantity > 9999)
        return OrderText::BadQuantity;
    if (w.price < Amount() || w.price > Amount::fromDecimalText(u"99999999.99")
        || RoundHalfUp(w.price, -2) != w.price)
        return OrderText::BadPrice;
    if (w.rate < Amount() || w.rate >= Amount::fromInt(100) || RoundHalfUp(w.rate, -2) != w.rate)
        return OrderText::BadRate;
    if (w.name.size() > MaxText || w.note.size() > MaxText)
        return OrderText::TooLong;
    return {};
}

// Checks the input before opening any transaction. A work inside an order takes the stored client
// of the locked order; a works-tab work needs a client from the window. A new work is inserted
// with id_zak = orderId (0 on the works tab), the current user and today's date. Returns the work
// id, or nullopt after a validation message or a refusal.
std::optional<int> SaveWork(OrderContext& c, const WorkInput& w)
{
    if (w.name.trimmed().isEmpty()) {
        c.ui.information(OrderText::InfoTitle, OrderText::NeedName);
        return std::nullopt;
    }
    if (const QString bad = CheckWorkInput(w); !bad.isEmpty()) {
        c.ui.information(OrderText::InfoTitle, bad);
        return std::nullopt;
    }
    int id = w.workId;
    const bool ok = Guarded(c, [&]() -> QString {
        int client = w.clientId;
        if (w.orderId != 0) {
            const LockedOrder o = LockOrder(c.db, w.orderId);
            if (QString r = EditRefusal(c, o, w.orderId); !r.isEmpty())
                return r;
            client = o.clientId; // the stored client, whatever the window shows
        } else if (client == 0) {
            return OrderText::NoClient;
        }
        if (w.workId != 0) {
            if (QString r = WorkRefusal(c, w.workId, w.orderId, false); !r.isEmpty())
                return r;
            // The client column is rewritten too, so an order work always follows the order's
            // stored client.
            c.db.execute(QStringLiteral("UPDATE rabota SET naim=?,kolvo=?,stoim=?,nds=?,dopinf=?,id_klients=? WHERE id=?"),
                         {w.name, w.quantity, Money(w.price), Money(w.rate), w.note, client, w.workId});
            id = w.workId;
        } else {
            id = int(c.db.insert(QStringLiteral("INSERT INTO rabota (id_zak,id_klients,id_users,naim,kolvo,stoim,nds,dopinf,date) "
                                                "VALUES (?,?,?,?,?,?,?,?,?)"),
                                 {w.orderId, client, c.session.CurrentUserId, w.name, w.quantity, Money(w.price),
                                  Money(w.rate), w.note, c.clock.today()}));
        }
        // Only works inside an order affect a stored total.
        if (w.orderId != 0)
            RecomputeOrderTotal(c.db, w.orderId);
        return {};
    });
    return ok ? std::optional<int>(id) : std::nullopt;
}

// Only orders of legal clients may lose works. The removed work becomes a loose work of the same
// client, so it then appears in LooseWorks.
bool RemoveWorkFromOrder(OrderContext& c, int workId, int orderId)
{
    return Guarded(c, [&]() -> QString {
        if (QString r = WorkRefusal(c, workId, orderId, false); !r.isEmpty())
            return r;
        if (OrderClientType(c.db, orderId) != ClientLegal)
            return OrderText::NotForPrivate;
        // The AND id_zak=? condition limits the change to the work still being in this order,
        // which WorkRefusal has just checked under lock.
        c.db.execute(QStringLiteral("UPDATE rabota SET id_zak=0 WHERE id=? AND id_zak=?"), {workId, orderId});
        RecomputeOrderTotal(c.db, orderId);
        return {};
    });
}

// On the works tab, a trainee is refused a foreign work before the confirmation is asked. A work
// that no longer exists skips this early check and is reported as WorkGone inside the transaction.
bool DeleteWork(OrderContext& c, int workId, int orderId)
{
    if (orderId == 0 && IsTrainee(c.session)) {
        // The works tab answers a trainee's foreign work before asking.
        const QVariant owner = c.db.scalar(QStringLiteral("SELECT id_users FROM rabota WHERE id=?"), {workId});
        if (owner.isValid() && owner.toInt() != c.session.CurrentUserId) {
            c.ui.notify(OrderText::ErrorTitle, OrderText::TraineeDeleteOther);
            return false;
        }
    }
    if (!c.ui.yesNo(OrderText::Attention, OrderText::DeleteQuestion))
        return false;
    return Guarded(c, [&]() -> QString {
        if (QString r = WorkRefusal(c, workId, orderId, true); !r.isEmpty())
            return r;
        // Deletes only while the work is still where the window saw it.
        c.db.execute(QStringLiteral("DELETE FROM rabota WHERE id=? AND id_zak=?"), {workId, orderId});
        if (orderId != 0)
            RecomputeOrderTotal(c.db, orderId);
        return {};
    });
}

// The target client must be a legal entity. The work becomes a loose work of that client
// (id_zak=0), and the order it leaves gets its total recomputed.
bool MoveWorkToClient(OrderContext& c, int workId, int orderId, int clientId)
{
    if (ClientType(c.db, clientId) != ClientLegal) {
        c.ui.information(OrderText::InfoTitle, OrderText::MoveLegalOnly);
        return false;
    }
    return Guarded(c, [&]() -> QString {
        if (QString r = WorkRefusal(c, workId, orderId, false); !r.isEmpty())
            return r;
        c.db.execute(QStringLiteral("UPDATE rabota SET id_zak=0, id_klients=? WHERE id=? AND id_zak=?"),
                     {clientId, workId, orderId});
        if (orderId != 0)
            RecomputeOrderTotal(c.db, orderId);
        return {};
    });
}

// ---- orders ----

int NewOrder(OrderContext& c)
{
    // Deletes this user's orders that still have no client, then inserts a fresh one: today's
    // date, total 0, no payment date, client 0, status 0 and a new password. Runs without Guarded,
    // so database errors reach the caller. Returns the new id.
    int id = 0;
    RunInTransaction(c.db, [&] {
        // Only this user's own abandoned orders: another workstation may be filling one in.
        c.db.execute(QStringLiteral("DELETE FROM zakazi WHERE id_klients=0 AND id_users=?"), {c.session.CurrentUserId});
        id = int(c.db.insert(QStringLiteral("INSERT INTO zakazi (datezak,stoim,dateoplati,id_klients,id_users,status,pass) "
                                            "VALUES (?,0,NULL,0,?,0,?)"),
                             {c.clock.today(), c.session.CurrentUserId, NewOrderPassword()}));
    });
    return id;
}

// Returns nullopt when the order is gone. Client name, phone and type are filled only when a
// client is set. Works come newest first, with each sum computed as price × quantity.
std::optional<OrderWindowData> LoadOrderWindow(Database& db, int orderId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT z.id_klients,z.dopinf,z.pass,z.id_users,z.datezak,z.dateoplati,z.status,"
                                         "z.stoim,(SELECT name FROM users WHERE users.id=z.id_users) "
                                         "FROM zakazi z WHERE z.id=?"),
                          {orderId});
    if (!q.next())
        return std::nullopt;
    OrderWindowData d;
    d.id = orderId;
    d.clientId = q.value(0).toInt();
    d.description = q.value(1).toString();
    d.password = q.value(2).toString();
    d.ownerId = q.value(3).toInt();
    d.date = q.value(4).toDate();
    d.paidDate = q.value(5).toDate();
    d.status = q.value(6).toInt();
    d.total = AmountValue(q, 7);
    d.ownerName = q.value(8).toString();
    if (d.clientId != 0) {
        d.clientName = ClientDisplayName(db, d.clientId);
        d.clientPhone = QStringLiteral("Телефон ") + ClientPhone(db, d.clientId);
        d.clientType = ClientType(db, d.clientId);
    }
    QSqlQuery w = db.exec(QStringLiteral("SELECT id,date,naim,kolvo,stoim,nds,dopinf,id_users FROM rabota WHERE id_zak=? "
                                         "ORDER BY date DESC, id DESC"),
                          {orderId});
    while (w.next()) {
        OrderWork r;
        r.id = w.value(0).toInt();
        r.date = w.value(1).toDate();
        r.name = w.value(2).toString();
        r.quantity = w.value(3).toInt();
        r.price = AmountValue(w, 4);
        r.rate = AmountValue(w, 5);
        r.note = w.value(6).toString();
        r.userId = w.value(7).toInt();
        r.sum = r.price * r.quantity;
        d.works.append(r);
    }
    return d;
}

// Rounds half up to two places. For example, 10 % of 1234.50 is 123.45, and 15 % of 0.10 is 0.015,
// which rounds to 0.02.
Amount OrderDiscount(const Amount& total, int percent)
{
    return RoundHalfUp(total * Amount::fromInt(percent) / Amount::fromInt(100), -2);
}

QString OrderTotalText(const Amount& total)
{
    return QStringLiteral("Стоимость: ") + total.toGroupedText(2) + QStringLiteral(" руб.");
}

// A percent of 0 gives an empty text. Otherwise the price after the discount and the discount
// itself are joined by a carriage return.
QString OrderDiscountText(const Amount& total, int percent)
{
    if (percent == 0)
        return {};
    const Amount d = OrderDiscount(total, percent);
    return QStringLiteral("Со скидкой: ") + (total - d).toGroupedText(2) + QStringLiteral(" руб.\r-> Скидка ")
        + d.toGroupedText(2) + QStringLiteral(" руб.");
}

// Shows "--" when the query gives no valid value.
QString WorkAuthorText(Database& db, int workId)
{
    const QVariant n = db.scalar(QStringLiteral("SELECT (SELECT name FROM users WHERE users.id=rabota.id_users) FROM rabota WHERE id=?"),
                                 {workId});
    return QStringLiteral("Внёс: ") + (n.isValid() ? n.toString() : QStringLiteral("--"));
}

// Refuses without any message when the order is gone, when it is closed and the user is not an
// admin, or when a trainee does not own it. Once three or more documents were made and the status
// is below invoiced, it offers to switch to "Выставлен счет". Inside the transaction, only the
// fields that differ from the loaded values are written. After the transaction the loaded values
// are updated, so a second call writes nothing. Returns whether any field was written.
bool OrderSaveOnClose(OrderContext& c, OrderWindowState& s)
{
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT status,id_users FROM zakazi WHERE id=?"), {s.orderId});
    if (!q.next())
        return false;
    const int status = q.value(0).toInt();
    const int owner = q.value(1).toInt();
    if ((OrderClosed(status) && !IsAdmin(c.session)) || (IsTrainee(c.session) && owner != c.session.CurrentUserId))
        return false;
    bool toInvoiced = false;
    if (s.documentsMade >= 3 && status < OrderInvoiced)
        toInvoiced = c.ui.yesNo(OrderText::Attention, OrderText::InvoicedQuestion);
    // A password over 10 characters or a description over MaxText stops the save before anything
    // is written.
    if (s.password.size() > 10 || s.description.size() > MaxText) {
        c.ui.information(OrderText::InfoTitle, OrderText::TooLong);
        return false;
    }
    bool wrote = false;
    RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
        // Starts false each time the transaction body runs.
        wrote = false;
        const LockedOrder o = LockOrder(c.db, s.orderId);
        // If the order vanished or was closed meanwhile, nothing is written and the total is not
        // recomputed.
        if (!o.found || (OrderClosed(o.status) && !IsAdmin(c.session)))
            return;
        if (toInvoiced && o.status < OrderInvoiced) {
            c.db.execute(QStringLiteral("UPDATE zakazi SET status=2 WHERE id=?"), {s.orderId});
            wrote = true;
        }
        // A client id of 0 is never written, so saving cannot detach an order from its client.
        if (s.clientId != s.loadedClientId && s.clientId != 0) {
            c.db.execute(QStringLiteral("UPDATE zakazi SET id_klients=? WHERE id=?"), {s.clientId, s.orderId});
            wrote = true;
        }
        if (s.password != s.loadedPassword) {
            c.db.execute(QStringLiteral("UPDATE zakazi SET pass=? WHERE id=?"), {s.password, s.orderId});
            wrote = true;
        }
        if (s.description != s.loadedDescription) {
            c.db.execute(QStringLiteral("UPDATE zakazi SET dopinf=? WHERE id=?"), {s.description, s.orderId});
            wrote = true;
        }
        // Runs on every save, even when no field changed.
        RecomputeOrderTotal(c.db, s.orderId);
    });
    // The document count resets only when the user agreed to switch, even if the locked order was
    // already invoiced.
    if (toInvoiced)
        s.documentsMade = 0;
    if (s.clientId != 0)
        s.loadedClientId = s.clientId;
    s.loadedPassword = s.password;
    s.loadedDescription = s.description;
    return wrote;
}

// The AND id_klients=0 condition keeps an order that got a client meanwhile. The function returns
// true after the confirmation even when no row was deleted.
bool CloseOrderWithoutClient(OrderContext& c, int orderId)
{
    if (!c.ui.yesNo(OrderText::Attention, OrderText::NoClientDelete))
        return false;
    RunInTransaction(c.db, [&] {
        // Works cannot be added to a client-less order, so there is nothing else to remove.
        c.db.execute(QStringLiteral("DELETE FROM zakazi WHERE id=? AND id_klients=0"), {orderId});
    });
    return true;
}

// Only an admin with a valid date may change the order date; false means nothing was written. The
// update runs outside any transaction or lock.
bool ChangeOrderDate(OrderContext& c, int orderId, const QDate& date)
{
    if (!IsAdmin(c.session) || !date.isValid())
        return false;
    c.db.execute(QStringLiteral("UPDATE zakazi SET datezak=? WHERE id=?"), {date, orderId});
    return true;
}

namespace {

// Carries the id of the first work that could not be moved, for the WorkTaken message.
struct WorkTaken {
    int workId;
};

// Puts the ticked loose works of `clientId` into `orderId`; a work another workstation took
// meanwhile throws WorkTaken (the transaction rolls back).
void MoveLooseWorks(Database& db, int clientId, int orderId, const QList<int>& workIds)
{
    QList<int> ids = workIds;
    std::sort(ids.begin(), ids.end());
    for (int w : ids) {
        if (db.execute(QStringLiteral("UPDATE rabota SET id_zak=? WHERE id=? AND id_zak=0 AND id_klients=?"),
                       {orderId, w, clientId})
            != 1)
            throw WorkTaken{w};
    }
    RecomputeOrderTotal(db, orderId);
}

} // namespace

// Creates the order directly with status 2, "Выставлен счет", for the given client. If a work was
// taken meanwhile, WorkTaken leaves the transaction, so the inserted order disappears along with
// the moves. Returns the new order id.
std::optional<int> MakeOrderFromWorks(OrderContext& c, int clientId, const QList<int>& workIds)
{
    if (workIds.isEmpty()) {
        c.ui.notify(OrderText::InfoTitle, OrderText::NoWorkTicked);
        return std::nullopt;
    }
    if (clientId == 0) {
        c.ui.information(OrderText::InfoTitle, OrderText::NoClient);
        return std::nullopt;
    }
    int id = 0;
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            id = int(c.db.insert(QStringLiteral("INSERT INTO zakazi (datezak,stoim,dateoplati,id_klients,id_users,status,pass) "
                                                "VALUES (?,0,NULL,?,?,2,?)"),
                                 {c.clock.today(), clientId, c.session.CurrentUserId, NewOrderPassword()}));
            MoveLooseWorks(c.db, clientId, id, workIds);
        });
    } catch (const WorkTaken& t) {
        c.ui.information(OrderText::InfoTitle, OrderText::WorkTaken.arg(t.workId));
        return std::nullopt;
    }
    return id;
}

// Under the lock, the target order must still exist, must not be closed even for an admin, must
// belong to clientId, and must be owned by the user if the user is a trainee. WorkTaken is not a
// refusal text, so it passes through Guarded and is caught here.
bool AddWorksToOrder(OrderContext& c, int clientId, int orderId, const QList<int>& workIds)
{
    if (workIds.isEmpty()) {
        c.ui.notify(OrderText::InfoTitle, OrderText::NoWorkTicked);
        return false;
    }
    try {
        return Guarded(c, [&]() -> QString {
            const LockedOrder o = LockOrder(c.db, orderId);
            if (!o.found)
                return OrderText::OrderGone.arg(orderId);
            if (OrderClosed(o.status))
                return OrderText::OrderClosedMeanwhile.arg(orderId);
            if (o.clientId != clientId)
                return OrderText::OrderOtherClient.arg(orderId);
            if (IsTrainee(c.session) && o.ownerId != c.session.CurrentUserId)
                return OrderText::TraineeOtherOrder;
            MoveLooseWorks(c.db, clientId, orderId, workIds);
            return {};
        });
    } catch (const WorkTaken& t) {
        c.ui.information(OrderText::InfoTitle, OrderText::WorkTaken.arg(t.workId));
        return false;
    }
}

namespace {

// The refusal of ApplyOrderStatus for the stored order `o`.
QString StatusRefusal(const OrderContext& c, const LockedOrder& o, int orderId, int status, bool payDateSet,
                      const QDate& payDate, int clientType)
{
    if (!o.found)
        return OrderText::OrderGone.arg(orderId);
    if (OrderClosed(o.status)) {
        if (!IsAdmin(c.session))
            return OrderText::ClosedAdminOnly;
        if (!payDateSet)
            return OrderText::NeedPayDate;
    }
    if (IsTrainee(c.session) && o.ownerId != c.session.CurrentUserId)
        return OrderText::TraineeOtherOrder;
    if (OrderClosed(status) && !IsAdmin(c.session) && clientType == ClientLegal)
        return OrderText::AdminCloses;
    const bool reopening = OrderClosed(o.status) && !OrderClosed(status);
    if (reopening || OrderClosed(status)) {
        if (!OpenPeriod(c, o.paidDate) || !OpenPeriod(c, o.date) || (OrderClosed(status) && !OpenPeriod(c, payDate)))
            return RightsText::ClosedPeriodEdit;
    }
    return {};
}

} // namespace

// Rejects a status outside 0..OrderPaidOther and uses today when no payment date is given. The
// card question is asked on the unlocked read, before the transaction, so no dialog waits while
// the row is locked. It is asked only when a private client's order goes from open to closed with
// a set card whose percent is positive. Card id and percent are copied before card.reset(), so the
// purchase uses the card the question named, and the card is asked about only once.
bool ApplyOrderStatus(OrderContext& c, int orderId, int status, std::optional<QDate> payDate, ActiveDiscountCard& card)
{
    if (status < 0 || status > OrderPaidOther)
        return false;
    const QDate date = payDate ? *payDate : c.clock.today();
    // The checks and the card question first, on the order as it stands; the transaction
    // repeats the checks on the locked row.
    LockedOrder seen;
    {
        QSqlQuery q = c.db.exec(QStringLiteral("SELECT status,id_users,id_klients,datezak,dateoplati,stoim FROM zakazi WHERE id=?"),
                                {orderId});
        if (q.next()) {
            seen.found = true;
            seen.status = q.value(0).toInt();
            seen.ownerId = q.value(1).toInt();
            seen.clientId = q.value(2).toInt();
            seen.date = q.value(3).toDate();
            seen.paidDate = q.value(4).toDate();
            seen.total = AmountValue(q, 5);
        }
    }
    const int clientType = seen.found ? ClientType(c.db, seen.clientId) : 0;
    if (QString r = StatusRefusal(c, seen, orderId, status, payDate.has_value(), date, clientType); !r.isEmpty()) {
        c.ui.information(OrderText::InfoTitle, r);
        return false;
    }
    bool toCard = false;
    const bool askCard = OrderClosed(status) && !OrderClosed(seen.status) && clientType == ClientPrivate
        && card.isSet() && card.percent > 0;
    const int cardId = card.cardId;
    const int percent = card.percent;
    if (askCard) {
        const QString owner = card.ownerName.isEmpty() ? QString() : QStringLiteral(" ( ") + card.ownerName + QStringLiteral(" )");
        toCard = c.ui.yesNo(OrderText::Attention, OrderText::CardQuestion.arg(owner));
        card.reset();
    }
    const bool ok = Guarded(c, [&]() -> QString {
        const LockedOrder o = LockOrder(c.db, orderId);
        const int type = o.found ? ClientType(c.db, o.clientId) : 0;
        if (QString r = StatusRefusal(c, o, orderId, status, payDate.has_value(), date, type); !r.isEmpty())
            return r;
        // A non-closed target reopens or moves the order. If the order was closed, its payment
        // rows are deleted first.
        if (!OrderClosed(status)) {
            if (OrderClosed(o.status))
                c.db.execute(QStringLiteral("DELETE FROM zakazi_pay WHERE id_zakazi=?"), {orderId});
            c.db.execute(QStringLiteral("UPDATE zakazi SET status=? WHERE id=?"), {status, orderId});
        } else {
            c.db.execute(QStringLiteral("UPDATE zakazi SET dateoplati=?, status=? WHERE id=?"), {date, status, orderId});
            // A purchase on the card only when the order is closed now, not on 3 -> 4.
            if (toCard && !OrderClosed(o.status))
                c.db.execute(QStringLiteral("INSERT INTO client_shops (date,id_card,summ,skidka) VALUES (?,?,?,?)"),
                             {c.clock.today(), cardId, Money(o.total), Money(OrderDiscount(o.total, percent))});
        }
        return {};
    });
    return ok;
}

// One shared hook set for the program, created on first use. payOrder stays empty until something
// installs it.
OrderPaymentHooks& OrderPayment()
{
    static OrderPaymentHooks hooks;
    return hooks;
}

// Does nothing for a missing or already closed order. A legal client's order is paid through the
// payOrder hook. Other orders are closed as OrderPaid with today's payment date, through the same
// checks as ApplyOrderStatus.
bool PayOrderFromList(OrderContext& c, int orderId, ActiveDiscountCard& card)
{
    const QVariant st = c.db.scalar(QStringLiteral("SELECT status FROM zakazi WHERE id=?"), {orderId});
    if (!st.isValid() || OrderClosed(st.toInt()))
        return false;
    if (OrderClientType(c.db, orderId) == ClientLegal) {
        if (!OrderPayment().payOrder) {
            c.ui.notify(OrderText::InfoTitle, OrderText::PaymentUnavailable);
            return false;
        }
        return OrderPayment().payOrder(c, orderId);
    }
    return ApplyOrderStatus(c, orderId, OrderPaid, c.clock.today(), card);
}

// Only an admin or a chief may cancel a payment. Under the lock, the order date and the payment
// date must lie in an open period. The payments are then deleted, and the order returns to status
// 2 with no payment date. Refusals are shown as errors.
bool CancelOrderPayment(OrderContext& c, int orderId)
{
    if (!IsAdminOrChief(c.session)) {
        c.ui.notify(OrderText::ErrorTitle, OrderText::CancelPayRights);
        return false;
    }
    return Guarded(
        c,
        [&]() -> QString {
            const LockedOrder o = LockOrder(c.db, orderId);
            if (!o.found)
                return OrderText::OrderGone.arg(orderId);
            if (!OpenPeriod(c, o.paidDate) || !OpenPeriod(c, o.date))
                return RightsText::ClosedPeriodEdit;
            c.db.execute(QStringLiteral("DELETE FROM zakazi_pay WHERE id_zakazi=?"), {orderId});
            c.db.execute(QStringLiteral("UPDATE zakazi SET status=2, dateoplati=NULL WHERE id=?"), {orderId});
            return {};
        },
        true);
}

// A trainee may never delete an order. A closed order is refused to non-admins both before the
// question and again under the lock. The payments and the works are deleted before the order row
// itself, and the success notice appears only after a commit.
bool DeleteOrder(OrderContext& c, int orderId)
{
    if (IsTrainee(c.session)) {
        c.ui.notify(OrderText::InfoTitle, RightsText::TraineeNoDelete);
        return false;
    }
    const QVariant st = c.db.scalar(QStringLiteral("SELECT status FROM zakazi WHERE id=?"), {orderId});
    if (st.isValid() && OrderClosed(st.toInt()) && !IsAdmin(c.session)) {
        c.ui.notify(OrderText::ErrorTitle, OrderText::ClosedAdminOnly);
        return false;
    }
    if (!c.ui.yesNo(OrderText::Attention, OrderText::DeleteQuestion))
        return false;
    const bool ok = Guarded(
        c,
        [&]() -> QString {
            const LockedOrder o = LockOrder(c.db, orderId);
            if (!o.found)
                return OrderText::OrderGone.arg(orderId);
            if (OrderClosed(o.status) && !IsAdmin(c.session))
                return OrderText::ClosedAdminOnly;
            if (!OpenPeriod(c, o.paidDate) || !OpenPeriod(c, o.date))
                return RightsText::ClosedPeriodEdit;
            c.db.execute(QStringLiteral("DELETE FROM zakazi_pay WHERE id_zakazi=?"), {orderId});
            c.db.execute(QStringLiteral("DELETE FROM rabota WHERE id_zak=?"), {orderId});
            c.db.execute(QStringLiteral("DELETE FROM zakazi WHERE id=?"), {orderId});
            return {};
        },
        true);
    if (ok)
        c.ui.notify(OrderText::InfoTitle, OrderText::Deleted);
    return ok;
}
