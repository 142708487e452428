/*
 * Shared base for the payment tests. Helpers insert clients, statement lines, waybills, invoices,
 * orders and expenses straight into their tables, so each test sets exactly the rows allocation
 * works on. A fixed clock, an admin and a seller session, and a scripted interaction that records
 * shown messages are members, and ctx() wraps them with the database into the context every
 * payment call takes. links() reads all four link tables back as strings in a fixed order, which
 * lets a test compare every written link and its order in one expectation.
 */
#pragma once

#include "bank/payments.h"
#include "core/clock.h"
#include "core/session.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QSqlQuery>
#include <ostream>

// Readable failure messages for QString values.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The text must parse; the parse result is unwrapped with value(), so these literals are written
// to parse.
inline Amount Money(const char* text)
{
    return Amount::parse(QString::fromUtf8(text)).value();
}

// AdminMode is set only for GroupAdmin; the user name is built from the id.
inline Session PaymentSession(int userId, int group)
{
    Session s;
    s.CurrentUserId = userId;
    s.CurrentUserName = QStringLiteral("Пользователь %1").arg(userId);
    s.CurrentUserGroup = group;
    s.AdminMode = group == GroupAdmin;
    return s;
}

// Statement lines and documents written straight into the tables; the clock stands on
// 15.04.2024, so the 12-month window begins on 15.04.2023.
class PaymentTest : public DbTest {
protected:
    const QDate today{2024, 4, 15};
    FixedClock clock{QDateTime(QDate(2024, 4, 15), QTime(12, 0))};
    Session admin = PaymentSession(1, GroupAdmin);
    Session seller = PaymentSession(2, GroupSeller);
    ScriptedInteraction ui;

    void SetUp() override
    {
        DbTest::SetUp();
        // Adds user 2 with group 2, the row the seller session refers to.
        db().exec(QStringLiteral("INSERT INTO users (id,name,login,usergroup) VALUES (2,'Продавец','s',2)"));
    }
    // The context refers to the fixture's own clock and interaction, so it is valid only while the
    // fixture lives.
    PaymentContext ctx(const Session& s) { return PaymentContext{db(), s, clock, ui}; }

    int client(const QString& org, qint64 unp)
    {
        // The organization text fills both fio and organization; the taxpayer number goes to unn.
        return int(db().insert(QStringLiteral("INSERT INTO klients (fio,organization,unn) VALUES (?,?,?)"), {org, org, unp}));
    }
    // A statement line: direction 1 (expense) or 2 (income).
    int line(int type, const char* amount, const QDate& date, int clientId = 0, qint64 unp = 0,
             const QString& purpose = QStringLiteral("оплата"), int status = 1)
    {
        // The static counter is shared by every call in the process, so line numbers differ across
        // tests too; the first is 101.
        static int number = 100;
        // Amounts go in as their decimal text and are converted by the database, not through a
        // floating value.
        return int(db().insert(QStringLiteral("INSERT INTO vipiski (id_klients,ibs,status,nomer,date,unp,summa,komment,type) "
                                              "VALUES (?,1,?,?,?,?,?,?,?)"),
                               {clientId, status, ++number, date, unp, QString::fromLatin1(amount), purpose, type}));
    }
    int waybill(int supplier, const char* stoim, const QDate& date)
    {
        // Every test waybill has number '77' and status 0, the status the payment code moves to 1.
        return int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn,date,id_klients,stoim,status) VALUES ('77',?,?,?,0)"),
                               {date, supplier, QString::fromLatin1(stoim)}));
    }
    int invoice(int clientId, const char* stoim, int status = 2, const QDate& date = QDate(2024, 4, 1))
    {
        // Invoices default to status 2, dated 01.04.2024, owned by user 1.
        return int(db().insert(QStringLiteral("INSERT INTO korzsp (name,date,status,id_users,id_klients,stoim) "
                                              "VALUES ('счёт',?,?,1,?,?)"),
                               {date, status, clientId, QString::fromLatin1(stoim)}));
    }
    int order(int clientId, const char* stoim, int status = 2)
    {
        // Orders are dated today, 15.04.2024, with user 1.
        return int(db().insert(QStringLiteral("INSERT INTO zakazi (datezak,stoim,id_klients,id_users,status) VALUES (?,?,?,1,?)"),
                               {today, QString::fromLatin1(stoim), clientId, status}));
    }
    int expense(int payee, const char* summa, const QDate& date = QDate(2024, 3, 1))
    {
        return int(db().insert(QStringLiteral("INSERT INTO rashodi (nom,date,summa,nds,id_klients) VALUES ('р1',?,?,20,?)"),
                               {date, QString::fromLatin1(summa), payee}));
    }
    // The scalar is read as a double and truncated, so this serves both COUNT results and integer
    // status columns.
    int count(const QString& sql, const QVariantList& params = {}) { return int(db().scalar(sql, params).toDouble()); }
    QString text(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toString(); }
    // Every link of every table as "table:document:line:amount", in id order.
    QStringList links()
    {
        QStringList all;
        // Each entry is "link table:document column"; the fixed order of tables and ORDER BY id
        // make the list comparable with a literal.
        for (const char* t : {"ttn_pay:id_ttnsp", "korzina_pay:id_korzsp", "zakazi_pay:id_zakazi", "rashodi_pay:id_rashodi"}) {
            const QStringList parts = QString::fromLatin1(t).split(u':');
            QSqlQuery q = db().exec(QStringLiteral("SELECT %1, id_vipiski, summa FROM %2 ORDER BY id").arg(parts[1], parts[0]));
            while (q.next())
                all << QStringLiteral("%1:%2:%3:%4").arg(parts[0], q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        }
        return all;
    }
};
