// The ladder of schema upgrades: version -> actions. A database at version V gets
// every step from V up to the build before the program's, in order.
//
// To add a schema change (a column, or an index a subsystem needs for speed), append
// a step with the next free number below the build number (raise the build when none
// is left). Write one change per ALTER statement so that a re-run after an interruption
// skips what is already there (see UpgradeAction), e.g.
//     {391, {S("ALTER TABLE prodal ADD INDEX `ix_dateprod` (`dateprod`);")}},

#include "core/log.h"
#include "core/program_folder.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/texts.h"
#include "db/upgrade.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

UpgradeAction S(const char* statement)
{
    return {QString::fromUtf8(statement), {}, {}};
}

UpgradeAction R(const QString& description, std::function<bool(UpgradeContext&)> routine)
{
    return {{}, std::move(routine), description};
}

QString NalogiTable()
{
    for (const QString& s : TableStatements())
        if (s.contains(QStringLiteral("`nalogi`")))
            return s;
    return {};
}

// A failed download must not hold the database back: the step goes on and the next
// update of the templates brings the file.
bool CallDownload(UpgradeContext& c, const QString& what, const std::function<void()>& call)
{
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        AppendLog(c.programFolder, {}, what, QString::fromUtf8(e.what()));
        return false;
    }
}

bool DownloadAllTemplates(UpgradeContext& c)
{
    if (!c.hooks.downloadAllTemplates)
        return false;
    return CallDownload(c, DbText::StepAllTemplates, c.hooks.downloadAllTemplates);
}

std::function<bool(UpgradeContext&)> DownloadTemplate(const QString& name)
{
    return [name](UpgradeContext& c) {
        if (!c.hooks.downloadTemplate)
            return false;
        return CallDownload(c, DbText::StepTemplate(name), [&] { c.hooks.downloadTemplate(name); });
    };
}

bool DeleteObsoleteInvoiceTemplate(UpgradeContext& c)
{
    if (c.programFolder.isEmpty())
        return false;
    const QString path = ProgramFile(c.programFolder, QStringLiteral("shab/shetfactura_2.dot"));
    return QFile::exists(path) && QFile::remove(path);
}

bool AddCommissionWordToSettings(UpgradeContext& c)
{
    if (!c.hooks.addCommissionWord)
        return false;
    c.hooks.addCommissionWord();
    return true;
}

// Old databases may hold MyISAM tables, which know no transactions.
bool ConvertTablesToInnoDb(UpgradeContext& c)
{
    return !ConvertProgramTablesToInnoDb(c.db).isEmpty();
}

// Before logins become unique: of users sharing a login (as the server compares them,
// ignoring case and trailing blanks) the first keeps it, as the login already found
// that one; the others get the login with "#" and their id, so nobody's sales, payroll
// or notes change hands.
bool RenameDuplicateLogins(UpgradeContext& c)
{
    QStringList renamed;
    RunInTransaction(c.db, [&] {
        renamed.clear();
        QStringList logins;
        QSqlQuery groups = c.db.exec(QStringLiteral(
            "SELECT login FROM users WHERE login IS NOT NULL GROUP BY login HAVING COUNT(*)>1 ORDER BY login"));
        while (groups.next())
            logins << groups.value(0).toString();
        for (const QString& login : std::as_const(logins)) {
            struct Row {
                qint64 id;
                QString login, name;
            };
            QList<Row> rows;
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT id, login, name FROM users WHERE login=? ORDER BY id FOR UPDATE"),
                                    {login});
            while (q.next())
                rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
            for (qsizetype i = 1; i < rows.size(); ++i) {
                const Row& r = rows.at(i);
                QString base = r.login;
                while (base.endsWith(u' '))
                    base.chop(1);
                QString candidate;
                for (int n = 1;; ++n) {
                    const QString suffix = n == 1 ? QStringLiteral("#%1").arg(r.id) : QStringLiteral("#%1-%2").arg(r.id).arg(n);
                    candidate = base.left(50 - suffix.size()) + suffix;
                    if (c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE login=?"), {candidate}).toInt() == 0)
                        break;
                }
                c.db.exec(QStringLiteral("UPDATE users SET login=? WHERE id=?"), {candidate, r.id});
                renamed << QStringLiteral("id %1 «%2»: %3 → %4").arg(r.id).arg(r.name, r.login, candidate);
            }
        }
    });
    if (!renamed.isEmpty())
        c.notices << DbText::DuplicateLogins(renamed);
    return !renamed.isEmpty();
}

// A repeated (user, warehouse) row means the same permission twice; one is kept.
bool MergeDuplicateWarehouseAccess(UpgradeContext& c)
{
    const int removed = c.db.execute(QStringLiteral(
        "DELETE a FROM access_sklad a JOIN access_sklad b "
        "ON a.id_users=b.id_users AND a.id_skladname=b.id_skladname AND a.id>b.id"));
    if (removed > 0)
        c.notices << DbText::DuplicateWarehouseAccess(removed);
    return removed > 0;
}

// One pay row per employee and month: of repeated rows the latest (highest id) stays.
bool RemoveDuplicatePayMonths(UpgradeContext& c)
{
    QStringList removed;
    RunInTransaction(c.db, [&] {
        removed.clear();
        QSqlQuery q = c.db.exec(QStringLiteral(
            "SELECT a.id, a.id_users, a.date_zp FROM zarplata a JOIN zarplata b "
            "ON a.id_users=b.id_users AND a.date_zp=b.date_zp AND a.id<b.id GROUP BY a.id ORDER BY a.id FOR UPDATE"));
        while (q.next())
            removed << DbText::DuplicatePayRow(q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toDate());
        c.db.execute(QStringLiteral("DELETE a FROM zarplata a JOIN zarplata b "
                                    "ON a.id_users=b.id_users AND a.date_zp=b.date_zp AND a.id<b.id"));
    });
    c.notices << removed;
    return !removed.isEmpty();
}

// One row of a dated setting per day: of repeated rows the latest stays.
bool RemoveDuplicateDatedSettings(UpgradeContext& c)
{
    const int removed = c.db.execute(QStringLiteral(
        "DELETE a FROM settings a JOIN settings b ON a.param=b.param AND a.sdate=b.sdate AND a.id<b.id"));
    if (removed > 0)
        c.notices << DbText::DuplicateDatedSettings(removed);
    return removed > 0;
}

// One row per day and cash-book section: of repeated rows the latest (highest id) stays;
// the notice names each day that had them.
bool RemoveDuplicateCashRows(UpgradeContext& c)
{
    QStringList days;
    RunInTransaction(c.db, [&] {
        days.clear();
        QSqlQuery q = c.db.exec(QStringLiteral(
            "SELECT DISTINCT a.kkdate FROM kkassira a JOIN kkassira b "
            "ON a.kkdate=b.kkdate AND a.kksekc=b.kksekc AND a.id<b.id ORDER BY a.kkdate"));
        while (q.next())
            days << q.value(0).toDate().toString(QStringLiteral("dd.MM.yyyy"));
        c.db.execute(QStringLiteral("DELETE a FROM kkassira a JOIN kkassira b "
                                    "ON a.kkdate=b.kkdate AND a.kksekc=b.kksekc AND a.id<b.id"));
    });
    if (!days.isEmpty())
        c.notices << DbText::DuplicateCashRows(days);
    return !days.isEmpty();
}

// One row per year and quarter in the tax books: of repeated rows the latest (highest id)
// stays; each removed row is named with its figures.
bool RemoveDuplicateQuarterRows(UpgradeContext& c, const QString& table, const QString& columns)
{
    QStringList removed;
    RunInTransaction(c.db, [&] {
        removed.clear();
        QSqlQuery q = c.db.exec(QStringLiteral("SELECT a.id, a.god, a.kvartal, %2 FROM %1 a JOIN %1 b "
                                               "ON a.god=b.god AND a.kvartal=b.kvartal AND a.id<b.id "
                                               "GROUP BY a.id ORDER BY a.id FOR UPDATE")
                                    .arg(table, columns));
        while (q.next()) {
            QStringList values;
            for (int i = 3; i < q.record().count(); ++i)
                values << AmountValue(q.value(i)).toText(2);
            removed << DbText::DuplicateQuarterRow(table, q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toInt(),
                                                   values.join(QStringLiteral(" / ")));
        }
        c.db.execute(QStringLiteral("DELETE a FROM %1 a JOIN %1 b ON a.god=b.god AND a.kvartal=b.kvartal AND a.id<b.id")
                         .arg(table));
    });
    c.notices << removed;
    return !removed.isEmpty();
}

bool RemoveDuplicateGoodsBookRows(UpgradeContext& c)
{
    return RemoveDuplicateQuarterRows(c, QStringLiteral("kn_tov"), QStringLiteral("a.oplata, a.dohod, a.rashod"));
}

bool RemoveDuplicateTaxRows(UpgradeContext& c)
{
    return RemoveDuplicateQuarterRows(c, QStringLiteral("nalogi"), QStringLiteral("a.nalog"));
}

QList<UpgradeAction> SecondaryIndexes()
{
    QList<UpgradeAction> actions;
    for (const QString& s : IndexStatements())
        actions.append({s, {}, {}});
    return actions;
}

} // namespace

const QList<UpgradeStep>& UpgradeSteps()
{
    static const QList<UpgradeStep> steps = {
        {0,
         {S("ALTER TABLE ttn CHANGE kolvo kolvo DECIMAL(7,3) NOT NULL;"),
          S("ALTER TABLE prodal CHANGE kol kol DECIMAL(7,3) NOT NULL;"),
          S("ALTER TABLE korzina CHANGE kolvo kolvo DECIMAL(7,3) NOT NULL;"),
          S("ALTER TABLE ttnsp ADD stoim DECIMAL(12,2) NOT NULL AFTER date;"),
          // A waybill without lines sums to NULL, which the NOT NULL column refuses.
          S("UPDATE ttnsp SET stoim=IFNULL((SELECT SUM(ROUND((stoim*nds/100)+stoim,2)*kolvo) FROM ttn "
            "WHERE ttn.idsp=ttnsp.id),0)")},
         221},
        {228,
         {S("ALTER TABLE klients CHANGE mfo bic VARCHAR(15) CHARACTER SET utf8 COLLATE utf8_general_ci NULL DEFAULT NULL;"),
          S("ALTER TABLE klients CHANGE okpo okpo VARCHAR(15) CHARACTER SET utf8 COLLATE utf8_general_ci NULL DEFAULT NULL;"),
          S("ALTER TABLE klients CHANGE rashet rashet VARCHAR(30) CHARACTER SET utf8 COLLATE utf8_general_ci NULL DEFAULT NULL;")}},
        {242, {S("ALTER TABLE sklad CHANGE bonus bonus DECIMAL(10,2) NOT NULL DEFAULT 0;")}},
        {247, {S("UPDATE korzsp SET status=3 WHERE korzsp.status=2;")}},
        {253, {R(DbText::StepCommissionWord, AddCommissionWordToSettings)}},
        {268, {S("ALTER TABLE korzina ADD ed_izm VARCHAR(8) NOT NULL DEFAULT 'шт.' AFTER serial;")}},
        {279,
         {S("ALTER TABLE korzsp ADD datettn DATE NULL DEFAULT NULL AFTER dateoplati;"),
          S("ALTER TABLE korzsp ADD ttn varchar(20) NOT NULL DEFAULT 0 AFTER datettn;")}},
        {281, {S("ALTER TABLE ttnsp CHANGE stoim stoim DECIMAL(12,2) NOT NULL DEFAULT 0;")}},
        {290,
         {{NalogiTable(), {}, {}},
          S("ALTER TABLE kkassira CHANGE nanachrab nanachrab DECIMAL(18,2) NOT NULL;"),
          S("ALTER TABLE kkassira CHANGE nakonrab nakonrab DECIMAL(18,2) NOT NULL;"),
          S("ALTER TABLE kkassira CHANGE vozvrat vozvrat DECIMAL(10,2) NOT NULL;"),
          S("ALTER TABLE kkassira CHANGE sdanovbank sdanovbank DECIMAL(10,2) NOT NULL;"),
          S("ALTER TABLE kkassira CHANGE ostatok ostatok DECIMAL(10,2) NOT NULL;")}},
        {291, {S("ALTER TABLE kkassira ADD nalik DECIMAL(10,2) NOT NULL AFTER nakonrab;")}},
        {294,
         {S("ALTER TABLE vipiski ADD status INT(1) NOT NULL DEFAULT 1 AFTER ibs;"),
          S("UPDATE vipiski SET status=2 WHERE vipiski.unp=0;")}},
        {297,
         {S("ALTER TABLE vipiski ADD id_klients int NOT NULL DEFAULT 0 AFTER id;"),
          S("UPDATE vipiski SET id_klients=IFNULL((SELECT klients.id FROM klients WHERE klients.unn=vipiski.unp LIMIT 1),0) "
            "WHERE vipiski.id_klients=0;")}},
        {306,
         {S("ALTER TABLE korzsp ADD stoim DECIMAL(12,2) NOT NULL DEFAULT 0 AFTER date;"),
          S("UPDATE korzsp SET stoim=IFNULL((SELECT SUM(cena*kolvo) FROM korzina WHERE korzina.id_korzsp=korzsp.id),0)")}},
        {315, {S("ALTER TABLE users ADD status INT(1) DEFAULT 1 AFTER bonus_uslugi;")}},
        {323, {S("ALTER TABLE ttn ADD vihnds DECIMAL(4,2) NOT NULL DEFAULT 0 AFTER nds;")}},
        {326,
         {S("ALTER TABLE rashodi ADD nds DECIMAL(4,2) NOT NULL DEFAULT 0 AFTER summa;"),
          S("ALTER TABLE ttnsp ADD eschf varchar(25) NOT NULL DEFAULT '-' AFTER stoim;"),
          S("ALTER TABLE ttnsp ADD date_eschf DATE NULL DEFAULT NULL AFTER eschf;"),
          S("ALTER TABLE korzina ADD nds DECIMAL(4,2) NOT NULL DEFAULT 0 AFTER cena;"),
          S("ALTER TABLE rabota ADD nds DECIMAL(4,2) NOT NULL DEFAULT 0 AFTER stoim;")}},
        {327,
         {S("ALTER TABLE rashodi ADD eschf varchar(25) NOT NULL DEFAULT '-' AFTER nds;"),
          S("ALTER TABLE rashodi ADD date_eschf DATE NULL DEFAULT NULL AFTER eschf;")}},
        {328,
         {S("ALTER TABLE ttn DROP vihnds;"),
          S("ALTER TABLE zakazi ADD stoim DECIMAL(12,2) NOT NULL DEFAULT 0 AFTER datezak;"),
          S("UPDATE zakazi SET stoim=IFNULL((SELECT SUM(stoim*kolvo) FROM rabota WHERE rabota.id_zak=zakazi.id),0);")}},
        {336, {S("ALTER TABLE rashodi CHANGE nom nom VARCHAR(15) NOT NULL DEFAULT '-';")}},
        {340, {S("ALTER TABLE discount_card ADD min_proc INT(2) NOT NULL DEFAULT 1 AFTER number;")}},
        {342,
         {S("ALTER TABLE zarplata ADD fszn DECIMAL(12,2) AFTER social_vichit;"),
          S("UPDATE zarplata SET fszn=ROUND((summa-bolnichn)*34/100,2);")}},
        {359, {S("ALTER TABLE vipiski CHANGE nomer nomer BIGINT NOT NULL;")}},
        {361,
         {S("ALTER TABLE kkassira ADD beznal DECIMAL(10,2) NOT NULL AFTER nalik;"),
          S("ALTER TABLE kkassira DROP nanachrab"),
          S("ALTER TABLE kkassira CHANGE nalik nalik DECIMAL(10,2) NOT NULL DEFAULT 0"),
          S("ALTER TABLE kkassira CHANGE beznal beznal DECIMAL(10,2) NOT NULL DEFAULT 0"),
          S("ALTER TABLE kkassira CHANGE vozvrat vozvrat DECIMAL(10,2) NOT NULL DEFAULT 0"),
          S("ALTER TABLE kkassira CHANGE sdanovbank sdanovbank DECIMAL(10,2) NOT NULL DEFAULT 0"),
          S("ALTER TABLE kkassira CHANGE ostatok ostatok DECIMAL(10,2) NOT NULL DEFAULT 0"),
          // One summary row (section 0) per day; days that have one already are left alone.
          S("INSERT INTO kkassira(kkdate, kksekc, nakonrab) SELECT kkdate,0,0 FROM kkassira "
            "GROUP BY kkdate HAVING SUM(kksekc=0)=0;")}},
        {366, {S("ALTER TABLE users ADD lnom VARCHAR(14) NULL AFTER name;")}},
        {370, {S("ALTER TABLE korzsp ADD vozvrat INT(1) NOT NULL DEFAULT 0 AFTER status;")}},
        {374, {R(DbText::StepAllTemplates, DownloadAllTemplates)}},
        {375,
         {R(DbText::StepDeleteFile(QStringLiteral("shab/shetfactura_2.dot")), DeleteObsoleteInvoiceTemplate),
          R(DbText::StepTemplate(QStringLiteral("shab/rko.dot")), DownloadTemplate(QStringLiteral("shab/rko.dot")))}},
        {384,
         {S("ALTER TABLE korzsp CHANGE vozvrat snds INT(1) NOT NULL DEFAULT 0"),
          R(DbText::StepTemplate(QStringLiteral("shab/garant.dot")), DownloadTemplate(QStringLiteral("shab/garant.dot")))}},
        {385,
         {S("ALTER TABLE settings ADD sdate DATE NULL AFTER value;"),
          S("ALTER TABLE settings ADD value2 DECIMAL(10,2) NOT NULL DEFAULT 0 AFTER value"),
          S("INSERT INTO settings (param, value2, sdate) SELECT 'bgstrax', 0.6, '2011-01-01' FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM settings WHERE param='bgstrax');")}},

        // ---- The program's own steps: each also runs on a newly created database. ----
        {386, {R(DbText::StepEngines, ConvertTablesToInnoDb)}},
        // The secondary indexes a new database is made with and an upgraded one lacked.
        {387, SecondaryIndexes()},
        {388,
         {R(DbText::StepDuplicateLogins, RenameDuplicateLogins),
          S("ALTER TABLE users ADD UNIQUE INDEX `uq_login` (`login`);")}},
        {389,
         {R(DbText::StepDuplicateAccess, MergeDuplicateWarehouseAccess),
          S("ALTER TABLE access_sklad ADD UNIQUE INDEX `uq_user_sklad` (`id_users`,`id_skladname`);")}},
        // Step 326 gave the expense VAT rate a default that a new database's column does not
        // have; without it an insert that forgets the rate fails on old and new alike.
        {390, {S("ALTER TABLE rashodi ALTER COLUMN nds DROP DEFAULT;")}},
        {391,
         {R(DbText::StepDuplicatePayMonths, RemoveDuplicatePayMonths),
          S("ALTER TABLE zarplata ADD UNIQUE INDEX `uq_user_month` (`id_users`,`date_zp`);")}},
        // 31 days of "23,75|" and the three totals do not fit the old 150 characters.
        {392, {S("ALTER TABLE zarplata MODIFY tabel VARCHAR(255);")}},
        {393,
         {R(DbText::StepDuplicateDatedSettings, RemoveDuplicateDatedSettings),
          S("ALTER TABLE settings ADD UNIQUE INDEX `uq_param_sdate` (`param`,`sdate`);")}},
        // Every table gets a primary key (a replicated cluster needs one); the basket lines'
        // goes after the columns they always had, so that inserts naming them keep working.
        {394, {S("ALTER TABLE korzina ADD id INT NOT NULL AUTO_INCREMENT PRIMARY KEY;")}},
        // The row the upgrade locks: a named server lock does not reach the other nodes.
        {395, {UpgradeAction{LockTableStatement(), {}, {}}}},
        // The warehouse tab: a scanned code is looked up by barcode, the year filter by date.
        {396,
         {S("ALTER TABLE ttn ADD INDEX `ix_barcode` (`barcode`);"),
          S("ALTER TABLE ttnsp ADD INDEX `ix_date` (`date`);")}},
        // Statement lines: which were imported (the cut-off of the next import counts only
        // those), the ordinal of identical documents within one file, and the key that keeps
        // an import from storing a document twice. Identical rows already there are numbered.
        {397,
         {S("ALTER TABLE vipiski ADD imported INT(1) NOT NULL DEFAULT 1 AFTER type;"),
          S("ALTER TABLE vipiski ALTER COLUMN imported SET DEFAULT 0;"),
          S("ALTER TABLE vipiski ADD seq INT NOT NULL DEFAULT 1 AFTER imported;"),
          S("UPDATE vipiski v JOIN (SELECT id, ROW_NUMBER() OVER (PARTITION BY ibs, date, nomer, type, unp, summa "
            "ORDER BY id) AS n FROM vipiski) r ON r.id=v.id SET v.seq=r.n WHERE v.seq<>r.n;"),
          S("ALTER TABLE vipiski ADD UNIQUE INDEX `uq_statement` (`ibs`,`date`,`nomer`,`type`,`unp`,`summa`,`seq`);")}},
        // The basket register: a year by date, a client's baskets.
        {398,
         {S("ALTER TABLE korzsp ADD INDEX `ix_date` (`date`);"),
          S("ALTER TABLE korzsp ADD INDEX `ix_id_klients` (`id_klients`);")}},
        // Cash-book sections reach 9999 (TINYINT held 127 at most); a day keeps one row per
        // section, and a section's latest earlier day is found by its index.
        {399,
         {S("ALTER TABLE kkassira MODIFY kksekc SMALLINT UNSIGNED NOT NULL;"),
          R(DbText::StepDuplicateCashRows, RemoveDuplicateCashRows),
          S("ALTER TABLE kkassira ADD UNIQUE INDEX `uq_day_section` (`kkdate`,`kksekc`);"),
          S("ALTER TABLE kkassira ADD INDEX `ix_section_day` (`kksekc`,`kkdate`);")}},
        // Statement lines: a client's lines of a direction by date (payments, the register's
        // client filter), a direction's lines by date (the register's year, the runs).
        {400,
         {S("ALTER TABLE vipiski ADD INDEX `ix_client_type` (`id_klients`,`type`,`status`,`date`);"),
          S("ALTER TABLE vipiski ADD INDEX `ix_type_date` (`type`,`date`);")}},
        // The movement tab: a year or a quarter of sale records by date.
        {401, {S("ALTER TABLE prodal ADD INDEX `ix_dateprod` (`dateprod`);")}},
        // The expenses window lists a year by date.
        {402, {S("ALTER TABLE rashodi ADD INDEX `ix_date` (`date`);")}},
        // The tax books keep one row per year and quarter; a second workstation computing
        // the same year updates them.
        {403,
         {R(DbText::StepDuplicateGoodsBookRows, RemoveDuplicateGoodsBookRows),
          S("ALTER TABLE kn_tov ADD UNIQUE INDEX `uq_god_kvartal` (`god`,`kvartal`);")}},
        {404,
         {R(DbText::StepDuplicateTaxRows, RemoveDuplicateTaxRows),
          S("ALTER TABLE nalogi ADD UNIQUE INDEX `uq_god_kvartal` (`god`,`kvartal`);")}},
        // The tax books read a year of paid expenses and orders by payment date, and of pay
        // rows; what each goods line sold before a date comes from an index alone.
        {405,
         {S("ALTER TABLE prodal ADD INDEX `ix_ttn_date_kol` (`id_ttn`,`dateprod`,`kol`);"),
          S("ALTER TABLE rashodi ADD INDEX `ix_dateoplati` (`dateoplati`);"),
          S("ALTER TABLE zakazi ADD INDEX `ix_dateoplati` (`dateoplati`);"),
          S("ALTER TABLE zarplata ADD INDEX `ix_date_zp` (`date_zp`);")}},
        // The payment links of a range of statement lines are summed from the index alone.
        {406,
         {S("ALTER TABLE ttn_pay ADD INDEX `ix_line_amount` (`id_vipiski`,`summa`);"),
          S("ALTER TABLE korzina_pay ADD INDEX `ix_line_amount` (`id_vipiski`,`summa`);"),
          S("ALTER TABLE zakazi_pay ADD INDEX `ix_line_amount` (`id_vipiski`,`summa`);"),
          S("ALTER TABLE rashodi_pay ADD INDEX `ix_line_amount` (`id_vipiski`,`summa`);")}},
        // The expenses list sums each expense's payment links from an index alone.
        {407, {S("ALTER TABLE rashodi_pay ADD INDEX `ix_rashodi_summa` (`id_rashodi`,`summa`);")}},
    };
    return steps;
}
