#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// One row of the warehouse list.
struct TSkladTable {
    int id = 0;
    Amount kol;
    Amount ost;
    Amount rez;
    Amount cena;
    QString ttn;
    QString naim;
    QString ser;
    QString stat;
    QString kat;
    QString dopinf;
    QDate date;
    int status = 0;
    int warehouseId = 0;
};

// Columns of the list, in the order shown.
enum WarehouseColumn : int {
    WColumnId = 0,     // "Код"
    WColumnWaybill,    // "ТТН"
    WColumnDate,       // "От"
    WColumnName,       // "Наименование"
    WColumnSerial,     // "Серийный номер"
    WColumnQuantity,   // "Кол-во"
    WColumnRemaining,  // "Остат."
    WColumnReserve,    // "Резерв"
    WColumnPrice,      // "ЦенаЕд."
    WColumnStatus,     // "Статус"
    WColumnCategory,   // "Группа"
    WColumnNote,       // "Доп. инф."
    WColumnCount,
};
QString WarehouseColumnCaption(int column);

// The filters of the tab as typed. `status` is -1 for "Все", else the stored code.
// `ids`, when set, replaces every other filter (the result of a code search).
struct WarehouseFilter {
    int warehouseId = 1;
    int categoryId = 0;
    QString waybill;
    QString name;
    QString serial;
    QString note;
    int status = 0;
    int year = 0;
    bool allYears = false;
    bool byIds = false;
    QList<int> ids;
    // -1: the default order (waybill date descending, name, price).
    int sortColumn = -1;
    bool descending = false;
};

// The words of the name filter: split at blanks after any leading ones, up to the first
// empty word (a double blank), at most ten.
QStringList NameFilterWords(const QString& text);

// The FROM ... WHERE part of the search and its bound values (a pure function).
struct WarehouseSql {
    QString fromWhere;
    QVariantList params;
};
// `joins` go after the tables' own joins (the stock joins, when the columns need them).
WarehouseSql BuildWarehouseSearch(const WarehouseFilter& filter, const QString& joins = {});
QString WarehouseOrderBy(const WarehouseFilter& filter);

// `limit` rows of the result from row `offset`. Throws DbError.
QList<TSkladTable> WarehousePage(Database& db, const WarehouseFilter& filter, int offset, int limit);
// Every goods id of the result ("ВСЁ" of the moves), in list order.
QList<int> WarehouseSearchIds(Database& db, const WarehouseFilter& filter);

// The status-bar figures: row count and Σ RoundCurrency(ost × cena), halves to even.
struct WarehouseTotals {
    int count = 0;
    Amount value;
};
WarehouseTotals WarehouseSearchTotals(Database& db, const WarehouseFilter& filter);
// The totals' statement and its values; `halfEven` false rounds with plain ROUND (the
// benchmark's reference aggregate).
QString WarehouseTotalsSql(const WarehouseFilter& filter, QVariantList& params, bool halfEven);
// The SQL of RoundCurrency(x, -2) on an exact DECIMAL expression.
QString SqlRoundHalfEven2(const QString& x);

// "ТТН:" list items ("number - dd.mm.yyyy") for the warehouse, year and status.
QStringList WaybillPickList(Database& db, const WarehouseFilter& filter);

// What a search puts on screen first: the first `limit` rows and the "ТТН:" list.
struct WarehouseFirstRows {
    QList<TSkladTable> rows;
    QStringList waybills;
};
// When nothing narrows the search beyond the warehouse, the status and one year, the "ТТН:"
// list is the waybills of the search's own rows: one narrow read of the year's matching lines
// gives both the list and the first page's ids. Otherwise the two are read apart. Throws DbError.
WarehouseFirstRows WarehouseFirstPage(Database& db, const WarehouseFilter& filter, int limit);

// "КОД:" lookup: all digits give the goods id ("0012" -> 12); an equal barcode also
// matches. Only items in warehouses the user may use are kept.
struct CodeSearchResult {
    QList<int> ids;        // allowed hits
    bool refused = false;  // there were hits, all in closed warehouses
    int warehouseId = 0;   // warehouse of the first hit in list order (0: none)
};
CodeSearchResult WarehouseCodeSearch(Database& db, const QString& code, int userId);
