#pragma once

#include "core/amount.h"
#include "documents/export_list.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <variant>

class Database;

// Columns of the movement list, in order.
enum MovementColumn : int {
    MovementColumnId = 0,
    MovementColumnCode,
    MovementColumnWaybill,
    MovementColumnGoods,
    MovementColumnQuantity,
    MovementColumnKind,
    MovementColumnDate,
    MovementColumnValue,
    MovementColumnSeller,
    MovementColumnCount,
};

// The tab's filters as chosen. With a goods code every other filter is ignored.
struct MovementFilter {
    qint64 code = 0;        // "Код:" (0: none)
    qint64 waybillId = 0;   // 0: "0 - Все ТТН"
    int year = 0;           // 0: "Все (Не учитывать год)"
    int quarter = 0;        // 1..4, 0: "Все"
    qint64 warehouseId = 0; // 0: "0 - Все"
    qint64 sellerId = 0;    // 0: "0 - Все продавцы"
};

// "Код:" as typed: nullopt when it is not a whole number (then nothing is searched);
// 0 for an empty field.
std::optional<qint64> ParseMovementCode(const QString& text);

// The list's order: by default payment kind, then date descending; a header click sorts by
// the column (numbers as numbers, dates as dates, texts without regard to case). Ties go by
// record id in the same direction.
struct MovementQuery {
    MovementFilter filter;
    int sortColumn = -1; // -1: the default order
    bool descending = false;
};

struct MovementRow {
    qint64 id = 0;
    qint64 goodsId = 0;
    qint64 basketId = 0;
    QString waybill;
    QString goods;
    Amount quantity;
    int kind = 0;
    QDate date;
    Amount value; // at the goods' current retail price, to the kopeck
    QString seller;
    bool operator==(const MovementRow&) const = default;
};

// "Безнал. №" + basket for kind 1, otherwise the warehouse tab's payment name of the kind.
QString MovementKindText(int kind, qint64 basketId);

// WHERE conditions of the filter (only those set, values bound); "1=1" when none.
struct MovementConditions {
    QString where;
    QVariantList params;
    bool needsWarehouse = false;
};
MovementConditions MovementWhere(const MovementFilter& filter);

// The statements behind the list and its totals, with their values (the benchmarks
// compare them with the client).
QString MovementPageSql(const MovementQuery& query, QVariantList& params, int offset, int limit);
QString MovementTotalsSql(const MovementFilter& filter, QVariantList& params);

// One page of the list, `limit` rows from row `offset`. Throws DbError.
QList<MovementRow> MovementSearchPage(Database& db, const MovementQuery& query, int offset, int limit);

// One record as the totals read it.
struct MovementRecord {
    Amount quantity; // q
    int kind = 0;    // k
    Amount vatRate;  // n, percent
    Amount purchase; // s, purchase price without VAT
    Amount retail;   // p, retail price
};

// The money figures of the period, summed over the records (amounts at four decimals).
struct MovementTotals {
    qint64 records = 0;
    Amount units;             // Σq
    Amount purchase;          // ΣP: purchase value with VAT
    Amount retail;            // ΣV
    Amount writtenOff;        // ΣP of write-offs
    Amount writtenOffNet;     // Σ(q·s) of write-offs
    Amount writtenOffRetail;  // ΣV of write-offs
    Amount inputVat;          // Σ(q·a) of the others
    Amount outputVat;         // Σc of the others

    void add(const MovementRecord& r);
    // The memo's lines; the VAT lines only when working with VAT.
    QStringList memo(bool withoutVat) const;
    // The status bar: "Записей: N", "Продано единиц товара: Σq шт.".
    QStringList status() const;
};

// The totals over every record the filter matches (a narrow streaming query). Throws DbError.
MovementTotals MovementSearchTotals(Database& db, const MovementFilter& filter);

// The waybill list: "0 - Все ТТН", then the waybills of `year` and later (all with year 0),
// newest first, as "id - number от dd.MM.yyyy".
QStringList MovementWaybillItems(Database& db, int year);

// The correction box of a record: its quantity, kind and date; nullopt when it is gone.
struct MovementRecordState {
    Amount quantity;
    int kind = 0;
    QDate date;
};
std::optional<MovementRecordState> MovementRecordOf(Database& db, qint64 recordId);

struct BasketContext;
struct Session;

// Whether "Применить" and "Удалить" are enabled for a record: in the current quarter
// (`today` from the server) or in admin mode; never "Применить" for a write-off.
struct MovementCorrection {
    bool apply = false;
    bool remove = false;
};
MovementCorrection MovementCorrectionAllowed(const Session& s, const MovementRecordState& record, const QDate& today);

// "Применить": a quantity of 0 or less is refused with its message; otherwise the sale
// routine corrects the record. True when written.
bool MovementApply(BasketContext& c, qint64 recordId, const Amount& quantity, int kind, const QDate& date);
// "Удалить": outside the open period (the stored date) the message; otherwise the sale
// routine deletes the record and the notification follows. True when deleted.
bool MovementDelete(BasketContext& c, qint64 recordId);

// Every row of the list (for the Excel export), in the list's order. Throws DbError.
QList<MovementRow> MovementAllRows(Database& db, const MovementQuery& query);

// The typed lines of the Excel export: id, waybill, goods, quantity, payment kind text,
// date, value, seller.
QList<ExportRow> MovementExportRows(const QList<MovementRow>& rows);
