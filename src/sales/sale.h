#pragma once

#include "sales/basket.h"

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
struct ActiveDiscountCard;

// prodal.typeprod: the payment kind of a sale record, the index of the selling window's list.
enum SaleKind : int {
    SaleCash = 0,       // "Наличный"
    SaleNonCash = 1,    // "Безналичный": only through an invoice; no quantity check
    SaleCard = 2,       // "Карта"
    SaleInstalment = 3, // "Карта ХАЛВА"
    SaleCredit = 4,     // "Кредит"
    SaleWriteOff = 5,   // "Списать" / "Собств. потребл.": leaves the stock without revenue
};
// "Расчёт" of the basket tab (5: "Списать").
QStringList BasketSaleKindNames();
// The payment list of the warehouse tab (5: "Собств. потребл."), also the movement list's names.
QStringList WarehouseSaleKindNames();

// The largest quantity a sale record holds (DECIMAL(7,3)).
Amount MaxSaleQuantity();

// A line that could not be sold: its goods id and why.
struct UnsoldLine {
    int goodsId = 0;
    QString text;
    bool operator==(const UnsoldLine&) const = default;
};

// SellGoodsLine: the error text (empty when sold) and the new sale record's id.
struct SoldLine {
    QString error;
    int recordId = 0;
    bool ok() const { return error.isEmpty(); }
};
// One goods line sold as `kind` for basket `basketId` (0: none) on `date` by `sellerId`,
// with every check: the goods, the quantity, the waybill date, the remaining quantity and
// the reserve (not for kind 1; a basket's own reserve does not count), a second sale of the
// goods in the same basket. The goods row is locked first. Joins the caller's transaction
// when one is open, else runs its own (READ COMMITTED). A refusal writes nothing. Throws DbError.
SoldLine SellGoodsLine(Database& db, int goodsId, int kind, int basketId, const QDate& date, const Amount& quantity,
                       int sellerId);

// The lines of a basket sale (its stored lines, or the grid of an unsaved basket), sold
// all or nothing inside the caller's READ COMMITTED transaction: the goods are locked in
// ascending order, every line is checked, and only when none fails are the sale records,
// statuses, serials, the closing of the basket and the card purchase written. Returns the
// failing lines; nothing is written when there are any. `cardId` 0: no card purchase.
// Throws DbError.
QList<UnsoldLine> SellLines(Database& db, const BasketDraft& d, int kind, int sellerId, const QDate& today, int cardId,
                            int cardPercent);

// SellBasket ("Продать"): the checks and the question, then one transaction. A saved basket
// with unsaved edits is saved first and sold from what is stored; an unsaved one from its
// grid. `unsold` gets the failing lines (the caller shows the "err" list). True when sold
// (the draft then holds the closed basket).
bool SellBasket(BasketContext& c, BasketDraft& d, int kind, const ActiveDiscountCard& card, QList<UnsoldLine>& unsold);

// Invoice fully paid: sells the stored lines of basket `basketId` as kind 1 on `payDate`
// (or the waybill date when that is later), each up to its remaining quantity, by the
// basket's owner, and closes the basket (status 3) whatever the lines gave. Joins the
// caller's transaction (open it with Isolation::ReadCommitted, so that the stock read after
// the locks sees other workstations' commits); without one it runs its own. Returns the
// lines it could not sell; a closed or missing basket is left alone. Throws DbError.
QList<UnsoldLine> SellInvoiceOnPayment(Database& db, int basketId, const QDate& payDate);
// One invoice of a batch and the date its payment was completed.
struct PaidInvoice {
    int basketId = 0;
    QDate payDate;
};
// SellInvoiceOnPayment for several invoices, in their order, inside the caller's transaction:
// the same sale records, statuses and unsold lines as selling them one after the other, with
// the invoices and all their goods locked (ascending) and read once. Element i of the result
// holds the unsold lines of invoices[i]. Throws DbError.
QList<QList<UnsoldLine>> SellInvoicesOnPayment(Database& db, const QList<PaidInvoice>& invoices);

// How a direct write-off (kind 5) is booked.
struct WriteOffChoice {
    enum Kind { Plain, FixedAsset, Consumables };
    Kind kind = Plain;   // "Просто списать"
    int termMonths = 0;  // fixed asset: service life (at least 13)
    int code = 0;        // fixed asset: depreciation code
};
// The write-off hooks: `ask` before anything is written (nullopt: cancelled, nothing
// written; unset: "Просто списать"); `book` inside the sale's transaction with the new
// record (a throw undoes the sale).
struct WriteOffHooks {
    std::function<std::optional<WriteOffChoice>(int goodsId, const Amount& quantity)> ask;
    std::function<void(Database& db, int recordId, int goodsId, const QDate& date, const WriteOffChoice& choice)> book;
};

// The quantity field of the warehouse tab rounded to three decimals (ties to even).
Amount RoundSaleQuantity(const Amount& typed);
// DirectSale ("Продать ( F6 )"): one goods item with the tab's kind, date and (rounded)
// quantity. Refusals are shown; a kind-5 sale asks the write-off choice first. The new
// record's id, 0 when nothing was written.
int DirectSale(BasketContext& c, int goodsId, int kind, const QDate& date, const Amount& quantity,
               const WriteOffHooks& writeOff = {});

// CancelBasketSale inside the caller's transaction: the basket's payment links and sale
// records go, its status becomes 0, its sold serials 0 again, and its goods that were sold
// out and have something left again are "В наличии" (no other goods are looked at).
// `dateoplati` and the card purchase stay. Nothing for id 0. Throws DbError.
void CancelBasketSale(Database& db, int basketId);
// "Отменить оплату" of the register: the closed-period rule on the stored date, the owner
// rule, then CancelBasketSale in one transaction. True when cancelled.
bool CancelFromRegister(BasketContext& c, int basketId);

// CorrectSaleRecord ("Применить" of the movement tab): administrator only; write-offs and
// basket records refused; the quantity checked against received − sold by the others.
// True when written.
bool CorrectSaleRecord(BasketContext& c, int recordId, const Amount& quantity, int kind, const QDate& date);
// DeleteSaleRecord ("Удалить" of the movement tab): the seller or an administrator, in the
// open period of the stored date; basket records refused. A write-off's consumables mark
// goes with it, and a fixed asset of the goods only with its own write-off. True when deleted.
bool DeleteSaleRecord(BasketContext& c, int recordId);

// ReturnToSupplier ("Возврат"): the basket becomes a return of its goods to their one
// supplier (purchase prices and rates, the prefix "Возврат_", the supplier as client, VAT
// layout), stored in one transaction. `kind` becomes 5 ("Списать"). True when done.
bool ReturnToSupplier(BasketContext& c, BasketDraft& d, int& kind);
