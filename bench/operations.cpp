/*
 * Builds the full list of benchmark operations, in report order. Each BenchOperation has a key, a
 * title, an optional prepare run once per child process, an optional beforeEach run untimed before
 * each run, and the timed run. State chosen in prepare and reused by run lives in shared_ptrs
 * captured by the lambdas. Most runs go through Counted, which counts the statements sent on the
 * context's connection. Login, client search, schema upgrade, backup, restore, consistency check,
 * balance, payroll and statement import operations are defined here, and the other modules'
 * operations are appended in a fixed order.
 */
#include "operations.h"

#include "basket_operations.h"
#include "order_operations.h"
#include "cash_book_operations.h"
#include "tax_book_operations.h"
#include "sale_operations.h"

#include "document_operations.h"
#include "vat_book_operations.h"
#include "expense_operations.h"
#include "payment_operations.h"

#include "bank/statement_import.h"
#include "core/codec.h"
#include "core/session.h"
#include "counterparties/client_search.h"
#include "counterparties/debts.h"
#include "counterparties/ui/client_list_model.h"
#include "db/backup.h"
#include "db/consistency.h"
#include "generator/generator.h"
#include "db/schema.h"
#include "db/upgrade.h"
#include "payroll/pay_year.h"
#include "shell/login.h"
#include "version.h"
#include "warehouse_operations.h"
#include "movement_operations.h"
#include "payroll_operations.h"
#include "waybill_operations.h"
#include "waybill_entry_operations.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <memory>

// The old connection is released before the new one opens, so only one is ever open. A restore
// refuses while another connection is open.
void OpContext::reconnect()
{
    db.reset();
    db = Database::open(settings);
}

namespace {

// Together these form the comparison query for client lists. %1 becomes the row count the model
// returned, so the query reads the same number of rows.
const QString kListColumns = QStringLiteral("SELECT id, fio, phone, organization FROM klients");
const QString kListOrder = QStringLiteral(" ORDER BY organization DESC, id DESC LIMIT %1");


// Builds backup settings from the context's connection settings and program folder. Every call
// builds a new copy.
BackupSettings Backup(const OpContext& c)
{
    BackupSettings s;
    s.sql = c.settings;
    s.programFolder = c.programFolder;
    return s;
}

// Deletes every .zip in the backup folder, so each backup or restore run starts without archives
// left by earlier runs.
void RemoveArchives(const OpContext& c)
{
    QDir folder(Backup(c).backupFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*.zip")}, QDir::Files))
        folder.remove(name);
}

// A database at version 385 has the tables of today but neither the secondary indexes
// nor the unique ones the later steps add, and the expense rate still has its default.
// Databases of that age were often made with MyISAM tables, which the upgrade converts.
void StripToVersion385(Database& db, bool myIsam)
{
    // Gathers every non-primary index of every table in the current schema. Each table and index
    // pair appears once because of DISTINCT.
    QList<std::pair<QString, QString>> indexes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT TABLE_NAME, INDEX_NAME FROM information_schema.STATISTICS "
                                         "WHERE TABLE_SCHEMA=DATABASE() AND INDEX_NAME<>'PRIMARY' ORDER BY 1, 2"));
    while (q.next())
        indexes.append({q.value(0).toString(), q.value(1).toString()});
    for (const auto& [table, index] : indexes)
        db.exec(QStringLiteral("ALTER TABLE `%1` DROP INDEX `%2`").arg(table, index));
    // Every table of the schema is converted, so the upgrade has to convert them all back.
    if (myIsam)
        for (const QString& table : SchemaTables())
            db.exec(QStringLiteral("ALTER TABLE `%1` ENGINE=MyISAM").arg(table));
    db.exec(QStringLiteral("ALTER TABLE rashodi ALTER COLUMN nds SET DEFAULT 0"));
    // The version marker is set last, so the upgrade starts from step 385.
    db.exec(QStringLiteral("UPDATE settings SET value='385' WHERE param='verDB'"));
}

// The model's search and the comparison query must describe the same set: where has to express in
// SQL the same filter and text given to the model. The row count comes from the model.
BenchOperation ClientSearchOperation(const QString& key, const QString& title, int filter, const QString& text,
                                     const QString& where)
{
    BenchOperation op;
    op.key = key;
    op.title = title;
    op.run = [=](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            ClientListModel model(*c.db);
            model.search({filter, text, ClientColumnOrganization, true});
            r.rows = model.rowCount();
            r.comparisonSql = kListColumns + where + kListOrder.arg(r.rows);
        });
    };
    return op;
}

// The generated statement lines as daily "^Key=Value^" files (one per day) in the
// benchmark folder; returns how many lines they hold.
int WriteStatementFiles(Database& db, const QString& folder)
{
    // Old .txt files are deleted first, so files from an earlier prepare do not add to the
    // expected line count.
    QDir().mkpath(folder);
    QDir out(folder);
    for (const QString& name : out.entryList({QStringLiteral("*.txt")}, QDir::Files))
        out.remove(name);
    QSqlQuery q = db.exec(QStringLiteral("SELECT date, nomer, type, unp, summa, komment FROM vipiski "
                                         "WHERE date IS NOT NULL AND summa>0 ORDER BY date, id"));
    QDate day;
    QString text;
    int lines = 0;
    // Writes the current day's text, followed by its closing lines, to yyyyMMdd.txt in
    // Windows-1251. It does nothing before the first row. A file that cannot be opened throws
    // DbError, which ends the operation as a failure.
    const auto flush = [&] {
        if (!day.isValid())
            return;
        QFile f(out.filePath(day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt")));
        if (!f.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("не записать ") + f.fileName());
        f.write(EncodeText(text + QStringLiteral("^DB=0.00^\r\n####################\r\n"), TextCodec::Windows1251));
        text.clear();
    };
    while (q.next()) {
        const QDate d = q.value(0).toDate();
        // Rows are ordered by date, so each day is one contiguous block. A new date writes the
        // previous day's file and starts a new header.
        if (d != day) {
            flush();
            day = d;
            text = QStringLiteral("***** ^Type=400^ - Выписка\r\n");
        }
        const QString sum = AmountValue(q, 4).toPlainText(2);
        // Type 1 is written as a debit, with credit 0.00; every other type is written as a credit.
        // Caret signs are removed from the purpose text because they delimit fields.
        const bool expense = q.value(2).toInt() == 1;
        text += QStringLiteral("^DocDate=%1^\r\n^Num=%2^\r\n^UNNRec=%3^\r\n^Db=%4^\r\n^Credit=%5^\r\n^Nazn=%6^\r\n")
                    .arg(d.toString(QStringLiteral("dd.MM.yyyy")), q.value(1).toString(), q.value(3).toString(),
                         expense ? sum : QStringLiteral("0.00"), expense ? QStringLiteral("0.00") : sum,
                         q.value(5).toString().simplified().remove(u'^'));
        ++lines;
    }
    flush();
    return lines;
}

// The statement import runs into an empty `vipiski`: the generated lines wait in a table
// of their own and come back when the measuring process ends, however it ends.
struct StatementTableKeeper {
    DbSettings settings;
    bool moved = false;
    ~StatementTableKeeper()
    {
        // Nothing was moved unless moveAside got as far as the rename.
        if (!moved)
            return;
        try {
            auto db = Database::open(settings);
            db->exec(QStringLiteral("DROP TABLE IF EXISTS vipiski"));
            db->exec(QStringLiteral("RENAME TABLE vipiski_bench_keep TO vipiski"));
        } catch (const DbError&) {
        }
    }
    void moveAside(OpContext& c)
    {
        settings = c.settings;
        Database& db = *c.db;
        // Left by a run that was killed: the generated lines are there.
        if (db.scalar(QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() "
                                     "AND TABLE_NAME='vipiski_bench_keep'")).isValid()) {
            db.exec(QStringLiteral("DROP TABLE IF EXISTS vipiski"));
            db.exec(QStringLiteral("RENAME TABLE vipiski_bench_keep TO vipiski"));
        }
        db.exec(QStringLiteral("RENAME TABLE vipiski TO vipiski_bench_keep"));
        // moved is set right after the rename and before CREATE, so if the create fails the
        // destructor still puts the table back.
        moved = true;
        db.exec(QStringLiteral("CREATE TABLE vipiski LIKE vipiski_bench_keep"));
    }
};

StatementImportOptions BenchStatementOptions(const OpContext& c)
{
    StatementImportOptions o;
    o.folder = c.folder + QStringLiteral("statements/");
    o.kinds = {5};
    // Every document is looked at again: the second run measures the duplicate check.
    o.recheckDays = 100000;
    o.commissionWords = {QStringLiteral("комисс"), QStringLiteral("банк"), QStringLiteral("договор")};
    return o;
}

BenchOperation StatementImportOperation(bool again)
{
    // Shared by prepare and every copy of the operation. The table comes back when the last copy
    // is destroyed, at the end of the measuring process.
    auto keeper = std::make_shared<StatementTableKeeper>();
    auto lines = std::make_shared<int>(0);
    BenchOperation op;
    op.key = again ? QStringLiteral("statements_reimport") : QStringLiteral("statements_import");
    op.title = again ? QStringLiteral("Загрузка выписок: те же файлы снова (все повторы)")
                     : QStringLiteral("Загрузка выписок: дневные файлы в пустую таблицу");
    op.heavy = true;
    op.prepare = [=](OpContext& c) {
        *lines = WriteStatementFiles(*c.db, BenchStatementOptions(c).folder);
        keeper->moveAside(c);
        // The reimport variant loads the files once in prepare, so every timed run finds each line
        // already stored.
        if (again)
            ImportStatements(*c.db, BenchStatementOptions(c), c.ui);
    };
    // The first-import variant empties the table before each run, so every run stores all lines
    // again.
    if (!again)
        op.beforeEach = [](OpContext& c) { c.db->exec(QStringLiteral("TRUNCATE TABLE vipiski")); };
    op.run = [=](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            const StatementImportReport rep = ImportStatements(*c.db, BenchStatementOptions(c), c.ui);
            int duplicates = 0;
            for (const StatementFileReport& f : rep.files)
                duplicates += f.duplicates;
            // The count must equal the lines written. Reimport counts the duplicates reported
            // across all files; the first import counts stored lines.
            r.rows = again ? duplicates : rep.stored();
            if (!rep.error.isEmpty())
                r.error = rep.error;
            else if (r.rows != *lines)
                r.error = QStringLiteral("строк %1 из %2").arg(r.rows).arg(*lines);
        });
    };
    return op;
}

// A placeholder row: it has no run, so the child refuses it and the harness only prints its
// missing text.
[[maybe_unused]] BenchOperation Missing(const QString& key, const QString& title)
{
    BenchOperation op;
    op.key = key;
    op.title = title;
    op.missing = QStringLiteral("нет ещё");
    return op;
}

} // namespace

// Both the harness and each child build this list. A child finds its operation by key, so keys
// must be unique and the same in both. The list order is the report order.
std::vector<BenchOperation> BenchOperations()
{
    std::vector<BenchOperation> ops;

    {
        BenchOperation op;
        op.key = QStringLiteral("login");
        op.title = QStringLiteral("Соединение и вход (продавец, Argon2id)");
        // Not wrapped in Counted: the login opens its own connection, and only statements on that
        // connection are counted.
        op.run = [](OpContext& c) {
            OpRun r;
            Session session;
            std::unique_ptr<Database> connection;
            const LoginResult result = LoginAttempt(session, connection, c.settings,
                                                    {QStringLiteral("user2"), QString::fromLatin1(GeneratedEmployeePassword)},
                                                    false, c.ui);
            if (result.outcome != LoginOutcome::Success)
                r.error = QStringLiteral("вход не удался");
            if (connection)
                r.statements = connection->statementCount();
            return r;
        };
        ops.push_back(op);
    }

    // pattern is the quoted LIKE argument ('%Иван%') used in the comparison query for the part
    // search.
    const QString part = QStringLiteral("Иван");
    const QString pattern = QStringLiteral("'%") + part + QStringLiteral("%'");
    ops.push_back(ClientSearchOperation(QStringLiteral("clients_all"), QStringLiteral("Контрагенты: поиск, пустой текст"),
                                        FilterAllClients, QString(), QString()));
    ops.push_back(ClientSearchOperation(
        QStringLiteral("clients_part"), QStringLiteral("Контрагенты: поиск «") + part + QStringLiteral("»"), FilterAllClients,
        part,
        QStringLiteral(" WHERE fio LIKE %1 OR organization LIKE %1 OR phone LIKE %1 OR unn LIKE %1").arg(pattern)));
    ops.push_back(ClientSearchOperation(QStringLiteral("picker_first"), QStringLiteral("Выбор контрагента: первые строки (юрлица)"),
                                        FilterLegalClients, QString(), QStringLiteral(" WHERE type_client=2")));
    {
        // The picker opened for a document whose counterparty is already chosen: the list
        // must reach that row, here one in the middle of the legal entities.
        auto preselect = std::make_shared<int>(0);
        BenchOperation op;
        op.key = QStringLiteral("picker_preselected");
        op.title = QStringLiteral("Выбор контрагента: с выбранным в середине списка");
        // Chooses the legal entity halfway down the list order, organization descending then id
        // descending, through OFFSET legal/2. For example, 1001 legal entities give offset 500.
        op.prepare = [preselect](OpContext& c) {
            const int legal = c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM klients WHERE type_client=2")).toInt();
            *preselect = c.db->scalar(QStringLiteral("SELECT id FROM klients WHERE type_client=2 ") +
                                          QStringLiteral("ORDER BY IFNULL(organization,'') DESC, id DESC LIMIT 1 OFFSET ?"),
                                      {legal / 2})
                             .toInt();
        };
        op.run = [preselect](OpContext& c) {
            return Counted(c, [&](OpRun& r) {
                ClientListModel model(*c.db);
                model.search({FilterLegalClients, QString(), ClientColumnOrganization, true});
                // A negative row means the list never reached the preselected entity.
                if (model.rowOfId(*preselect) < 0)
                    r.error = QStringLiteral("выбранный контрагент не найден");
                r.rows = model.rowCount();
                r.comparisonSql = kListColumns + QStringLiteral(" WHERE type_client=2") + kListOrder.arg(r.rows);
            });
        };
        ops.push_back(op);
    }

    // Two operations, InnoDB and MyISAM, built from one body.
    for (const bool myIsam : {false, true}) {
        BenchOperation op;
        op.key = myIsam ? QStringLiteral("upgrade385_myisam") : QStringLiteral("upgrade385");
        op.title = myIsam ? QStringLiteral("Обновление схемы с версии 385, таблицы MyISAM")
                          : QStringLiteral("Обновление схемы с версии 385, таблицы InnoDB");
        op.heavy = true;
        // Each run first takes the database back to version 385, untimed. Only the upgrade itself
        // is timed.
        op.beforeEach = [myIsam](OpContext& c) { StripToVersion385(*c.db, myIsam); };
        op.run = [](OpContext& c) {
            return Counted(c, [&](OpRun& r) {
                const UpgradeResult u = UpgradeSchema(*c.db, TORV_BUILD, c.programFolder, c.ui);
                if (u.outcome != UpgradeOutcome::Upgraded)
                    r.error = QStringLiteral("обновление не удалось: ") + u.error;
            });
        };
        ops.push_back(op);
    }

    {
        BenchOperation op;
        op.key = QStringLiteral("backup");
        op.title = QStringLiteral("Резервная копия всей базы");
        op.heavy = true;
        op.beforeEach = [](OpContext& c) { RemoveArchives(c); };
        op.run = [](OpContext& c) {
            return Counted(c, [&](OpRun& r) {
                // The archive is written to a fixed name in the backup folder, which beforeEach
                // has just emptied.
                const BackupOutcome b = MakeBackupTo(Backup(c), Backup(c).backupFolder() + QStringLiteral("bench.zip"));
                if (!b.ok)
                    r.error = b.error;
            });
        };
        ops.push_back(op);
    }

    {
        auto archive = std::make_shared<QString>();
        BenchOperation op;
        op.key = QStringLiteral("restore");
        op.title = QStringLiteral("Восстановление всей базы из копии");
        op.heavy = true;
        // The source archive is made once, after deleting any old one. A failed backup aborts the
        // operation through DbError.
        op.prepare = [archive](OpContext& c) {
            *archive = c.folder + QStringLiteral("restore-source.zip");
            QFile::remove(*archive);
            const BackupOutcome b = MakeBackupTo(Backup(c), *archive);
            if (!b.ok)
                throw DbError(b.error);
        };
        // Archives are cleared and the connection renewed before every run, so each restore starts
        // from the same state.
        op.beforeEach = [](OpContext& c) {
            RemoveArchives(c);
            c.reconnect();
        };
        op.run = [archive](OpContext& c) {
            return Counted(c, [&](OpRun& r) {
                Session admin;
                // A minimal administrator session, enough for the restore to accept the request.
                admin.CurrentUserId = 1;
                admin.CurrentUserName = QStringLiteral("Администратор");
                admin.CurrentUserGroup = GroupAdmin;
                admin.AdminMode = true;
                admin.ProgramFolder = c.programFolder;
                const RestoreOutcome o = RestoreBackup(*c.db, admin, Backup(c), *archive, c.ui, false);
                if (!o.restored)
                    r.error = QStringLiteral("восстановление не удалось");
            });
        };
        ops.push_back(op);
    }

    {
        BenchOperation op;
        op.key = QStringLiteral("consistency");
        op.title = QStringLiteral("Проверить ошибки (без исправлений)");
        op.run = [](OpContext& c) {
            return Counted(c, [&](OpRun& r) {
                // The generated data should hold no faults, so any finding at all is reported as
                // an error with the count.
                const QList<ConsistencyFinding> found = RunConsistencyChecks(*c.db, false);
                if (!found.isEmpty())
                    r.error = QStringLiteral("найдено ошибок: %1").arg(found.size());
            });
        };
        ops.push_back(op);
    }
    // The repair operation follows the find row.
    for (BenchOperation& op : MovementRepairOperations())
        ops.push_back(std::move(op));

    {
        // The balance of the buyer with the most invoices: the heaviest counterparty.
        auto buyer = std::make_shared<int>(0);
        BenchOperation op;
        op.key = QStringLiteral("client_balance");
        op.title = QStringLiteral("Баланс контрагента с наибольшим числом счетов");
        // The buyer with the most korzsp rows, with ties going to the smallest id. Rows with
        // id_klients 0 are skipped.
        op.prepare = [buyer](OpContext& c) {
            *buyer = c.db->scalar(QStringLiteral("SELECT id_klients FROM korzsp WHERE id_klients<>0 GROUP BY id_klients "
                                                 "ORDER BY COUNT(*) DESC, id_klients LIMIT 1"))
                         .toInt();
        };
        op.run = [buyer](OpContext& c) { return Counted(c, [&](OpRun&) { ClientBalance(*c.db, *buyer); }); };
        ops.push_back(op);
    }

    {
        // The employee-year with the most pay rows, the latest such year.
        struct PayTarget {
            int employee = 0;
            int year = 0;
            PayYear loaded;
            int edits = 0;
        };
        auto target = std::make_shared<PayTarget>();
        // Shared by the open and save operations as their prepare. It picks the employee and year
        // with the most pay rows, preferring the later year on ties. It throws if there are none.
        auto choose = [target](OpContext& c) {
            QSqlQuery q = c.db->exec(QStringLiteral("SELECT id_users, YEAR(date_zp) FROM zarplata GROUP BY id_users, YEAR(date_zp) "
                                                    "ORDER BY COUNT(*) DESC, YEAR(date_zp) DESC, id_users LIMIT 1"));
            if (!q.next())
                throw DbError(QStringLiteral("нет строк зарплаты"));
            target->employee = q.value(0).toInt();
            target->year = q.value(1).toInt();
        };
        BenchOperation open;
        open.key = QStringLiteral("payroll_open");
        open.title = QStringLiteral("Зарплата: открыть год сотрудника (итоги, статистика)");
        open.prepare = choose;
        open.run = [target](OpContext& c) {
            return Counted(c, [&](OpRun& r) {
                const PayYear y = ReadPayYear(*c.db, target->employee, target->year);
                const YearSummary s = MonthSummary(*c.db, target->year);
                r.rows = 0;
                // The row count is the number of stored months in the year read.
                for (const PayMonth& m : y.months)
                    r.rows += m.stored ? 1 : 0;
                (void)s;
            });
        };
        ops.push_back(open);

        BenchOperation save;
        save.key = QStringLiteral("payroll_save");
        save.title = QStringLiteral("Зарплата: сохранить один месяц");
        save.prepare = choose;
        save.beforeEach = [target](OpContext& c) {
            target->loaded = ReadPayYear(*c.db, target->employee, target->year);
            // edits grows by one on every run, so the withheld value alternates 1, 0, 1, and so
            // on. Each save therefore changes the month instead of saving data that is already
            // there.
            const Amount withheld = Amount::fromInt(++target->edits % 2);
            if (!SetPayCell(target->loaded, 6, ColUderjano, withheld.toText(2)))
                throw DbError(QStringLiteral("месяц не принят"));
        };
        save.run = [target](OpContext& c) {
            return Counted(c, [&](OpRun& r) {
                Session chief;
                chief.CurrentUserId = 1;
                chief.CurrentUserGroup = GroupChief;
                chief.ProgramFolder = c.programFolder;
                if (SavePayYear(*c.db, chief, c.ui, target->loaded) != SaveOutcome::Saved)
                    r.error = QStringLiteral("сохранение не удалось");
            });
        };
        ops.push_back(save);
        ops.push_back(Pu3Operation());
        ops.push_back(CashDayLoadOperation());
        ops.push_back(CashDaySaveOperation());
        ops.push_back(CashExportYearOperation());
        ops.push_back(TaxGoodsBookOperation());
        ops.push_back(TaxQuarterFourOperation());
    }

    // The lists of the later subsystems; each gets its operation when its code exists.
    AddWarehouseOperations(ops);
    AddMovementOperations(ops);
    ops.push_back(WaybillYearOperation());
    ops.push_back(WaybillDeleteOperation());
    ops.push_back(WaybillEntryOpenOperation());
    ops.push_back(WaybillEntrySaveNewOperation());
    ops.push_back(WaybillEntrySaveUnchangedOperation());
    ops.push_back(WaybillEntryPasteOperation());
    ops.push_back(BasketYearOperation());
    ops.push_back(BasketOpenOperation());
    for (BenchOperation& op : ExpenseOperations())
        ops.push_back(std::move(op));
    AddSaleOperations(ops);
    for (BenchOperation& op : PaymentOperations())
        ops.push_back(std::move(op));
    for (BenchOperation& op : OrderOperations())
        ops.push_back(std::move(op));
    for (BenchOperation& op : DocumentOperations())
        ops.push_back(std::move(op));
    for (BenchOperation& op : VatBookOperations())
        ops.push_back(std::move(op));
    // The statement imports come last. They replace vipiski for as long as their process runs.
    ops.push_back(StatementImportOperation(false));
    ops.push_back(StatementImportOperation(true));
    return ops;
}

// The statement count is the difference in the connection's counter around work. If work throws,
// the exception passes through and no count is returned.
OpRun Counted(OpContext& c, const std::function<void(OpRun&)>& work)
{
    OpRun r;
    const quint64 before = c.db->statementCount();
    work(r);
    r.statements = c.db->statementCount() - before;
    return r;
}
