/*
 * Finds and repairs broken links between the warehouse tables (goods lines, warehouse records,
 * sales, baskets, fixed assets) and the bank statement lines. FindConsistencyFaults runs eleven
 * read-only queries in a fixed order and turns each row into a ConsistencyFinding.
 * RepairConsistencyFaults gathers the keys of the unrepaired repairable findings per check and
 * runs one READ COMMITTED transaction. Inside it, a Repair object locks each chunk of matching
 * rows with SELECT ... FOR UPDATE, records restore SQL for them, then deletes or updates with the
 * same condition. After the commit, only findings whose keys were really touched are marked
 * repaired and get their final texts.
 */
#include "db/consistency.h"

#include "db/connection.h"
#include "db/consistency_texts.h"
#include "db/value_helpers.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Rows are read to the end before anything else runs on the connection.
struct Row {
    qint64 id = 0;
    QString name;
    QString extra;
    // Equals id unless readRows is given a key column; check 9 uses it to carry the basket id,
    // because its lines have no key of their own.
    qint64 key = 0;
};

// Runs the statement without parameters and copies every row into a Row. A column index of -1
// leaves that field empty. For example, (0, -1, -1, 1) in check 9 gives id = korzina.id_ttn and
// key = id_korzsp.
QList<Row> readRows(Database& db, const QString& sql, int idColumn, int nameColumn = -1, int extraColumn = -1, int keyColumn = -1)
{
    QList<Row> rows;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        Row r;
        r.id = q.value(idColumn).toLongLong();
        if (nameColumn >= 0)
            r.name = q.value(nameColumn).toString();
        if (extraColumn >= 0)
            r.extra = q.value(extraColumn).toString();
        // Without a key column the key repeats the id, so the repair keys for most checks are the
        // goods or statement ids.
        r.key = keyColumn >= 0 ? q.value(keyColumn).toLongLong() : r.id;
        rows << r;
    }
    return rows;
}

// Replaces a finding's "pending" explanation once it is repaired. Each repairable check has its
// own text; check 11 names the UNP. The default keeps the explanation as it was.
QString finalText(const ConsistencyFinding& f)
{
    switch (f.check) {
    case 1: return ConsistencyText::LostGoods;
    case 3: return ConsistencyText::WarehouseWithoutLine;
    case 4: return ConsistencyText::SoldWithoutLine;
    case 6: return ConsistencyText::NotAllSold;
    case 7: return ConsistencyText::AllSold;
    case 9: return ConsistencyText::LostBasketLine;
    case 11: return ConsistencyText::StatementOfClient(f.unp);
    default: return f.explanation;
    }
}

// A value as SQL text for the restore file.
QString sqlLiteral(const QVariant& v)
{
    // NULL stays unquoted and integers are written bare. Dates and timestamps use the yyyy-MM-dd
    // form that MySQL reads. Everything else is quoted through SqlQuote, including DECIMAL values,
    // which the connection returns as exact text.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    case QMetaType::QDate:
        return SqlQuote(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        return SqlQuote(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default:
        return SqlQuote(v.toString());
    }
}

// Caps the placeholders per statement: 2500 ids run as chunks of 1000, 1000 and 500.
constexpr int ChunkSize = 1000;

// Builds the placeholder list for IN (...): n = 3 gives "?,?,?". Each mark needs at most two
// characters, hence the reserve.
QString marks(qsizetype n)
{
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

// One repair run inside the transaction: locks and records the rows a statement will touch,
// then runs the statement with the same condition.
class Repair {
public:
    // One Repair lives for one attempt of the transaction. restore_ and result accumulate over all
    // its remove and change calls and are read afterwards by RepairConsistencyFaults.
    explicit Repair(Database& db) : db_(db) {}

    // Deletes the rows of `table` matching `where` (which holds "%1" for the placeholders of
    // `ids`, chunk by chunk). Returns the values of `keyColumn` of the rows deleted.
    QSet<qint64> remove(const QString& table, const QString& keyColumn, const QString& where, const QList<qint64>& ids)
    {
        // Keys of the rows that this call really deleted, which can be fewer than `ids` when the
        // condition no longer holds.
        QSet<qint64> keys;
        forChunks(where, ids, [&](const QString& cond, const QVariantList& params) {
            // The lock makes the DELETE below, with the same condition and parameters, hit exactly
            // the rows recorded here.
            QSqlQuery q = db_.exec(QStringLiteral("SELECT * FROM `%1` WHERE %2 FOR UPDATE").arg(table, cond), params);
            int rows = 0;
            while (q.next()) {
                const QSqlRecord rec = q.record();
                QStringList cols, values;
                for (int i = 0; i < rec.count(); ++i) {
                    cols << QLatin1Char('`') + rec.fieldName(i) + QLatin1Char('`');
                    values << sqlLiteral(q.value(i));
                }
                // Every column, the id included, goes into the INSERT, so running the file puts
                // the row back as it was.
                restore_ << QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3);").arg(table, cols.join(u','), values.join(u','));
                keys.insert(q.value(keyColumn).toLongLong());
                ++rows;
            }
            // Nothing matched in this chunk, so no DELETE is sent.
            if (rows == 0)
                return;
            const int n = db_.execute(QStringLiteral("DELETE FROM `%1` WHERE %2").arg(table, cond), params);
            // Counts what the server reports deleted, summed over chunks and over calls on the
            // same table.
            result.deleted[table] += n;
        });
        return keys;
    }

    // Sets `column` by `setExpression` on the rows matching `where`; the restore file gets
    // the old value back by `keyColumn`.
    QSet<qint64> change(const QString& table, const QString& keyColumn, const QString& column, const QString& setExpression,
                        const QString& where, const QList<qint64>& ids)
    {
        QSet<qint64> keys;
        forChunks(where, ids, [&](const QString& cond, const QVariantList& params) {
            // Reads the key and the old value under lock; column 0 is the key and column 1 is the
            // value to restore.
            QSqlQuery q = db_.exec(QStringLiteral("SELECT `%1`, `%2` FROM `%3` WHERE %4 FOR UPDATE").arg(keyColumn, column, table, cond), params);
            int rows = 0;
            while (q.next()) {
                // The key is written unquoted, so keyColumn must hold an integer.
                restore_ << QStringLiteral("UPDATE `%1` SET `%2`=%3 WHERE `%4`=%5;")
                                .arg(table, column, sqlLiteral(q.value(1)), keyColumn, q.value(0).toString());
                keys.insert(q.value(0).toLongLong());
                ++rows;
            }
            if (rows == 0)
                return;
            // setExpression is raw SQL. It may be a constant ("0") or a subquery that refers to
            // the updated table by name (vipiski.unp).
            const int n = db_.execute(QStringLiteral("UPDATE `%1` SET `%2`=%3 WHERE %4").arg(table, column, setExpression, cond), params);
            result.changed[table] += n;
        });
        return keys;
    }

    QStringList restore_;
    ConsistencyRepairResult result;

private:
    // `where.arg` fills the %1 of the condition with one chunk's placeholders. An empty `ids`
    // sends no statement at all.
    void forChunks(const QString& where, const QList<qint64>& ids, const std::function<void(const QString&, const QVariantList&)>& run)
    {
        for (qsizetype from = 0; from < ids.size(); from += ChunkSize) {
            const QList<qint64> part = ids.mid(from, ChunkSize);
            QVariantList params;
            for (qint64 id : part)
                params << id;
            run(where.arg(marks(part.size())), params);
        }
    }

    Database& db_;
};

// Ascending order, so each chunk is a contiguous run of keys.
QList<qint64> sorted(QSet<qint64> set)
{
    QList<qint64> list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// `folder` must end with a separator. When the name is taken, -2, -3 … are appended, so a second
// repair within the same second writes "...-2.sql".
QString restoreFileName(const QString& folder, const QDateTime& now)
{
    const QString base = folder + QStringLiteral("проверка-") + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = base + QStringLiteral(".sql");
    for (int i = 2; QFile::exists(name); ++i)
        name = base + QStringLiteral("-%1.sql").arg(i);
    return name;
}

// NewOnly refuses an existing file rather than overwriting it. Failing to create or to write
// throws DbError, which aborts the enclosing transaction.
void writeRestoreFile(const QString& path, const QStringList& lines, const QDateTime& now)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DbError(QStringLiteral("Не удалось создать файл %1: %2").arg(path, f.errorString()));
    // Only the owner may read or write the file, since it holds whole rows.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray text = QStringLiteral("-- Строки, удалённые и изменённые проверкой ошибок %1.\n-- Выполните этот файл в базе, чтобы вернуть их.\n")
                          .arg(now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                          .toUtf8();
    text += lines.join(u'\n').toUtf8() + '\n';
    // A short write or a failed flush removes the partial file before throwing, so no incomplete
    // restore script is left.
    if (f.write(text) != text.size() || !f.flush()) {
        f.close();
        f.remove();
        throw DbError(QStringLiteral("Не удалось записать файл %1").arg(path));
    }
    f.close();
}

} // namespace

// Checks 2, 5, 8 and 10 only report; the rest have a repair step in RepairConsistencyFaults.
bool ConsistencyCheckRepairs(int check)
{
    switch (check) {
    case 1: case 3: case 4: case 6: case 7: case 9: case 11:
        return true;
    default:
        return false;
    }
}

// All rows deleted plus all rows changed, over every table.
int ConsistencyRepairResult::total() const
{
    int n = 0;
    for (int v : deleted)
        n += v;
    for (int v : changed)
        n += v;
    return n;
}

// Gives at most two lines, deleted then changed, each listing only tables with a positive count,
// in table-name order. For example, deleted {sklad: 2, ttn: 1} gives "<Deleted> <sklad title> — 2;
// <ttn title> — 1". A map without positive counts gives no line.
QStringList ConsistencyRepairResult::lines() const
{
    QStringList out;
    auto part = [&](const QString& head, const QMap<QString, int>& counts) {
        QStringList items;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > 0)
                items << ConsistencyText::TableTitle(it.key()) + QStringLiteral(" — ") + QString::number(it.value());
        if (!items.isEmpty())
            out << head + QLatin1Char(' ') + items.join(QStringLiteral("; "));
    };
    part(ConsistencyText::Deleted, deleted);
    part(ConsistencyText::Changed, changed);
    return out;
}

// The quantity sold of every goods line that has sales, as a derived table "p".
#define SoldPerLine "(SELECT id_ttn, SUM(kol) AS sold FROM prodal GROUP BY id_ttn) p"

QList<ConsistencyFinding> FindConsistencyFaults(Database& db, const std::function<void(int check)>& progress)
{
    QList<ConsistencyFinding> found;
    auto add = [&](int check, const Row& r, const QString& name, const QString& explanation) {
        ConsistencyFinding f;
        f.check = check;
        f.id = r.id;
        f.key = r.key;
        f.name = name;
        f.explanation = explanation;
        found << f;
    };
    // Reports each check as it finishes, even when it found nothing, so the progress reaches 11.
    auto done = [&](int check) {
        if (progress)
            progress(check);
    };

    // 1. Goods lines whose waybill is gone.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim FROM ttn WHERE ttn.idsp NOT IN (SELECT ttnsp.id FROM ttnsp)"), 0, 1))
        add(1, r, r.name, ConsistencyText::LostGoodsPending);
    done(1);

    // 2. Goods lines without a warehouse record.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim FROM ttn WHERE ttn.id NOT IN (SELECT sklad.id_ttn FROM sklad)"), 0, 1))
        add(2, r, r.name, ConsistencyText::NotInWarehouse);
    done(2);

    // 3. Warehouse records whose goods line is gone.
    for (const Row& r : readRows(db, QStringLiteral("SELECT sklad.id_ttn, sklad.naim FROM sklad WHERE sklad.id_ttn NOT IN (SELECT ttn.id FROM ttn)"), 0, 1))
        add(3, r, r.name, ConsistencyText::WarehouseWithoutLinePending);
    done(3);

    // 4. Sale records whose goods line is gone: one finding per record.
    for (const Row& r : readRows(db, QStringLiteral("SELECT prodal.id_ttn FROM prodal WHERE prodal.id_ttn NOT IN (SELECT ttn.id FROM ttn)"), 0))
        add(4, r, ConsistencyText::UnknownGoods, ConsistencyText::SoldWithoutLinePending);
    done(4);

    // 5. More sold than received. The sales are summed per goods line before the join: grouping
    // the joined rows by the name sorted 500 000 wide rows and took seconds.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim FROM ttn JOIN " SoldPerLine " ON p.id_ttn=ttn.id "
                                                    "WHERE ttn.kolvo<p.sold"), 0, 1))
        add(5, r, r.name, ConsistencyText::SoldTooMuch);
    done(5);

    // 6. Marked as none left although some remains.
    for (const Row& r : readRows(db, QStringLiteral("SELECT sklad.id_ttn, sklad.naim FROM sklad JOIN ttn ON ttn.id=sklad.id_ttn "
                                                    "LEFT JOIN " SoldPerLine " ON p.id_ttn=sklad.id_ttn "
                                                    "WHERE sklad.status=2 AND ttn.kolvo-IFNULL(p.sold,0)>0"), 0, 1))
        add(6, r, r.name, ConsistencyText::NotAllSoldPending);
    done(6);

    // 7. Sold out but marked as in stock.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim FROM ttn JOIN " SoldPerLine " ON p.id_ttn=ttn.id "
                                                    "JOIN sklad ON sklad.id_ttn=ttn.id WHERE sklad.status=0 AND ttn.kolvo=p.sold"), 0, 1))
        add(7, r, r.name, ConsistencyText::AllSoldPending);
    done(7);

    // 8. Fixed assets whose goods were never written off.
    for (const Row& r : readRows(db, QStringLiteral("SELECT osn_sredstva.id_ttn FROM osn_sredstva WHERE osn_sredstva.id_ttn NOT IN "
                                                    "(SELECT prodal.id_ttn FROM prodal WHERE prodal.typeprod=5)"), 0))
        add(8, r, ConsistencyText::AssetNotWrittenOffName, ConsistencyText::AssetNotWrittenOff);
    done(8);

    // 9. Basket lines of baskets that are gone.
    for (const Row& r : readRows(db, QStringLiteral("SELECT korzina.id_ttn, korzina.id_korzsp FROM korzina WHERE korzina.id_korzsp NOT IN "
                                                    "(SELECT korzsp.id FROM korzsp)"), 0, -1, -1, 1))
        add(9, r, ConsistencyText::LostBasketLineName, ConsistencyText::LostBasketLinePending);
    done(9);

    // 10. Statement lines entered twice (same number, date, direction, bank and amount).
    for (const Row& r : readRows(db, QStringLiteral("SELECT v.id, v.nomer, DATE_FORMAT(v.date,'%d.%m.%Y') FROM vipiski v JOIN "
                                                    "(SELECT nomer, date, type, ibs, summa FROM vipiski GROUP BY nomer, date, type, ibs, summa "
                                                    "HAVING COUNT(*)>1) d ON d.nomer=v.nomer AND d.date=v.date AND d.type=v.type "
                                                    "AND d.ibs=v.ibs AND d.summa=v.summa ORDER BY v.nomer, v.id"),
                                 0, 1, 2))
        add(10, r, ConsistencyText::DuplicateStatementName, ConsistencyText::DuplicateStatement(r.name, r.extra));
    done(10);

    // 11. Statement lines without a counterparty that carry the UNP of a legal entity. A line
    // without a UNP (0) belongs to nobody in particular: counterparties without a UNP,
    // the business itself among them, must not collect such lines. Where two counterparties
    // share the UNP the lowest id gets the line, as the statement import does.
    for (const Row& r : readRows(db, QStringLiteral("SELECT v.id, v.unp FROM vipiski v WHERE v.id_klients=0 AND v.unp<>0 AND v.unp IN "
                                                    "(SELECT unn FROM klients WHERE type_client=2)"),
                                 0, 1)) {
        // The UNP was read into the name column; it is kept in `unp` for the final text.
        add(11, r, ConsistencyText::StatementOfClientName, ConsistencyText::StatementOfClientPending(r.name));
        found.last().unp = r.name;
    }
    done(11);

    return found;
}

// Keys of repairable, not yet repaired findings, per check. Duplicate keys collapse into one.
ConsistencyRepairResult RepairConsistencyFaults(Database& db, QList<ConsistencyFinding>& findings, const QString& backupFolder,
                                                const QDateTime& now)
{
    QMap<int, QSet<qint64>> wanted;
    for (const ConsistencyFinding& f : findings)
        if (ConsistencyCheckRepairs(f.check) && !f.repaired)
            wanted[f.check].insert(f.key);
    // Nothing to repair: no transaction is opened and the result is empty.
    if (wanted.isEmpty())
        return {};

    QMap<int, QSet<qint64>> done;
    ConsistencyRepairResult result;
    QString file;
    // RunInTransaction may run the work again after a deadlock, so a file written by an earlier
    // attempt is removed before the next one and on failure.
    auto dropFile = [&] {
        if (!file.isEmpty())
            QFile::remove(file);
        file.clear();
    };
    try {
        // READ COMMITTED lets each condition see what other workstations committed while this
        // transaction waited for a lock.
        RunInTransaction(db, Isolation::ReadCommitted, [&] {
            dropFile();
            done.clear();
            // A fresh Repair per attempt, so the restore lines and counts of a rolled-back attempt
            // are not carried over.
            Repair r(db);
            // Re-checks that the goods line is still gone, so an orphan whose line reappeared
            // meanwhile is left alone.
            const QString orphanLine = QStringLiteral("id_ttn IN (%1) AND id_ttn NOT IN (SELECT id FROM ttn)");

            // 1: the goods lines first (locked), then everything hanging on them.
            const QList<qint64> lost = sorted(r.remove(QStringLiteral("ttn"), QStringLiteral("id"),
                                                       QStringLiteral("id IN (%1) AND idsp NOT IN (SELECT id FROM ttnsp)"),
                                                       sorted(wanted.value(1))));
            // Only the goods ids actually deleted count as repaired for check 1.
            done[1] = QSet<qint64>(lost.begin(), lost.end());
            if (!lost.isEmpty()) {
                // Materials go before sales because their condition finds them through prodal;
                // deleting prodal first would leave them behind.
                r.remove(QStringLiteral("materialy"), QStringLiteral("id"), QStringLiteral("id_prodal IN (SELECT id FROM prodal WHERE id_ttn IN (%1))"), lost);
                for (const char* t : {"prodal", "korzina", "serial", "osn_sredstva", "sklad"})
                    r.remove(QString::fromLatin1(t), QStringLiteral("id_ttn"), QStringLiteral("id_ttn IN (%1)"), lost);
            }
            // 3, 4: what points to a goods line that is gone.
            done[3] = r.remove(QStringLiteral("sklad"), QStringLiteral("id_ttn"), orphanLine, sorted(wanted.value(3)));
            const QList<qint64> soldOrphans = sorted(wanted.value(4));
            // Same order for orphan sales: their materials first, while the prodal rows can still
            // be found.
            r.remove(QStringLiteral("materialy"), QStringLiteral("id"),
                     QStringLiteral("id_prodal IN (SELECT id FROM prodal WHERE id_ttn IN (%1) AND id_ttn NOT IN (SELECT id FROM ttn))"), soldOrphans);
            done[4] = r.remove(QStringLiteral("prodal"), QStringLiteral("id_ttn"), orphanLine, soldOrphans);
            // 6, 7: the status follows the quantity left as it is now.
            done[6] = r.change(QStringLiteral("sklad"), QStringLiteral("id_ttn"), QStringLiteral("status"), QStringLiteral("0"),
                               QStringLiteral("id_ttn IN (%1) AND status=2 AND (SELECT ttn.kolvo-IFNULL((SELECT SUM(prodal.kol) FROM prodal "
                                              "WHERE prodal.id_ttn=ttn.id),0) FROM ttn WHERE ttn.id=sklad.id_ttn)>0"),
                               sorted(wanted.value(6)));
            // Status 0 becomes 2 only when the sales equal the quantity. With no sales the SUM is
            // NULL, the comparison is not true, and the row is untouched.
            done[7] = r.change(QStringLiteral("sklad"), QStringLiteral("id_ttn"), QStringLiteral("status"), QStringLiteral("2"),
                               QStringLiteral("id_ttn IN (%1) AND status=0 AND (SELECT ttn.kolvo FROM ttn WHERE ttn.id=sklad.id_ttn)="
                                              "(SELECT SUM(prodal.kol) FROM prodal WHERE prodal.id_ttn=sklad.id_ttn)"),
                               sorted(wanted.value(7)));
            // 9: basket lines whose basket is still missing.
            done[9] = r.remove(QStringLiteral("korzina"), QStringLiteral("id_korzsp"),
                               QStringLiteral("id_korzsp IN (%1) AND id_korzsp NOT IN (SELECT id FROM korzsp)"), sorted(wanted.value(9)));
            // 11: a statement still without a counterparty goes to the lowest legal entity of its UNP.
            done[11] = r.change(QStringLiteral("vipiski"), QStringLiteral("id"), QStringLiteral("id_klients"),
                                QStringLiteral("(SELECT MIN(k.id) FROM klients k WHERE k.type_client=2 AND k.unn=vipiski.unp)"),
                                QStringLiteral("id IN (%1) AND id_klients=0 AND unp<>0 AND unp IN (SELECT unn FROM klients WHERE type_client=2)"),
                                sorted(wanted.value(11)));

            // The restore file is written before the commit, so a write failure throws inside the
            // transaction and rolls back every change.
            result = r.result;
            if (!backupFolder.isEmpty() && !r.restore_.isEmpty()) {
                QDir().mkpath(backupFolder);
                file = restoreFileName(backupFolder.endsWith(u'/') ? backupFolder : backupFolder + u'/', now);
                writeRestoreFile(file, r.restore_, now);
            }
        });
    } catch (...) {
        dropFile();
        throw;
    }
    result.restoreFile = file;
    // A finding counts only if its key is in what its check really touched. A row another
    // workstation set right meanwhile stays unrepaired, and repairedFindings counts findings, not
    // rows.
    for (ConsistencyFinding& f : findings) {
        if (ConsistencyCheckRepairs(f.check) && !f.repaired && done.value(f.check).contains(f.key)) {
            f.repaired = true;
            f.explanation = finalText(f);
            ++result.repairedFindings;
        }
    }
    return result;
}

// Findings are updated in place by the repair; its result is discarded and no restore file is
// written.
QList<ConsistencyFinding> RunConsistencyChecks(Database& db, bool repair, const std::function<void(int check)>& progress)
{
    QList<ConsistencyFinding> found = FindConsistencyFaults(db, progress);
    if (repair)
        RepairConsistencyFaults(db, found);
    return found;
}
