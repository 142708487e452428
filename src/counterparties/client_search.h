#pragma once

#include <QList>
#include <QString>

class Database;

// The register's type filter, as its list offers it.
enum ClientTypeFilter : int {
    FilterAllClients = 0, // "Все"
    FilterPrivateClients = 1, // "Физлица"
    FilterLegalClients = 2, // "Юрлица"
};

// Columns of the register's list.
enum ClientListColumn : int {
    ClientColumnId = 0,
    ClientColumnFio = 1,
    ClientColumnPhone = 2,
    ClientColumnOrganization = 3,
    ClientColumnCount = 4,
};

struct ClientListRow {
    int id = 0;
    QString fio;
    QString phone;
    QString organization;
    bool operator==(const ClientListRow&) const = default;
};

// What the register lists: the filter and the search text as typed, and the order.
// The search text matches a part of the name, organization, phone or UNP; a pick-list
// item "12 - Name" searches for its part before " - ". The order starts as organization
// descending; ties go by id in the same direction.
struct ClientSearchQuery {
    int typeFilter = FilterAllClients;
    QString text;
    int sortColumn = ClientColumnOrganization;
    bool descending = true;
};

// One page of the result, `limit` rows from row `offset`.
QList<ClientListRow> ClientSearchPage(Database& db, const ClientSearchQuery& query, int offset, int limit);
// The row number of counterparty `id` in the result; -1 when it is not in it.
int ClientSearchPosition(Database& db, const ClientSearchQuery& query, int id);
// The search text without its " - name" tail (the whole text when it has none).
QString ClientSearchTerm(const QString& text);
