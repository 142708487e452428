/*
 * Runs the counterparty register's filtered, ordered search over klients, either as one page of
 * rows or as the row number one id would have in that same listing. Both entry points build their
 * WHERE clause with filterSql and their ordering key with sortKey. Because the two functions share
 * these, a position from ClientSearchPosition is an index that matches the rows ClientSearchPage
 * returns for the same query.
 */
#include "counterparties/client_search.h"

#include "db/connection.h"
#include "db/value_helpers.h"

#include <QSqlQuery>

namespace {

// The WHERE clause of the search and its parameters.
QString filterSql(const ClientSearchQuery& query, QVariantList& params)
{
    const QString pattern = LikeContains(ClientSearchTerm(query.text));
    // The type filter is bound twice: a filter of 0 makes (0=?) true, so every type passes. The
    // pattern is bound once for each of the four searched columns, so these six parameters follow
    // the clause's placeholders in order.
    params << query.typeFilter << query.typeFilter << pattern << pattern << pattern << pattern;
    return QStringLiteral("((type_client=?) OR (0=?)) AND (fio LIKE ? ESCAPE '!' OR organization LIKE ? ESCAPE '!' "
                          "OR phone LIKE ? ESCAPE '!' OR unn LIKE ? ESCAPE '!')");
}

QString sortKey(int column)
{
    switch (column) {
    case ClientColumnId:
        return QStringLiteral("id");
    case ClientColumnFio:
        return QStringLiteral("fio");
    case ClientColumnPhone:
        // Nullable columns are wrapped in IFNULL so that NULL sorts and compares as an empty text.
        // The position query depends on this, because a comparison such as NULL=NULL is never true
        // in SQL.
        return QStringLiteral("IFNULL(phone,'')");
    default:
        // Any other column number, organization included, sorts by organization.
        return QStringLiteral("IFNULL(organization,'')");
    }
}

} // namespace

QString ClientSearchTerm(const QString& text)
{
    return PickListId(text);
}

QList<ClientListRow> ClientSearchPage(Database& db, const ClientSearchQuery& query, int offset, int limit)
{
    QVariantList params;
    const QString where = filterSql(query, params);
    const QString dir = query.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QString order = sortKey(query.sortColumn) + dir;
    // The id is added as a tiebreaker in the same direction. Rows with equal keys then keep one
    // fixed order across pages, and that order is the tie rule ClientSearchPosition counts by.
    if (query.sortColumn != ClientColumnId)
        order += QStringLiteral(", id") + dir;
    // LIMIT and OFFSET are bound last, after the filter's six parameters, to match their
    // placeholders at the end of the statement.
    params << limit << offset;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, fio, phone, organization FROM klients WHERE ") + where
                              + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ? OFFSET ?"),
                          params);
    QList<ClientListRow> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return rows;
}

int ClientSearchPosition(Database& db, const ClientSearchQuery& query, int id)
{
    // Id 0 never names a saved row.
    if (id == 0)
        return -1;
    QVariantList params;
    const QString where = filterSql(query, params);
    QVariantList inParams = params;
    inParams << id;
    // First checks that the row passes the filter at all. Without this, the count below would give
    // a position to a row the listing does not contain.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM klients WHERE ") + where + QStringLiteral(" AND id=?"), inParams)
            .toInt()
        == 0)
        return -1;
    // Rows that sort before it: a greater key (descending) or an equal key and a greater id.
    const QString cmp = query.descending ? QStringLiteral(">") : QStringLiteral("<");
    const QString key = sortKey(query.sortColumn);
    QString before;
    if (query.sortColumn == ClientColumnId) {
        // Ids are unique, so one comparison decides which rows come before the target.
        before = QStringLiteral("id") + cmp + QStringLiteral("?");
        params << id;
    } else {
        // The target's key is read by a subquery, so no separate fetch is needed. The id is bound
        // three times: twice for the subquery and once for the id tiebreak.
        const QString target = QStringLiteral("(SELECT ") + key + QStringLiteral(" FROM klients WHERE id=?)");
        // Example, ascending by fio, target fio 'B' with id 7: the count covers rows whose fio is
        // below 'B', plus rows with fio 'B' and an id below 7.
        before = QStringLiteral("(%1%2%3 OR (%1=%3 AND id%2?))").arg(key, cmp, target);
        params << id << id << id;
    }
    // The count of rows sorting before the target is its zero-based row number.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM klients WHERE ") + where + QStringLiteral(" AND ") + before,
                     params)
        .toInt();
}
