/*
 * Builds the rows of the retail price register from the waybill editor's grid, sorts and renumbers
 * them, and turns them into lines for the printed register. Every row, captions included, has one
 * cell more than the shown columns. That cell holds the line's VAT percent under RrcVatRate, so
 * the percent moves with its line when the rows are sorted.
 */
#include "warehouse/retail_register.h"

#include "db/value_helpers.h"
#include "documents/documents.h"
#include "warehouse/waybill_lines_model.h"
#include "warehouse/waybill_pricing.h"

namespace {
const QString NoVatText = QStringLiteral("Без НДС");
}

QStringList RetailRegisterCaptions()
{
    return {QStringLiteral("№"),           QStringLiteral("Наименование товара"), QStringLiteral("Серийный №"),
            QStringLiteral("№ накладной"), QStringLiteral("Кол-во"),              QStringLiteral("Стоимость"),
            QStringLiteral("Упл. НДС"),    QStringLiteral("Исход.НДС"),           QStringLiteral("Розн.Надб.%"),
            QStringLiteral("Сумма надб."), QStringLiteral("Розн Цена"),           QStringLiteral("Всего")};
}

QList<QStringList> FillRetailPriceRegister(const QList<QStringList>& editorRows, const QString& waybillNumber, bool noVat)
{
    QList<QStringList> rows;
    rows.reserve(editorRows.size() + 1);
    // The extra empty caption cell gives row 0 the same width as the lines.
    rows << RetailRegisterCaptions() + QStringList{QString()};
    for (const QStringList& e : editorRows) {
        // Cells missing from a short editor row come out empty through value(). RrcNumber is left
        // for NumberRows to fill.
        QStringList r(RrcColumnCount + 1);
        r[RrcName] = e.value(LineName);
        r[RrcSerial] = e.value(LineSerial);
        r[RrcWaybill] = waybillNumber;
        r[RrcQuantity] = e.value(LineQuantity);
        r[RrcCost] = e.value(LinePrice);
        r[RrcVatPaid] = e.value(LineVatSum);
        r[RrcMarkup] = e.value(LineMarkup);
        r[RrcMarkupSum] = e.value(LineMarkupSum);
        r[RrcRetail] = e.value(LineRetail);
        r[RrcValue] = e.value(LineValue);
        r[RrcVatRate] = e.value(LineVat);
        if (noVat) {
            r[RrcVatOut] = NoVatText;
        } else {
            try {
                // For example, 2 units at a retail price of 120 and a rate of 20 give 2·120·20/120
                // = 40.00. No value leaves the cell empty.
                const std::optional<Amount> vat = OutgoingVat(ParseDecimal(e.value(LineQuantity)),
                                                              ParseDecimal(e.value(LineRetail)), ParseDecimal(e.value(LineVat)));
                if (vat)
                    r[RrcVatOut] = vat->toText(2);
            } catch (const AmountOverflow&) {
                // Figures past the amount range: the editor shows none for such a line either.
            }
        }
        rows << r;
    }
    NumberRows(rows);
    return rows;
}

void SortRetailRegister(QList<QStringList>& rows)
{
    if (rows.size() < 2)
        return;
    // Row 0 is kept out of the sort so the captions stay on top.
    QList<QStringList> lines = rows.mid(1);
    SortRowsByName(lines, RrcName);
    rows = rows.mid(0, 1) + lines;
    // The old numbers are cleared before the sorted lines are numbered again.
    for (qsizetype i = 1; i < rows.size(); ++i)
        rows[i][RrcNumber].clear();
    NumberRows(rows);
}

QList<PriceRegisterLine> RetailRegisterLines(const QList<QStringList>& rows)
{
    QList<PriceRegisterLine> out;
    // Starts at 1, past the captions.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList& r = rows.at(i);
        PriceRegisterLine l;
        l.number = r.value(RrcNumber);
        l.naim = r.value(RrcName);
        l.serial = r.value(RrcSerial);
        l.waybill = r.value(RrcWaybill);
        l.qty = r.value(RrcQuantity);
        l.cost = r.value(RrcCost);
        l.vatPaid = r.value(RrcVatPaid);
        l.vatRate = r.value(RrcVatRate);
        l.vatOut = r.value(RrcVatOut);
        l.markupPct = r.value(RrcMarkup);
        l.markupSum = r.value(RrcMarkupSum);
        l.retail = r.value(RrcRetail);
        out << l;
    }
    return out;
}
