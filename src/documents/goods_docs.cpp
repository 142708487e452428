/*
 * Turns basket and order records into printed goods tables. Each line with a name becomes a row of
 * cell texts, numbered from 1. Each money amount passes through Kopecks before it is shown or
 * added up, so the totals match the shown cells. Baskets print their stored VAT sums or plain
 * costs. Orders take VAT out of gross prices.
 */
#include "documents/goods_docs.h"

#include "db/value_helpers.h"
#include "documents/doc_tags.h"
#include "documents/doc_texts.h"

namespace {
// The rate text is two leading spaces followed by the cleaned number.
QString RateText(Amount rate) { return QStringLiteral("  ") + CleanNumber(rate.toText(), false); }
Amount Kopecks(Amount a) { return RoundCurrency(a, -2); }
} // namespace

QString GoodsTable::qtyText() const { return QuantityCell(qty); }

QString GoodsTable::vatText() const { return vat.isZero() ? DocTexts::Dash : MoneyCell(vat); }

QString GoodsTable::vatTag(bool grouped) const { return vat.isZero() ? DocTexts::NoVat : AmountText(vat, grouped); }

QString GoodsTable::totalTag(bool grouped) const { return AmountText(total, grouped); }

GoodsTable BasketGoods(const BasketDoc& basket, bool withIds)
{
    GoodsTable t;
    for (const BasketLine& line : basket.lines) {
        if (line.naim.trimmed().isEmpty())
            continue;
        GoodsRow row;
        row.number = QString::number(t.rows.size() + 1);
        row.id = line.id != 0 ? QString::number(line.id) : QString();
        // "#id name" is used only when ids are asked for, the basket does not set notIdCheck and
        // the line has goods.
        row.name = (withIds && !basket.notIdCheck && line.id != 0)
                       ? QStringLiteral("#%1 %2").arg(line.id).arg(line.naim)
                       : line.naim;
        row.serial = line.serial;
        row.unit = line.unit.isEmpty() ? DocTexts::Unit : line.unit;
        row.qty = QuantityCell(line.qty);
        row.price = MoneyCell(line.price);
        row.garant = line.garant;
        Amount sum;
        Amount vat;
        // In the VAT layout, the sum is price × quantity and the VAT is the line's stored VAT sum.
        // In the plain layout, the sum is the stored cost and the VAT stays zero, so total equals
        // sum.
        if (basket.withVat) {
            sum = Kopecks(line.price * line.qty);
            vat = Kopecks(line.vatSum);
            row.rate = RateText(line.vatRate);
            row.vat = MoneyCell(vat);
        } else {
            sum = Kopecks(line.cost);
            row.rate = DocTexts::NoVat;
            row.vat = DocTexts::Dash;
        }
        row.sum = MoneyCell(sum);
        row.total = MoneyCell(sum + vat);
        t.qty += line.qty;
        t.sum += sum;
        t.vat += vat;
        t.total += sum + vat;
        t.rows.append(row);
    }
    return t;
}

GoodsTable OrderGoods(const OrderDoc& order)
{
    GoodsTable t;
    for (const OrderLine& line : order.lines) {
        if (line.naim.trimmed().isEmpty())
            continue;
        GoodsRow row;
        row.number = QString::number(t.rows.size() + 1);
        row.name = line.naim;
        row.unit = DocTexts::Unit;
        row.qty = QuantityCell(line.qty);
        const Amount gross = Kopecks(line.price * line.qty);
        Amount sum = gross;
        Amount vat;
        if (order.withVat && !line.vatRate.isZero()) {
            // The VAT is taken out of the gross amount once, so sum + VAT is the gross.
            const Amount hundred = Amount::fromInt(100);
            // For example, a gross of 120.00 at 20 % gives VAT 120 × 20 / 120 = 20.00 and a sum of
            // 100.00.
            vat = Kopecks(gross * line.vatRate / (hundred + line.vatRate));
            sum = gross - vat;
            // A zero quantity shows a price of 0 instead of dividing by zero.
            row.price = line.qty.isZero() ? MoneyCell(Amount()) : MoneyCell(Kopecks(sum / line.qty));
            row.rate = RateText(line.vatRate);
            row.vat = MoneyCell(vat);
        } else {
            row.price = MoneyCell(line.price);
            // A zero-rate line of a VAT business shows rate 0; without VAT the rate cell says
            // there is no VAT.
            row.rate = order.withVat ? RateText(Amount()) : DocTexts::NoVat;
            row.vat = DocTexts::Dash;
        }
        row.sum = MoneyCell(sum);
        row.total = MoneyCell(sum + vat);
        t.qty += line.qty;
        t.sum += sum;
        t.vat += vat;
        t.total += sum + vat;
        t.rows.append(row);
    }
    return t;
}
