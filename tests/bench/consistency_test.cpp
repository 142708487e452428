/*
 * Seeds one small dataset that holds a case of each fault the consistency checks know, then runs
 * RunConsistencyChecks over it in two ways. In report mode the test compares the findings, their
 * order, the progress callback and the untouched tables. In repair mode the tables must show the
 * repairs, and a second run may report only checks for which ConsistencyCheckRepairs says no.
 * tableState is the snapshot both tests compare, and setup stops early when DbTest reports the
 * database as skipped.
 */
#include "support/db_fixture.h"

#include "db/consistency.h"

#include <QSqlQuery>
#include <utility>

namespace {

using Found = std::pair<int, qint64>; // check, id

class ConsistencyTest : public DbTest {
protected:
    // One fault of every kind the check knows, plus rows that must stay untouched.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // The rows are tuned to the expected list: ttn 3 points at waybill 99, ttn 2 and 3 have no
        // sklad row, sklad 50 and both prodal rows for 60 point at missing goods, ttn 4 has 1 unit
        // but 2 sold, and korzina's basket 77 does not exist.
        const char* rows[] = {
            "INSERT INTO ttnsp (id, ttn, date, id_klients) VALUES (1, 'АА-1', '2024-01-10', 2)",
            "INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES "
            "(1, 1, 'Целый', 5, 1, 20, 30, 2), (2, 1, 'Без склада', 2, 1, 20, 30, 2), (3, 99, 'Без накладной', 1, 1, 20, 30, 2), "
            "(4, 1, 'Перепродан', 1, 1, 20, 30, 2), (5, 1, 'Не весь продан', 3, 1, 20, 30, 2), (6, 1, 'Весь продан', 2, 1, 20, 30, 2)",
            "INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim, status) VALUES "
            "(1, 1, 0, 'Целый', 0), (4, 1, 0, 'Перепродан', 2), (5, 1, 0, 'Не весь продан', 2), (6, 1, 0, 'Весь продан', 0), "
            "(50, 1, 0, 'Без строки', 0)",
            "INSERT INTO prodal (id_ttn, id_users, kol, dateprod, typeprod) VALUES "
            "(1, 1, 1, '2024-01-11', 0), (60, 1, 1, '2024-01-11', 0), (60, 1, 1, '2024-01-12', 0), (4, 1, 2, '2024-01-11', 0), "
            "(5, 1, 1, '2024-01-11', 0), (6, 1, 2, '2024-01-11', 2)",
            "INSERT INTO osn_sredstva (id_ttn, date_vvod, srok_mes) VALUES (5, '2024-01-11', 36)",
            "INSERT INTO korzsp (id, name, date) VALUES (1, 'Есть', '2024-01-11')",
            "INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) VALUES (1, 1, 'Целый', 1, 2), (77, 6, 'Потерянный', 1, 2)",
            "INSERT INTO klients (id, type_client, fio, unn) VALUES (2, 2, 'Поставщик', 123456789), (3, 2, 'Тёзка', 123456789), "
            "(4, 1, 'Частное лицо', 777777777), (5, 2, 'Фирма', 777777777)",
            // Lines 4 and 5 are the same payment entered twice (the ordinal tells them apart).
            "INSERT INTO vipiski (id, id_klients, ibs, nomer, date, unp, summa, type, seq) VALUES "
            "(1, 0, 2, 10, '2024-01-15', 123456789, 50, 1, 1), (2, 0, 2, 11, '2024-01-15', 0, 7, 2, 1), "
            "(3, 0, 2, 12, '2024-01-15', 777777777, 9, 2, 1), (4, 2, 2, 13, '2024-01-16', 123456789, 5, 1, 1), "
            "(5, 2, 2, 13, '2024-01-16', 123456789, 5, 1, 2)",
        };
        for (const char* sql : rows)
            db().exec(QString::fromUtf8(sql));
    }

    // Reduces each finding to its (check, id) pair so whole runs compare with one EXPECT_EQ.
    QList<Found> run(bool repair)
    {
        QList<Found> out;
        for (const ConsistencyFinding& f : RunConsistencyChecks(db(), repair))
            out << Found{f.check, f.id};
        return out;
    }

    // Joins five GROUP_CONCAT snapshots with '|': goods ids, sklad id:status, sold goods, basket
    // lines and statement id:counterparty. One string comparison then shows whether any of these
    // rows changed.
    QString tableState()
    {
        QStringList parts;
        for (const char* sql : {"SELECT GROUP_CONCAT(id ORDER BY id) FROM ttn", "SELECT GROUP_CONCAT(CONCAT(id_ttn,':',status) ORDER BY id_ttn) FROM sklad",
                                "SELECT GROUP_CONCAT(id_ttn ORDER BY id) FROM prodal", "SELECT GROUP_CONCAT(id_korzsp) FROM korzina",
                                "SELECT GROUP_CONCAT(CONCAT(id,':',id_klients) ORDER BY id) FROM vipiski"})
            parts << db().scalar(QString::fromLatin1(sql)).toString();
        return parts.join(u'|');
    }
};

TEST_F(ConsistencyTest, ReportsEveryFaultInOrderAndWritesNothing)
{
    const QString before = tableState();
    QList<int> progress;
    const QList<ConsistencyFinding> found = RunConsistencyChecks(db(), false, [&](int check) { progress << check; });
    QList<Found> ids;
    for (const ConsistencyFinding& f : found)
        ids << Found{f.check, f.id};
    // Findings come by check number, then id. The two {4, 60} entries are the two prodal rows for
    // missing goods 60. {11, 1} and {11, 3} are statements without a counterparty whose UNP
    // matches a client; statement 2 has UNP 0 and is not listed.
    const QList<Found> expected = {{1, 3},  {2, 2},  {2, 3},  {3, 50}, {4, 60}, {4, 60}, {5, 4}, {6, 5},
                                   {7, 6},  {8, 5},  {9, 6},  {10, 4}, {10, 5}, {11, 1}, {11, 3}};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(tableState(), before);

    // The texts the pick list shows for the rows with their own data.
    EXPECT_EQ(found.at(0).name, QStringLiteral("Без накладной"));
    // Index 11 is the first check 10 finding, statement 4; index 13 is check 11 on statement 1,
    // whose UNP 123456789 leads to client 2.
    EXPECT_EQ(found.at(11).explanation, QStringLiteral("Платёжки с одинаковыми данными. 13 от 16.01.2024"));
    EXPECT_EQ(found.at(13).explanation, QStringLiteral("Присвоена клиенту с УНП 123456789. ИСПРАВЛЕНО!"));
}

TEST_F(ConsistencyTest, RepairsWhatItCanAndFindsOnlyTheRestAgain)
{
    // Traced against the expected state: ttn 3, sklad 50, the prodal rows for 60 and basket 77's
    // line are deleted. sklad 5 goes from 2 to 0 and 6 from 0 to 2. Statement 1 goes to client 2,
    // the lower of 2 and 3, and statement 3 goes to client 5 because client 4 with that UNP is
    // private.
    run(true);
    // Lost rows gone, statuses follow the remaining stock, statements belong to the lowest
    // legal entity of their UNP; a line without a UNP stays without a counterparty.
    EXPECT_EQ(tableState(), QStringLiteral("1,2,4,5,6|1:0,4:2,5:0,6:2|1,4,5,6|1|1:2,2:0,3:5,4:2,5:2"));
    const QList<Found> again = run(true);
    for (const Found& f : again)
        EXPECT_FALSE(ConsistencyCheckRepairs(f.first)) << f.first;
    // Only unrepaired findings remain: ttn 2 still has no stock row, ttn 4 is still oversold,
    // check 8 on id 5 stays, and statements 4 and 5 are still duplicates.
    EXPECT_EQ(again, (QList<Found>{{2, 2}, {5, 4}, {8, 5}, {10, 4}, {10, 5}}));
}

} // namespace
