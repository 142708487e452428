#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Clock;
class Database;
class Interaction;
class Settings;

// The tax books of a year: the book of goods (`kn_tov`), the book of income and expenses
// with the simplified tax (`nalogi`) and the declaration figures. Three layers: one read
// of everything the books need (LoadTaxInputs, one snapshot), pure folds over it
// (CalcGoodsBook, CalcTax) and the stores.

using QuarterAmounts = std::array<Amount, 4>;
using MonthAmounts = std::array<Amount, 12>;

struct TaxOptions {
    bool noVat = false;         // "Работаем БЕЗ НДС": not an NDS payer
    bool withoutPension = true; // "Убрать пенсию из карточки лиц.счёта"
    Amount defaultRate = Amount::fromInt(16); // `NalogYrid` where no dated rate is stored
};

// The workstation's options: "Работаем БЕЗ НДС", "Убрать пенсию из карточки лиц.счёта", the rate.
TaxOptions TaxOptionsOf(const Settings& settings);

// --- what is read ---

// A goods line of a waybill: this year's, or an earlier year's still in stock on 1 January.
struct GoodsLineInput {
    int goodsId = 0;
    int waybillId = 0;
    QString waybillNumber;
    QDate waybillDate;
    QString name;
    Amount quantity;   // ttn.kolvo
    Amount soldBefore; // every sale record of earlier years (write-offs included)
    Amount stoim;      // purchase price without NDS
    Amount cena;       // retail price with NDS
    Amount nds;        // rate, %
    std::array<Amount, 12> sold{};      // sale records other than write-offs, per month of the year
    std::array<Amount, 12> writtenOff{}; // write-off records (kind 5), per month
};

// A row of the book of income and expenses as read: a bank line, a paid expense, a paid order.
struct LedgerInput {
    QDate date;   // the date the row is booked on (payment date)
    QString number;
    QString text; // comment, note
    Amount amount;
    int clientId = 0; // orders
    int id = 0;
};

struct FixedAssetInput {
    int id = 0; // osn_sredstva.id
    Amount stoim;
    Amount nds;
    QDate putIntoService;
    int termMonths = 0;
};

struct PayInput {
    QDate date;
    Amount summa;
    Amount pens;
    Amount nalog;
};

struct StoredTaxRow {
    int quarter = 0;
    Amount tax;
};

struct TaxInputs {
    int year = 0;
    TaxOptions options;

    // The book of goods.
    int previousBookRows = 0;      // kn_tov rows of year − 1
    Amount previousOplata;         // their Σ oplata
    Amount previousRashod;         // their Σ rashod
    bool previousYearHasWaybills = false;
    QList<GoodsLineInput> earlierLines; // in waybill date, waybill id, line id order
    QList<GoodsLineInput> yearLines;
    QList<std::pair<int, Amount>> waybillPayments; // waybill id → Σ ttn_pay of this year's waybills

    // The book of income and expenses.
    QList<LedgerInput> outgoingPayments; // type 1, status 1, linked to no waybill or expense
    QList<LedgerInput> paidExpenses;     // rashodi status 1 by payment date
    QList<LedgerInput> incomePayments;   // type 2, status 2 (non-operating income)
    QList<LedgerInput> paidOrders;       // legal entities' orders, status 3, by payment date
    MonthAmounts consumables{};          // individual items in circulation, value per month
    QList<PayInput> pay;                 // pay rows from 1 December of year − 1 on, summed per date
    QList<FixedAssetInput> assets;       // assets whose term touches the year
    // NDS of the payer, per month: output on goods sold, input on waybills, output on order
    // work, input on expenses.
    MonthAmounts ndsOutGoods{}, ndsInWaybills{}, ndsOutOrders{}, ndsInExpenses{};
    QuarterAmounts rates{}; // `NalogYrid` in force on each quarter's last day

    QList<StoredTaxRow> storedTaxes; // nalogi rows of the year, by quarter
};

// Reads everything of `year` the books need in one read-only transaction. Throws DbError.
TaxInputs LoadTaxInputs(Database& db, int year, const TaxOptions& options);

// --- the book of goods ---

struct GoodsQuarter {
    Amount receivedQty, receivedValue;    // this year's line in its waybill's quarter
    Amount paid;                          // the waybill's payments (on its first line)
    Amount writtenOffQty, writtenOffValue;
    Amount soldQty, income, expense;
    Amount closingQty, closingValue;
};

struct GoodsBookLine {
    int goodsId = 0;
    int waybillId = 0;
    QString waybillNumber;
    QDate waybillDate;
    QString name;
    bool earlier = false; // bought in an earlier year
    Amount price;         // purchase price as booked (with NDS for a non-payer)
    Amount retail;        // retail price as booked (without NDS for a payer)
    Amount openingQty, openingValue;
    std::array<GoodsQuarter, 4> quarters{};
};

struct GoodsBook {
    int year = 0;
    Amount carryOver; // unsold paid value of year − 1, in oplata[0]
    QuarterAmounts oplata{}, dohod{}, rashod{};
    QList<GoodsBookLine> lines;
};

GoodsBook CalcGoodsBook(const TaxInputs& in);

// The output NDS of one sale record of `kol` at the retail price `cena` with rate `nds`: the
// price without NDS per unit, in kopecks, times the quantity and the rate, each step
// rounded half away from zero.
Amount SaleOutputNds(const Amount& cena, const Amount& kol, const Amount& nds);
// The input NDS of a waybill line: price × quantity × rate / 100, half away from zero.
Amount WaybillLineInputNds(const Amount& stoim, const Amount& kolvo, const Amount& nds);

// --- the book of income and expenses and the tax ---

enum class KudirRowKind { Entry, QuarterEnd, MonthTotal, QuarterTotal, YearTotal };

// One row of the book: amounts in column 4 (income from sales), 6 (non-operating income)
// and 9 (expenses of the period).
struct KudirRow {
    KudirRowKind kind = KudirRowKind::Entry;
    int month = 0; // 1..12
    QString date;  // dd.MM.yyyy
    QString document;
    QString content;
    Amount col4, col6, col9;
};

struct TaxQuarter {
    Amount goodsIncome;  // kn_tov dohod
    Amount goods;        // G[q]
    Amount consumables;
    Amount payroll;
    std::array<Amount, 3> depreciation{};
    Amount nds;          // N[q] (0 for a non-payer)
    Amount income;       // I + D of its three months
    Amount expenses;     // E of its three months
    Amount rate;
    Amount cumulativeIncome, cumulativeExpenses, cumulativeTax; // to this quarter (q ≤ Q)
    Amount tax;          // tax[q]
    bool computed = false; // q ≤ Q
    bool writable = false; // StoreTax writes it
};

struct TaxResult {
    int year = 0;
    int quarter = 0; // Q, 1..4
    MonthAmounts monthI{}, monthD{}, monthE{}; // payment income I, order and goods income D, expenses E
    std::array<TaxQuarter, 4> quarters{};
    QList<KudirRow> book;
    Amount income, expenses; // cumulative to Q
    Amount withheldIncomeTax, accruedPay;
    QStringList textBox; // the quarter's lines and the declaration
};

// `stored`: the year's nalogi rows (all four or they are not used); `today` decides which
// quarters may still be rewritten.
TaxResult CalcTax(const TaxInputs& in, const GoodsBook& goods, const QList<StoredTaxRow>& stored, int quarter,
                  const QDate& today);

// --- stores ---

// Upserts the year's four kn_tov rows in one transaction. Throws DbError.
void StoreGoodsBook(Database& db, const GoodsBook& goods);
// In one transaction: the four kn_tov rows, then the year's nalogi rows locked, the tax
// folded again over the stored taxes as they are now, and the quarters it computed that
// may still change written. The result is the one stored. Throws DbError.
TaxResult StoreTax(Database& db, const TaxInputs& in, const GoodsBook& goods, int quarter, const Clock& serverClock);

// --- the whole computation, for the tab and torvctl ---

struct TaxRun {
    GoodsBook goods;
    TaxResult tax;
};
// Reads, asks about an uncomputed previous year (Yes computes and stores it first when
// `store`), folds and, with `store`, stores. Progress through `ui`. Throws DbError.
TaxRun RunTaxBooks(Database& db, Interaction& ui, const Clock& serverClock, int year, int quarter,
                   const TaxOptions& options, bool store);

// --- the taxes-paid window ---

// The year's four nalog values; nullopt unless the year has exactly four rows.
std::optional<QuarterAmounts> LoadPaidTaxes(Database& db, int year);
// Stores the values typed for quarters 1 to 3. Empty on success; otherwise the message
// (a value that is not an amount or is negative; nothing written). Throws DbError.
QString SavePaidTaxes(Database& db, int year, const std::array<QString, 3>& typed);

// The "?" message.
QString TaxHelpText(const QString& fszn, const QString& pension);
