#pragma once

// The figures the tax-book sheets and the fixed-asset card are written from. The loaders
// read a period in a few grouped statements inside one read transaction (one snapshot for
// every figure); the sheets themselves run no query.

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class Database;

// The value without NDS and the NDS of the part of a document at one rate.
struct VatPart {
    Amount net;
    Amount vat;
    VatPart& operator+=(const VatPart& o)
    {
        net += o.net;
        vat += o.vat;
        return *this;
    }
    bool operator==(const VatPart&) const = default;
};

// --- NDS book, part I: what was bought ---

struct VatPurchaseRow {
    enum Kind { Waybill, Expense };
    Kind kind = Waybill;
    int id = 0;              // ttnsp.id or rashodi.id
    QDate date;
    QString document;        // "ТТН/ТН 12 от 05.01.2024", an expense "Счёт №7 от 05.01.2024"
    QString documentDate;    // dd.MM.yyyy
    QString payments;        // "п.п. 3 от 10.01.2024, п.п. 9 от 20.01.2024"; empty when unpaid
    QString eInvoiceDate;    // dd.MM.yyyy; empty when none
    QString eInvoiceNumber;  // empty when none
    QString supplier;        // organization, or the name when it has none
    QString supplierUnp;     // empty when not known
    Amount total;            // the document's value with NDS
    VatPart rate20;
    VatPart rate10;
    VatPart otherRates;
    Amount zeroRate;         // goods at 0 %: the value without NDS
};

struct VatPurchaseBook {
    QDate from, to;
    QList<VatPurchaseRow> rows; // in date order, waybills before expenses of a day
    VatPurchaseRow total;       // document "ВСЕГО", the sums of the rows' amounts
};

// Waybills and expenses dated from `from` to `to` (both included). Throws DbError.
VatPurchaseBook LoadVatPurchaseBook(Database& db, const QDate& from, const QDate& to);

// --- NDS book, part II: what was sold ---

struct VatSaleRow {
    enum Kind { Cash, Basket, Order }; // 'kassa', 'beznal', 'uslugi'
    Kind kind = Cash;
    int id = 0;               // basket or order number; 0 for a cash day
    QDate date;
    QString document;         // "КСА от 05.01.2024", "Счёт №12 от 05.01.2024", "Договор №4-17 от 05.01.2024"
    QString buyer;            // "физическое лицо" for a cash day
    QString buyerUnp;         // empty when not known
    QString paymentDate;      // dd.MM.yyyy; empty when unpaid
    Amount total;             // with NDS
    VatPart rate20;
    VatPart rate10;
    Amount zeroRate;          // "0%": the value
    VatPart otherRates;
    Amount exempt;            // not subject to NDS: every sale of a business working without it
};

struct VatSaleBook {
    QDate from, to;
    QList<VatSaleRow> rows; // in date order: the cash day, then baskets, then orders
    VatSaleRow total;       // document "ВСЕГО"
};

// Cash sales without a basket (one row per day), sold baskets and orders of legal entities
// dated from `from` to `to`. Write-offs, own use, fixed assets, consumables and returns to
// suppliers (kind 5 records) are not sales and are left out. `onlyPrivate` ("Только
// физ.лица") leaves out baskets and orders; `noVat` ("Работаем БЕЗ НДС") puts every value
// into `exempt`. Throws DbError.
VatSaleBook LoadVatSaleBook(Database& db, const QDate& from, const QDate& to, bool onlyPrivate, bool noVat);

// --- book of individual items in circulation ---

struct ItemRow {
    QDate date;        // written off
    QString item;      // "#" + goods id + " " + name
    QString document;  // "ТТН/ТН №" + number + " от " + date
    Amount quantity;
    Amount value;      // with NDS for a business working without it
};

struct ItemsMonth {
    int month = 0;     // 1 to 12
    QList<ItemRow> rows;
    Amount quantity;
    Amount value;
};

struct ItemsBook {
    int year = 0;
    int quarter = 0;   // 1 to 4
    QList<ItemsMonth> months; // always the quarter's three months
    Amount quantity;
    Amount value;
    QString totalText; // "ИТОГО за отчётный (налоговый) период (N квартал)"
};

// The consumables written off in quarter `quarter` (1 to 4) of `year`. Throws DbError.
ItemsBook LoadItemsBook(Database& db, int year, int quarter, bool noVat);

// --- the fixed-asset card ---

// One fixed asset (an osn_sredstva row) as the card needs it.
struct AssetCardSource {
    int assetId = 0;
    int goodsId = 0;
    QString name;
    int termMonths = 0;
    QString waybill;
    QDate waybillDate;
    QDate putIntoService;
    Amount value;             // AssetValue of the unit
    QString ownOrganization;  // the business's own name
};

// nullopt when there is no such asset. Throws DbError.
std::optional<AssetCardSource> LoadAssetCard(Database& db, int assetId, bool noVat);

struct AssetCardRow {
    QDate month;      // the month's first day; invalid on a quarter total
    QString period;   // "Январь 2024", or "ИТОГО за 1 квартал"
    Amount amount;
    Amount rest;      // value not yet depreciated after the row
    bool quarterTotal = false;
};

struct AssetCard {
    QMap<QString, QString> tags;
    QList<AssetCardRow> rows;
    Amount spent;     // over the whole term: the value
    Amount rest;
};

// The card's tags and rows: one row per month of the term with the share MonthDepreciation
// books for it, a quarter total after each calendar quarter and after the last month. The
// asset is written off on its write-off date (put into service + term months); from that
// day on the card names the quarter's write-off act.
AssetCard BuildAssetCard(const AssetCardSource& asset, const QDate& today);
