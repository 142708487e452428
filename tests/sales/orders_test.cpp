/*
 * Drives the order and work commands, the order list and the service catalogue against a live
 * database, then the services tab and order windows built on them. The fixture fixes the clock at
 * 15.04.2024 12:00, makes four sessions and inserts a legal entity and a private person. Helpers
 * write zakazi, rabota, vipiski and zakazi_pay rows directly, so each test starts from exact
 * stored state. Commands take an OrderContext bundling database, session, clock and a
 * ScriptedInteraction whose yes/no answers must be queued before a command asks and whose log is
 * compared afterwards. Several tests open a second connection to act as another workstation
 * changing rows between a window's load and its save.
 */
#include "core/clock.h"
#include "core/rights.h"
#include "core/session.h"
#include "counterparties/discount_cards.h"
#include "db/connection.h"
#include "sales/order_list.h"
#include "sales/order_texts.h"
#include "sales/orders.h"
#include "sales/services.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "print_qstring.h"
#include "sales/ui/services_tab.h"
#include "sales/ui/uslugi_window.h"
#include "sales/ui/zakaz_window.h"
#include "shell/settings.h"

#include <QComboBox>
#include <QDir>
#include <QThread>
#include <future>
#include <thread>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace {

// Builds a session for a user id and group; admin mode is on only for the admin group.
Session SessionOf(int userId, int group)
{
    Session s;
    s.CurrentUserId = userId;
    s.CurrentUserName = QStringLiteral("Пользователь %1").arg(userId);
    s.CurrentUserGroup = group;
    s.AdminMode = group == GroupAdmin;
    return s;
}

// Expected amounts are written as decimal text with a point.
Amount Money(const char* text) { return Amount::fromDecimalText(QString::fromLatin1(text)); }

// Users 1 admin, 2 seller, 3 trainee, 4 head; a legal entity and a private person. The
// server clock stands on 15.04.2024 (second quarter).
class OrdersTest : public DbTest {
protected:
    // Fixed at 15.04.2024, so dates before April fall in a quarter the tests treat as closed.
    FixedClock clock{QDateTime(QDate(2024, 4, 15), QTime(12, 0))};
    Session admin = SessionOf(1, GroupAdmin);
    Session seller = SessionOf(2, GroupSeller);
    Session trainee = SessionOf(3, GroupTrainee);
    Session head = SessionOf(4, GroupChief);
    // Queues yes/no answers and records questions and messages, read back through log and
    // messages().
    ScriptedInteraction ui;
    int legal = 0;
    int person = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // Seller 2 gets bonus_uslugi 10, which the catalogue test turns into a 10 % bonus; head 4
        // is stored in usergroup 1.
        db().exec(QStringLiteral("INSERT INTO users (id,name,login,usergroup,bonus_uslugi) VALUES "
                                 "(2,'Продавец','s',2,10),(3,'Стажер','t',3,0),(4,'Начальник','h',1,0)"));
        // The organization holds quotes, a backslash and an apostrophe to test escaping both ways;
        // the phone is what the phone filter matches.
        legal = int(db().insert(QStringLiteral("INSERT INTO klients (fio,type_client,organization,phone) "
                                               "VALUES ('Директор',2,'ООО \"Ромашка\" \\ O''Neil','+375 29 111-22-33')")));
        // The private person has an empty organization and a NULL phone.
        person = int(db().insert(QStringLiteral("INSERT INTO klients (fio,type_client,organization,phone) "
                                                "VALUES ('Иванов Иван',1,'',NULL)")));
    }
    OrderContext ctx(const Session& s) { return OrderContext{db(), s, clock, ui}; }
    // Overload for a second connection, so two workstations share one fixture.
    OrderContext ctx(Database& d, const Session& s) { return OrderContext{d, s, clock, ui}; }

    // Inserts a zakazi row with stoim 0 and pass '1'; the pay date is a typed NULL unless given.
    // The owner defaults to the seller and the date to 10.04.2024.
    int order(int client, int status = 0, int owner = 2, const QDate& date = {2024, 4, 10}, const QDate& paid = {})
    {
        return int(db().insert(QStringLiteral("INSERT INTO zakazi (datezak,stoim,dateoplati,id_klients,id_users,status,pass) "
                                              "VALUES (?,0,?,?,?,?,'1')"),
                               {date, paid.isValid() ? QVariant(paid) : QVariant(QMetaType(QMetaType::QDate)), client, owner,
                                status}));
    }
    // Inserts a rabota row at 20 % VAT; orderId 0 makes it a loose work of the client.
    int work(int client, int orderId, const char* price = "10.00", int qty = 1, int user = 2)
    {
        return int(db().insert(QStringLiteral("INSERT INTO rabota (id_zak,id_klients,id_users,naim,kolvo,stoim,nds,date) "
                                              "VALUES (?,?,?,'Работа',?,?,20,'2024-04-10')"),
                               {orderId, client, user, qty, QString::fromLatin1(price)}));
    }
    // Builds what the work form submits. A work for an order leaves clientId at 0, so SaveWork
    // must take the client from the stored order; a loose work (orderId 0) names the legal entity.
    WorkInput input(int orderId, const QString& name, const char* price, int qty, const char* rate = "20")
    {
        WorkInput w;
        w.orderId = orderId;
        w.clientId = orderId == 0 ? legal : 0;
        w.name = name;
        w.price = Money(price);
        w.rate = Money(rate);
        w.quantity = qty;
        return w;
    }
    // Order total as the server stores it, for example '130.00'.
    QString total(int orderId) { return db().scalar(QStringLiteral("SELECT stoim FROM zakazi WHERE id=?"), {orderId}).toString(); }
    int count(const QString& sql, const QVariantList& p = {}) { return db().scalar(sql, p).toInt(); }
    // The texts shown, notifications without their title.
    QStringList msgs() const
    {
        QStringList out;
        for (const QString& m : ui.messages()) {
            const qsizetype bar = m.indexOf(QStringLiteral(" | "));
            // A text that starts with 'Torv - ' and contains ' | ' is cut to what follows the bar,
            // so 'Torv - T | text' becomes 'text'; other texts pass unchanged.
            out << (m.startsWith(QStringLiteral("Torv - ")) && bar >= 0 ? m.mid(bar + 3) : m);
        }
        return out;
    }
    // Adds a statement numbered 77 and dated 12.04.2024 and links all of it to the order; each
    // call adds one more such entry to the order's paid text.
    void pay(int orderId, const char* sum)
    {
        const int v = int(db().insert(QStringLiteral("INSERT INTO vipiski (nomer,date,summa,type) VALUES (77,'2024-04-12',?,1)"),
                                      {QString::fromLatin1(sum)}));
        db().exec(QStringLiteral("INSERT INTO zakazi_pay (id_zakazi,id_vipiski,summa) VALUES (?,?,?)"),
                  {orderId, v, QString::fromLatin1(sum)});
    }
};

TEST_F(OrdersTest, TotalsComeFromTheWorksWhateverTheRateAndFallToZero)
{
    // Run at 20 % and at 0 %: the totals match, so the rate does not change the order sum.
    for (const char* rate : {"20", "0"}) {
        const int o = order(person);
        auto c = ctx(seller);
        const auto a = SaveWork(c, input(o, QStringLiteral("Ремонт 'A' \\ B"), "50.00", 2, rate));
        const auto b = SaveWork(c, input(o, QStringLiteral("Чистка"), "30.00", 1, rate));
        ASSERT_TRUE(a && b);
        // 50,00 × 2 + 30,00 = 130,00.
        EXPECT_EQ(total(o), QStringLiteral("130.00")) << rate;
        EXPECT_EQ(LoadOrderWindow(db(), o)->works.last().name, QStringLiteral("Ремонт 'A' \\ B"));
        // Editing a work recomputes too.
        WorkInput edit = input(o, QStringLiteral("Чистка"), "35.50", 1, rate);
        // Editing the 30,00 work to 35,50 gives 100,00 + 35,50 = 135,50.
        edit.workId = *b;
        ASSERT_TRUE(SaveWork(c, edit));
        EXPECT_EQ(total(o), QStringLiteral("135.50"));
        // Each DeleteWork asks once, so two answers are queued.
        ui.answerYesNo(true);
        ui.answerYesNo(true);
        ASSERT_TRUE(DeleteWork(c, *a, o));
        ASSERT_TRUE(DeleteWork(c, *b, o));
        EXPECT_EQ(total(o), QStringLiteral("0.00"));
        // The order stays usable after its last work is gone.
        ASSERT_TRUE(SaveWork(c, input(o, QStringLiteral("Ещё"), "1.25", 3, rate)));
        // 1,25 × 3 = 3,75.
        EXPECT_EQ(total(o), QStringLiteral("3.75"));
    }
    // No information message was shown along the way.
    EXPECT_TRUE(ui.log.filter(QStringLiteral("info: ")).isEmpty()) << ui.log.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(OrdersTest, WorkInputsMustFitTheirColumns)
{
    const int o = order(person);
    struct Case {
        const char* price;
        int qty;
        const char* rate;
        QString name;
        QString message;
    };
    const QString longName(256, QChar(u'я'));
    // Quantities 0 and 10000, a price of 100000000.00, three decimals or a negative price, rates
    // 100 and -1, a 256-character name and a blank name are each refused with their own message.
    const Case cases[] = {
        {"10.00", 0, "20", QStringLiteral("x"), OrderText::BadQuantity},
        {"10.00", 10000, "20", QStringLiteral("x"), OrderText::BadQuantity},
        {"100000000.00", 1, "20", QStringLiteral("x"), OrderText::BadPrice},
        {"1.005", 1, "20", QStringLiteral("x"), OrderText::BadPrice},
        {"-1", 1, "20", QStringLiteral("x"), OrderText::BadPrice},
        {"10", 1, "100", QStringLiteral("x"), OrderText::BadRate},
        {"10", 1, "-1", QStringLiteral("x"), OrderText::BadRate},
        {"10", 1, "20", longName, OrderText::TooLong},
        {"10", 1, "20", QStringLiteral("  "), OrderText::NeedName},
    };
    for (const Case& k : cases) {
        ui.log.clear();
        auto c = ctx(seller);
        // A refused input writes nothing and shows exactly its message.
        EXPECT_FALSE(SaveWork(c, input(o, k.name, k.price, k.qty, k.rate))) << k.price << ' ' << k.qty;
        EXPECT_EQ(msgs(), QStringList{k.message}) << k.price << ' ' << k.qty;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rabota")), 0);
    auto c = ctx(seller);
    // Accepted edges: 255 characters, 99999999.99 and a rate of 99.99, then 0.01 × 9999.
    EXPECT_TRUE(SaveWork(c, input(o, longName.left(255), "99999999.99", 1, "99.99")));
    EXPECT_TRUE(SaveWork(c, input(o, QStringLiteral("x"), "0.01", 9999, "0")));
    // A total beyond the order's column fails on the server and leaves the work unwritten.
    EXPECT_THROW(SaveWork(c, input(o, QStringLiteral("x"), "99999999.99", 9999, "0")), DbError);
    // 99999999.99 × 9999 passes the input checks, but the new total overflows zakazi.stoim and the
    // call throws; rabota keeps two rows and the total stays 99999999.99 + 99.99 = 100000099.98.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rabota")), 2);
    EXPECT_EQ(total(o), QStringLiteral("100000099.98"));
}

TEST_F(OrdersTest, WorkChangesFollowTheStoredOrder)
{
    struct Case {
        const char* what;
        int client;
        int status;
        int owner;
        const Session* who;
        QString message; // empty: allowed
    };
    // Each case makes a fresh order with the given client, status and owner and tries to add one
    // work as the given user.
    const Case cases[] = {
        {"no client", 0, 0, 2, &seller, OrderText::NoClient},
        {"closed, seller", person, 3, 2, &seller, OrderText::ClosedAdminOnly},
        {"closed, admin", person, 3, 2, &admin, {}},
        {"trainee, another's", person, 0, 2, &trainee, OrderText::TraineeOtherOrder},
        {"trainee, own", person, 0, 3, &trainee, {}},
    };
    for (const Case& k : cases) {
        ui.log.clear();
        const int o = order(k.client, k.status, k.owner);
        auto c = ctx(*k.who);
        const auto id = SaveWork(c, input(o, QStringLiteral("Работа"), "5.00", 1));
        EXPECT_EQ(id.has_value(), k.message.isEmpty()) << k.what;
        EXPECT_EQ(msgs(), k.message.isEmpty() ? QStringList{} : QStringList{k.message}) << k.what;
        if (id) { // the work takes the order's stored client
            EXPECT_EQ(count(QStringLiteral("SELECT id_klients FROM rabota WHERE id=?"), {*id}), k.client) << k.what;
        }
    }
    // A work another workstation moved out of the order is not changed through the old window.
    const int o = order(legal);
    const int w = work(legal, o);
    // Another workstation sets id_zak to 0, making the work loose.
    db().exec(QStringLiteral("UPDATE rabota SET id_zak=0 WHERE id=?"), {w});
    WorkInput edit = input(o, QStringLiteral("Новое"), "1.00", 1);
    edit.workId = w;
    ui.log.clear();
    auto c = ctx(seller);
    // SaveWork rereads the work and refuses with WorkGone naming its id; the name stays 'Работа'.
    EXPECT_FALSE(SaveWork(c, edit));
    EXPECT_EQ(msgs(), QStringList{OrderText::WorkGone.arg(w)});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT naim FROM rabota WHERE id=?"), {w}).toString(), QStringLiteral("Работа"));
}

TEST_F(OrdersTest, RemovingAndMovingWorks)
{
    const int o = order(legal);
    const int a = work(legal, o, "40.00");
    const int b = work(legal, o, "2.00");
    auto c = ctx(seller);
    // 40,00 + 2,00 before and 2,00 after; the removed work keeps its row with id_zak 0.
    ASSERT_TRUE(RemoveWorkFromOrder(c, a, o));
    EXPECT_EQ(total(o), QStringLiteral("2.00"));
    EXPECT_EQ(count(QStringLiteral("SELECT id_zak FROM rabota WHERE id=?"), {a}), 0);
    // Moving needs a legal entity; the work becomes loose for it.
    EXPECT_FALSE(MoveWorkToClient(c, b, o, person));
    // The private person is refused as a target.
    EXPECT_EQ(msgs(), QStringList{OrderText::MoveLegalOnly});
    const int other = int(db().insert(QStringLiteral("INSERT INTO klients (fio,type_client,organization) VALUES ('x',2,'ОАО')")));
    // The moved work leaves the order empty and becomes a loose work of the new client.
    ASSERT_TRUE(MoveWorkToClient(c, b, o, other));
    EXPECT_EQ(total(o), QStringLiteral("0.00"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rabota WHERE id=? AND id_zak=0 AND id_klients=?"), {b, other}), 1);
    // A private person's order keeps its works.
    const int p = order(person);
    const int pw = work(person, p);
    ui.log.clear();
    EXPECT_FALSE(RemoveWorkFromOrder(c, pw, p));
    EXPECT_EQ(msgs(), QStringList{OrderText::NotForPrivate});
    // The works tab: a trainee deletes only his own loose works.
    const int foreign = work(legal, 0, "1.00", 1, 2);
    // Loose work owned by the seller, touched by the trainee.
    auto t = ctx(trainee);
    ui.log.clear();
    EXPECT_FALSE(DeleteWork(t, foreign, 0));
    EXPECT_EQ(msgs(), QStringList{OrderText::TraineeDeleteOther});
    WorkInput edit = input(0, QStringLiteral("чужая"), "1.00", 1);
    edit.workId = foreign;
    ui.log.clear();
    EXPECT_FALSE(SaveWork(t, edit));
    EXPECT_EQ(msgs(), QStringList{OrderText::TraineeOtherWork});
}

TEST_F(OrdersTest, NewOrderKeepsOtherUsersClientlessOrdersAndGetsDistinctIds)
{
    auto second = openSecondConnection();
    auto a = ctx(seller);
    auto b = ctx(*second, head);
    // The seller's second NewOrder removes its own earlier clientless order; the head's, made on
    // the other connection, survives and has a different id.
    const int mineOld = NewOrder(a);
    const int theirs = NewOrder(b);
    const int mine = NewOrder(a);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi WHERE id=?"), {mineOld}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi WHERE id IN (?,?)"), {theirs, mine}), 2);
    const auto d = LoadOrderWindow(db(), mine);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->status, 0);
    // The date comes from the fixed clock; the password is a number from 0 to 9999.
    EXPECT_EQ(d->date, QDate(2024, 4, 15));
    EXPECT_EQ(d->ownerName, QStringLiteral("Продавец"));
    const int pass = d->password.toInt();
    EXPECT_TRUE(pass >= 0 && pass <= 9999);
    // Closing it without a client: No keeps it, Yes removes it.
    ui.answerYesNo(false);
    EXPECT_FALSE(CloseOrderWithoutClient(a, mine));
    ui.answerYesNo(true);
    EXPECT_TRUE(CloseOrderWithoutClient(a, mine));
    EXPECT_FALSE(LoadOrderWindow(db(), mine));
}

TEST_F(OrdersTest, SaveOnCloseStoresTheSqlTotalAndOnlyWhatChanged)
{
    const int o = order(legal, 1);
    work(legal, o, "50.00", 2);
    auto a = ctx(seller);
    const auto loaded = LoadOrderWindow(db(), o);
    ASSERT_TRUE(loaded);
    // Another workstation adds a work and changes the description meanwhile.
    auto second = openSecondConnection();
    auto b = ctx(*second, seller);
    // B's work raises the stored total to 50,00 × 2 + 30,00 = 130,00 after A loaded the order.
    ASSERT_TRUE(SaveWork(b, input(o, QStringLiteral("Ещё"), "30.00", 1)));
    second->exec(QStringLiteral("UPDATE zakazi SET dopinf='их описание' WHERE id=?"), {o});

    // The description equals its loaded value, so A leaves B's description alone; only the
    // password differs from what was loaded.
    OrderWindowState s;
    s.orderId = o;
    s.clientId = s.loadedClientId = loaded->clientId;
    s.password = QStringLiteral("42");
    s.loadedPassword = loaded->password;
    s.description = s.loadedDescription = loaded->description;
    // Documents made while the window was open make closing ask InvoicedQuestion; Yes sets status
    // 2 and resets the counter.
    s.documentsMade = 3;
    ui.answerYesNo(true);
    EXPECT_TRUE(OrderSaveOnClose(a, s));
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("yesno: ") + OrderText::InvoicedQuestion});
    // The total is recomputed on the server, not taken from what A loaded.
    EXPECT_EQ(total(o), QStringLiteral("130.00"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dopinf FROM zakazi WHERE id=?"), {o}).toString(), QStringLiteral("их описание"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT pass FROM zakazi WHERE id=?"), {o}).toString(), QStringLiteral("42"));
    EXPECT_EQ(count(QStringLiteral("SELECT status FROM zakazi WHERE id=?"), {o}), 2);
    EXPECT_EQ(s.documentsMade, 0);
}

TEST_F(OrdersTest, ApplyOrderStatusByRoleClientAndOldStatus)
{
    struct Case {
        const char* what;
        const Session* who;
        bool legalClient;
        int oldStatus;
        int newStatus;
        bool payDateSet;
        int owner;
        QDate date;
        QString message; // empty: applied
    };
    const QDate now(2024, 4, 10), lastQuarter(2024, 2, 1);
    // In the closed first quarter the head may not close an order but may move an open one on,
    // while the admin may close a legal entity's order.
    const Case cases[] = {
        {"seller closes a legal entity's order", &seller, true, 2, 3, false, 2, now, OrderText::AdminCloses},
        {"seller closes a person's order", &seller, false, 1, 3, false, 2, now, {}},
        {"admin, closed order, no payment date", &admin, false, 3, 1, false, 2, now, OrderText::NeedPayDate},
        {"admin reopens with a date", &admin, true, 3, 1, true, 2, now, {}},
        {"seller changes a closed order", &seller, false, 3, 4, true, 2, now, OrderText::ClosedAdminOnly},
        {"trainee, another's order", &trainee, false, 0, 1, false, 2, now, OrderText::TraineeOtherOrder},
        {"trainee, own order", &trainee, false, 0, 1, false, 3, now, {}},
        {"head closes in a closed quarter", &head, false, 1, 3, false, 2, lastQuarter, RightsText::ClosedPeriodEdit},
        {"head moves an open order of a closed quarter", &head, false, 0, 1, false, 2, lastQuarter, {}},
        {"admin closes a legal entity's order last quarter", &admin, true, 1, 4, false, 2, lastQuarter, {}},
    };
    for (const Case& k : cases) {
        ui.log.clear();
        // Orders whose old status counts as closed get a pay date of 10.04.2024; others get none.
        const int o = order(k.legalClient ? legal : person, k.oldStatus, k.owner, k.date,
                            OrderClosed(k.oldStatus) ? now : QDate());
        ActiveDiscountCard card;
        auto c = ctx(*k.who);
        // A pay date of 14.04.2024 is passed only where the case says so; the card is empty.
        const bool ok = ApplyOrderStatus(c, o, k.newStatus, k.payDateSet ? std::optional<QDate>(QDate(2024, 4, 14)) : std::nullopt,
                                         card);
        EXPECT_EQ(ok, k.message.isEmpty()) << k.what;
        EXPECT_EQ(msgs(), k.message.isEmpty() ? QStringList{} : QStringList{k.message}) << k.what;
        // A refused change keeps the old status.
        EXPECT_EQ(count(QStringLiteral("SELECT status FROM zakazi WHERE id=?"), {o}), ok ? k.newStatus : k.oldStatus) << k.what;
    }
}

TEST_F(OrdersTest, ReopeningRemovesPaymentLinksAndKeepsThePaymentDate)
{
    const int o = order(legal, 3, 2, {2024, 4, 1}, {2024, 4, 12});
    pay(o, "100.00");
    ActiveDiscountCard card;
    auto c = ctx(admin);
    // OrderDone is status 1, as the last check shows.
    ASSERT_TRUE(ApplyOrderStatus(c, o, OrderDone, QDate(2024, 4, 12), card));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi_pay WHERE id_zakazi=?"), {o}), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dateoplati FROM zakazi WHERE id=?"), {o}).toDate(), QDate(2024, 4, 12));
    EXPECT_EQ(count(QStringLiteral("SELECT status FROM zakazi WHERE id=?"), {o}), 1);
}

TEST_F(OrdersTest, ClosingAPersonsOrderWithACardWritesOnePurchase)
{
    const int cardId = int(db().insert(QStringLiteral("INSERT INTO discount_card (number,min_proc,id_klients) VALUES ('777',3,?)"),
                                       {person}));
    struct Case {
        const char* price;
        int percent;
        int oldStatus;
        int newStatus;
        const char* summ;   // nullptr: no purchase
        const char* skidka;
    };
    // 3 % of 100,00 = 3,00; 5 % of 0,10 = 0,005, stored as 0,01; moving from status 3 to 4 writes
    // no purchase.
    const Case cases[] = {
        {"100.00", 3, 1, 3, "100.00", "3.00"},
        {"0.10", 5, 2, 4, "0.10", "0.01"},
        {"100.00", 3, 3, 4, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        db().exec(QStringLiteral("DELETE FROM client_shops"));
        const int o = order(person, k.oldStatus, 2, {2024, 4, 2}, OrderClosed(k.oldStatus) ? QDate(2024, 4, 3) : QDate());
        work(person, o, k.price);
        RecomputeOrderTotal(db(), o);
        // The person's card, as the tab would hold it.
        ActiveDiscountCard card{cardId, QStringLiteral("777"), k.percent, QStringLiteral("Иванов Иван")};
        // The purchase question is queued only where a purchase is expected; allAnswersUsed at the
        // end shows that each such close asked.
        if (k.summ)
            ui.answerYesNo(true);
        auto c = ctx(admin);
        ASSERT_TRUE(ApplyOrderStatus(c, o, k.newStatus, QDate(2024, 4, 14), card)) << k.price;
        QSqlQuery q = db().exec(QStringLiteral("SELECT summ,skidka,id_card FROM client_shops"));
        if (!k.summ) {
            EXPECT_FALSE(q.next());
            EXPECT_TRUE(card.isSet()); // nothing was asked, the card stays
            continue;
        }
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(k.summ));
        EXPECT_EQ(q.value(1).toString(), QString::fromLatin1(k.skidka));
        EXPECT_EQ(q.value(2).toInt(), cardId);
        // Once the purchase is written, the active card is cleared.
        EXPECT_FALSE(card.isSet());
    }
    // The question names the card holder in parentheses.
    EXPECT_TRUE(ui.log.first().contains(QStringLiteral(" ( Иванов Иван )")));
    EXPECT_TRUE(ui.allAnswersUsed());
}

TEST_F(OrdersTest, CancelPaymentAndDeleteFollowRightsAndClosedQuarters)
{
    const int o = order(legal, 3, 2, {2024, 4, 1}, {2024, 4, 12});
    pay(o, "10.00");
    auto s = ctx(seller);
    EXPECT_FALSE(CancelOrderPayment(s, o));
    // The full log entry: the error notification carries its title before the bar.
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("notify: Torv - Ошибка! | ") + OrderText::CancelPayRights});
    auto h = ctx(head);
    // The head's cancel removes the links, sets status 2 and clears the pay date.
    ASSERT_TRUE(CancelOrderPayment(h, o));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi_pay")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi WHERE id=? AND status=2 AND dateoplati IS NULL"), {o}), 1);

    // Paid last quarter: a head may not take the payment back, nor delete it.
    const int old = order(person, 3, 2, {2024, 3, 1}, {2024, 3, 20});
    // Paid on 20.03.2024, in the closed quarter.
    ui.log.clear();
    EXPECT_FALSE(CancelOrderPayment(h, old));
    EXPECT_EQ(msgs(), QStringList{RightsText::ClosedPeriodEdit});
    ui.log.clear();
    auto t = ctx(trainee);
    EXPECT_FALSE(DeleteOrder(t, o));
    EXPECT_EQ(msgs(), QStringList{RightsText::TraineeNoDelete});

    // Deleting asks, then removes links, works and the order.
    work(legal, o);
    // A fresh work and payment, so the delete has links, works and the order to remove.
    pay(o, "5.00");
    ui.answerYesNo(true);
    ui.log.clear();
    // The seller may delete: asked first, then links, works and the order go.
    ASSERT_TRUE(DeleteOrder(s, o));
    EXPECT_EQ(ui.log.first(), QStringLiteral("yesno: ") + OrderText::DeleteQuestion);
    EXPECT_EQ(msgs().last(), OrderText::Deleted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rabota")) + count(QStringLiteral("SELECT COUNT(*) FROM zakazi_pay"))
                  + count(QStringLiteral("SELECT COUNT(*) FROM zakazi WHERE id=?"), {o}),
              0);
}

TEST_F(OrdersTest, AFailingDeleteOrMoveLeavesEverythingAsItWas)
{
    const int o = order(legal, 1);
    work(legal, o);
    pay(o, "5.00");
    // The triggers make any delete or update of rabota fail with the server's error.
    db().exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_rabota_delete"));
    db().exec(QStringLiteral("CREATE TRIGGER fail_rabota_delete BEFORE DELETE ON rabota FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='сбой'"));
    db().exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_rabota_update"));
    db().exec(QStringLiteral("CREATE TRIGGER fail_rabota_update BEFORE UPDATE ON rabota FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='сбой'"));
    // Drops both triggers when the test ends, even after a failed assertion, so later tests get a
    // normal table.
    struct DropTriggers {
        Database& db;
        ~DropTriggers()
        {
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_rabota_delete"));
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_rabota_update"));
        }
    } drop{db()};
    auto c = ctx(admin);
    ui.answerYesNo(true);
    // DeleteOrder throws, and the payment link, the work and the order all remain.
    EXPECT_THROW(DeleteOrder(c, o), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi_pay")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rabota")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi WHERE id=?"), {o}), 1);

    const int loose = work(legal, 0);
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM zakazi"));
    // Updating the loose work fails; no zakazi row is left behind and the work stays loose.
    EXPECT_THROW(MakeOrderFromWorks(c, legal, {loose}), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi")), before);
    EXPECT_EQ(count(QStringLiteral("SELECT id_zak FROM rabota WHERE id=?"), {loose}), 0);
}

TEST_F(OrdersTest, TwoWorkstationsGatheringOneWork)
{
    const int w1 = work(legal, 0, "50.00", 2);
    const int w2 = work(legal, 0, "30.00");
    const int target = order(legal, 0);
    auto second = openSecondConnection();
    auto a = ctx(seller);
    auto b = ctx(*second, seller);
    // Both windows listed w1 and w2 as loose; A makes an order first.
    const auto made = MakeOrderFromWorks(a, legal, {w2, w1});
    // 2 × 50,00 + 30,00 = 130,00, and the new order gets status 2.
    ASSERT_TRUE(made);
    EXPECT_EQ(count(QStringLiteral("SELECT status FROM zakazi WHERE id=?"), {*made}), 2);
    EXPECT_EQ(total(*made), QStringLiteral("130.00"));
    ui.log.clear();
    // B's list is stale: w1 already belongs to A's order, so B is refused with WorkTaken and
    // neither total changes.
    EXPECT_FALSE(AddWorksToOrder(b, legal, target, {w1}));
    EXPECT_EQ(msgs(), QStringList{OrderText::WorkTaken.arg(w1)});
    EXPECT_EQ(count(QStringLiteral("SELECT id_zak FROM rabota WHERE id=?"), {w1}), *made);
    EXPECT_EQ(total(target), QStringLiteral("0.00"));
    EXPECT_EQ(total(*made), QStringLiteral("130.00"));

    // The other way round: a work added to an order first stays there.
    const int w3 = work(legal, 0, "7.00");
    // B puts w3 into target first.
    ASSERT_TRUE(AddWorksToOrder(b, legal, target, {w3}));
    ui.log.clear();
    const int orders = count(QStringLiteral("SELECT COUNT(*) FROM zakazi"));
    // A's stale list still offers w3: no order is created.
    EXPECT_FALSE(MakeOrderFromWorks(a, legal, {w3}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi")), orders);
    EXPECT_EQ(total(target), QStringLiteral("7.00"));

    // An order closed meanwhile takes no more works, neither loose ones nor new ones.
    const int w4 = work(legal, 0, "1.00");
    // B closes target through its own connection.
    second->exec(QStringLiteral("UPDATE zakazi SET status=3 WHERE id=?"), {target});
    ui.log.clear();
    EXPECT_FALSE(AddWorksToOrder(a, legal, target, {w4}));
    EXPECT_EQ(msgs(), QStringList{OrderText::OrderClosedMeanwhile.arg(target)});
    ui.log.clear();
    EXPECT_FALSE(SaveWork(a, input(target, QStringLiteral("Новая"), "1.00", 1)));
    EXPECT_EQ(msgs(), QStringList{OrderText::ClosedAdminOnly});
    EXPECT_EQ(total(target), QStringLiteral("7.00"));
    ui.log.clear();
    EXPECT_FALSE(MakeOrderFromWorks(a, legal, {}));
    EXPECT_EQ(msgs(), QStringList{OrderText::NoWorkTicked});
}

// Both at once: B's AddWorksToOrder holds the work (its update waits half a second inside the
// transaction) while A's MakeOrderFromWorks tries to take it; A must wait, then refuse.
TEST_F(OrdersTest, MakeOrderWaitsForAConcurrentAddAndRefuses)
{
    const int w = work(legal, 0, "50.00", 2);
    const int target = order(legal, 0);
    db().exec(QStringLiteral("DROP TRIGGER IF EXISTS slow_rabota_update"));
    // Each update of rabota sleeps 0.5 s inside its transaction, so B holds its row lock while A
    // runs.
    db().exec(QStringLiteral("CREATE TRIGGER slow_rabota_update AFTER UPDATE ON rabota FOR EACH ROW DO SLEEP(0.5)"));
    // Drops the trigger however the test ends.
    struct DropTrigger {
        Database& db;
        ~DropTrigger() { db.exec(QStringLiteral("DROP TRIGGER IF EXISTS slow_rabota_update")); }
    } drop{db()};

    // Signals that thread B has started; the 150 ms sleep after it gives B time to reach its slow
    // update before A begins.
    std::promise<void> started;
    std::future<void> startedSignal = started.get_future();
    bool added = false;
    std::thread b([&] {
        // B opens its own connection and ui, so it shares no Database object or message log with A
        // on the main thread.
        std::unique_ptr<Database> second = Database::open(settings());
        ScriptedInteraction ownUi;
        OrderContext c{*second, seller, clock, ownUi};
        started.set_value();
        added = AddWorksToOrder(c, legal, target, {w});
    });
    startedSignal.wait();
    QThread::msleep(150);
    auto a = ctx(seller);
    const int orders = count(QStringLiteral("SELECT COUNT(*) FROM zakazi"));
    // Waits on B's lock until B commits, then finds the work in target and refuses.
    const std::optional<int> made = MakeOrderFromWorks(a, legal, {w});
    // Joined before reading added, which thread B writes.
    b.join();
    EXPECT_TRUE(added);
    EXPECT_FALSE(made);
    EXPECT_EQ(msgs(), QStringList{OrderText::WorkTaken.arg(w)});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zakazi")), orders);
    EXPECT_EQ(count(QStringLiteral("SELECT id_zak FROM rabota WHERE id=?"), {w}), target);
    // 2 × 50,00 = 100,00, now counted on target.
    EXPECT_EQ(total(target), QStringLiteral("100.00"));
}

TEST_F(OrdersTest, OrderListFilters)
{
    const int noPhone = person; // NULL phone
    const int o1 = order(legal, 2, 2, {2024, 4, 10});
    const int o2 = order(noPhone, 3, 2, {2024, 4, 11}, {2024, 5, 2});
    const int o3 = order(legal, 3, 2, {2023, 12, 30}, {2024, 1, 5});
    const int o4 = order(0, 0, 2, {2024, 4, 12}); // being created: no client, not listed
    for (int o : {o1, o2, o3})
        work(o == o2 ? person : legal, o, "100.00");
    for (int o : {o1, o2, o3})
        RecomputeOrderTotal(db(), o);
    // o3 is paid in full by 60 + 40 and o1 in part by 25,50; o2 is closed with a May pay date but
    // has no links.
    pay(o3, "60.00");
    pay(o3, "40.00");
    pay(o1, "25.50");

    const auto ids = [&](const OrderFilter& f) {
        QList<int> r;
        for (const OrderRow& row : RefillOrders(db(), f))
            r << row.id;
        return r;
    };
    OrderFilter year2024;
    year2024.year = 2024;
    OrderFilter all = year2024;
    all.allYears = true;
    struct Case {
        const char* what;
        OrderFilter f;
        QList<int> expected;
    };
    // Each filter copies a base and changes one field; number also sets clientType 1, which the
    // legal o3 does not match, so the number overrides the type as well as the year.
    OrderFilter number = year2024, badNumber = year2024, typeLegal = all, q2 = all, phone = all, status3 = all, percent = all;
    number.number = QString::number(o3); // overrides the year
    number.clientType = 1;
    badNumber.number = QStringLiteral("12abc");
    typeLegal.clientType = 2;
    q2.quarter = 2;
    phone.phone = QStringLiteral("111-22");
    status3.status = 3;
    // '%' is matched literally, not as a wildcard.
    percent.phone = QStringLiteral("%");
    // Lists follow the order date: o3 (30.12.2023), o1, o2. The quarter filter uses the pay date:
    // only o2's 02.05.2024 lies in the second quarter.
    const Case cases[] = {
        {"one year", year2024, {o1, o2}},
        {"all years", all, {o3, o1, o2}},
        {"number overrides", number, {o3}},
        {"number not a number", badNumber, {o1, o2}},
        {"legal entities", typeLegal, {o3, o1}},
        {"quarter of payment", q2, {o2}},
        {"phone part", phone, {o3, o1}},
        {"percent literal", percent, {}},
        {"status", status3, {o3, o2}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ids(k.f), k.expected) << k.what;
    // The clientless o4 never appears, even for all years.
    EXPECT_FALSE(ids(all).contains(o4));

    // rows[0] is o3, rows[1] is o1 and rows[2] is o2.
    const QList<OrderRow> rows = RefillOrders(db(), all);
    EXPECT_EQ(rows[0].text(6), QStringLiteral("100,00"));
    // o1 has no pay date.
    EXPECT_EQ(rows[1].text(2), QStringLiteral("01.01.0001"));
    EXPECT_EQ(rows[1].text(3), QStringLiteral("ООО \"Ромашка\" \\ O'Neil"));
    // The private person is shown by name in the organization column.
    EXPECT_EQ(rows[2].text(3), QStringLiteral("Иванов Иван"));
    EXPECT_EQ(rows[2].text(4), QStringLiteral("Оплачен"));
    const OrderListTotals t = OrderListTotalsText(rows);
    EXPECT_EQ(t.count, QStringLiteral("Записей: 3"));
    EXPECT_EQ(t.sum, QStringLiteral("Сумма: 300,00 р."));
    // Debt is the total minus the links: o1 100,00 − 25,50 = 74,50, o2 100,00, o3 0, so 174,50.
    EXPECT_EQ(t.debt, QStringLiteral("Сумма долга: 174,50 р."));

    const auto d = LoadOrderDetails(db(), o3);
    ASSERT_TRUE(d);
    // One entry per link, both made by pay().
    EXPECT_EQ(d->paidText, QStringLiteral("Оплачено: п/п №77 от 12.04.2024; п/п №77 от 12.04.2024; "));
    EXPECT_EQ(LoadOrderDetails(db(), o2)->paidText, OrderText::NotPaid);
    // RefreshOrderRow reloads one row; o1's paid amount is its one 25,50 link.
    EXPECT_EQ(RefreshOrderRow(db(), o1)->paid, Money("25.50"));

    // A loose work makes the legal entity the only debtor listed, shown as 'id - organization'.
    work(legal, 0);
    const QList<Debtor> debtors = Debtors(db());
    ASSERT_EQ(debtors.size(), 1);
    EXPECT_EQ(debtors[0].text(), QString::number(legal) + QStringLiteral(" - ООО \"Ромашка\" \\ O'Neil"));
    EXPECT_EQ(LooseWorks(db(), legal).size(), 1);
    // Neither o1 (status 2) nor o3 (status 3) counts as open.
    EXPECT_EQ(OpenOrdersOf(db(), legal), QList<int>{});
}

TEST_F(OrdersTest, ServiceCatalogue)
{
    // The key is the text before ' - '.
    EXPECT_EQ(ServiceSearchKey(QStringLiteral("12 - Стрижка")), QStringLiteral("12"));
    // Id 0 creates a service; the name has '%', a backslash and apostrophes to test escaping and
    // wildcards, and the price has a decimal comma.
    const auto id = SaveService(db(), seller, ui, 0, QStringLiteral("Стрижка 12% \\ 'мод'"), QStringLiteral("15,55"));
    ASSERT_TRUE(id);
    AddService(db(), seller, ui, QStringLiteral("Стрижка 120"), QStringLiteral("10"));
    AddService(db(), seller, ui, QStringLiteral("Бритьё"), QStringLiteral("1"));
    // The key '12' matches both names containing 12: 'Стрижка 12% …' and 'Стрижка 120'.
    QList<ServiceRow> rows = SearchServices(db(), 2, QStringLiteral("12 - Стрижка"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].bonus, Money("1.56")); // 10 % of 15.55, half up
    // '12%' and '_' are matched literally: one hit, then none.
    rows = SearchServices(db(), 2, QStringLiteral("12%"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, QStringLiteral("Стрижка 12% \\ 'мод'"));
    EXPECT_EQ(SearchServices(db(), 2, QStringLiteral("_")).size(), 0);

    struct Case {
        const Session* who;
        QString name, price, message;
    };
    // An empty name or price, a trainee and three decimals are each refused with their message.
    const Case refused[] = {
        {&seller, {}, QStringLiteral("1"), OrderText::FillAll},
        {&seller, QStringLiteral("x"), {}, OrderText::FillAll},
        {&trainee, QStringLiteral("x"), QStringLiteral("1"), RightsText::TraineeNoChange},
        {&seller, QStringLiteral("x"), QStringLiteral("1,234"), OrderText::BadPrice},
    };
    for (const Case& k : refused) {
        ui.log.clear();
        EXPECT_FALSE(SaveService(db(), *k.who, ui, *id, k.name, k.price));
        EXPECT_EQ(msgs(), QStringList{k.message});
    }
    ui.log.clear();
    EXPECT_FALSE(DeleteService(db(), trainee, ui, *id));
    EXPECT_EQ(msgs(), QStringList{RightsText::TraineeNoDelete});
    ui.answerYesNo(true);
    EXPECT_TRUE(DeleteService(db(), seller, ui, *id));
    EXPECT_EQ(SearchServices(db(), 2, QString()).size(), 2);
}

// Screenshots for a person to look at, when TORV_SHOTS names a folder.
void Shot(QWidget& w, const QString& name)
{
    // Does nothing when the variable is unset or empty; otherwise creates the folder and saves
    // name.png in it.
    const QString folder = qEnvironmentVariable("TORV_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

TEST_F(OrdersTest, ServicesTabOrderWindowAndCatalogue)
{
    Settings settings;
    ActiveDiscountCard card;
    // Two listed orders: o1 at 130,00 with 100,00 paid and o2 at 12,50 unpaid, plus a loose 7,00 ×
    // 3 work.
    const int o1 = order(legal, 2, 2, {2024, 4, 10});
    const int o2 = order(person, 3, 2, {2024, 4, 11}, {2024, 4, 12});
    work(legal, o1, "50.00", 2);
    work(legal, o1, "30.00");
    work(person, o2, "12.50");
    work(legal, 0, "7.00", 3);
    RecomputeOrderTotal(db(), o1);
    RecomputeOrderTotal(db(), o2);
    pay(o1, "100.00");
    db().exec(QStringLiteral("INSERT INTO uslugi (naim,cena) VALUES ('Стрижка',15.55),('Окраска',40)"));

    ServicesTab tab(db(), seller, clock, ui, settings, card, nullptr, nullptr, nullptr, QString());
    tab.resize(1400, 600);
    tab.show();
    EXPECT_EQ(tab.model()->rowCount(), 2);
    EXPECT_EQ(tab.findChild<QLabel*>(QStringLiteral("countLabel"))->text(), QStringLiteral("Записей: 2"));
    // 30,00 + 12,50 = 42,50.
    EXPECT_EQ(tab.findChild<QLabel*>(QStringLiteral("debtLabel"))->text(), QStringLiteral("Сумма долга: 42,50 р."));
    auto* orders = tab.findChild<QTableView*>(QStringLiteral("orders"));
    // Row 0 is o1, the earlier order date, so the label lists its one link.
    orders->selectRow(0);
    EXPECT_EQ(tab.findChild<QLabel*>(QStringLiteral("paidLabel"))->text(),
              QStringLiteral("Оплачено: п/п №77 от 12.04.2024; "));
    Shot(tab, QStringLiteral("orders_tab"));
    auto* sub = tab.findChild<QTabWidget*>(QStringLiteral("subTabs"));
    sub->setCurrentIndex(1);
    EXPECT_FALSE(tab.ordersSubTabActive());
    auto* debtors = tab.findChild<QComboBox*>(QStringLiteral("debtorsBox"));
    // Activating index 1 lists the legal entity's one loose work.
    ASSERT_EQ(debtors->count(), 2);
    debtors->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is sent by hand.
    emit debtors->activated(1);
    EXPECT_EQ(tab.findChild<QTableWidget*>(QStringLiteral("looseWorks"))->rowCount(), 1);
    Shot(tab, QStringLiteral("works_tab"));

    // With a card in use the order's client's card is loaded: 3 % of 130,00.
    db().exec(QStringLiteral("INSERT INTO discount_card (id,number,min_proc,id_klients) VALUES (5,'777',3,?)"), {legal});
    // An unrelated 1 % card is set first; opening o1 replaces it with the client's card 777 at 3
    // %.
    card = ActiveDiscountCard{9, QStringLiteral("9"), 1, QString()};
    TZakaz* z = tab.orderWindow();
    ASSERT_TRUE(z->openOrder(o1));
    z->resize(980, 640);
    EXPECT_EQ(z->findChild<QTableWidget*>(QStringLiteral("works"))->rowCount(), 2);
    EXPECT_EQ(z->findChild<QLabel*>(QStringLiteral("totalLabel"))->text(), QStringLiteral("Стоимость: 130,00 руб."));
    // 3 % of 130,00 = 3,90, leaving 126,10.
    EXPECT_EQ(z->findChild<QLabel*>(QStringLiteral("discountLabel"))->text(),
              QStringLiteral("Со скидкой: 126,10 руб.\n-> Скидка 3,90 руб."));
    Shot(*z, QStringLiteral("zakaz"));
    z->findChild<QLineEdit*>(QStringLiteral("descriptionEdit"))->setText(QStringLiteral("Ремонт ноутбука"));
    z->accept(); // closing saves what changed
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dopinf FROM zakazi WHERE id=?"), {o1}).toString(), QStringLiteral("Ремонт ноутбука"));

    // A trainee may look at another's order but not change it.
    ui.log.clear();
    // A separate window for the trainee, sharing ui and card.
    TZakaz look(db(), trainee, clock, ui, settings, card, nullptr, nullptr, QString());
    ASSERT_TRUE(look.openOrder(o1));
    EXPECT_EQ(msgs(), QStringList{OrderText::TraineeOtherOrder});
    EXPECT_FALSE(look.findChild<QWidget*>(QStringLiteral("workGroup"))->isEnabled());
    EXPECT_FALSE(look.findChild<QWidget*>(QStringLiteral("orderGroup"))->isEnabled());
    look.reject(); // closing writes nothing for him
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dopinf FROM zakazi WHERE id=?"), {o1}).toString(), QStringLiteral("Ремонт ноутбука"));

    TUslugi* u = tab.catalogue();
    // search() fills the list before it is shown; both catalogue services appear.
    u->search();
    u->resize(640, 480);
    u->show();
    EXPECT_EQ(u->findChild<QTableView*>(QStringLiteral("list"))->model()->rowCount(), 2);
    Shot(*u, QStringLiteral("uslugi"));
    u->hide();
}

} // namespace

