#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct PriceRegisterLine;

// Columns of the retail price register grid (tab "РРЦ"); row 0 holds the captions.
enum RetailRegisterColumn : int {
    RrcNumber,     // "№"
    RrcName,       // "Наименование товара"
    RrcSerial,     // "Серийный №"
    RrcWaybill,    // "№ накладной"
    RrcQuantity,   // "Кол-во"
    RrcCost,       // "Стоимость"
    RrcVatPaid,    // "Упл. НДС"
    RrcVatOut,     // "Исход.НДС"
    RrcMarkup,     // "Розн.Надб.%"
    RrcMarkupSum,  // "Сумма надб."
    RrcRetail,     // "Розн Цена"
    RrcValue,      // "Всего"
    RrcColumnCount,
    // Not shown: the line's VAT percent in the editor, which travels with the line when
    // the register is sorted (the printed register has a column for it).
    RrcVatRate = RrcColumnCount,
};
QStringList RetailRegisterCaptions();

// FillRetailPriceRegister: the caption row, then one row per editor grid row (empty rows
// too) built from the editor's cells (`editorRows`, columns of WaybillLineColumn) and the
// waybill number of the editor's header. "Исход.НДС" is "Без НДС" with `noVat`, else
// q · P · n / (100 + n) to kopecks (ties to even) as a plain number, left empty for a
// rate of -100 or less. Rows are numbered (NumberRows).
QList<QStringList> FillRetailPriceRegister(const QList<QStringList>& editorRows, const QString& waybillNumber, bool noVat);

// "Сортировка" of the tab: the lines (rows 1…) by name as the waybill editor sorts its
// lines, then renumbered.
void SortRetailRegister(QList<QStringList>& rows);

// The rows as the printed register takes them (row 0 skipped).
QList<PriceRegisterLine> RetailRegisterLines(const QList<QStringList>& rows);
