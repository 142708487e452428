/*
 * Runs GenerateBusiness at the small scale with a fixed last day and seed, then judges the result
 * three ways. The consistency checks and GeneratedDataProblems must find nothing, table sizes must
 * match the scale, and every kind of record and code must occur. A second test shows the generator
 * refuses a database that already holds business data. A third damages generated data one rule at
 * a time inside a transaction, to prove GeneratedDataProblems names each broken rule.
 */
#include "support/db_fixture.h"

#include "db/consistency.h"
#include "generator/generator.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// No sale may be dated after this day. The cash book's lower bound checked below, 2021-05-18, is
// the day after the same date three years earlier.
const QDate kLastDay(2024, 5, 17);

class GeneratorTest : public DbTest {
protected:
    // Seed 7 is the default; the damage test passes 11, so the clean-data checks also hold on a
    // second dataset.
    GeneratorReport generate(quint64 seed = 7)
    {
        GeneratorOptions options;
        options.scale = GeneratorScale::Small();
        options.lastDay = kLastDay;
        options.seed = seed;
        return GenerateBusiness(db(), options);
    }

    // Runs a single-value query and reads it as a 64-bit count.
    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }
};

TEST_F(GeneratorTest, SmallBusinessIsConsistentAndHasItsSize)
{
    const GeneratorScale scale = GeneratorScale::Small();
    const GeneratorReport report = generate();

    EXPECT_EQ(RunConsistencyChecks(db(), false), QList<ConsistencyFinding>{});
    EXPECT_EQ(GeneratedDataProblems(db()), QStringList{});

    struct Size {
        const char* table;
        qint64 rows;
    };
    // Tables whose size the scale fixes exactly; users must hold one row more than
    // scale.employees.
    const Size exact[] = {
        {"klients", scale.counterparties}, {"ttnsp", scale.waybills}, {"ttn", scale.goodsLines},
        {"sklad", scale.goodsLines},       {"korzsp", scale.baskets}, {"korzina", scale.basketLines},
        {"zakazi", scale.orders},          {"rabota", scale.works},   {"rashodi", scale.expenses},
        {"users", scale.employees + 1},    {"zametki", scale.notes},  {"discount_card", scale.discountCards},
    };
    for (const Size& s : exact)
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(s.table)), s.rows) << s.table;
    // The report's own count for prodal must agree with the table, since sales are not fixed by
    // the scale.
    EXPECT_EQ(report.rows.value(QStringLiteral("prodal")), count(QStringLiteral("SELECT COUNT(*) FROM prodal")));
    // The trade aims at the sale target; the stock decides how close it gets.
    EXPECT_NEAR(double(count(QStringLiteral("SELECT COUNT(*) FROM prodal"))), scale.saleRecords, scale.saleRecords * 0.1);
    // vipiski may grow past scale.statements, but never stay below it.
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM vipiski")), scale.statements);

    // Every kind of record the program keeps is there, not only the big tables.
    for (const char* table : {"serial", "osn_sredstva", "materialy", "client_shops", "ttn_pay", "korzina_pay",
                              "zakazi_pay", "rashodi_pay", "kkassira", "zarplata", "kn_tov", "nalogi", "uslugi"})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0) << table;
    // All the codes that give the lists their variety occur.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT typeprod) FROM prodal")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT status) FROM korzsp")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT status) FROM sklad")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT type) FROM vipiski")), 2);
    // '!' escapes the underscore, so the prefix is matched literally rather than with LIKE's
    // one-character wildcard.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM korzsp WHERE name LIKE 'Возврат!_%' ESCAPE '!'")), 0);
    // The comparison yields 1 or 0, so reading it as a count checks that no sale is later than
    // kLastDay.
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(dateprod) <= '2024-05-17' FROM prodal")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT MIN(kkdate) >= '2021-05-18' FROM kkassira")), 1);
    // Employees can log in with the generated password.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM users WHERE login='user2' AND pass LIKE '$argon2id$%'")), 1);
}

// A single waybill row is enough to count as business data.
TEST_F(GeneratorTest, RefusesADatabaseThatHoldsBusinessData)
{
    // The id_klients of 1 points at the one klients row the fixture database holds.
    db().exec(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients) VALUES ('1', '2024-01-01', 1)"));
    EXPECT_THROW(generate(), std::runtime_error);
    // The throw must come before counterparties are written, so klients still holds just that one
    // row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM klients")), 1);
}

// The data check must see each kind of damage; every case is undone before the next.
TEST_F(GeneratorTest, DataCheckFindsBrokenRules)
{
    // Generation must start clean, or a found problem could not be blamed on the damage.
    generate(11);
    ASSERT_EQ(GeneratedDataProblems(db()), QStringList{});

    struct Case {
        const char* rule;
        const char* damage;
    };
    // Each damage breaks one rule; the rule text must be the start of at least one reported
    // problem.
    const Case cases[] = {
        {"Сумма корзины", "UPDATE korzsp SET stoim=stoim+0.01 WHERE id=(SELECT MIN(id_korzsp) FROM korzina)"},
        {"Стоимость накладной", "UPDATE ttn SET kolvo=kolvo+1 WHERE id=1"},
        {"Сумма заказа", "UPDATE rabota SET kolvo=kolvo+1 WHERE id_zak<>0 LIMIT 1"},
        {"Привязки больше суммы выписки", "UPDATE korzina_pay SET summa=summa+100000 LIMIT 1"},
        {"Привязка ttn_pay", "UPDATE ttn_pay SET id_vipiski=(SELECT MIN(id) FROM vipiski WHERE type=2) LIMIT 1"},
        {"Продажа раньше закупки", "UPDATE prodal SET dateprod='2000-01-01' LIMIT 1"},
        {"Резерв больше остатка", "UPDATE ttn SET kolvo=0 WHERE id=(SELECT MIN(id_ttn) FROM prodal)"},
        {"Оплаченный счёт не закрыт", "UPDATE korzsp SET status=2 WHERE id=(SELECT MIN(id_korzsp) FROM korzina_pay)"},
        {"Отметка об оплате накладной", "UPDATE ttnsp SET status=1-status LIMIT 1"},
        {"Книга кассира", "UPDATE kkassira SET ostatok=ostatok+1 WHERE kksekc=0 ORDER BY kkdate DESC LIMIT 1"},
        {"Зарплата", "UPDATE zarplata SET nalog=nalog+0.01 LIMIT 1"},
        {"Ссылки в пустоту", "UPDATE serial SET id_ttn=999999 LIMIT 1"},
    };
    for (const Case& c : cases) {
        // The transaction is never committed; it ends with each pass of the loop, which undoes the
        // damage before the next case.
        Transaction t(db());
        db().exec(QString::fromUtf8(c.damage));
        const QStringList problems = GeneratedDataProblems(db());
        const QString rule = QString::fromUtf8(c.rule);
        // A prefix match is used, so other problems reported along with the expected one do not
        // fail the case.
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const QString& p) { return p.startsWith(rule); }))
            << c.rule << ": " << problems.join(u'\n').toStdString();
    }
}

} // namespace
