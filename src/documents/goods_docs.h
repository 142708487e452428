#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>

// The arithmetic of the goods documents, over plain records that the windows (or the
// saved rows) fill. No database, no files.

// One basket line as the basket grid holds it.
struct BasketLine {
    int id = 0;          // goods id; 0 for a line without goods
    QString naim;
    QString serial;
    QString unit;
    Amount qty;
    Amount price;
    Amount vatRate;      // the rate the line's VAT was computed with
    Amount vatSum;       // the line's "Сумма НДС"
    Amount cost;         // the line's "Стоимость" (plain layout)
    QString garant;
};

struct BasketDoc {
    int id = 0;
    int clientId = 0;
    QDate date;
    int status = 0;
    bool withVat = false;   // the basket's own layout (korzsp.snds)
    bool notIdCheck = false;
    QString ttn;            // waybill number, "0" when none
    QDate ttnDate;
    QList<BasketLine> lines;
};

// One order work item: the price includes VAT.
struct OrderLine {
    QString naim;
    Amount qty;
    Amount price;
    Amount vatRate;
};

struct OrderDoc {
    int id = 0;
    int clientId = 0;
    int clientType = 0;
    QDate date;
    Amount total;          // zakazi.stoim
    bool withVat = false;  // the business works with VAT
    QList<OrderLine> lines;
};

// One printed goods line, every cell as text.
struct GoodsRow {
    QString number;
    QString id;
    QString name;
    QString serial;
    QString unit;
    QString qty;
    QString price;
    QString sum;
    QString rate;
    QString vat;
    QString total;
    QString garant;
};

struct GoodsTable {
    QList<GoodsRow> rows;
    Amount qty;
    Amount sum;
    Amount vat;
    Amount total;
    // Totals as cell texts: the VAT total " - " when it is 0.
    QString qtyText() const;
    QString vatText() const;
    // "{doc_summands}" and "{doc_summsnds}" values.
    QString vatTag(bool grouped) const;
    QString totalTag(bool grouped) const;
};

// Lines with an empty name are left out; numbers run from 1 without gaps.
GoodsTable BasketGoods(const BasketDoc& basket, bool withIds);
GoodsTable OrderGoods(const OrderDoc& order);
