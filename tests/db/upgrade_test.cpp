/*
 * Runs the schema upgrade ladder against scratch databases made with the server's root settings. A
 * hand-built version-0 schema with seed rows is upgraded, either through torvctl's CtlUpgrade or
 * through UpgradeSchema. It is then compared column by column and index by index with a database
 * built by MakeCurrent, and the rows the steps compute are checked. Further tests start from a
 * database stamped 386, make a step fail and retry it, refuse databases stamped by a newer build,
 * follow steps that act on files through hooks, race two upgraders, check StatementAlreadyApplied
 * case by case, and convert non-InnoDB program tables. Rows, Columns and Indexes render query
 * results as '|'-joined strings, so whole schemas compare as QStringLists.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "app/ctl_db.h"
#include "db/schema.h"
#include "db/texts.h"
#include "db/upgrade.h"
#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <thread>

namespace {

// Statement `index` of upgrade step `version`.
QString StepStatement(int version, int index)
{
    // A linear search over the ladder. It returns an empty string when no step has that version;
    // index must be a valid position in that step's actions.
    for (const UpgradeStep& step : UpgradeSteps())
        if (step.version == version)
            return step.actions.at(index).statement;
    return {};
}

// The schema as it stood before the first upgrade step: the columns later steps add are
// missing, the renamed ones carry their old names (mfo, vozvrat of korzsp, nanachrab),
// and the tables are MyISAM in cp1251, as old servers made them. Every column that a step
// makes NOT NULL is nullable here, so the run shows how old NULLs come through.
const char* const kVersion0Tables[] = {
    "client_shops (id int NOT NULL auto_increment, date DATE, id_card INT NOT NULL, summ DECIMAL(10,2) NOT NULL, "
    "skidka DECIMAL(10,2) NOT NULL, PRIMARY KEY(id))",
    "discount_card (id int NOT NULL auto_increment, number varchar(10) NOT NULL, id_klients INT NOT NULL DEFAULT 0, "
    "PRIMARY KEY(id))",
    "kkassira (id int NOT NULL auto_increment, kkdate date NOT NULL, kksekc TINYINT NOT NULL, nanachrab DECIMAL(12,2), "
    "nakonrab DECIMAL(12,2), vozvrat DECIMAL(10,2), sdanovbank DECIMAL(10,2), ostatok DECIMAL(10,2), PRIMARY KEY(id))",
    "klients (id int NOT NULL auto_increment, type_client INT(1) NOT NULL DEFAULT 1, fio varchar(255) NOT NULL, "
    "sex INT(1) NOT NULL DEFAULT 1, doljn varchar(255), organization varchar(255), rashet varchar(20), unn INT DEFAULT 0, "
    "mfo varchar(10), okpo varchar(10), adres varchar(255), phone varchar(100), bank varchar(255), dopinf varchar(255), "
    "naosnovanii varchar(255), PRIMARY KEY(id))",
    "korzina (id_korzsp int NOT NULL, id_ttn INT NOT NULL, naim varchar(255) NOT NULL, serial varchar(255), "
    "kolvo INT NOT NULL, cena DECIMAL(10,2) NOT NULL, garant varchar(10))",
    "korzsp (id int NOT NULL auto_increment, name varchar(255) NOT NULL, date date NOT NULL, dateoplati DATE NULL DEFAULT NULL, "
    "id_klients INT NOT NULL DEFAULT 0, id_users INT NULL DEFAULT NULL, status INT(1) NOT NULL DEFAULT 0, PRIMARY KEY(id))",
    "prodal (id int NOT NULL auto_increment, id_ttn INT NOT NULL, id_users INT NULL DEFAULT 0, id_korzsp INT NOT NULL DEFAULT 0, "
    "kol INT NOT NULL, dateprod DATE NOT NULL, typeprod INT(1) NOT NULL, PRIMARY KEY(id))",
    "rabota (id int NOT NULL auto_increment, id_zak INT DEFAULT 0, id_klients INT NOT NULL, id_users INT NOT NULL DEFAULT 0, "
    "naim varchar(255), kolvo INT(4) NOT NULL, stoim DECIMAL(10,2) NOT NULL, dopinf varchar(255), date DATE, PRIMARY KEY(id))",
    "serial (id int NOT NULL auto_increment, id_ttn INT NOT NULL, ser varchar(255) NOT NULL, status INT(1) DEFAULT 0, "
    "dopinf varchar(255), PRIMARY KEY(id))",
    "sklad (id_ttn INT NOT NULL, id_skladname INT NOT NULL, id_skladkateg INT NOT NULL, naim varchar(255) NOT NULL, "
    "bonus DECIMAL(10,2), dopinf varchar(255), status INT(1) DEFAULT 0, PRIMARY KEY(id_ttn))",
    "skladname (id int(11) NOT NULL auto_increment, naim varchar(255) NOT NULL, PRIMARY KEY(id))",
    "skladkateg (id int(11) NOT NULL auto_increment, naim varchar(100) NOT NULL, PRIMARY KEY(id))",
    "ttn (id int(11) NOT NULL auto_increment, idsp INT NOT NULL, naim varchar(255) NOT NULL, barcode varchar(255), "
    "sn varchar(255), kolvo INT NOT NULL, stoim DECIMAL(10,2) NOT NULL, nds DECIMAL(4,2) NOT NULL, "
    "RoznNadb DECIMAL(12,7) NOT NULL, cena DECIMAL(10,2) NOT NULL, PRIMARY KEY(id))",
    "ttnsp (id int(11) NOT NULL auto_increment, ttn varchar(20) NOT NULL, date date NOT NULL, "
    "status INT(1) NOT NULL DEFAULT 0, id_klients INT NOT NULL, PRIMARY KEY(id))",
    "users (id int NOT NULL auto_increment, name varchar(255), login varchar(50), pass varchar(100), "
    "usergroup INT(2) NOT NULL, doljnost varchar(100) NULL, oklad DECIMAL(10,2) NOT NULL DEFAULT 0, "
    "bonus_prod DECIMAL(5,2), bonus_uslugi DECIMAL(5,2), PRIMARY KEY(id))",
    "uslugi (id int NOT NULL auto_increment, naim varchar(255), cena DECIMAL(10,2) NOT NULL, PRIMARY KEY(id))",
    "zakazi (id int NOT NULL auto_increment, datezak date NOT NULL, dateoplati DATE NULL DEFAULT NULL, "
    "id_klients int NOT NULL, id_users INT NOT NULL, status INT(1) DEFAULT 0, dopinf varchar(255), pass varchar(10), "
    "PRIMARY KEY(id))",
    "zametki (id int NOT NULL auto_increment, date DATE, for_user INT NOT NULL, create_user INT NOT NULL, "
    "zametka varchar(255), status INT NOT NULL, PRIMARY KEY(id))",
    "vipiski (id int NOT NULL auto_increment, ibs INT(1) NOT NULL DEFAULT 1, nomer INT NOT NULL, date DATE, "
    "unp BIGINT(15) NOT NULL DEFAULT 0, summa DECIMAL(10,2) NOT NULL, komment varchar(255), type INT(1) NOT NULL, "
    "PRIMARY KEY(id))",
    "ttn_pay (id int NOT NULL auto_increment, id_ttnsp INT NOT NULL, id_vipiski INT NOT NULL, summa DECIMAL(10,2) NOT NULL, "
    "PRIMARY KEY(id))",
    "kn_tov (id int NOT NULL auto_increment, god INT(4) NOT NULL, kvartal INT(1) NOT NULL, oplata DECIMAL(12,2) NOT NULL, "
    "dohod DECIMAL(12,2) NOT NULL, rashod DECIMAL(12,2) NOT NULL, PRIMARY KEY(id))",
    "materialy (id int NOT NULL auto_increment, id_prodal INT NOT NULL, PRIMARY KEY(id))",
    "osn_sredstva (id int NOT NULL auto_increment, id_ttn INT NOT NULL, date_vvod DATE NOT NULL, srok_mes INT(4) NOT NULL, "
    "shifr INT(6) NOT NULL DEFAULT 0, PRIMARY KEY(id))",
    "zarplata (id int NOT NULL auto_increment, id_users INT NOT NULL, date_zp DATE, oklad DECIMAL(12,2), "
    "bolnichn DECIMAL(12,2), otpysk DECIMAL(12,2), summa DECIMAL(12,2), standart_vichit DECIMAL(12,2), "
    "social_vichit DECIMAL(12,2), nalog DECIMAL(12,2), pens DECIMAL(12,2), uderjano DECIMAL(12,2), tabel varchar(150), "
    "PRIMARY KEY(id))",
    "korzina_pay (id int NOT NULL auto_increment, id_korzsp INT NOT NULL, id_vipiski INT NOT NULL, "
    "summa DECIMAL(10,2) NOT NULL, PRIMARY KEY(id))",
    "zakazi_pay (id int NOT NULL auto_increment, id_zakazi INT NOT NULL, id_vipiski INT NOT NULL, "
    "summa DECIMAL(10,2) NOT NULL, PRIMARY KEY(id))",
    "access_sklad (id int NOT NULL auto_increment, id_users INT NOT NULL, id_skladname INT NOT NULL, PRIMARY KEY(id))",
    "rashodi (id int NOT NULL auto_increment, nom VARCHAR(10), date DATE NOT NULL, dateoplati DATE NULL DEFAULT NULL, "
    "summa DECIMAL(10,2) NOT NULL, id_klients INT NOT NULL, status INT(1) NOT NULL DEFAULT 0, dopinf varchar(255), "
    "PRIMARY KEY(id))",
    "rashodi_pay (id int NOT NULL auto_increment, id_rashodi INT NOT NULL, id_vipiski INT NOT NULL, "
    "summa DECIMAL(10,2) NOT NULL, PRIMARY KEY(id))",
    "settings (id int NOT NULL auto_increment, param varchar(20), value varchar(20), PRIMARY KEY(id))",
};

// A few rows for the steps that compute or move data. No 'verDB' row: version 0.
const char* const kVersion0Rows[] = {
    "INSERT INTO klients (id,type_client,fio,unn,mfo,okpo,rashet) VALUES (1,2,'Это ВЫ',0,NULL,NULL,NULL),"
    "(2,1,'ООО Поставщик',190000001,'153001749','1234567','3012000000001')",
    "INSERT INTO users (id,name,login,pass,usergroup) VALUES (1,'Администратор','admin','quelb',0),"
    "(2,'Продавец','admin','x',2),(3,'Кассир','ADMIN ','y',2),(4,'Грузчик',NULL,'',3),(5,'Сторож',NULL,'',3)",
    "INSERT INTO skladname (naim) VALUES ('Основной')",
    "INSERT INTO access_sklad (id_users,id_skladname) VALUES (1,1),(1,1),(2,1)",
    "INSERT INTO ttnsp (id,ttn,date,id_klients) VALUES (1,'А1','2010-01-05',2),(2,'А2','2010-01-06',2)",
    "INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (1,'Товар',2,10.00,20,30,15.60),"
    "(1,'Другой',1,5.55,20,30,8.66)",
    "INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim,bonus) VALUES (1,1,0,'Товар',NULL),(2,1,0,'Другой',2.50)",
    "INSERT INTO korzsp (id,name,date,status) VALUES (1,'Счёт','2010-02-01',2),(2,'Пустая','2010-02-02',1)",
    "INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (1,1,'Товар',3,1.50)",
    "INSERT INTO vipiski (nomer,date,unp,summa,type) VALUES (1,'2010-03-01',0,5.00,1),(2,'2010-03-02',190000001,30.66,2)",
    "INSERT INTO kkassira (kkdate,kksekc,nanachrab,nakonrab,vozvrat,sdanovbank,ostatok) VALUES "
    "('2010-04-01',1,0,100,NULL,0,0),('2010-04-01',4,0,50,0,0,0),('2010-04-02',1,100,150,0,0,0)",
    "INSERT INTO zarplata (id_users,date_zp,summa,bolnichn) VALUES (1,'2010-05-01',1000,100)",
    "INSERT INTO zakazi (id,datezak,id_klients,id_users) VALUES (1,'2010-06-01',2,1),(2,'2010-06-02',2,1)",
    "INSERT INTO rabota (id_zak,id_klients,naim,kolvo,stoim) VALUES (1,2,'Работа',2,10.00)",
};

// A database of one test's own, made and dropped with the server's root account.
class ScratchDatabase {
public:
    // The root connection opens first because the drop and create run on it. Dropping any leftover
    // of the same name first lets the create succeed after an earlier run with the same process id
    // was cut short.
    ScratchDatabase(const DbSettings& root, const QString& tag)
    {
        // For example, process id 4242 and tag "v0" give torv_u_4242_v0. A test that needs two
        // scratch databases passes two different tags, such as "v0" and "new".
        name = QStringLiteral("torv_u_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
        root_ = Database::open(root);
        root_->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
        root_->exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci").arg(name));
        // The test's settings are the root settings with only the database replaced, so torvctl
        // and extra threads can open further connections to the scratch database.
        settings = root;
        settings.database = name;
        db = Database::open(settings);
    }
    // The destructor body runs before the members are destroyed, so root_ is still open for the
    // drop.
    ~ScratchDatabase()
    {
        // Closes the test's own connection first, so the drop is not issued while that connection
        // still uses the database.
        db.reset();
        root_->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    }

    // Inserted unescaped between backticks in the DDL, so it must stay free of backticks; pid
    // digits and plain tags keep it so.
    QString name;
    DbSettings settings;
    // Owned here; tests take a reference to *db and must not keep it past this object's lifetime.
    std::unique_ptr<Database> db;

private:
    // Kept open for the whole lifetime, only so the destructor can drop the database.
    std::unique_ptr<Database> root_;
};

// Each old table gets the MyISAM engine and cp1251 charset appended to its definition, so the
// ladder also has to convert engine and character set. The rows go in only after all tables exist.
void MakeVersion0(Database& db)
{
    for (const char* t : kVersion0Tables)
        db.exec(QStringLiteral("CREATE TABLE ") + QString::fromUtf8(t) +
                QStringLiteral(" ENGINE=MyISAM DEFAULT CHARSET=cp1251"));
    for (const char* r : kVersion0Rows)
        db.exec(QString::fromUtf8(r));
}

// What a new database is made of: the table statements and the program's own steps.
void MakeCurrent(Database& db)
{
    // CreateSchema stamps the build and stores the starting admin hash; the own steps then run
    // with an empty program folder. The result is the target that any upgraded database must
    // equal.
    CreateSchema(db, TORV_BUILD, StartingAdminHash());
    ApplyOwnUpgradeSteps(db, {});
}

// SQL NULL is rendered as the text NULL rather than an empty string, so a NULL cell and an empty
// one show up differently.
QStringList Rows(Database& db, const QString& sql)
{
    QSqlQuery q = db.exec(sql);
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList Columns(Database& db)
{
    // Tables are ordered by name, so the order in which two databases created their tables does
    // not matter. EXTRA is included, so a missing auto_increment also shows as a difference.
    return Rows(db, QStringLiteral("SELECT TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
                                   "IFNULL(COLUMN_DEFAULT,'<none>'), EXTRA FROM information_schema.COLUMNS "
                                   "WHERE TABLE_SCHEMA=DATABASE() ORDER BY TABLE_NAME, ORDINAL_POSITION"));
}

QStringList Indexes(Database& db)
{
    // One row per index with its columns in key order. The index name and NON_UNIQUE are part of
    // each row, so an index added by a step must carry the same name and uniqueness as the one in
    // a new database.
    return Rows(db, QStringLiteral("SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) "
                                   "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() "
                                   "GROUP BY TABLE_NAME, INDEX_NAME, NON_UNIQUE ORDER BY TABLE_NAME, INDEX_NAME"));
}

int NonInnoDbTables(Database& db)
{
    // Counts every table in the database on any engine other than InnoDB; 0 means the conversion
    // reached them all.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() "
                                    "AND ENGINE<>'InnoDB'"))
        .toInt();
}

QString Value(Database& db, const QString& sql)
{
    // Like Rows, it renders NULL as the text NULL, so a NULL result differs from an empty one.
    const QVariant v = db.scalar(sql);
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

// folder must end with a separator, since "data" is appended directly.
void WriteSqlSettings(const QString& folder, const DbSettings& s)
{
    QDir().mkpath(folder + QStringLiteral("data"));
    // A failed ASSERT inside this void helper only returns from the helper; the calling test goes
    // on.
    ASSERT_TRUE(StoreSqlSettings(folder, s));
}

class UpgradeTest : public DbTest {};

TEST_F(UpgradeTest, VersionZeroUpgradedByTorvctlEndsWithTheSchemaOfANewDatabase)
{
    // The version-0 database that the upgrade works on, and beside it a new one to compare the
    // result with.
    ScratchDatabase old(rootSettings(), QStringLiteral("v0"));
    MakeVersion0(*old.db);
    ScratchDatabase fresh(rootSettings(), QStringLiteral("new"));
    MakeCurrent(*fresh.db);

    // The temporary folder and everything written into it are removed when the test ends.
    QTemporaryDir folder;
    const QString programFolder = folder.path() + u'/';
    WriteSqlSettings(programFolder, old.settings);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The empty first argument is passed as given; a non-zero exit stops the test and prints
    // torvctl's error text.
    ASSERT_EQ(CtlUpgrade({}, programFolder, out, err), 0) << qPrintable(errText);
    // QTextStream buffers its output, so outText holds the printed lines only after flush.
    out.flush();

    // Step 0 jumps to 221; every step of the ladder ran once, in order.
    QStringList expectedSteps;
    // One expected "Шаг <version>" per step of UpgradeSteps(), in ladder order.
    for (const UpgradeStep& s : UpgradeSteps())
        expectedSteps << QStringLiteral("Шаг %1").arg(s.version);
    QStringList printedSteps;
    // section keeps only the text before the first colon, so each printed step line is compared by
    // its label and number alone.
    for (const QString& line : outText.split(u'\n'))
        if (line.startsWith(QStringLiteral("Шаг ")))
            printedSteps << line.section(u':', 0, 0);
    EXPECT_EQ(printedSteps, expectedSteps);
    // After a full run the stored version equals the last step this build knows.
    EXPECT_EQ(StoredSchemaVersion(*old.db), LastKnownUpgradeStep());

    Database& db = *old.db;
    // Matching Columns and Indexes means every renamed, added and retyped column and every index
    // ended up as in a new database.
    EXPECT_EQ(Columns(db), Columns(*fresh.db));
    EXPECT_EQ(Indexes(db), Indexes(*fresh.db));
    EXPECT_EQ(NonInnoDbTables(db), 0);
    // Columns() does not show character sets, so the utf8mb3 character set and collation of these
    // three klients columns are pinned here separately.
    EXPECT_EQ(Rows(db, QStringLiteral("SELECT COLUMN_NAME, CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.COLUMNS "
                                      "WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='klients' "
                                      "AND COLUMN_NAME IN ('rashet','bic','okpo') ORDER BY ORDINAL_POSITION")),
              (QStringList{"rashet|utf8mb3|utf8mb3_general_ci", "bic|utf8mb3|utf8mb3_general_ci",
                           "okpo|utf8mb3|utf8mb3_general_ci"}));

    // The data the steps compute or carry over.
    EXPECT_EQ(Value(db, "SELECT bic FROM klients WHERE id=2"), QStringLiteral("153001749"));
    // Invoice 1's 30.66 equals its goods with 20% nds added: 2×10.00×1.2 + 1×5.55×1.2 = 24.00 +
    // 6.66. Invoice 2 has no goods and gets 0.00.
    EXPECT_EQ(Rows(db, "SELECT id, stoim FROM ttnsp ORDER BY id"), (QStringList{"1|30.66", "2|0.00"}));
    // Basket 1 goes from status 2 to 3, and its 4.50 is its one line of 3 × 1.50. The empty basket
    // 2 keeps status 1 and gets 0.00.
    EXPECT_EQ(Rows(db, "SELECT id, status, stoim FROM korzsp ORDER BY id"), (QStringList{"1|3|4.50", "2|1|0.00"}));
    // Each statement line's id_klients matches its unp against klients.unn: 0 belongs to client 1
    // and 190000001 to client 2.
    EXPECT_EQ(Rows(db, "SELECT nomer, status, id_klients FROM vipiski ORDER BY id"), (QStringList{"1|2|1", "2|1|2"}));
    // Each date gains a section 0 row beside sections 1 and 4, and the NULL vozvrat of 2010-04-01
    // section 1 comes through as 0.00.
    EXPECT_EQ(Rows(db, "SELECT kkdate, kksekc, vozvrat FROM kkassira ORDER BY kkdate, kksekc"),
              (QStringList{"2010-04-01|0|0.00", "2010-04-01|1|0.00", "2010-04-01|4|0.00", "2010-04-02|0|0.00",
                           "2010-04-02|1|0.00"}));
    EXPECT_EQ(Rows(db, "SELECT id_ttn, bonus FROM sklad ORDER BY id_ttn"), (QStringList{"1|0.00", "2|2.50"}));
    EXPECT_EQ(Value(db, "SELECT fszn FROM zarplata"), QStringLiteral("306.00"));
    // Order 1's 20.00 is its one work line of 2 × 10.00; order 2 has no work and gets 0.00.
    EXPECT_EQ(Rows(db, "SELECT id, stoim FROM zakazi ORDER BY id"), (QStringList{"1|20.00", "2|0.00"}));
    // Sorted by param: bgstrax is added with 0.60 and 2011-01-01, verDB holds the last step, and
    // verDBBuild holds the build that ran the ladder.
    EXPECT_EQ(Rows(db, "SELECT param, value, value2, sdate FROM settings ORDER BY param"),
              (QStringList{"bgstrax|NULL|0.60|2011-01-01", QStringLiteral("verDB|%1|0.00|NULL").arg(LastKnownUpgradeStep()),
                           QStringLiteral("verDBBuild|%1|0.00|NULL").arg(TORV_BUILD)}));
    // Duplicate logins: the first keeps it, the others are renamed; empty logins stay.
    EXPECT_EQ(Rows(db, "SELECT id, IFNULL(login,'-') FROM users ORDER BY id"),
              (QStringList{"1|admin", "2|admin#2", "3|ADMIN#3", "4|-", "5|-"}));
    // The second (1,1) access row is removed and the first one is kept.
    EXPECT_EQ(Rows(db, "SELECT id_users, id_skladname FROM access_sklad ORDER BY id"), (QStringList{"1|1", "2|1"}));
    // The rename is also printed, so whoever runs torvctl learns the new login.
    EXPECT_TRUE(outText.contains(QStringLiteral("admin#2"))) << qPrintable(outText);

    // The second run has nothing to do.
    outText.clear();
    // The same folder and streams are reused; only outText was cleared.
    EXPECT_EQ(CtlUpgrade({}, programFolder, out, err), 0);
    out.flush();
    EXPECT_FALSE(outText.contains(QStringLiteral("Шаг "))) << qPrintable(outText);
}

TEST_F(UpgradeTest, DatabaseAt386RunsOnlyTheNewStepsAndTheyCanRunAgain)
{
    ScratchDatabase s(rootSettings(), QStringLiteral("386"));
    Database& db = *s.db;
    // Starts from the schema of step level 386, then damages it the way the later steps must
    // repair: an engine, an index, a login that differs only in case, and a repeated access row.
    CreateSchema(db, 386, StartingAdminHash());
    db.exec("ALTER TABLE prodal ENGINE=MyISAM");
    db.exec("ALTER TABLE sklad DROP INDEX id_skladname");
    db.exec("INSERT INTO users (name,login,pass,usergroup) VALUES ('Двойник','Admin','x',2)");
    db.exec("INSERT INTO access_sklad (id_users,id_skladname) VALUES (1,1)");

    ScratchDatabase fresh(rootSettings(), QStringLiteral("new386"));
    MakeCurrent(*fresh.db);

    ScriptedInteraction ui;
    // An empty program folder; ScriptedInteraction records the waits, progress and messages the
    // upgrade shows.
    const UpgradeResult r = UpgradeSchema(db, TORV_BUILD, {}, ui);
    EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(r.foundVersion, 386);
    // The database stamped 386 runs step 386 itself and then every step up to 407, in order, with
    // none skipped.
    EXPECT_EQ(r.stepsRun, (QList<int>{386, 387, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403, 404, 405, 406, 407}));
    EXPECT_EQ(StoredSchemaVersion(db), LastKnownUpgradeStep());
    EXPECT_EQ(NonInnoDbTables(db), 0);
    // The dropped sklad index is back, and prodal was converted along with the rest.
    EXPECT_EQ(Indexes(db), Indexes(*fresh.db));
    EXPECT_EQ(Columns(db), Columns(*fresh.db));
    // 'Admin' counts as a duplicate of 'admin' regardless of case. In both tests the suffix
    // matches the renamed user's id.
    EXPECT_EQ(Value(db, "SELECT login FROM users WHERE name='Двойник'"), QStringLiteral("Admin#2"));
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM access_sklad"), QStringLiteral("1"));
    // The gauge: maximum = the last known step, progress up to the last step run.
    EXPECT_EQ(ui.log.first(), QStringLiteral("wait: ") + DbText::Upgrading);
    // Every wait that was opened was closed again, including on this successful path.
    EXPECT_EQ(ui.waitDepth, 0);
    ASSERT_FALSE(ui.progress.isEmpty());
    EXPECT_EQ(ui.progress.first(), 386);
    EXPECT_EQ(ui.progress.last(), LastKnownUpgradeStep());
    // Both notices, the renamed login and the count of removed access rows, arrive in a single
    // message.
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().contains(QStringLiteral("Admin#2")));
    EXPECT_TRUE(ui.messages().first().contains(DbText::DuplicateWarehouseAccess(1)));

    // Run again (an interrupted run is retried from its step): everything is skipped.
    QStringList actions;
    // Records only the actions that actually ran, not the ones skipped as already applied.
    UpgradeHooks hooks;
    hooks.actionDone = [&](const QString& a, bool skipped) {
        if (!skipped)
            actions << a;
    };
    QStringList notices;
    // notices collects what a step would report; it stays empty here because nothing is left to
    // fix.
    UpgradeContext context{db, {}, hooks, notices};
    // Calls RunUpgradeStep directly for every own step, bypassing the stored version, to show that
    // each one tolerates a schema it has already changed.
    for (const UpgradeStep& step : UpgradeSteps())
        if (step.version >= kFirstOwnUpgradeStep)
            RunUpgradeStep(step, context);
    // Statements that are safe to repeat run again; every ADD is skipped.
    EXPECT_EQ(actions, (QStringList{QStringLiteral("ALTER TABLE rashodi ALTER COLUMN nds DROP DEFAULT;"),
                                    QStringLiteral("ALTER TABLE zarplata MODIFY tabel VARCHAR(255);"), LockTableStatement(),
                                    QStringLiteral("ALTER TABLE vipiski ALTER COLUMN imported SET DEFAULT 0;"),
                                    StepStatement(397, 3),
                                    QStringLiteral("ALTER TABLE kkassira MODIFY kksekc SMALLINT UNSIGNED NOT NULL;")}));
    EXPECT_TRUE(notices.isEmpty());
    // Repeating the steps changed no index.
    EXPECT_EQ(Indexes(db), Indexes(*fresh.db));
}

TEST_F(UpgradeTest, FailingStepKeepsItsVersionAndTheNextStartRetriesIt)
{
    ScratchDatabase s(rootSettings(), QStringLiteral("fail"));
    Database& db = *s.db;
    // A version-0 database, so the run goes through the old steps up to 326.
    MakeVersion0(db);
    // Step 326 adds four columns, then one after rabota.stoim, which this database lacks.
    db.exec("ALTER TABLE rabota DROP stoim");

    ScriptedInteraction ui;
    const UpgradeResult r = UpgradeSchema(db, TORV_BUILD, {}, ui);
    EXPECT_EQ(r.outcome, UpgradeOutcome::Failed);
    EXPECT_EQ(r.failedStep, 326);
    // stepsRun holds only the steps that finished, so it ends before the failed 326.
    EXPECT_EQ(r.stepsRun.last(), 323);
    EXPECT_FALSE(r.error.isEmpty());
    // The stored version is the failed step, which is where the next start begins.
    EXPECT_EQ(StoredSchemaVersion(db), 326);
    EXPECT_TRUE(ColumnExists(db, "rashodi", "nds"));     // what ran before the failure stays
    EXPECT_FALSE(ColumnExists(db, "discount_card", "min_proc")); // later steps did not run
    // The failure reaches the user as the single UpgradeFailed message, and the open wait is
    // closed as well.
    EXPECT_EQ(ui.messages(), QStringList{DbText::UpgradeFailed});
    EXPECT_EQ(ui.waitDepth, 0);
    // The old steps ran with the lenient rules of their time; the session is strict again.
    EXPECT_TRUE(Value(db, "SELECT @@SESSION.sql_mode").contains(QStringLiteral("STRICT_TRANS_TABLES")));

    // Puts back the column that step 326 needs, so the retry can get past it.
    db.exec("ALTER TABLE rabota ADD stoim DECIMAL(10,2) NOT NULL AFTER kolvo");
    QStringList skipped;
    UpgradeHooks hooks;
    hooks.actionDone = [&](const QString& a, bool wasSkipped) {
        if (wasSkipped)
            skipped << a;
    };
    ScriptedInteraction again;
    // The retry starts at 326. Its four ADDs that ran before the failure are now recognised as
    // applied and skipped instead of failing as duplicate columns.
    const UpgradeResult r2 = UpgradeSchema(db, TORV_BUILD, {}, again, hooks);
    EXPECT_EQ(r2.outcome, UpgradeOutcome::Upgraded);
    ASSERT_FALSE(r2.stepsRun.isEmpty());
    EXPECT_EQ(r2.stepsRun.first(), 326);
    // ASSERT guarantees there are at least four entries, so the at(3) below is in range.
    ASSERT_GE(skipped.size(), 4);
    EXPECT_TRUE(skipped.at(0).startsWith(QStringLiteral("ALTER TABLE rashodi ADD nds")));
    EXPECT_TRUE(skipped.at(3).startsWith(QStringLiteral("ALTER TABLE korzina ADD nds")));
    EXPECT_EQ(StoredSchemaVersion(db), LastKnownUpgradeStep());
}

TEST_F(UpgradeTest, BuildsWorkOnEveryDatabaseWhoseStepsTheyKnow)
{
    const int last = LastKnownUpgradeStep();
    ASSERT_GE(last, kFirstOwnUpgradeStep);
    // A newer build stamped the database but added no step: an older build starts, and
    // leaves the stamp as it was.
    StampSchemaLevel(db(), last, TORV_BUILD + 7);
    {
        // A fresh ScriptedInteraction, so the empty log proves the Current path showed nothing at
        // all.
        ScriptedInteraction ui;
        const UpgradeResult r = UpgradeSchema(db(), TORV_BUILD, {}, ui);
        EXPECT_EQ(r.outcome, UpgradeOutcome::Current);
        EXPECT_TRUE(ui.log.isEmpty());
        // The stamp written by the newer build is left as it was.
        EXPECT_EQ(StoredSchemaLevel(db()).build, TORV_BUILD + 7);
    }

    // A step this build lacks: refused, naming the step and the build that applied it;
    // the newer program is tried only when the hook is there (an update server is set).
    struct Case {
        int hook; // -1 none, 0 the update found nothing, 1 a newer program was installed
        // The outcome expected for that hook setting.
        UpgradeOutcome outcome;
        // The number of "error: " lines expected in the UI log: one when the refusal is shown,
        // none when the newer program was installed.
        int errors;
    };
    const Case cases[] = {
        {-1, UpgradeOutcome::NewerRefused, 1},
        {0, UpgradeOutcome::NewerRefused, 1},
        {1, UpgradeOutcome::NewerUpdated, 0},
    };
    // Stamps a step one beyond what this build knows, applied by a build nine above this one.
    StampSchemaLevel(db(), last + 1, TORV_BUILD + 9);
    for (const Case& c : cases) {
        UpgradeHooks hooks;
        // Reset for each case; the lambda captures it and c by reference, which is fine because
        // hooks is used only inside this iteration.
        int calls = 0;
        if (c.hook >= 0)
            hooks.updateProgram = [&] {
                ++calls;
                return c.hook == 1;
            };
        ScriptedInteraction ui;
        const UpgradeResult r = UpgradeSchema(db(), TORV_BUILD, {}, ui, hooks);
        EXPECT_EQ(r.outcome, c.outcome) << c.hook;
        EXPECT_EQ(calls, c.hook >= 0 ? 1 : 0);
        ASSERT_FALSE(ui.messages().isEmpty());
        // The message names the unknown step, the build that applied it, and this build's last
        // step, in that order.
        EXPECT_TRUE(ui.messages().first().contains(DbText::UnknownSchemaStep(last + 1, TORV_BUILD + 9, last)));
        EXPECT_EQ(ui.log.filter(QStringLiteral("error: ")).size(), c.errors) << c.hook;
        // Whatever the hook does, no step runs and the stamp stays at last + 1.
        EXPECT_TRUE(r.stepsRun.isEmpty());
        EXPECT_EQ(StoredSchemaVersion(db()), last + 1);
    }

    // torvctl refuses too, with a non-zero exit.
    QTemporaryDir folder;
    const QString programFolder = folder.path() + u'/';
    // Points torvctl at the fixture's database, which is still stamped last + 1.
    WriteSqlSettings(programFolder, settings());
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    EXPECT_NE(CtlUpgrade({}, programFolder, out, err), 0);
    err.flush();
    // The error text names the build that stamped the database.
    EXPECT_TRUE(errText.contains(QString::number(TORV_BUILD + 9))) << qPrintable(errText);

    // A database stamped by the build-number rule of earlier builds of this program (a
    // value far above any step): its own steps are looked at again, nothing is refused.
    db().exec("DELETE FROM settings WHERE param='verDBBuild'");
    // verDB now holds a build number far above any step, and there is no verDBBuild row beside it.
    db().exec("UPDATE settings SET value=? WHERE param='verDB'", {QString::number(TORV_BUILD)});
    ScriptedInteraction ui;
    const UpgradeResult r = UpgradeSchema(db(), TORV_BUILD, {}, ui);
    EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded);
    // Instead of being refused, the ladder resumes at the first own step.
    EXPECT_EQ(r.stepsRun.first(), kFirstOwnUpgradeStep);
    EXPECT_EQ(StoredSchemaVersion(db()), last);
    // The run also writes its own build into the stamp.
    EXPECT_EQ(StoredSchemaLevel(db()).build, TORV_BUILD);
    // Reusing ui is fine here; only the outcome of this second run is checked.
    EXPECT_EQ(UpgradeSchema(db(), TORV_BUILD, {}, ui).outcome, UpgradeOutcome::Current);
}

TEST_F(UpgradeTest, StepsOutsideTheDatabaseCallTheirHooks)
{
    // A current schema stamped 374: the schema parts of 374..390 are all present already.
    ScratchDatabase s(rootSettings(), QStringLiteral("hooks"));
    Database& db = *s.db;
    // The schema is already current, so the steps from 374 on only have non-schema work to do,
    // such as files and settings rows.
    MakeCurrent(db);
    const QStringList before = Columns(db);
    QTemporaryDir folder;
    const QString programFolder = folder.path() + u'/';
    // An obsolete template file in the shab folder, which one of the steps must delete.
    QDir().mkpath(programFolder + QStringLiteral("shab"));
    QFile obsolete(programFolder + QStringLiteral("shab/shetfactura_2.dot"));
    ASSERT_TRUE(obsolete.open(QIODevice::WriteOnly));
    obsolete.close();
    // Steps 268..370 would add columns that 384 renamed: start after them by hand.
    db.exec("UPDATE settings SET value='374' WHERE param='verDB'");

    QStringList calls;
    UpgradeHooks hooks;
    // Each hook only records its call; the garant.dot download throws to show that the ladder
    // carries on past it.
    hooks.downloadAllTemplates = [&] { calls << QStringLiteral("all"); };
    hooks.downloadTemplate = [&](const QString& name) {
        calls << name;
        if (name.endsWith(QStringLiteral("garant.dot")))
            throw std::runtime_error("нет связи"); // a failed download does not stop the ladder
    };
    ScriptedInteraction ui;
    const UpgradeResult r = UpgradeSchema(db, TORV_BUILD, programFolder, ui, hooks);
    EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded);
    // The run is Upgraded even though a download threw.
    EXPECT_EQ(r.stepsRun, (QList<int>{374, 375, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403, 404, 405, 406, 407}));
    // The hooks are called in ladder order: all templates first, then rko.dot, then garant.dot.
    EXPECT_EQ(calls, (QStringList{"all", "shab/rko.dot", "shab/garant.dot"}));
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("shab/shetfactura_2.dot")));
    // The schema steps all found their work done and changed no column.
    EXPECT_EQ(Columns(db), before);
    // Exactly one bgstrax row, so the step that adds it did not add a second one.
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM settings WHERE param='bgstrax'"), QStringLiteral("1"));

    // Step 253 on its own: the settings' commission words.
    QStringList words{QStringLiteral("комисс"), QStringLiteral("банк")};
    // A two-line list gains "договор" and the call returns true.
    EXPECT_TRUE(AddCommissionWord(words));
    EXPECT_EQ(words.last(), QStringLiteral("договор"));
    EXPECT_FALSE(AddCommissionWord(words)); // three lines: left alone
    EXPECT_EQ(words.size(), 3);
}

TEST_F(UpgradeTest, TwoWorkstationsStartingTogetherUpgradeOnce)
{
    ScratchDatabase s(rootSettings(), QStringLiteral("race"));
    MakeVersion0(*s.db);
    // Each thread writes only its own element, and the elements are read only after both joins.
    UpgradeResult results[2];
    auto run = [&](int i) {
        // Each thread opens its own connection; a single connection is not shared across the
        // threads.
        auto db = Database::open(s.settings);
        ScriptedInteraction ui;
        // A local ScriptedInteraction per thread, so the threads share no UI state.
        results[i] = UpgradeSchema(*db, TORV_BUILD, {}, ui);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    QList<UpgradeOutcome> outcomes{results[0].outcome, results[1].outcome};
    // Sorting makes the check independent of which thread won. The expected list assumes Current
    // has a lower enum value than Upgraded.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (QList<UpgradeOutcome>{UpgradeOutcome::Current, UpgradeOutcome::Upgraded}));
    // The step counts of both runs add up to the whole ladder; together with one Current outcome,
    // this means the ladder ran once, not twice.
    EXPECT_EQ(results[0].stepsRun.size() + results[1].stepsRun.size(), UpgradeSteps().size());
    EXPECT_EQ(StoredSchemaVersion(*s.db), LastKnownUpgradeStep());
}

TEST_F(UpgradeTest, RecognisesWhatAStatementWouldMake)
{
    // One statement and whether StatementAlreadyApplied should report it as applied on the
    // fixture's current schema.
    struct Case {
        const char* statement;
        bool applied;
    };
    // ADD is applied when the column or a plain index on exactly those columns exists, CHANGE when
    // only the new name exists, and DROP when the column is gone. UPDATE and CREATE TABLE are
    // never reported as applied, so they always run.
    const Case cases[] = {
        {"ALTER TABLE ttnsp ADD stoim DECIMAL(12,2) NOT NULL AFTER date;", true},
        {"ALTER TABLE ttnsp ADD COLUMN `extra` INT", false},
        {"ALTER TABLE klients CHANGE mfo bic VARCHAR(15) NULL;", true},     // renamed already
        {"ALTER TABLE korzsp CHANGE status snds INT(1) NOT NULL;", false},  // both there: a real error
        {"ALTER TABLE ttn CHANGE kolvo kolvo DECIMAL(7,3) NOT NULL;", false}, // type change: run again
        {"ALTER TABLE ttn DROP vihnds;", true},
        {"ALTER TABLE kkassira DROP nakonrab", false},
        {"ALTER TABLE sklad ADD INDEX(`id_skladname`);", true},
        {"ALTER TABLE sklad ADD INDEX ix_other (id_skladname)", true},      // any name
        {"ALTER TABLE sklad ADD UNIQUE INDEX `u` (`id_skladname`)", false}, // only a plain one is there
        {"ALTER TABLE sklad ADD INDEX(`naim`);", false},
        {"ALTER TABLE access_sklad ADD INDEX (id_skladname, id_users)", false},
        {"ALTER TABLE settings ADD value2 DECIMAL(10,2) NOT NULL DEFAULT 0 AFTER value", true},
        {"UPDATE korzsp SET status=3 WHERE korzsp.status=2;", false},
        {"CREATE TABLE IF NOT EXISTS nalogi (id int)", false},
    };
    // The streamed statement names the failing case, since all cases share one assertion line.
    for (const Case& c : cases)
        EXPECT_EQ(StatementAlreadyApplied(db(), QString::fromUtf8(c.statement)), c.applied) << c.statement;
}

} // namespace

namespace {

class EngineCheckTest : public DbTest {};

TEST_F(EngineCheckTest, ProgramTablesThatAreNotInnoDbAreConvertedAtStart)
{
    // nalogi is a program table made MyISAM. foreign_notes is a MyISAM table the program does not
    // own.
    db().exec(QStringLiteral("ALTER TABLE nalogi ENGINE=MyISAM"));
    db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS foreign_notes (id INT) ENGINE=MyISAM"));
    // The return value lists only the tables that were converted, so foreign_notes is left out.
    EXPECT_EQ(ConvertProgramTablesToInnoDb(db()), QStringList{QStringLiteral("nalogi")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ENGINE FROM information_schema.TABLES "
                                         "WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='nalogi'")).toString(),
              QStringLiteral("InnoDB"));
    // Once everything is InnoDB, a second call finds nothing to convert.
    EXPECT_TRUE(ConvertProgramTablesToInnoDb(db()).isEmpty());
    db().exec(QStringLiteral("DROP TABLE foreign_notes")); // not ours: left as it was until now
}

} // namespace
