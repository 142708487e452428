#pragma once

#include "core/amount.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;

// korzsp.status
enum BasketStatus : int {
    BasketFree = 0,    // "Свободен"
    BasketReserve = 1, // "Резерв": the lines' quantities are reserved
    BasketIssued = 2,  // "Выставлен": reserved; only the owner or an administrator changes it
    BasketClosed = 3,  // "Закрыт": sold; only an administrator changes it
};
// The name of a status code; empty for other codes.
QString BasketStatusName(int code);
// The code of a status name; -1 for other texts.
int BasketStatusCode(const QString& name);
// Statuses whose lines hold goods back.
inline bool BasketHoldsReserve(int status) { return status == BasketReserve || status == BasketIssued; }

// Plain: prices include VAT and no VAT is shown (snds 0). Vat: net prices, VAT per line (snds 1).
enum class BasketLayout { Plain, Vat };

// What a column of the line table holds.
enum class BasketField { Id, Name, Serial, Unit, Quantity, Price, Rate, VatSum, Cost, Discount, Guarantee };

int BasketColumnCount(BasketLayout layout); // 9 plain, 11 VAT
BasketField BasketFieldAt(BasketLayout layout, int column);
int BasketColumnOf(BasketLayout layout, BasketField field); // -1 when the layout has no such column
QStringList BasketHeaders(BasketLayout layout);
// Filled by RecalcBasket, never typed.
bool IsComputedBasketField(BasketField field);

// One row of the line table, its cells as the user sees them. A row is a line while its
// name is not empty; `goodsId` is empty or "0" for a free-text line.
struct BasketRow {
    QString goodsId;
    QString name;
    QString serial;
    QString unit;
    QString quantity;
    QString price;
    QString rate;      // VAT layout
    QString vatSum;    // computed (VAT layout)
    QString cost;      // computed
    QString discount;  // computed
    QString guarantee;

    int goods() const;          // 0 for a free-text line
    bool isLine() const { return !name.isEmpty(); }
    QString& field(BasketField f);
    const QString& field(BasketField f) const;
    bool operator==(const BasketRow&) const = default;
};

// The VAT part and the net unit price of a gross price: T = q × G × R / (R + 100) and
// N = (q × G − T) / q, both rounded to cents. q must be above 0.
struct NetPrice {
    Amount vat;
    Amount net;
};
NetPrice NetFromGross(Amount gross, Amount quantity, Amount rate);

// The figures of one line of quantity q > 0 at unit price P: cost = P × q rounded to cents;
// in the VAT layout (net prices) vat = P × q × R / 100 rounded, VAT added on top; in the
// plain layout vat is 0 and cost includes whatever VAT there is. RecalcBasket, the printed
// invoice and the e-invoice all take their figures from here.
struct BasketLineAmounts {
    Amount cost;
    Amount vat;
};
BasketLineAmounts BasketLineFigures(Amount price, Amount quantity, Amount rate, BasketLayout layout);

struct BasketTotals {
    Amount total;    // the sum of the line costs (VAT included in the VAT layout), no card discount
    Amount discount; // the card discount over all lines
    int records = 0; // rows with a name
};

// The rates that count for the computation: the goods' own rate (ttn.nds), else `defaultRate`.
struct BasketRates {
    QHash<int, Amount> goods;
    Amount defaultRate = Amount::fromInt(20);
    Amount of(int goodsId) const { return goods.value(goodsId, defaultRate); }
};

// Recomputes the computed cells of every line from its quantity and price, with the rate of
// its goods (a typed rate is kept but does not count) and the card's percent; fills an empty
// rate (VAT layout) and unit cell unless it is the one being edited (`editingRow`,
// `editingField`). Lines whose quantity is not above 0 get empty computed cells and add
// nothing. No database: the rates are given.
BasketTotals RecalcBasket(QList<BasketRow>& rows, BasketLayout layout, const BasketRates& rates, int cardPercent,
                          int editingRow = -1, std::optional<BasketField> editingField = std::nullopt);

// "Добавить НДС": switches `layout` and converts every row's price. Going to the VAT layout
// the gross price becomes the net one; going back a goods line gets its retail price from
// `retailPrices` (its manual price is lost), a free-text line net × (1 + default rate) and
// the guarantee is emptied. The caller recalculates.
void ToggleVat(QList<BasketRow>& rows, BasketLayout& layout, const BasketRates& rates,
               const QHash<int, Amount>& retailPrices);
// Switches the layout without converting prices ("Работаем БЕЗ НДС" changed, a basket
// opened in the other layout): to the VAT layout the rate cells are emptied so that
// RecalcBasket refills them; the guarantee texts are not carried over.
void SetBasketLayout(QList<BasketRow>& rows, BasketLayout& layout, BasketLayout to);
// "Сортировка": the rows bubble-sorted by name, by character codes; rows without a name
// stay where their own comparison puts them.
void SortBasketRows(QList<BasketRow>& rows);

// The basket the tab edits (and the one a reader gives back).
struct BasketDraft {
    int id = 0;                 // 0: never saved
    QString name;
    QDate date;
    int clientId = 0;
    QString clientName;         // the display name of the client
    int ownerId = 0;
    QString ownerName;
    QString ttn;                // own waybill text, empty when none
    QDate ttnDate;
    int status = BasketFree;    // as stored when read
    Amount storedTotal;         // korzsp.stoim as read
    BasketLayout layout = BasketLayout::Plain;
    QList<BasketRow> rows;      // the table without its header row
    BasketRates rates;
    int cardPercent = 0;        // the active discount card's percent
    QByteArray stamp;           // what was stored when it was read or saved (lost-update check)
    bool dirty = false;         // edited since read or saved

    BasketTotals recalc(int editingRow = -1, std::optional<BasketField> editingField = std::nullopt)
    {
        return RecalcBasket(rows, layout, rates, cardPercent, editingRow, editingField);
    }
    // Lines (rows with a name) in table order.
    QList<BasketRow> lines() const;
};

// What every basket operation needs.
struct BasketContext {
    Database& db;
    const Session& session;
    const Clock& serverClock; // "today" of the closed-period rule
    Interaction& ui;
};

// The stored basket: header, client and owner names, lines (by name, as the tab shows
// them), the goods' rates and the totals computed by RecalcBasket (card percent 0).
// nullopt when there is no such basket. Throws DbError.
std::optional<BasketDraft> ReadStoredBasket(Database& db, int id, const Amount& defaultRate);
// The fingerprint of what is stored for the basket (header and lines); empty when it is
// gone. Read inside a transaction after locking the header to compare with BasketDraft::stamp.
QByteArray StoredBasketStamp(Database& db, int id);
// Rates of the goods (ttn.nds); missing goods are absent.
QHash<int, Amount> GoodsRates(Database& db, const QList<int>& ids);

// OpenBasket(id): the stored basket, recomputed with the card percent; nullopt for id 0,
// a missing basket (shown) or a failing query (shown; the caller keeps what it had).
std::optional<BasketDraft> OpenBasket(BasketContext& c, int id, const Amount& defaultRate, int cardPercent);
// NewBasket: an empty basket (one empty row) of today in the plain layout owned by the user.
BasketDraft NewBasket(const BasketContext& c, const Amount& defaultRate);

// The refusal of the edit rule for a basket in `status` owned by `ownerId`; empty when the
// user may change it.
QString BasketEditRefusal(const Session& s, int status, int ownerId);
// BasketEditAllowed: reads the stored status and owner (id 0: status 0) and shows the
// refusal as the notification "Torv - Ошибка!". Throws DbError.
bool BasketEditAllowed(Database& db, const Session& s, Interaction& ui, int basketId);

// ReservingBaskets: "12; 15; " of the baskets of status 1 or 2 holding the goods; empty for id 0.
QString ReservingBaskets(Database& db, int goodsId);

// The shortage of goods whose reserve by basket `basketId` would grow to `wanted`
// (quantity per goods id): the message naming the first short goods, or empty. Run inside
// the writing transaction (ReadCommitted): locks those goods first. `storedHoldsReserve`:
// the basket's stored lines already count as reserve.
QString BasketReserveShortage(Database& db, int basketId, const QHash<int, Amount>& wanted, bool storedHoldsReserve);
// The message box text of a refused quantity.
QString NotInStockText(const QString& goodsName, const Amount& quantity, const Amount& reserve);

// SaveBasket: checks the rules, the open period and the cells, then writes the header and
// the lines in one transaction (a new basket gets its id there). Cells are rounded to their
// columns. Then, for a free basket with goods, asks "Зарезервировать товар в базе?" (not
// with `askReserve` off: a sale saving its edits first). True when saved; a refusal or
// failure is shown and changes nothing stored nor the rows.
bool SaveBasket(BasketContext& c, BasketDraft& d, bool askReserve = true);
// The reserve question's Yes: status 1 after the stock check. True when set.
bool ReserveBasket(BasketContext& c, BasketDraft& d);

// The text checks of SaveBasket; the message, or empty when the basket may be written.
QString ValidateBasket(const BasketDraft& d);
