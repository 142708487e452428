/*
 * Test helpers for basket scenarios: free functions build a session and a display-form basket row,
 * and the BasketTest fixture writes goods, baskets and users straight into the tables on top of
 * DbTest. Each goods() call writes a waybill header, a waybill line and a stock row. Each
 * storedBasket() call writes a basket header and at most one line. Every BasketContext from ctx()
 * shares the fixture's fixed clock and one ScriptedInteraction, so queued answers and logged
 * messages carry across calls within a test.
 */
#pragma once

#include "core/clock.h"
#include "core/session.h"
#include "sales/basket.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QSqlQuery>

inline Session BasketSessionOf(int userId, int group)
{
    Session s;
    s.CurrentUserId = userId;
    s.CurrentUserName = QStringLiteral("Пользователь %1").arg(userId);
    s.CurrentUserGroup = group;
    // Only the administrator group gets AdminMode, so seller-session tests run without it.
    s.AdminMode = group == GroupAdmin;
    return s;
}

// Fields stay as display strings, so tests may use either "12.00" or "12,00" for the price; the
// guarantee defaults to empty.
inline BasketRow Row(const QString& id, const QString& name, const QString& qty, const QString& price,
                     const QString& guarantee = {})
{
    BasketRow r;
    r.goodsId = id;
    r.name = name;
    r.quantity = qty;
    r.price = price;
    r.guarantee = guarantee;
    return r;
}

// Goods, baskets and users written straight into the tables; the clock stands on 15.04.2024.
class BasketTest : public DbTest {
protected:
    const QDate today{2024, 4, 15};
    FixedClock clock{QDateTime(QDate(2024, 4, 15), QTime(12, 0))};
    Session admin = BasketSessionOf(1, GroupAdmin);
    Session seller = BasketSessionOf(2, GroupSeller);
    Session other = BasketSessionOf(3, GroupSeller);
    // Shared by every context from ctx(), so tests clear its log when only the last message of one
    // step matters.
    ScriptedInteraction ui;

    void SetUp() override
    {
        DbTest::SetUp();
        // Must follow DbTest::SetUp so the tables exist; the ids 2 and 3 match the seller and
        // other sessions.
        db().exec(QStringLiteral("INSERT INTO users (id,name,login,usergroup) VALUES (2,'Продавец','s',2),(3,'Другой','o',2)"));
    }
    BasketContext ctx(const Session& s) { return BasketContext{db(), s, clock, ui}; }

    // A goods item: received `kolvo`, retail price `cena`, rate `nds`.
    int goods(const QString& name, const char* kolvo, const char* cena = "12.00", const char* nds = "20",
              const QString& sn = {})
    {
        // A fresh waybill header per item, dated today, so items never share one.
        const int w = int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn,date,id_klients) VALUES ('1',?,1)"), {today}));
        // Purchase cost 8.00 and markup 25 are fixed; only quantity, retail price, rate and serial
        // vary per call.
        const int id = int(db().insert(QStringLiteral("INSERT INTO ttn (idsp,naim,sn,kolvo,stoim,nds,RoznNadb,cena) "
                                                      "VALUES (?,?,?,?,8.00,?,25,?)"),
                                       {w, name, sn, QString::fromLatin1(kolvo), QString::fromLatin1(nds),
                                        QString::fromLatin1(cena)}));
        db().exec(QStringLiteral("INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim) VALUES (?,1,0,?)"), {id, name});
        return id;
    }
    // A stored basket with one line of `goodsId`.
    int storedBasket(int status, int owner, int goodsId, const char* kolvo, const QDate& date = {})
    {
        const int b = int(db().insert(QStringLiteral("INSERT INTO korzsp (name,date,status,id_users) VALUES ('к',?,?,?)"),
                                      {date.isValid() ? date : today, status, owner}));
        // Passing goods 0 and a null quantity leaves the basket with no lines.
        if (goodsId != 0 || kolvo)
            db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (?,?,'т',?,1)"),
                      {b, goodsId, QString::fromLatin1(kolvo)});
        return b;
    }
    // The scalar is read as a double and truncated, so a SUM works as well as a COUNT.
    int count(const QString& sql, const QVariantList& params = {}) { return int(db().scalar(sql, params).toDouble()); }
};
