#pragma once

#include "documents/goods_docs.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class Clock;
class Database;
class DocxDocument;
class Interaction;
struct Session;

// What every document routine needs.
struct DocumentContext {
    Database& db;
    Interaction& ui;
    const Clock& clock;   // the server's, for "today"
    const Session& session;
    QString programFolder;
    bool withVat = true;  // the business works with VAT (not "Работаем БЕЗ НДС")
    bool open = true;     // hand the produced file to the office suite
};

// Opens shab/<templateName>, lets `fill` fill it, writes the result under a unique
// name in documents/ and opens it. Tags the document cannot fill are shown and logged.
// Returns the file, or an empty text after showing why nothing was produced.
QString ProduceDocument(DocumentContext& ctx, const QString& templateName, const QString& id,
                        const std::function<void(DocxDocument&)>& fill);

// Loaders of saved rows (the windows fill the same records from their grids).
BasketDoc LoadBasketDoc(Database& db, int basketId);
OrderDoc LoadOrderDoc(Database& db, int orderId, bool withVat);

// Basket documents.
QString PrintBasketWaybill(DocumentContext& ctx, const BasketDoc& basket, const QString& templateName); // tnk / ttnk
// The invoice (shetfactura / shetfactura_2 / dogovor3) with its two questions.
QString PrintBasketInvoice(DocumentContext& ctx, BasketDoc basket, const QString& templateName);
QString PrintDeliveryContract(DocumentContext& ctx, const BasketDoc& basket);
QString PrintWarranty(DocumentContext& ctx, const BasketDoc& basket);
QString PrintReceiptCopy(DocumentContext& ctx, const BasketDoc& basket);

// Order documents. `today` set: the documents are dated today ("Оформить сегодняшней датой").
QString PrintOrderWaybill(DocumentContext& ctx, const OrderDoc& order);
QString PrintOrderContract(DocumentContext& ctx, const OrderDoc& order, bool today);
QString PrintOrderAnnex(DocumentContext& ctx, const OrderDoc& order, bool today);
QString PrintOrderInvoice(DocumentContext& ctx, const OrderDoc& order, bool today);

// The value of "{doc_spis_uslyg}": "- name", each further item on a new paragraph after a tab.
QString ServiceListText(const QStringList& names);

// Cash expense order for a cash-book row; its number is its place among the year's returns.
int CashOrderNumber(Database& db, int cashRowId);
QString PrintCashOrder(DocumentContext& ctx, int cashRowId);

// Write-off act of a quarter.
QString PrintWriteOffAct(DocumentContext& ctx, int year, int quarter, const QString& number);
// Payroll statement of a month: everyone paid that month, dismissed staff included.
QString PrintPayrollStatement(DocumentContext& ctx, int year, int month);
// Personal account card of an employee for a year.
QString PrintAccountCard(DocumentContext& ctx, int userId, int year);

// The card of fixed asset `assetId` (its osn_sredstva row): one row per month of
// depreciation, a quarter total after each calendar quarter.
QString PrintAssetCard(DocumentContext& ctx, int assetId);

// Step 10: a missing template is offered for download; true when the template is there.
bool EnsureTemplate(DocumentContext& ctx, const QString& templateName,
                    const std::function<QString(const QString&)>& download);

// Step 11: with a second invoice layout in shab/, `choose` (the "Шаблоны" window: 0 main,
// 1 second, nullopt closed) decides; without it the main layout is used. Empty: print nothing.
QString InvoiceTemplate(const QString& programFolder, const QString& mainName,
                        const std::function<std::optional<int>()>& choose);

// One line of the retail-price register grid of the "РРЦ" tab, cells as the grid shows them.
struct PriceRegisterLine {
    QString number;   // "№"
    QString naim;
    QString serial;
    QString waybill;  // "№ накладной"
    QString qty;
    QString cost;     // "Стоимость"
    QString vatPaid;  // "Упл. НДС"
    QString vatRate;  // the line's rate in the waybill entry grid
    QString vatOut;   // "Исход.НДС"
    QString markupPct;
    QString markupSum;
    QString retail;   // "Розн Цена"
};
// Retail price register of a waybill: lines without a name are left out.
QString PrintPriceRegister(DocumentContext& ctx, const QString& waybillNumber, const QDate& waybillDate,
                           const QList<PriceRegisterLine>& lines);
