#pragma once

#include "core/amount.h"
#include "warehouse/waybill_lines_model.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;

// The header of the waybill the editor holds.
struct WaybillEntryHeader {
    int id = 0;
    QString number;
    QDate date;
    QString supplier;
    Amount statedCost; // ttnsp.stoim: the cost on the paper document
};

struct OpenedWaybill {
    WaybillEntryHeader header;
    QList<WaybillLine> lines; // in id order
};

// The waybill and its lines; nullopt when it is gone. Throws DbError.
std::optional<OpenedWaybill> ReadWaybillEntry(Database& db, int id);
// "Денежный остаток товара": what is left of the waybill's goods at retail price.
// Throws DbError.
Amount WaybillStockValue(Database& db, int id);

struct WaybillEntryContext {
    Database& db;
    const Session& session;
    const Clock& serverClock;
    Interaction& ui;
};

// "Сохранить": the lines of the grid into waybill `waybillId`, new ones with a warehouse
// record in warehouse `warehouseId`, and the stated cost as typed. Everything or nothing,
// in one transaction; refusals and failures are shown through the interaction and leave
// the grid as it is. True when saved (the caller opens the waybill again).
bool SaveWaybillEntry(WaybillEntryContext c, int waybillId, int warehouseId, const QString& statedCostText,
                      WaybillLinesModel& model);

// "Удалить" of the context menu for grid row `row`: asks first; an unsaved row just
// leaves the grid; a saved line needs an administrator and no sale records or basket
// lines, and then goes from the database with its serial numbers and warehouse record.
// True when the row left the grid.
bool DeleteWaybillLine(WaybillEntryContext c, int waybillId, WaybillLinesModel& model, int row);
