/*
 * Tests the database consistency check over a fixture seeded with one fault of each kind the check
 * knows. RunConsistencyChecks reports findings as (check, id) pairs in check order, and writes
 * only when asked to repair. FindConsistencyFaults followed by RepairConsistencyFaults deletes or
 * corrects rows, marks findings as repaired with their final texts, and writes a restore SQL file.
 * A failing statement undoes all of it and leaves no file. RunConsistencyCommand adds the
 * administrator check, the pick list and the yes/no question, while CtlCheck is the command-line
 * form with exit codes. The tableState fingerprint of the touched tables shows what each step
 * changed.
 */
#include "support/db_fixture.h"

#include "support/scripted_interaction.h"

#include "app/ctl_check.h"
#include "core/session.h"
#include "db/consistency.h"
#include "warehouse/consistency_command.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <utility>

namespace {

using Found = std::pair<int, qint64>; // check, id

class ConsistencyTest : public DbTest {
protected:
    // One fault of every kind the check knows, plus rows that must stay untouched.
    void SetUp() override
    {
        // The base fixture runs first; if it skipped the test, no rows are seeded.
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Every id here is given explicitly because the expected findings and the tableState
        // strings refer to them.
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
        // Rows go in table by table in the listed order, each as one statement.
        for (const char* sql : rows)
            db().exec(QString::fromUtf8(sql));
    }

    // Keeps only the check number and row id of each finding, which is enough to compare whole
    // result lists.
    QList<Found> run(bool repair)
    {
        QList<Found> out;
        for (const ConsistencyFinding& f : RunConsistencyChecks(db(), repair))
            out << Found{f.check, f.id};
        return out;
    }

    // One GROUP_CONCAT per table, joined with '|'. It covers every row the repair can delete and
    // every column it can change, so equal strings mean nothing was touched.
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
    // The callback gets each check number as that check starts.
    const QList<ConsistencyFinding> found = RunConsistencyChecks(db(), false, [&](int check) { progress << check; });
    QList<Found> ids;
    for (const ConsistencyFinding& f : found)
        ids << Found{f.check, f.id};
    // Checks 4 and 10 report one id twice: sale 60 has two rows, and payments 4 and 5 are one
    // duplicate pair.
    const QList<Found> expected = {{1, 3},  {2, 2},  {2, 3},  {3, 50}, {4, 60}, {4, 60}, {5, 4}, {6, 5},
                                   {7, 6},  {8, 5},  {9, 6},  {10, 4}, {10, 5}, {11, 1}, {11, 3}};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(tableState(), before);

    // The texts the pick list shows for the rows with their own data.
    EXPECT_EQ(found.at(0).name, QStringLiteral("Без накладной"));
    // Index 11 is the first duplicate payment, {10, 4}. Its text shows number 13 and the date
    // 2024-01-16 as 16.01.2024.
    EXPECT_EQ(found.at(11).explanation, QStringLiteral("Платёжки с одинаковыми данными. 13 от 16.01.2024"));
    // Until a repair is committed, repairable findings announce it.
    EXPECT_EQ(found.at(0).explanation, QStringLiteral("Потерянный товар, на который нет накладной. Будет удалено."));
    EXPECT_EQ(found.at(13).explanation, QStringLiteral("Будет присвоена клиенту с УНП 123456789."));
}

TEST_F(ConsistencyTest, RepairsWhatItCanAndFindsOnlyTheRestAgain)
{
    // Worked numbers: goods 5 has 3 received and 1 sold, so status 2 becomes 0; goods 6 has 2
    // received and 2 sold, so 0 becomes 2. Statement 3's UNP matches clients 4 (type 1) and 5
    // (type 2) and goes to 5.
    run(true);
    // Lost rows gone, statuses follow the remaining stock, statements belong to the lowest
    // legal entity of their UNP; a line without a UNP stays without a counterparty.
    EXPECT_EQ(tableState(), QStringLiteral("1,2,4,5,6|1:0,4:2,5:0,6:2|1,4,5,6|1|1:2,2:0,3:5,4:2,5:2"));
    const QList<Found> again = run(true);
    for (const Found& f : again)
        EXPECT_FALSE(ConsistencyCheckRepairs(f.first)) << f.first;
    EXPECT_EQ(again, (QList<Found>{{2, 2}, {5, 4}, {8, 5}, {10, 4}, {10, 5}}));
}

TEST_F(ConsistencyTest, RepairTakesAlongWhatHangsOnALostGoodsLineAndWritesTheRestoreFile)
{
    // Goods line 3 (no waybill) gets a warehouse record, a sale with its material, a basket
    // line, a serial number and a fixed asset: all of it goes with the line.
    db().exec(QStringLiteral("INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim, status) VALUES (3, 1, 0, 'Без накладной', 0)"));
    // The sale id links the materials row that has to go with the sale.
    const qint64 sale = db().insert(QStringLiteral("INSERT INTO prodal (id_ttn, id_users, kol, dateprod, typeprod) VALUES (3, 1, 1, '2024-01-11', 5)"));
    db().exec(QStringLiteral("INSERT INTO materialy (id_prodal) VALUES (?)"), {sale});
    db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) VALUES (1, 3, 'O''Neil \\ 1', 1, 2)"));
    db().exec(QStringLiteral("INSERT INTO serial (id_ttn, ser) VALUES (3, 'SN-1')"));
    db().exec(QStringLiteral("INSERT INTO osn_sredstva (id_ttn, date_vvod, srok_mes) VALUES (3, '2024-01-11', 36)"));
    const QString before = tableState();

    QList<ConsistencyFinding> found = FindConsistencyFaults(db());
    QTemporaryDir dir;
    // The backup folder and the fixed time decide the restore file's path, checked below.
    const ConsistencyRepairResult r = RepairConsistencyFaults(db(), found, dir.path() + QStringLiteral("/backup/"),
                                                              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // Worked counts: sklad 2 is row 50 plus the new row for goods 3. prodal 3 is the two rows for
    // 60 plus the sale of goods 3. korzina 2 is the line on basket 77 plus the line on goods 3.
    // The fixed asset on goods 5 stays, because check 8 does not repair.
    EXPECT_EQ(r.deleted, (QMap<QString, int>{{QStringLiteral("ttn"), 1}, {QStringLiteral("sklad"), 2}, {QStringLiteral("prodal"), 3},
                                             {QStringLiteral("materialy"), 1}, {QStringLiteral("korzina"), 2},
                                             {QStringLiteral("serial"), 1}, {QStringLiteral("osn_sredstva"), 1}}));
    EXPECT_EQ(r.changed, (QMap<QString, int>{{QStringLiteral("sklad"), 2}, {QStringLiteral("vipiski"), 2}}));
    for (const char* t : {"materialy", "serial", "osn_sredstva WHERE id_ttn=3", "korzina WHERE id_ttn=3"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t)).toInt(), 0) << t;
    // Every repairable finding now carries the final text, but for the line sold out (check 7)
    // that went with its lost goods line.
    for (const ConsistencyFinding& f : found)
        EXPECT_EQ(f.repaired, ConsistencyCheckRepairs(f.check) && !(f.check == 7 && f.id == 3)) << f.check;
    EXPECT_EQ(found.at(0).explanation, QStringLiteral("Потерянный товар, на который нет накладной. УДАЛЕНО."));
    // The same five unrepairable findings remain as in the previous test.
    EXPECT_EQ(FindConsistencyFaults(db()).size(), 5);

    // The restore file, private, puts every row back as it was.
    EXPECT_EQ(r.restoreFile, dir.path() + QStringLiteral("/backup/проверка-2024-05-06-070809.sql"));
    QFile f(r.restoreFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Neither group nor others may read the file, and the group may not write it.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup), QFileDevice::Permissions{});
    // Each non-empty line that is not a "--" comment is one statement; chopped(1) strips its final
    // character before it is run.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (!line.isEmpty() && !line.startsWith(QStringLiteral("--")))
            db().exec(line.chopped(1));
    // Running the file puts back every deleted row and every changed column value.
    EXPECT_EQ(tableState(), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT naim FROM korzina WHERE id_ttn=3")).toString(), QStringLiteral("O'Neil \\ 1"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM materialy WHERE id_prodal=?"), {sale}).toInt(), 1);
}

TEST_F(ConsistencyTest, AFailingRepairStatementLeavesEveryTableAsItWasAndNoFile)
{
    // Basket lines are deleted after goods lines, warehouse and sale records: a refusal
    // there must take back everything before it.
    db().exec(QStringLiteral("CREATE TRIGGER korzina_refuse BEFORE DELETE ON korzina FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='korzina locked'"));
    // Drops the trigger on every exit from the test body, so no later statement in the test meets
    // it.
    struct DropTrigger {
        Database& db;
        ~DropTrigger() { db.exec(QStringLiteral("DROP TRIGGER IF EXISTS korzina_refuse")); }
    } drop{db()};
    const QString before = tableState();
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/backup/");

    Session admin;
    admin.CurrentUserId = 1;
    admin.CurrentUserGroup = GroupAdmin;
    admin.AdminMode = true;
    admin.ProgramFolder = dir.path() + u'/';
    ScriptedInteraction ui;
    // Scripts a yes to the repair question, so the command goes ahead with the repair that fails.
    ui.answerYesNo(true);
    const ConsistencyCommandResult r = RunConsistencyCommand(db(), admin, ui);
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.repaired);
    EXPECT_EQ(tableState(), before);
    // A failed repair leaves no restore file behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(ui.messages().last().contains(QStringLiteral("korzina locked"))) << ui.log.join(u'\n').toStdString();
    // The wait depth is back to zero even though the repair failed.
    EXPECT_EQ(ui.waitDepth, 0);
}

TEST_F(ConsistencyTest, CommandFindsShowsAsksAndRepairsOnlyOnYes)
{
    QTemporaryDir dir;
    Session admin;
    admin.CurrentUserId = 1;
    admin.CurrentUserGroup = GroupAdmin;
    admin.AdminMode = true;
    admin.ProgramFolder = dir.path() + u'/';
    const QString before = tableState();

    QStringList headers;
    // Records each call to the pick list as its header plus the first finding's explanation.
    auto show = [&](const QList<ConsistencyFinding>& f, const QString& header) { headers << header + QStringLiteral(" / ") + f.first().explanation; };

    // No: nothing written, no file.
    ScriptedInteraction no;
    no.answerYesNo(false);
    ConsistencyCommandResult r = RunConsistencyCommand(db(), admin, no, show);
    EXPECT_EQ(r.errors(), 15);
    EXPECT_FALSE(r.repaired);
    EXPECT_EQ(tableState(), before);
    // The backup folder either does not exist or holds nothing.
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/backup")).exists() && !QDir(dir.path() + QStringLiteral("/backup")).isEmpty());
    EXPECT_EQ(no.messages().first(), QStringLiteral("Ошибок: 15"));
    // The second message lists the counts per table, here one warehouse row.
    EXPECT_TRUE(no.messages().at(1).contains(QStringLiteral("склад (sklad) — 1")));
    // After a no, the list is shown once, still with the "will be deleted" text.
    EXPECT_EQ(headers, (QStringList{QStringLiteral(" Найдено ошибок: 15 / Потерянный товар, на который нет накладной. Будет удалено.")}));

    // Yes: repaired, the list shown again with the final texts, the file named.
    ScriptedInteraction yes;
    yes.answerYesNo(true);
    r = RunConsistencyCommand(db(), admin, yes, show);
    EXPECT_TRUE(r.repaired);
    // After a yes, the list is shown a second time with the final "DELETED" texts.
    EXPECT_EQ(headers.last(), QStringLiteral(" Найдено ошибок: 15 / Потерянный товар, на который нет накладной. УДАЛЕНО."));
    EXPECT_TRUE(yes.messages().last().contains(r.repair.restoreFile));
    EXPECT_TRUE(QFile::exists(r.repair.restoreFile));
    EXPECT_EQ(yes.waitDepth, 0);

    // A seller is refused before anything is read.
    Session seller = admin;
    seller.CurrentUserGroup = GroupSeller;
    seller.AdminMode = false;
    ScriptedInteraction ui;
    r = RunConsistencyCommand(db(), seller, ui);
    EXPECT_FALSE(r.allowed);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Только для Администратора.")});

    // Nothing repairable left: no question is asked.
    ScriptedInteraction again;
    // Only the five unrepairable findings remain, so the command never asks whether to repair.
    r = RunConsistencyCommand(db(), admin, again);
    EXPECT_EQ(r.errors(), 5);
    EXPECT_FALSE(r.repairAsked);
    EXPECT_TRUE(again.allAnswersUsed());
}

TEST_F(ConsistencyTest, ASaleBetweenFindAndRepairKeepsTheStatusTheStockNowSays)
{
    // The findings are taken before the other workstation's sale.
    QList<ConsistencyFinding> found = FindConsistencyFaults(db());
    // Goods 5: 3 received, 1 sold, marked as none left (check 6). Another workstation
    // sells the remaining 2 before the repair is confirmed.
    auto other = openSecondConnection();
    // The sale goes through a separate connection, so it is already in the table when the repair
    // runs.
    other->exec(QStringLiteral("INSERT INTO prodal (id_ttn, id_users, kol, dateprod, typeprod) VALUES (5, 1, 2, '2024-01-12', 0)"));
    // Without a folder or time, the repair writes no file here; the test checks only rows and
    // flags.
    const ConsistencyRepairResult r = RepairConsistencyFaults(db(), found);
    // After the new sale goods 5 has 3 received and 3 sold, so the repair leaves status 2 as the
    // stock now says.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM sklad WHERE id_ttn=5")).toInt(), 2);
    for (const ConsistencyFinding& f : found)
        EXPECT_EQ(f.repaired, f.check != 6 && ConsistencyCheckRepairs(f.check)) << f.check;
    // The check 6 finding on goods 5 is not marked repaired.
    EXPECT_EQ(r.changed.value(QStringLiteral("sklad")), 1); // only goods 6 (check 7)
}

TEST_F(ConsistencyTest, CtlCheckPrintsFindingsAndRepairsWithExitStatus)
{
    QTemporaryDir dir;
    const QString program = dir.path() + u'/';
    // Runs CtlCheck with string-backed streams and returns its exit code, giving standard output
    // followed by error output in one text.
    auto run = [&](const QStringList& args, QString& output) {
        QString o, e;
        QTextStream so(&o), se(&e);
        const int code = CtlCheck(db(), args, program, so, se);
        so.flush();
        se.flush();
        output = o + e;
        return code;
    };
    const QString before = tableState();
    QString output;
    // An unknown option gives exit 2.
    EXPECT_EQ(run({QStringLiteral("--what")}, output), 2);
    // A report without repair exits 1 when there are findings, and writes nothing.
    EXPECT_EQ(run({}, output), 1);
    EXPECT_EQ(tableState(), before);
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    // There are 15 finding lines and one summary line.
    ASSERT_EQ(lines.size(), 16);
    // Each finding line holds the check, id, name and explanation, separated by tabs.
    EXPECT_EQ(lines.first(), QStringLiteral("1\t3\tБез накладной\tПотерянный товар, на который нет накладной. Будет удалено."));
    EXPECT_EQ(lines.last(), QStringLiteral("Ошибок: 15"));

    // The repair run still exits 1, because findings were reported.
    EXPECT_EQ(run({QStringLiteral("--repair")}, output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("1\t3\tБез накладной\tПотерянный товар, на который нет накладной. УДАЛЕНО.\n")));
    EXPECT_TRUE(output.contains(QStringLiteral("Удалено: ")));
    // The repair writes exactly one restore file into the program's backup folder.
    EXPECT_EQ(QDir(program + QStringLiteral("backup")).entryList({QStringLiteral("проверка-*.sql")}, QDir::Files).size(), 1);
    EXPECT_NE(tableState(), before);

    // What is left cannot be repaired; with it gone there is nothing to report.
    EXPECT_EQ(run({QStringLiteral("--repair")}, output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("Исправлять уже нечего")));
    // Removes the rows behind the five remaining findings: goods 2; goods 4 with its sales and
    // warehouse row; the fixed asset; and payment 5.
    for (const char* sql : {"DELETE FROM ttn WHERE id IN (2, 4)", "DELETE FROM prodal WHERE id_ttn=4", "DELETE FROM sklad WHERE id_ttn=4", "DELETE FROM osn_sredstva",
                            "DELETE FROM vipiski WHERE id=5"})
        db().exec(QString::fromLatin1(sql));
    EXPECT_EQ(run({}, output), 0);
    EXPECT_EQ(output, QStringLiteral("Вроде нет ошибок\n"));

    // A failure: exit 3.
    db().exec(QStringLiteral("CREATE TRIGGER korzina_refuse BEFORE DELETE ON korzina FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='korzina locked'"));
    // Basket 55 has no header row, so this line is a fault the repair would delete; the trigger
    // makes that delete fail.
    db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) VALUES (55, 1, 'x', 1, 1)"));
    const int code = run({QStringLiteral("--repair")}, output);
    // The trigger is dropped before the checks, so a failed check cannot leave it in place.
    db().exec(QStringLiteral("DROP TRIGGER korzina_refuse"));
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(output.contains(QStringLiteral("korzina locked")));
    // The refused repair left the basket line in place.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM korzina WHERE id_korzsp=55")).toInt(), 1);
}

} // namespace
