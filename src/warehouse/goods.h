#pragma once

#include "warehouse/refresh_stock_status.h"

#include "core/amount.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class Database;

// Stored warehouse status of an item (sklad.status).
enum GoodsStatus : int {
    GoodsInStock = 0, // "В наличии"
    GoodsOrdered = 1, // "Заказан"
    GoodsNone = 2,    // "Отсутствует"
    GoodsFixedAsset = 3,
};

// The state of one goods item (a waybill line and its warehouse record).
struct TTovarInfo {
    quint8 status = 0;
    Amount cena; // not filled by GoodsInfo
    Amount NDS;
    Amount kolvo;
    Amount ostatok;
    Amount rezerv;
    Amount SumNDS;
    Amount ZacupCena;
    Amount Bonus;
    double nadbavka = 0;
    QString Naimen;
    QString KategName;
    QString DopInfo;
    QString Nom_TTN;
    QDate Date_TTN;
};

// Remaining quantity and reserve of the items, computed by the same expressions
// everywhere. The SQL needs `ttn` in its FROM clause; the joins go after it. `idsIn`
// ("1,2,3", integers only) limits the groupings to those items; empty: every item.
QString GoodsStockJoins(const QString& idsIn = {});
QString GoodsRemainingSql(); // ttn.kolvo less every sale record
QString GoodsReserveSql();   // quantities in baskets of status 1 or 2

// Fills `info` for the item; false (info untouched) for id 0 or an item without a
// warehouse record. Throws DbError.
bool GoodsInfo(Database& db, int goodsId, TTovarInfo& info);

struct GoodsStock {
    Amount remaining;
    Amount reserve;
};
// Remaining and reserve of many items in one query; missing ids are absent.
QHash<int, GoodsStock> GoodsStockOf(Database& db, const QList<int>& ids);

// Locks the items' waybill lines (ascending id) in the caller's transaction. Selling,
// basket and write-off code calls it before any stock check, in a transaction run with
// Isolation::ReadCommitted, so that the check reads what the lock waited for.
void LockGoods(Database& db, QList<int> ids);

// Sets the stored status from the remaining quantity: 2 when nothing is left, else 0.


// The waybill (ttnsp.id) the item came with; 0 when unknown.
int GoodsWaybillId(Database& db, int goodsId);

// "В наличии", "Заказан", "Отсутствует"; empty for other codes.
QString GoodsStatusText(int status);

// "a,b,c" of the ids for an IN (...) list; the ids are integers, never user text.
QString IdList(const QList<int>& ids);
