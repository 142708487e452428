#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// --- depreciation arithmetic (the same figures the SQL below gives) ---

// The value of one unit of a fixed asset: the purchase price without VAT, or with the VAT
// of the line (price + price × rate / 100 rounded half up to kopecks) while "Работаем БЕЗ
// НДС" is checked (`noVat`).
Amount AssetValue(const Amount& stoim, const Amount& nds, bool noVat);
// The monthly share shown in the list: value / term rounded half up to kopecks, as SQL
// ROUND does. Term below 1 gives 0.
Amount MonthlyShare(const Amount& value, int termMonths);
// What the month `monthIndex` (0 = the month of putting into service) books: the monthly
// share, except the last month of the term, which books what remains so that the months
// add up to the value. 0 outside the term.
Amount ShareOfMonth(const Amount& value, int termMonths, int monthIndex);
// The last date of depreciation ("Дата выбытия"): put into service + (term − 1) months,
// clamped to the month's end as the server's INTERVAL arithmetic does.
QDate AssetLastDate(const QDate& putIntoService, int termMonths);

// The first days of the three months of quarter `quarterIndex` (0 to 3) of `year`, and the
// first day after the quarter (1 January of the next year for the fourth).
QList<QDate> QuarterMonthStarts(int year, int quarterIndex);

// --- the database ---

// The depreciation of every fixed asset in the month [monthStart, nextMonthStart): the
// monthly share of each asset whose term covers the month, its last month the remainder.
// The tax books read their monthly figure from here. Throws DbError.
Amount MonthDepreciation(Database& db, const QDate& monthStart, const QDate& nextMonthStart, bool noVat);
// The three months of the quarter added up. Throws DbError.
Amount QuarterDepreciation(Database& db, int year, int quarterIndex, bool noVat);

// One row of "Основные средства".
struct FixedAssetRow {
    int assetId = 0;          // osn_sredstva.id: one goods line may hold several assets
    int goodsId = 0;          // "id"
    QString code;             // "Шифр"
    QString name;             // "Наименование"
    QString monthly;          // "Аморт.мес.", grouped
    QString putIntoService;   // "Дата ввода", dd.MM.yyyy
    QString lastDate;         // "Дата выбытия", dd.MM.yyyy
    int termMonths = 0;
};
QStringList FixedAssetHeaders();
// The assets, newest first. Without `showDepreciated` an asset is listed until its last
// month has passed: its last date is on or after the first day of `today`'s month.
// Throws DbError.
QList<FixedAssetRow> ReadFixedAssets(Database& db, bool showDepreciated, bool noVat, const QDate& today);

// --- the write-off window's rules ---

enum class WriteOffKind { Plain, FixedAsset, Consumables };

// The term typed into "Срок службы (месяцев):" once editing finishes: below 2 selects
// consumables (and stays at least 1), 2 to 12 becomes 13 with the fixed-asset choice, 13
// and more (up to 999) select the fixed asset as typed.
struct TermChoice {
    int term = 1;
    WriteOffKind kind = WriteOffKind::Consumables;
};
TermChoice ApplyTermRule(int typedTerm);
// The term that goes with a chosen kind: the fixed asset raises a term below 13 to 13,
// consumables set it to 1, "Просто списать" keeps it.
int TermForKind(WriteOffKind kind, int term);
// The fixed-asset choice, the term and the code are offered only for exactly one unit.
bool FixedAssetOffered(const Amount& quantity);
// "Шифр:": empty is 0; otherwise one to six digits. nullopt for anything else.
std::optional<int> ParseAssetCode(const QString& text);

// The bookkeeping of a direct write-off inside the sale's transaction: a fixed asset gets
// its osn_sredstva row and the write-off record is moved to the end of the service life
// (the server's INTERVAL arithmetic); consumables get their materialy mark. Throws DbError.
void BookWriteOff(Database& db, int recordId, int goodsId, const QDate& date, WriteOffKind kind, int termMonths,
                  int code);
