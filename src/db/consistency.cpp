#include "db/consistency.h"

#include "db/connection.h"
#include "db/consistency_texts.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// Rows are read to the end before any repair runs, so a repair never changes what a
// still open result is walking over.
struct Row {
    qint64 id = 0;
    QString name;
    QString extra;
};

QList<Row> readRows(Database& db, const QString& sql, int idColumn, int nameColumn = -1, int extraColumn = -1)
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
        rows << r;
    }
    return rows;
}

} // namespace

bool ConsistencyCheckRepairs(int check)
{
    switch (check) {
    case 1: case 3: case 4: case 6: case 7: case 9: case 11:
        return true;
    default:
        return false;
    }
}

QList<ConsistencyFinding> RunConsistencyChecks(Database& db, bool repair, const std::function<void(int check)>& progress)
{
    QList<ConsistencyFinding> found;
    auto add = [&](int check, qint64 id, const QString& name, const QString& explanation) {
        found << ConsistencyFinding{check, id, name, explanation};
    };
    auto done = [&](int check) {
        if (progress)
            progress(check);
    };

    // 1. Goods lines whose waybill is gone.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim FROM ttn WHERE ttn.idsp NOT IN (SELECT ttnsp.id FROM ttnsp)"), 0, 1)) {
        add(1, r.id, r.name, ConsistencyText::LostGoods);
        if (repair)
            db.exec(QStringLiteral("DELETE FROM ttn WHERE id=?"), {r.id});
    }
    done(1);

    // 2. Goods lines without a warehouse record.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim FROM ttn WHERE ttn.id NOT IN (SELECT sklad.id_ttn FROM sklad)"), 0, 1))
        add(2, r.id, r.name, ConsistencyText::NotInWarehouse);
    done(2);

    // 3. Warehouse records whose goods line is gone.
    for (const Row& r : readRows(db, QStringLiteral("SELECT sklad.id_ttn, sklad.naim FROM sklad WHERE sklad.id_ttn NOT IN (SELECT ttn.id FROM ttn)"), 0, 1)) {
        add(3, r.id, r.name, ConsistencyText::WarehouseWithoutLine);
        if (repair)
            db.exec(QStringLiteral("DELETE FROM sklad WHERE id_ttn=?"), {r.id});
    }
    done(3);

    // 4. Sale records whose goods line is gone: one finding per record, one delete per goods id.
    {
        QSet<qint64> deleted;
        for (const Row& r : readRows(db, QStringLiteral("SELECT prodal.id_ttn FROM prodal WHERE prodal.id_ttn NOT IN (SELECT ttn.id FROM ttn)"), 0)) {
            add(4, r.id, ConsistencyText::UnknownGoods, ConsistencyText::SoldWithoutLine);
            if (repair && !deleted.contains(r.id)) {
                db.exec(QStringLiteral("DELETE FROM prodal WHERE id_ttn=?"), {r.id});
                deleted.insert(r.id);
            }
        }
    }
    done(4);

    // 5. More sold than received.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim, ttn.kolvo FROM ttn, prodal WHERE ttn.id=prodal.id_ttn "
                                                    "GROUP BY ttn.id HAVING ttn.kolvo<SUM(prodal.kol)"), 0, 1))
        add(5, r.id, r.name, ConsistencyText::SoldTooMuch);
    done(5);

    // 6. Marked as none left although some remains.
    for (const Row& r : readRows(db, QStringLiteral("SELECT sklad.id_ttn, sklad.naim FROM sklad WHERE sklad.status=2 AND "
                                                    "(SELECT ttn.kolvo-IFNULL((SELECT SUM(prodal.kol) FROM prodal WHERE prodal.id_ttn=ttn.id),0) "
                                                    "FROM ttn WHERE ttn.id=sklad.id_ttn)>0"), 0, 1)) {
        add(6, r.id, r.name, ConsistencyText::NotAllSold);
        if (repair)
            db.exec(QStringLiteral("UPDATE sklad SET status=0 WHERE id_ttn=?"), {r.id});
    }
    done(6);

    // 7. Sold out but marked as in stock.
    for (const Row& r : readRows(db, QStringLiteral("SELECT ttn.id, ttn.naim, ttn.kolvo, prodal.kol, sklad.status FROM ttn, prodal, sklad WHERE ttn.id=prodal.id_ttn "
                                                    "AND ttn.id=sklad.id_ttn AND sklad.status=0 GROUP BY ttn.id "
                                                    "HAVING ttn.kolvo=SUM(prodal.kol)"), 0, 1)) {
        add(7, r.id, r.name, ConsistencyText::AllSold);
        if (repair)
            db.exec(QStringLiteral("UPDATE sklad SET status=2 WHERE id_ttn=?"), {r.id});
    }
    done(7);

    // 8. Fixed assets whose goods were never written off.
    for (const Row& r : readRows(db, QStringLiteral("SELECT osn_sredstva.id_ttn FROM osn_sredstva WHERE osn_sredstva.id_ttn NOT IN "
                                                    "(SELECT prodal.id_ttn FROM prodal WHERE prodal.typeprod=5)"), 0))
        add(8, r.id, ConsistencyText::AssetNotWrittenOffName, ConsistencyText::AssetNotWrittenOff);
    done(8);

    // 9. Basket lines of baskets that are gone; one delete takes them all.
    {
        const QList<Row> rows = readRows(db, QStringLiteral("SELECT korzina.id_ttn FROM korzina WHERE korzina.id_korzsp NOT IN "
                                                            "(SELECT korzsp.id FROM korzsp)"), 0);
        for (const Row& r : rows)
            add(9, r.id, ConsistencyText::LostBasketLineName, ConsistencyText::LostBasketLine);
        if (repair && !rows.isEmpty())
            db.exec(QStringLiteral("DELETE FROM korzina WHERE korzina.id_korzsp NOT IN (SELECT korzsp.id FROM korzsp)"));
    }
    done(9);

    // 10. Statement lines entered twice (same number, date, direction, bank and amount).
    for (const Row& r : readRows(db, QStringLiteral("SELECT id, nomer, DATE_FORMAT(date,'%d.%m.%Y') AS datef FROM vipiski "
                                                    "WHERE CONCAT(nomer,date,type,ibs,summa) IN (SELECT CONCAT(nomer,date,type,ibs,summa) "
                                                    "AS param FROM vipiski GROUP BY param HAVING COUNT(param)>1) ORDER BY nomer, id"),
                                 0, 1, 2))
        add(10, r.id, ConsistencyText::DuplicateStatementName, ConsistencyText::DuplicateStatement(r.name, r.extra));
    done(10);

    // 11. Statement lines without a counterparty that carry the UNP of a legal entity. A line
    // without a UNP (0) belongs to nobody in particular: counterparties without a UNP,
    // the business itself among them, must not collect such lines. Where two counterparties
    // share the UNP the lowest id gets the line, as the statement import does.
    for (const Row& r : readRows(db, QStringLiteral("SELECT v.id, v.unp, (SELECT MIN(k.id) FROM klients k WHERE k.type_client=2 AND k.unn=v.unp) "
                                                    "FROM vipiski v WHERE v.id_klients=0 AND v.unp<>0 AND v.unp IN "
                                                    "(SELECT unn FROM klients WHERE type_client=2)"),
                                 0, 1, 2)) {
        add(11, r.id, ConsistencyText::StatementOfClientName, ConsistencyText::StatementOfClient(r.name));
        if (repair)
            db.exec(QStringLiteral("UPDATE vipiski SET id_klients=? WHERE id=?"), {r.extra.toLongLong(), r.id});
    }
    done(11);

    return found;
}
