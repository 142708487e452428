/*
 * The tests check Denominate, which divides the listed money columns by a factor the administrator
 * enters, against a database seeded with known amounts. SeedAmounts inserts one row per amount
 * into each table that has money columns. ColumnValues reads a column back in insertion order, and
 * Snapshot collects every listed column, so the tests can compare values exactly or show that
 * nothing changed. The tests cover a successful division with rounding, refusals and
 * cancellations, and a failure part way through that must leave every amount as it was.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/session.h"
#include "db/maintenance.h"
#include "db/texts.h"
#include "core/rights.h"

#include <QSqlQuery>

namespace {

// Every money column in the database: those a denomination divides, and those it must
// leave alone (stored totals, the cash book, taxes paid, salaries, bonuses, fszn).
struct MoneyColumn {
    const char* table;
    const char* column;
    // True when denomination must divide the column, false when the column must keep its old
    // value.
    bool divided;
};
const MoneyColumn kMoneyColumns[] = {
    {"ttn", "stoim", true},           {"ttn", "cena", true},
    {"vipiski", "summa", true},       {"client_shops", "summ", true},
    {"client_shops", "skidka", true}, {"uslugi", "cena", true},
    {"rashodi", "summa", true},       {"korzina", "cena", true},
    {"korzina_pay", "summa", true},   {"ttn_pay", "summa", true},
    {"zakazi_pay", "summa", true},    {"rashodi_pay", "summa", true},
    {"kn_tov", "oplata", true},       {"kn_tov", "dohod", true},
    {"kn_tov", "rashod", true},       {"rabota", "stoim", true},
    {"zarplata", "summa", true},      {"zarplata", "standart_vichit", true},
    {"zarplata", "social_vichit", true}, {"zarplata", "bolnichn", true},
    {"zarplata", "otpysk", true},     {"zarplata", "oklad", true},
    {"zarplata", "nalog", true},      {"zarplata", "pens", true},
    {"zarplata", "uderjano", true},
    {"ttnsp", "stoim", false},        {"korzsp", "stoim", false},
    {"zakazi", "stoim", false},       {"kkassira", "nakonrab", false},
    {"kkassira", "nalik", false},     {"nalogi", "nalog", false},
    {"users", "oklad", false},        {"sklad", "bonus", false},
    {"zarplata", "fszn", false},
};

// Old amount -> amount after dividing by 10000, rounded by the server (halves away from zero).
const char* const kAmounts[][2] = {
    {"12345.67", "1.23"}, {"15000.00", "1.50"}, {"50.00", "0.01"}, {"49.99", "0.00"}, {"-50.00", "-0.01"},
};

class MaintenanceTest : public DbTest {
protected:
    // One row per amount in every table that has money columns; each money column of
    // row i holds amount i.
    void SeedAmounts()
    {
        // Each %1 is filled with the same amount. Rows are inserted amount by amount, so row i of
        // every table holds kAmounts[i].
        const char* const rows[] = {
            "INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (1,'т',1,%1,0,0,%1)",
            "INSERT INTO vipiski (nomer,summa,type) VALUES (1,%1,1)",
            "INSERT INTO client_shops (id_card,summ,skidka) VALUES (1,%1,%1)",
            "INSERT INTO uslugi (naim,cena) VALUES ('у',%1)",
            "INSERT INTO rashodi (date,summa,nds,id_klients) VALUES ('2024-01-01',%1,0,1)",
            "INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (1,1,'т',1,%1)",
            "INSERT INTO korzina_pay (id_korzsp,id_vipiski,summa) VALUES (1,1,%1)",
            "INSERT INTO ttn_pay (id_ttnsp,id_vipiski,summa) VALUES (1,1,%1)",
            "INSERT INTO zakazi_pay (id_zakazi,id_vipiski,summa) VALUES (1,1,%1)",
            "INSERT INTO rashodi_pay (id_rashodi,id_vipiski,summa) VALUES (1,1,%1)",
            // One row per year and quarter: each amount in a year of its own.
            "INSERT INTO kn_tov (god,kvartal,oplata,dohod,rashod) VALUES (2000+(SELECT COUNT(*) FROM kn_tov k),1,%1,%1,%1)",
            "INSERT INTO rabota (id_klients,kolvo,stoim) VALUES (1,1,%1)",
            "INSERT INTO zarplata (id_users,summa,standart_vichit,social_vichit,bolnichn,otpysk,oklad,nalog,pens,uderjano,fszn) "
            "VALUES (1,%1,%1,%1,%1,%1,%1,%1,%1,%1,%1)",
            "INSERT INTO ttnsp (ttn,date,stoim,id_klients) VALUES ('1','2024-01-01',%1,1)",
            "INSERT INTO korzsp (name,date,stoim) VALUES ('к','2024-01-01',%1)",
            "INSERT INTO zakazi (datezak,stoim,id_klients,id_users) VALUES ('2024-01-01',%1,1,1)",
            // A row per day and section: each amount in a section of its own.
            "INSERT INTO kkassira (kkdate,kksekc,nakonrab,nalik) VALUES ('2024-01-01',1+(SELECT COUNT(*) FROM kkassira k),%1,%1)",
            "INSERT INTO nalogi (god,kvartal,nalog) VALUES (2000+(SELECT COUNT(*) FROM nalogi n),1,%1)",
            "INSERT INTO users (name,login,usergroup,oklad) VALUES ('с',NULL,2,%1)",
            "INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim,bonus) VALUES (1000+(SELECT COUNT(*) FROM ttn),1,0,'т',%1)",
        };
        // 5 amounts times 20 statements. The ttn row for an amount is inserted before its sklad
        // row, so sklad's id_ttn runs 1001 to 1005 in insertion order.
        for (const auto& amount : kAmounts)
            for (const char* r : rows)
                db().exec(QString::fromUtf8(r).arg(QString::fromLatin1(amount[0])));
    }

    // The values of a column in insertion order (the admin row of users excluded).
    QStringList ColumnValues(const MoneyColumn& c)
    {
        // korzina is read by price, highest first, and sklad by id_ttn; all other tables are read
        // by id, which follows insertion order.
        const QString order = QString::fromLatin1(c.table) == QStringLiteral("korzina") ? QStringLiteral("cena DESC")
                              : QString::fromLatin1(c.table) == QStringLiteral("sklad") ? QStringLiteral("id_ttn")
                                                                                         : QStringLiteral("id");
        // The admin row is excluded, so users yields only the seeded amounts, like every other
        // table.
        const QString where = QString::fromLatin1(c.table) == QStringLiteral("users") ? QStringLiteral(" WHERE id>1") : QString();
        // Table and column names come only from kMoneyColumns, so they can be put into the
        // statement text directly.
        QSqlQuery q = db().exec(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                    .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.table), where, order));
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

    // The values are kept in kMoneyColumns order, so two snapshots compare column by column.
    QList<QStringList> Snapshot()
    {
        QList<QStringList> all;
        for (const MoneyColumn& c : kMoneyColumns)
            all << ColumnValues(c);
        return all;
    }

    Session Admin() const
    {
        Session s;
        s.CurrentUserId = 1;
        s.CurrentUserGroup = GroupAdmin;
        s.AdminMode = true;
        return s;
    }
};

TEST_F(MaintenanceTest, DenominationDividesTheListedAmountsAndKeepsTheOthers)
{
    SeedAmounts();
    QStringList old;
    QStringList divided;
    for (const auto& amount : kAmounts) {
        old << QString::fromLatin1(amount[0]);
        divided << QString::fromLatin1(amount[1]);
    }
    // korzina has no key: its rows are read by price, highest first.
    auto sortedByValue = [](QStringList l) {
        // Matches the cena DESC order. After division the values read 1.50, 1.23, 0.01, 0.00,
        // -0.01.
        std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
        return l;
    };

    ScriptedInteraction ui;
    // The input "10 000" contains a space and must still be read as a factor of 10000.
    ui.answerQuestion(true, QStringLiteral("10 000"));
    EXPECT_EQ(Denominate(db(), Admin(), ui), DenominateOutcome::Done);
    EXPECT_EQ(ui.messages(), (QStringList{DbText::DenominateQuestion, DbText::Done}));

    for (const MoneyColumn& c : kMoneyColumns) {
        const bool byValue = QString::fromLatin1(c.table) == QStringLiteral("korzina");
        // For example, 50.00 / 10000 = 0.005, which rounds away from zero to 0.01, while 49.99
        // gives 0.004999 and rounds to 0.00.
        const QStringList expected = c.divided ? divided : old;
        EXPECT_EQ(ColumnValues(c), byValue ? sortedByValue(expected) : expected) << c.table << "." << c.column;
    }
}

TEST_F(MaintenanceTest, DenominationIsRefusedOrCancelledWithoutChangingAnything)
{
    SeedAmounts();
    const QList<QStringList> before = Snapshot();
    struct Case {
        bool admin;
        bool accepted;
        const char* input;
        DenominateOutcome outcome;
        bool refusedMessage;
    };
    // Only a non-admin is refused, and the AdminOnly message then comes after the question.
    // Declining, zero, a negative number, text, an empty answer, a comma decimal, a statement tail
    // and a 20-digit number all cancel.
    const Case cases[] = {
        {false, true, "10000", DenominateOutcome::Refused, true},
        {true, false, "10000", DenominateOutcome::Cancelled, false},
        {true, true, "0", DenominateOutcome::Cancelled, false},
        {true, true, "-10000", DenominateOutcome::Cancelled, false},
        {true, true, "abc", DenominateOutcome::Cancelled, false},
        {true, true, "", DenominateOutcome::Cancelled, false},
        {true, true, "2,5", DenominateOutcome::Cancelled, false},
        {true, true, "10000,2); DROP TABLE ttn; --", DenominateOutcome::Cancelled, false},
        {true, true, "99999999999999999999", DenominateOutcome::Cancelled, false},
    };
    for (const Case& c : cases) {
        Session s = Admin();
        if (!c.admin) {
            s.CurrentUserGroup = GroupChief;
            s.AdminMode = false;
        }
        ScriptedInteraction ui;
        ui.answerQuestion(c.accepted, QString::fromUtf8(c.input));
        EXPECT_EQ(Denominate(db(), s, ui), c.outcome) << c.input;
        QStringList expected{DbText::DenominateQuestion};
        if (c.refusedMessage)
            expected << RightsText::AdminOnly;
        EXPECT_EQ(ui.messages(), expected) << c.input;
    }
    // The snapshot is compared once, after all cases, which shows that none of them changed a
    // single value.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(MaintenanceTest, FailedDenominationLeavesEveryAmountAsItWas)
{
    SeedAmounts();
    const QList<QStringList> before = Snapshot();
    // Another workstation holds the payroll rows, the last table divided: the statement
    // for them times out after the earlier tables were already updated.
    auto other = openSecondConnection();
    // The open transaction holds the row locks on zarplata until rollback.
    other->begin();
    other->exec(QStringLiteral("SELECT id FROM zarplata ORDER BY id FOR UPDATE"));
    // With a one-second wait, the update of zarplata fails quickly instead of hanging the test.
    db().exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));

    ScriptedInteraction ui;
    ui.answerQuestion(true, QStringLiteral("100"));
    EXPECT_EQ(Denominate(db(), Admin(), ui), DenominateOutcome::Failed);
    // Two messages: the question and then an error instead of Done.
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_NE(ui.messages().last(), DbText::Done);
    other->rollback();
    // The tables divided before zarplata must be back at their old values, so the whole
    // denomination was undone.
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
