/*
 * Loads an item's serial-number rows and saves an edited grid back in one transaction, deciding
 * for each row between insert, update and delete.
 */
#include "warehouse/serial_numbers.h"

#include "db/connection.h"

#include <QSqlQuery>

QList<SerialRow> LoadSerials(Database& db, int goodsId)
{
    QList<SerialRow> rows;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT id, ser, IFNULL(dopinf,''), IFNULL(status,0) FROM serial WHERE id_ttn=? ORDER BY id"),
        {goodsId});
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    return rows;
}

void SaveSerials(Database& db, int goodsId, const QList<SerialRow>& rows)
{
    if (goodsId == 0)
        return;
    RunInTransaction(db, [&] {
        for (const SerialRow& r : rows) {
            // A row counts as stored only when its id exists for this item, and FOR UPDATE holds
            // that row until commit. A row carrying another item's id is handled as new.
            const bool stored = r.id > 0
                && db.scalar(QStringLiteral("SELECT id FROM serial WHERE id=? AND id_ttn=? FOR UPDATE"), {r.id, goodsId})
                       .isValid();
            // Serials are trimmed before saving; the extra info is written as given.
            const QString ser = r.ser.trimmed();
            if (!stored) {
                // A new row with a blank serial is skipped.
                if (!ser.isEmpty())
                    db.insert(QStringLiteral("INSERT INTO serial (id_ttn,ser,dopinf,status) VALUES (?,?,?,?)"),
                              {goodsId, ser, r.dopinf, r.status});
            } else if (ser.isEmpty()) {
                db.exec(QStringLiteral("DELETE FROM serial WHERE id=? AND id_ttn=?"), {r.id, goodsId});
            } else {
                db.exec(QStringLiteral("UPDATE serial SET ser=?, dopinf=?, status=? WHERE id=? AND id_ttn=?"),
                        {ser, r.dopinf, r.status, r.id, goodsId});
            }
        }
    });
}
