/*
 * Holds the SQL text that builds an empty database for the program, and runs it. TableStatements
 * and SchemaTables list the same 31 tables in the same order. IndexStatements derives one ALTER
 * TABLE per table and column pair. SeedStatements gives the starting rows, with the build number
 * and the administrator's password hash filled in. CreateSchema runs the three lists in that order
 * on an open connection, one statement per call. The lists are function-local statics built on
 * first use, so the text is made once per process.
 */
#include "db/schema.h"

#include "db/connection.h"

namespace {

// The name is read as Latin-1 and the body as UTF-8, because a body can hold a non-ASCII default
// such as the unit in korzina; table("x", "`id` int") gives CREATE TABLE IF NOT EXISTS `x` (`id`
// int) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;.
QString table(const char* name, const char* body)
{
    // IF NOT EXISTS leaves a table that is already there untouched, with whatever columns it has,
    // and raises no error.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (%2) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;")
        .arg(QString::fromLatin1(name), QString::fromUtf8(body));
}

} // namespace

// Amounts are DECIMAL with two places, so DECIMAL(10,2) holds up to 99999999.99; quantities are
// DECIMAL(7,3), up to 9999.999, which caps one waybill or basket line.
const QStringList& TableStatements()
{
    // No table declares a foreign key, so the server checks no reference between tables and the
    // insert order across them is free. korzina has neither an id nor a primary key. sklad uses
    // id_ttn as its key, so a waybill line has at most one warehouse row.
    static const QStringList statements = {
        table("client_shops",
              "`id` int NOT NULL auto_increment, `date` DATE, `id_card` INT NOT NULL, "
              "`summ` DECIMAL(10,2) NOT NULL, `skidka` DECIMAL(10,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("discount_card",
              "`id` int NOT NULL auto_increment, `number` varchar(10) NOT NULL, "
              "`min_proc` INT(2) NOT NULL DEFAULT 1, `id_klients` INT NOT NULL DEFAULT 0, PRIMARY KEY(`id`)"),
        table("kkassira",
              "`id` int NOT NULL auto_increment, `kkdate` date NOT NULL, `kksekc` TINYINT NOT NULL, "
              "`nakonrab` DECIMAL(18,2) NOT NULL, `nalik` DECIMAL(10,2) NOT NULL DEFAULT 0, "
              "`beznal` DECIMAL(10,2) NOT NULL DEFAULT 0, `vozvrat` DECIMAL(10,2) NOT NULL DEFAULT 0, "
              "`sdanovbank` DECIMAL(10,2) NOT NULL DEFAULT 0, `ostatok` DECIMAL(10,2) NOT NULL DEFAULT 0, "
              "PRIMARY KEY(`id`)"),
        table("klients",
              "`id` int NOT NULL auto_increment, `type_client` INT(1) NOT NULL DEFAULT 1, "
              "`fio` varchar(255) NOT NULL, `sex` INT(1) NOT NULL DEFAULT 1, `doljn` varchar(255), "
              "`organization` varchar(255), `rashet` varchar(30), `unn` INT DEFAULT 0, `bic` varchar(15), "
              "`okpo` varchar(15), `adres` varchar(255), `phone` varchar(100), `bank` varchar(255), "
              "`dopinf` varchar(255), `naosnovanii` varchar(255), PRIMARY KEY(`id`)"),
        table("korzina",
              "`id_korzsp` int NOT NULL, `id_ttn` INT NOT NULL, `naim` varchar(255) NOT NULL, "
              "`serial` varchar(255), `ed_izm` VARCHAR(8) NOT NULL DEFAULT 'шт.', "
              "`kolvo` DECIMAL(7,3) NOT NULL, `cena` DECIMAL(10,2) NOT NULL, "
              "`nds` DECIMAL(4,2) NOT NULL DEFAULT 0, `garant` varchar(10)"),
        table("korzsp",
              "`id` int NOT NULL auto_increment, `name` varchar(255) NOT NULL, `date` date NOT NULL, "
              "`stoim` DECIMAL(12,2) NOT NULL DEFAULT 0, `dateoplati` DATE NULL DEFAULT NULL, "
              "`datettn` DATE NULL DEFAULT NULL, `ttn` varchar(20) NOT NULL DEFAULT 0, "
              "`id_klients` INT NOT NULL DEFAULT 0, `id_users` INT NULL DEFAULT NULL, "
              "`status` INT(1) NOT NULL DEFAULT 0, `snds` INT(1) NOT NULL DEFAULT 0, PRIMARY KEY(`id`)"),
        table("prodal",
              "`id` int NOT NULL auto_increment, `id_ttn` INT NOT NULL, `id_users` INT NULL DEFAULT 0, "
              "`id_korzsp` INT NOT NULL DEFAULT 0, `kol` DECIMAL(7,3) NOT NULL, `dateprod` DATE NOT NULL, "
              "`typeprod` INT(1) NOT NULL, PRIMARY KEY(`id`)"),
        table("rabota",
              "`id` int NOT NULL auto_increment, `id_zak` INT DEFAULT 0, `id_klients` INT NOT NULL, "
              "`id_users` INT NOT NULL DEFAULT 0, `naim` varchar(255), `kolvo` INT(4) NOT NULL, "
              "`stoim` DECIMAL(10,2) NOT NULL, `nds` DECIMAL(4,2) NOT NULL DEFAULT 0, "
              "`dopinf` varchar(255), `date` DATE, PRIMARY KEY(`id`)"),
        table("serial",
              "`id` int NOT NULL auto_increment, `id_ttn` INT NOT NULL, `ser` varchar(255) NOT NULL, "
              "`status` INT(1) DEFAULT 0, `dopinf` varchar(255), PRIMARY KEY(`id`)"),
        table("sklad",
              "`id_ttn` INT NOT NULL, `id_skladname` INT NOT NULL, `id_skladkateg` INT NOT NULL, "
              "`naim` varchar(255) NOT NULL, `bonus` DECIMAL(10,2) NOT NULL DEFAULT 0, "
              "`dopinf` varchar(255), `status` INT(1) DEFAULT 0, PRIMARY KEY(`id_ttn`)"),
        table("skladname", "`id` int(11) NOT NULL auto_increment, `naim` varchar(255) NOT NULL, PRIMARY KEY(`id`)"),
        table("skladkateg", "`id` int(11) NOT NULL auto_increment, `naim` varchar(100) NOT NULL, PRIMARY KEY(`id`)"),
        table("ttn",
              "`id` int(11) NOT NULL auto_increment, `idsp` INT NOT NULL, `naim` varchar(255) NOT NULL, "
              "`barcode` varchar(255), `sn` varchar(255), `kolvo` DECIMAL(7,3) NOT NULL, "
              "`stoim` DECIMAL(10,2) NOT NULL, `nds` DECIMAL(4,2) NOT NULL, "
              "`RoznNadb` DECIMAL(12,7) NOT NULL, `cena` DECIMAL(10,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("ttnsp",
              "`id` int(11) NOT NULL auto_increment, `ttn` varchar(20) NOT NULL, `date` date NOT NULL, "
              "`stoim` DECIMAL(12,2) NOT NULL DEFAULT 0, `eschf` varchar(25) NOT NULL DEFAULT '-', "
              "`date_eschf` DATE NULL DEFAULT NULL, `status` INT(1) NOT NULL DEFAULT 0, "
              "`id_klients` INT NOT NULL, PRIMARY KEY(`id`)"),
        table("users",
              "`id` int NOT NULL auto_increment, `name` varchar(255), `lnom` VARCHAR(14) NULL, "
              "`login` varchar(50), `pass` varchar(100), `usergroup` INT(2) NOT NULL, "
              "`doljnost` varchar(100) NULL, `oklad` DECIMAL(10,2) NOT NULL DEFAULT 0, "
              "`bonus_prod` DECIMAL(5,2), `bonus_uslugi` DECIMAL(5,2), `status` INT(1) DEFAULT 1, "
              "PRIMARY KEY(`id`)"),
        table("uslugi", "`id` int NOT NULL auto_increment, `naim` varchar(255), `cena` DECIMAL(10,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("zakazi",
              "`id` int NOT NULL auto_increment, `datezak` date NOT NULL, "
              "`stoim` DECIMAL(12,2) NOT NULL DEFAULT 0, `dateoplati` DATE NULL DEFAULT NULL, "
              "`id_klients` int NOT NULL, `id_users` INT NOT NULL, `status` INT(1) DEFAULT 0, "
              "`dopinf` varchar(255), `pass` varchar(10), PRIMARY KEY(`id`)"),
        table("zametki",
              "`id` int NOT NULL auto_increment, `date` DATE, `for_user` INT NOT NULL, "
              "`create_user` INT NOT NULL, `zametka` varchar(255), `status` INT NOT NULL, PRIMARY KEY(`id`)"),
        table("vipiski",
              "`id` int NOT NULL auto_increment, `id_klients` int NOT NULL DEFAULT 0, "
              "`ibs` INT(1) NOT NULL DEFAULT 1, `status` INT(1) NOT NULL DEFAULT 1, `nomer` BIGINT NOT NULL, "
              "`date` DATE, `unp` BIGINT(15) NOT NULL DEFAULT 0, `summa` DECIMAL(10,2) NOT NULL, "
              "`komment` varchar(255), `type` INT(1) NOT NULL, PRIMARY KEY(`id`)"),
        table("ttn_pay",
              "`id` int NOT NULL auto_increment, `id_ttnsp` INT NOT NULL, `id_vipiski` INT NOT NULL, "
              "`summa` DECIMAL(10,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("kn_tov",
              "`id` int NOT NULL auto_increment, `god` INT(4) NOT NULL, `kvartal` INT(1) NOT NULL, "
              "`oplata` DECIMAL(12,2) NOT NULL, `dohod` DECIMAL(12,2) NOT NULL, "
              "`rashod` DECIMAL(12,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("materialy", "`id` int NOT NULL auto_increment, `id_prodal` INT NOT NULL, PRIMARY KEY(`id`)"),
        table("osn_sredstva",
              "`id` int NOT NULL auto_increment, `id_ttn` INT NOT NULL, `date_vvod` DATE NOT NULL, "
              "`srok_mes` INT(4) NOT NULL, `shifr` INT(6) NOT NULL DEFAULT 0, PRIMARY KEY(`id`)"),
        table("zarplata",
              "`id` int NOT NULL auto_increment, `id_users` INT NOT NULL, `date_zp` DATE, "
              "`oklad` DECIMAL(12,2), `bolnichn` DECIMAL(12,2), `otpysk` DECIMAL(12,2), "
              "`summa` DECIMAL(12,2), `standart_vichit` DECIMAL(12,2), `social_vichit` DECIMAL(12,2), "
              "`fszn` DECIMAL(12,2), `nalog` DECIMAL(12,2), `pens` DECIMAL(12,2), "
              "`uderjano` DECIMAL(12,2), `tabel` varchar(150), PRIMARY KEY(`id`)"),
        table("korzina_pay",
              "`id` int NOT NULL auto_increment, `id_korzsp` INT NOT NULL, `id_vipiski` INT NOT NULL, "
              "`summa` DECIMAL(10,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("zakazi_pay",
              "`id` int NOT NULL auto_increment, `id_zakazi` INT NOT NULL, `id_vipiski` INT NOT NULL, "
              "`summa` DECIMAL(10,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("access_sklad",
              "`id` int NOT NULL auto_increment, `id_users` INT NOT NULL, `id_skladname` INT NOT NULL, "
              "PRIMARY KEY(`id`)"),
        table("rashodi",
              "`id` int NOT NULL auto_increment, `nom` VARCHAR(15) NOT NULL DEFAULT '-', "
              "`date` DATE NOT NULL, `dateoplati` DATE NULL DEFAULT NULL, `summa` DECIMAL(10,2) NOT NULL, "
              "`nds` DECIMAL(4,2) NOT NULL, `eschf` varchar(25) NOT NULL DEFAULT '-', "
              "`date_eschf` DATE NULL DEFAULT NULL, `id_klients` INT NOT NULL, "
              "`status` INT(1) NOT NULL DEFAULT 0, `dopinf` varchar(255), PRIMARY KEY(`id`)"),
        table("rashodi_pay",
              "`id` int NOT NULL auto_increment, `id_rashodi` INT NOT NULL, `id_vipiski` INT NOT NULL, "
              "`summa` DECIMAL(10,2) NOT NULL, PRIMARY KEY(`id`)"),
        table("settings",
              "`id` int NOT NULL auto_increment, `param` varchar(20), `value` varchar(20), "
              "`value2` DECIMAL(10,2) NOT NULL DEFAULT 0, `sdate` DATE NULL, PRIMARY KEY(`id`)"),
        table("nalogi",
              "`id` int NOT NULL auto_increment, `god` INT(4) NOT NULL, `kvartal` INT(1) NOT NULL, "
              "`nalog` DECIMAL(12,2) NOT NULL DEFAULT 0, PRIMARY KEY(`id`)"),
    };
    return statements;
}

// Written out separately from TableStatements, with the same 31 names in the same order; nothing
// derives one list from the other.
const QStringList& SchemaTables()
{
    static const QStringList names = {
        "client_shops", "discount_card", "kkassira", "klients", "korzina", "korzsp", "prodal", "rabota",
        "serial", "sklad", "skladname", "skladkateg", "ttn", "ttnsp", "users", "uslugi", "zakazi",
        "zametki", "vipiski", "ttn_pay", "kn_tov", "materialy", "osn_sredstva", "zarplata",
        "korzina_pay", "zakazi_pay", "access_sklad", "rashodi", "rashodi_pay", "settings", "nalogi",
    };
    return names;
}

const QStringList& IndexStatements()
{
    // The lambda runs once, on the first call, turning the 24 pairs into 24 statements.
    static const QStringList statements = [] {
        // Mostly id_ columns pointing at other tables, plus vipiski.unp and klients.unn.
        const char* const pairs[][2] = {
            {"sklad", "id_skladname"}, {"sklad", "id_skladkateg"}, {"prodal", "id_ttn"},
            {"prodal", "id_users"}, {"prodal", "id_korzsp"}, {"rabota", "id_zak"},
            {"rabota", "id_users"}, {"rabota", "id_klients"}, {"zakazi", "id_klients"},
            {"zakazi", "id_users"}, {"zakazi_pay", "id_zakazi"}, {"zakazi_pay", "id_vipiski"},
            {"ttn", "idsp"}, {"vipiski", "unp"}, {"klients", "unn"}, {"ttn_pay", "id_ttnsp"},
            {"ttn_pay", "id_vipiski"}, {"korzina_pay", "id_korzsp"}, {"korzina_pay", "id_vipiski"},
            {"rashodi_pay", "id_rashodi"}, {"rashodi_pay", "id_vipiski"}, {"korzina", "id_korzsp"},
            {"korzina", "id_ttn"}, {"serial", "id_ttn"},
        };
        QStringList list;
        // The table goes in bare and the column backquoted: {"ttn", "idsp"} gives ALTER TABLE ttn
        // ADD INDEX(`idsp`);, and the server names the index after the column.
        for (const auto& p : pairs)
            list << QStringLiteral("ALTER TABLE %1 ADD INDEX(`%2`);").arg(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return list;
    }();
    return statements;
}

// Six INSERTs for a fresh database: a klients row with id 1, a skladname row, an access_sklad row,
// the administrator user, a verDB settings row holding programBuild, and a bgstrax settings row.
QStringList SeedStatements(int programBuild, const QString& adminPasswordHash)
{
    // The hash holds only [A-Za-z0-9$=,+/.-]; quoting keeps it a literal all the same.
    QString hash = adminPasswordHash;
    // Doubling each single quote keeps the hash inside its SQL literal: a'b becomes a''b.
    hash.replace(u'\'', QStringLiteral("''"));
    // The access_sklad row names user 1 and warehouse 1 before the users row exists. This works
    // because there is no foreign key, and on fresh tables the first skladname and users rows get
    // auto-increment id 1, matching it.
    return {
        QStringLiteral("INSERT INTO klients (id,type_client,fio,doljn,organization) VALUES (1,2,'Это ВЫ','ИП','ИП Это В.Ы.');"),
        QStringLiteral("INSERT INTO skladname (naim) VALUES ('Основной');"),
        QStringLiteral("INSERT INTO access_sklad (id_users,id_skladname) VALUES (1,1);"),
        QStringLiteral("INSERT INTO users (name,login,pass,usergroup,bonus_prod,bonus_uslugi) VALUES ('Администратор','admin','%1',0,1,1);").arg(hash),
        QStringLiteral("INSERT INTO settings (param,value) VALUES ('verDB','%1');").arg(programBuild),
        QStringLiteral("INSERT INTO settings (param, value2, sdate) VALUES ('bgstrax', 0.6, '2011-01-01');"),
    };
}

// Tables come first, then the indexes on them, then the seed rows. Each statement goes through its
// own exec call, and the first DbError stops the rest, leaving what already ran in place. MySQL
// commits each CREATE and ALTER on its own, so CreateDatabase drops the whole database to undo a
// failure.
void CreateSchema(Database& db, int programBuild, const QString& adminPasswordHash)
{
    for (const QString& s : TableStatements())
        db.exec(s);
    // Index statements reference tables by name, so they can only follow the table creation.
    for (const QString& s : IndexStatements())
        db.exec(s);
    // programBuild is formatted as a plain decimal into the verDB value.
    for (const QString& s : SeedStatements(programBuild, adminPasswordHash))
        db.exec(s);
}
