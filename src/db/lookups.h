#pragma once

#include <QList>
#include <QString>

class Database;

// One row of a pick list: shown as "id - name".
struct PickItem {
    int id = 0;
    QString name;
    bool operator==(const PickItem&) const = default;
};

// Largest id of a table (0 for an empty table). Not for learning a new row's id:
// that comes from the insert itself.
qint64 MaxId(Database& db, const QString& table);

// Whether the user may use the warehouse: false when either id is 0.
bool HasWarehouseAccess(Database& db, int warehouseId, int userId);

// The shared pick lists, in the order the selectors show them (without the leading
// "0 - ..." item, which each selector adds itself).
QList<PickItem> WarehousePickItems(Database& db);
QList<PickItem> CategoryPickItems(Database& db);
// Working users only, unless `includeDismissed`.
QList<PickItem> UserPickItems(Database& db, bool includeDismissed);
