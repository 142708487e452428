/*
 * Checks the schema a new test database has against fixed expectations. It covers each column's
 * order, type, nullability and default, the table count, engines and collations, primary keys and
 * non-unique index columns, the starting rows, and column defaults together with the table
 * statements running a second time. Every test reads information_schema or the tables of
 * DATABASE() through the DbTest fixture's db(), so each relies on the fixture having built the
 * schema before the test body runs. The column comparison walks the tables in the order
 * SchemaTables() returns them, so the reference text must list the tables in that same order.
 */
#include "support/db_fixture.h"

#include "core/password.h"
#include "db/schema.h"
#include "version.h"

#include <QSqlQuery>

namespace {

// table|column|type|nullable|default, in creation order and column order, as the
// server reports them in information_schema.COLUMNS.
const char* const kExpectedColumns = R"(
client_shops|id|int(11)|NO|<none>
client_shops|date|date|YES|NULL
client_shops|id_card|int(11)|NO|<none>
client_shops|summ|decimal(10,2)|NO|<none>
client_shops|skidka|decimal(10,2)|NO|<none>
discount_card|id|int(11)|NO|<none>
discount_card|number|varchar(10)|NO|<none>
discount_card|min_proc|int(2)|NO|1
discount_card|id_klients|int(11)|NO|0
kkassira|id|int(11)|NO|<none>
kkassira|kkdate|date|NO|<none>
kkassira|kksekc|smallint(5) unsigned|NO|<none>
kkassira|nakonrab|decimal(18,2)|NO|<none>
kkassira|nalik|decimal(10,2)|NO|0.00
kkassira|beznal|decimal(10,2)|NO|0.00
kkassira|vozvrat|decimal(10,2)|NO|0.00
kkassira|sdanovbank|decimal(10,2)|NO|0.00
kkassira|ostatok|decimal(10,2)|NO|0.00
klients|id|int(11)|NO|<none>
klients|type_client|int(1)|NO|1
klients|fio|varchar(255)|NO|<none>
klients|sex|int(1)|NO|1
klients|doljn|varchar(255)|YES|NULL
klients|organization|varchar(255)|YES|NULL
klients|rashet|varchar(30)|YES|NULL
klients|unn|int(11)|YES|0
klients|bic|varchar(15)|YES|NULL
klients|okpo|varchar(15)|YES|NULL
klients|adres|varchar(255)|YES|NULL
klients|phone|varchar(100)|YES|NULL
klients|bank|varchar(255)|YES|NULL
klients|dopinf|varchar(255)|YES|NULL
klients|naosnovanii|varchar(255)|YES|NULL
korzina|id_korzsp|int(11)|NO|<none>
korzina|id_ttn|int(11)|NO|<none>
korzina|naim|varchar(255)|NO|<none>
korzina|serial|varchar(255)|YES|NULL
korzina|ed_izm|varchar(8)|NO|'шт.'
korzina|kolvo|decimal(7,3)|NO|<none>
korzina|cena|decimal(10,2)|NO|<none>
korzina|nds|decimal(4,2)|NO|0.00
korzina|garant|varchar(10)|YES|NULL
korzina|id|int(11)|NO|<none>
korzsp|id|int(11)|NO|<none>
korzsp|name|varchar(255)|NO|<none>
korzsp|date|date|NO|<none>
korzsp|stoim|decimal(12,2)|NO|0.00
korzsp|dateoplati|date|YES|NULL
korzsp|datettn|date|YES|NULL
korzsp|ttn|varchar(20)|NO|'0'
korzsp|id_klients|int(11)|NO|0
korzsp|id_users|int(11)|YES|NULL
korzsp|status|int(1)|NO|0
korzsp|snds|int(1)|NO|0
prodal|id|int(11)|NO|<none>
prodal|id_ttn|int(11)|NO|<none>
prodal|id_users|int(11)|YES|0
prodal|id_korzsp|int(11)|NO|0
prodal|kol|decimal(7,3)|NO|<none>
prodal|dateprod|date|NO|<none>
prodal|typeprod|int(1)|NO|<none>
rabota|id|int(11)|NO|<none>
rabota|id_zak|int(11)|YES|0
rabota|id_klients|int(11)|NO|<none>
rabota|id_users|int(11)|NO|0
rabota|naim|varchar(255)|YES|NULL
rabota|kolvo|int(4)|NO|<none>
rabota|stoim|decimal(10,2)|NO|<none>
rabota|nds|decimal(4,2)|NO|0.00
rabota|dopinf|varchar(255)|YES|NULL
rabota|date|date|YES|NULL
serial|id|int(11)|NO|<none>
serial|id_ttn|int(11)|NO|<none>
serial|ser|varchar(255)|NO|<none>
serial|status|int(1)|YES|0
serial|dopinf|varchar(255)|YES|NULL
sklad|id_ttn|int(11)|NO|<none>
sklad|id_skladname|int(11)|NO|<none>
sklad|id_skladkateg|int(11)|NO|<none>
sklad|naim|varchar(255)|NO|<none>
sklad|bonus|decimal(10,2)|NO|0.00
sklad|dopinf|varchar(255)|YES|NULL
sklad|status|int(1)|YES|0
skladname|id|int(11)|NO|<none>
skladname|naim|varchar(255)|NO|<none>
skladkateg|id|int(11)|NO|<none>
skladkateg|naim|varchar(100)|NO|<none>
ttn|id|int(11)|NO|<none>
ttn|idsp|int(11)|NO|<none>
ttn|naim|varchar(255)|NO|<none>
ttn|barcode|varchar(255)|YES|NULL
ttn|sn|varchar(255)|YES|NULL
ttn|kolvo|decimal(7,3)|NO|<none>
ttn|stoim|decimal(10,2)|NO|<none>
ttn|nds|decimal(4,2)|NO|<none>
ttn|RoznNadb|decimal(12,7)|NO|<none>
ttn|cena|decimal(10,2)|NO|<none>
ttnsp|id|int(11)|NO|<none>
ttnsp|ttn|varchar(20)|NO|<none>
ttnsp|date|date|NO|<none>
ttnsp|stoim|decimal(12,2)|NO|0.00
ttnsp|eschf|varchar(25)|NO|'-'
ttnsp|date_eschf|date|YES|NULL
ttnsp|status|int(1)|NO|0
ttnsp|id_klients|int(11)|NO|<none>
users|id|int(11)|NO|<none>
users|name|varchar(255)|YES|NULL
users|lnom|varchar(14)|YES|NULL
users|login|varchar(50)|YES|NULL
users|pass|varchar(100)|YES|NULL
users|usergroup|int(2)|NO|<none>
users|doljnost|varchar(100)|YES|NULL
users|oklad|decimal(10,2)|NO|0.00
users|bonus_prod|decimal(5,2)|YES|NULL
users|bonus_uslugi|decimal(5,2)|YES|NULL
users|status|int(1)|YES|1
uslugi|id|int(11)|NO|<none>
uslugi|naim|varchar(255)|YES|NULL
uslugi|cena|decimal(10,2)|NO|<none>
zakazi|id|int(11)|NO|<none>
zakazi|datezak|date|NO|<none>
zakazi|stoim|decimal(12,2)|NO|0.00
zakazi|dateoplati|date|YES|NULL
zakazi|id_klients|int(11)|NO|<none>
zakazi|id_users|int(11)|NO|<none>
zakazi|status|int(1)|YES|0
zakazi|dopinf|varchar(255)|YES|NULL
zakazi|pass|varchar(10)|YES|NULL
zametki|id|int(11)|NO|<none>
zametki|date|date|YES|NULL
zametki|for_user|int(11)|NO|<none>
zametki|create_user|int(11)|NO|<none>
zametki|zametka|varchar(255)|YES|NULL
zametki|status|int(11)|NO|<none>
vipiski|id|int(11)|NO|<none>
vipiski|id_klients|int(11)|NO|0
vipiski|ibs|int(1)|NO|1
vipiski|status|int(1)|NO|1
vipiski|nomer|bigint(20)|NO|<none>
vipiski|date|date|YES|NULL
vipiski|unp|bigint(15)|NO|0
vipiski|summa|decimal(10,2)|NO|<none>
vipiski|komment|varchar(255)|YES|NULL
vipiski|type|int(1)|NO|<none>
vipiski|imported|int(1)|NO|0
vipiski|seq|int(11)|NO|1
ttn_pay|id|int(11)|NO|<none>
ttn_pay|id_ttnsp|int(11)|NO|<none>
ttn_pay|id_vipiski|int(11)|NO|<none>
ttn_pay|summa|decimal(10,2)|NO|<none>
kn_tov|id|int(11)|NO|<none>
kn_tov|god|int(4)|NO|<none>
kn_tov|kvartal|int(1)|NO|<none>
kn_tov|oplata|decimal(12,2)|NO|<none>
kn_tov|dohod|decimal(12,2)|NO|<none>
kn_tov|rashod|decimal(12,2)|NO|<none>
materialy|id|int(11)|NO|<none>
materialy|id_prodal|int(11)|NO|<none>
osn_sredstva|id|int(11)|NO|<none>
osn_sredstva|id_ttn|int(11)|NO|<none>
osn_sredstva|date_vvod|date|NO|<none>
osn_sredstva|srok_mes|int(4)|NO|<none>
osn_sredstva|shifr|int(6)|NO|0
zarplata|id|int(11)|NO|<none>
zarplata|id_users|int(11)|NO|<none>
zarplata|date_zp|date|YES|NULL
zarplata|oklad|decimal(12,2)|YES|NULL
zarplata|bolnichn|decimal(12,2)|YES|NULL
zarplata|otpysk|decimal(12,2)|YES|NULL
zarplata|summa|decimal(12,2)|YES|NULL
zarplata|standart_vichit|decimal(12,2)|YES|NULL
zarplata|social_vichit|decimal(12,2)|YES|NULL
zarplata|fszn|decimal(12,2)|YES|NULL
zarplata|nalog|decimal(12,2)|YES|NULL
zarplata|pens|decimal(12,2)|YES|NULL
zarplata|uderjano|decimal(12,2)|YES|NULL
zarplata|tabel|varchar(255)|YES|NULL
korzina_pay|id|int(11)|NO|<none>
korzina_pay|id_korzsp|int(11)|NO|<none>
korzina_pay|id_vipiski|int(11)|NO|<none>
korzina_pay|summa|decimal(10,2)|NO|<none>
zakazi_pay|id|int(11)|NO|<none>
zakazi_pay|id_zakazi|int(11)|NO|<none>
zakazi_pay|id_vipiski|int(11)|NO|<none>
zakazi_pay|summa|decimal(10,2)|NO|<none>
access_sklad|id|int(11)|NO|<none>
access_sklad|id_users|int(11)|NO|<none>
access_sklad|id_skladname|int(11)|NO|<none>
rashodi|id|int(11)|NO|<none>
rashodi|nom|varchar(15)|NO|'-'
rashodi|date|date|NO|<none>
rashodi|dateoplati|date|YES|NULL
rashodi|summa|decimal(10,2)|NO|<none>
rashodi|nds|decimal(4,2)|NO|<none>
rashodi|eschf|varchar(25)|NO|'-'
rashodi|date_eschf|date|YES|NULL
rashodi|id_klients|int(11)|NO|<none>
rashodi|status|int(1)|NO|0
rashodi|dopinf|varchar(255)|YES|NULL
rashodi_pay|id|int(11)|NO|<none>
rashodi_pay|id_rashodi|int(11)|NO|<none>
rashodi_pay|id_vipiski|int(11)|NO|<none>
rashodi_pay|summa|decimal(10,2)|NO|<none>
settings|id|int(11)|NO|<none>
settings|param|varchar(20)|YES|NULL
settings|value|varchar(20)|YES|NULL
settings|value2|decimal(10,2)|NO|0.00
settings|sdate|date|YES|NULL
nalogi|id|int(11)|NO|<none>
nalogi|god|int(4)|NO|<none>
nalogi|kvartal|int(1)|NO|<none>
nalogi|nalog|decimal(12,2)|NO|0.00
)";

// Adds nothing to DbTest; it only gives these tests a suite name of their own.
class SchemaTest : public DbTest {};

TEST_F(SchemaTest, ColumnsMatchTheReferenceInOrderTypeNullabilityAndDefault)
{
    // Collects one "table|column|type|nullable|default" line per column, built exactly like the
    // reference lines so the two lists compare entry by entry.
    QStringList actual;
    for (const QString& table : SchemaTables()) {
        QSqlQuery q = db().exec(QStringLiteral(
            "SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COALESCE(COLUMN_DEFAULT,'<none>') "
            "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=? ORDER BY ORDINAL_POSITION"),
            {table});
        // ORDER BY ORDINAL_POSITION fixes the order within a table; the outer loop fixes the order
        // of the tables.
        while (q.next())
            actual << QStringList{table, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(u'|');
    }
    // The raw string starts and ends with a newline, and SkipEmptyParts drops the empty pieces
    // these produce, so the list holds only the column lines.
    const QStringList expected = QString::fromUtf8(kExpectedColumns).split(u'\n', Qt::SkipEmptyParts);
    // A single added, missing, retyped or moved column makes the lists differ, and the failure
    // output shows both lists.
    EXPECT_EQ(actual, expected);
    // COUNT(*) covers every table in the database. The 31 tables of the reference plus torv_locks
    // make 32; the next test expects torv_locks's primary key, but the reference lists none of its
    // columns.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE()")).toInt(), 32);
}

// Unlike the previous test, this query is not limited to SchemaTables(), so torv_locks and any
// stray table must also be InnoDB and utf8mb4.
TEST_F(SchemaTest, TablesAreInnoDbUtf8mb4WithTheirKeysAndIndexes)
{
    QSqlQuery t = db().exec(QStringLiteral(
        "SELECT TABLE_NAME, ENGINE, TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE()"));
    while (t.next()) {
        // The streamed table name says which table failed, since the loop checks all of them under
        // one assertion line.
        EXPECT_EQ(t.value(1).toString(), QStringLiteral("InnoDB")) << qPrintable(t.value(0).toString());
        // Only the prefix is checked, so any utf8mb4 collation passes.
        EXPECT_TRUE(t.value(2).toString().startsWith(QStringLiteral("utf8mb4"))) << qPrintable(t.value(0).toString());
    }
    // One "table.column" entry per primary-key column; a composite key would add one entry for
    // each of its columns.
    QStringList keys;
    QSqlQuery k = db().exec(QStringLiteral(
        "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND INDEX_NAME='PRIMARY'"));
    while (k.next())
        keys << k.value(0).toString() + u'.' + k.value(1).toString();
    // The query has no ORDER BY, so both lists are sorted before they are compared.
    keys.sort();
    QStringList expectedKeys;
    // Every schema table is expected to be keyed on id except sklad, which has no id column in the
    // reference and is keyed on id_ttn.
    for (const QString& table : SchemaTables()) {
        if (table == QLatin1String("sklad"))
            expectedKeys << QStringLiteral("sklad.id_ttn");
        else
            expectedKeys << table + QStringLiteral(".id");
    }
    // torv_locks lies outside SchemaTables() but has a primary key on name, so it is added by
    // hand.
    expectedKeys << QStringLiteral("torv_locks.name");
    expectedKeys.sort();
    EXPECT_EQ(keys, expectedKeys);

    // Each non-unique secondary index contributes one entry per column, and the query does not
    // group them. A column that sits in two indexes therefore appears twice.
    QStringList indexes;
    QSqlQuery i = db().exec(QStringLiteral(
        "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() "
        "AND INDEX_NAME<>'PRIMARY' AND NON_UNIQUE=1 ORDER BY TABLE_NAME, COLUMN_NAME"));
    while (i.next())
        indexes << i.value(0).toString() + u'.' + i.value(1).toString();
    // This is a multiset: vipiski.type, vipiski.date, prodal.id_ttn, prodal.dateprod and the
    // id_vipiski and summa columns of the _pay tables each appear once for every index that holds
    // them. Removing an apparent duplicate makes the comparison fail. The groups below are the
    // columns of one index each, in key order.
    QStringList expectedIndexes = {
        "sklad.id_skladname", "sklad.id_skladkateg", "prodal.id_ttn", "prodal.id_users", "prodal.id_korzsp",
        "rabota.id_zak", "rabota.id_users", "rabota.id_klients", "zakazi.id_klients", "zakazi.id_users",
        "zakazi_pay.id_zakazi", "zakazi_pay.id_vipiski", "ttn.idsp", "vipiski.unp", "klients.unn",
        "ttn_pay.id_ttnsp", "ttn_pay.id_vipiski", "korzina_pay.id_korzsp", "korzina_pay.id_vipiski",
        "rashodi_pay.id_rashodi", "rashodi_pay.id_vipiski", "korzina.id_korzsp", "korzina.id_ttn", "serial.id_ttn",
        // The warehouse tab's code and year lookups.
        "ttn.barcode", "ttnsp.date",
        // The basket register by year and by client.
        "korzsp.date", "korzsp.id_klients",
        // A cash-book section's latest earlier day.
        "kkassira.kksekc", "kkassira.kkdate",
        // Statement lines of a client and direction by date; of a direction by date.
        "vipiski.id_klients", "vipiski.type", "vipiski.status", "vipiski.date", "vipiski.type", "vipiski.date",
        // The movement tab's year and quarter.
        "prodal.dateprod",
        // The expenses of a year.
        "rashodi.date",
        // The tax books: sold per goods line before a date, a year by payment date, pay rows.
        "prodal.id_ttn", "prodal.dateprod", "prodal.kol", "rashodi.dateoplati", "zakazi.dateoplati", "zarplata.date_zp",
        // The link sums of a range of statement lines, from the index alone.
        "ttn_pay.id_vipiski", "ttn_pay.summa", "korzina_pay.id_vipiski", "korzina_pay.summa", "zakazi_pay.id_vipiski",
        "zakazi_pay.summa", "rashodi_pay.id_vipiski", "rashodi_pay.summa",
        // Each expense's paid sum from an index alone.
        "rashodi_pay.id_rashodi", "rashodi_pay.summa",
    };
    // The entries are written grouped by purpose, not alphabetically, so they are sorted before
    // the comparison.
    expectedIndexes.sort();
    indexes.sort(); // the server's collation puts "ttnsp" before "ttn_pay"
    EXPECT_EQ(indexes, expectedIndexes);
}

// The schema creation seeds a single client, a warehouse with one access row, the administrator
// user and two settings rows.
TEST_F(SchemaTest, StartingRows)
{
    // The client is read in full and followed by a check that no second row exists, so exactly one
    // client is required.
    QSqlQuery k = db().exec(QStringLiteral("SELECT id, type_client, fio, doljn, organization FROM klients"));
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.value(0).toInt(), 1);
    EXPECT_EQ(k.value(1).toInt(), 2);
    EXPECT_EQ(k.value(2).toString(), QStringLiteral("Это ВЫ"));
    EXPECT_EQ(k.value(3).toString(), QStringLiteral("ИП"));
    EXPECT_EQ(k.value(4).toString(), QStringLiteral("ИП Это В.Ы."));
    EXPECT_FALSE(k.next());

    // CONCAT packs id and name into one string, so a single scalar comparison checks both.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CONCAT(id,':',naim) FROM skladname")).toString(), QStringLiteral("1:Основной"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CONCAT(id,':',id_users,':',id_skladname) FROM access_sklad")).toString(), QStringLiteral("1:1:1"));

    // Only the first user row is checked; the test does not assert that it is the only one.
    QSqlQuery u = db().exec(QStringLiteral("SELECT id, name, login, pass, usergroup, bonus_prod, bonus_uslugi, status, oklad FROM users"));
    ASSERT_TRUE(u.next());
    EXPECT_EQ(u.value(0).toInt(), 1);
    EXPECT_EQ(u.value(1).toString(), QStringLiteral("Администратор"));
    EXPECT_EQ(u.value(2).toString(), QStringLiteral("admin"));
    // The stored pass is a hash that VerifyPasswordHash accepts for the starting password. The
    // second call shows that it rejects the same word with different case.
    EXPECT_TRUE(VerifyPasswordHash(u.value(3).toString(), QStringLiteral("quelb")));
    EXPECT_FALSE(VerifyPasswordHash(u.value(3).toString(), QStringLiteral("Quelb")));
    EXPECT_EQ(u.value(4).toInt(), 0);
    // Decimal columns are read as Amount values rather than text, so the comparison does not
    // depend on how the server formats the decimals.
    EXPECT_EQ(AmountValue(u, 5), Amount::fromInt(1));
    EXPECT_EQ(AmountValue(u, 6), Amount::fromInt(1));
    EXPECT_EQ(u.value(7).toInt(), 1);
    // oklad has the default 0.00 in the reference, and a default-constructed Amount must compare
    // equal to it.
    EXPECT_EQ(AmountValue(u, 8), Amount());

    // ORDER BY id puts verDB first and bgstrax second; the final check below proves there is no
    // third row.
    QSqlQuery s = db().exec(QStringLiteral("SELECT param, value, value2, sdate FROM settings ORDER BY id"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), QStringLiteral("verDB"));
    // value is a varchar column, so the stored build number is converted from text before it is
    // compared with TORV_BUILD.
    EXPECT_EQ(s.value(1).toInt(), TORV_BUILD);
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), QStringLiteral("bgstrax"));
    // bgstrax keeps its number in value2 and its date in sdate, with value left NULL.
    EXPECT_TRUE(s.value(1).isNull());
    EXPECT_EQ(AmountValue(s, 2), Amount::fromDecimalText(u"0.6"));
    EXPECT_EQ(s.value(3).toDate(), QDate(2011, 1, 1));
    EXPECT_FALSE(s.next());
}

// Inserts rows that name only the columns without defaults, so the defaults from the reference
// must fill the rest.
TEST_F(SchemaTest, DefaultsThatLaterWorkRelyOn)
{
    // ttn is left out, so its default '0', a string, must appear.
    db().exec(QStringLiteral("INSERT INTO korzsp (name, date) VALUES ('x', '2024-05-01')"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ttn FROM korzsp")).toString(), QStringLiteral("0"));
    // ed_izm is left out, so the default 'шт.' must arrive intact; this also shows the connection
    // handles the non-ASCII default.
    db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) VALUES (1, 0, 'x', 1, 1)"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ed_izm FROM korzina")).toString(), QStringLiteral("шт."));
    // The table statements may run again on a database that has the tables.
    for (const QString& statement : TableStatements())
        db().exec(statement);
    // Running the table statements again kept the korzsp row inserted above, so they neither drop
    // nor empty an existing table.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM korzsp")).toInt(), 1);
}

} // namespace
