/*
 * Read helpers over an open Database: the largest id of a table, a warehouse access test, and
 * three pick lists that share one reader turning two columns into PickItems.
 */
#include "db/lookups.h"

#include "db/connection.h"
#include "db/texts.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

QList<PickItem> readItems(Database& db, const QString& sql)
{
    // Column 0 becomes the id and column 1 the name, in query order; no rows give an empty list.
    QList<PickItem> items;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        items.append({q.value(0).toInt(), q.value(1).toString()});
    return items;
}

} // namespace

qint64 MaxId(Database& db, const QString& table)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The name is spliced into the SQL, so anything but a plain identifier throws before the query
    // runs.
    if (!identifier.match(table).hasMatch())
        throw DbError(DbText::BadTableName(table));
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(id) AS id FROM `%1`").arg(table));
    // MAX over an empty table is NULL, which becomes 0.
    return v.isNull() ? 0 : v.toLongLong();
}

bool HasWarehouseAccess(Database& db, int warehouseId, int userId)
{
    if (warehouseId == 0 || userId == 0)
        return false;
    return db.scalar(QStringLiteral("SELECT 1 FROM access_sklad WHERE id_users=? AND id_skladname=? LIMIT 1"),
                     {userId, warehouseId})
        .isValid();
}

QList<PickItem> WarehousePickItems(Database& db)
{
    return readItems(db, QStringLiteral("SELECT id, naim FROM skladname ORDER BY id"));
}

QList<PickItem> CategoryPickItems(Database& db)
{
    return readItems(db, QStringLiteral("SELECT id, naim FROM skladkateg ORDER BY naim"));
}

QList<PickItem> UserPickItems(Database& db, bool includeDismissed)
{
    return readItems(db, includeDismissed ? QStringLiteral("SELECT id, name FROM users ORDER BY id")
                                          : QStringLiteral("SELECT id, name FROM users WHERE status=1 ORDER BY id"));
}
