#pragma once

#include <QList>
#include <QString>

class Database;

// One row of the serial numbers grid; id 0 is a new row.
struct SerialRow {
    int id = 0;
    QString ser;
    QString dopinf;
    int status = 0;
    bool operator==(const SerialRow&) const = default;
};

// The item's serial numbers in id order.
QList<SerialRow> LoadSerials(Database& db, int goodsId);

// Saves the grid for the item it was loaded for, in one transaction: a row whose id
// belongs to this item is updated, or deleted when its serial was emptied; any other
// row with a serial is inserted for this item. Rows of other items are never touched.
// Throws DbError (nothing changed).
void SaveSerials(Database& db, int goodsId, const QList<SerialRow>& rows);
