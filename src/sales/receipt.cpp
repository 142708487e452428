/*
 * Turns settings into receipt options, hands out a per-day receipt number and lays out a receipt
 * as a list of text lines for a basket draft. BuildReceipt emits the header lines, the УНП line
 * and a date, time and number line. For each basket line it adds a name line, a "price x quantity
 * =cost" line and, when asked, a discount line, then the totals and the footer. NextReceiptNumber
 * rewrites two settings, so it runs before BuildReceipt is given the number.
 */
#include "sales/receipt.h"

#include "db/value_helpers.h"
#include "documents/money_text.h"
#include "shell/settings.h"

namespace {

const Amount Hundred = Amount::fromInt(100);

} // namespace

ReceiptOptions ReceiptOptionsOf(const Settings& s)
{
    ReceiptOptions o;
    o.header = s.lines(LineFile::ReceiptHeader);
    o.footer = s.lines(LineFile::ReceiptFooter);
    o.separator = s.text(SettingKey::ReceiptSeparator);
    o.priceLabel = s.text(SettingKey::ReceiptPriceLabel);
    o.printGoodsId = s.boolValue(SettingKey::ReceiptGoodsId);
    o.roubleSuffix = s.boolValue(SettingKey::ReceiptRoubleSuffix);
    o.printDiscount = s.boolValue(SettingKey::ReceiptDiscount);
    o.font = s.text(SettingKey::ReceiptFont);
    o.fontSize = s.intValue(SettingKey::ReceiptFontSize);
    return o;
}

QString ReceiptNumberText(int number)
{
    // Zero-padded to a field of four: 7 gives "0007", while 12345 keeps all five digits.
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

int NextReceiptNumber(Settings& s, const QDate& today)
{
    // The counter restarts on a new day. If the stored date is yesterday and the count is 7, this
    // gives 1; if the stored date is today, it gives 8. Both keys are rewritten either way.
    const int number = s.date(SettingKey::ReceiptNumberDate) == today ? s.intValue(SettingKey::ReceiptNumberOfDay) + 1 : 1;
    s.setInt(SettingKey::ReceiptNumberOfDay, number);
    s.setDate(SettingKey::ReceiptNumberDate, today);
    return number;
}

QList<ReceiptLine> BuildReceipt(const BasketDraft& d, const ReceiptOptions& o, const QString& unp, const QDateTime& now,
                                int number)
{
    const QString rub = o.roubleSuffix ? QStringLiteral("р.") : QString();
    // A zero or negative card percent counts as no discount, so no discount lines or "СО СКИДКОЙ"
    // total appear.
    const Amount p = Amount::fromInt(d.cardPercent > 0 ? d.cardPercent : 0);
    const bool discounts = p > Amount() && o.printDiscount;
    QList<ReceiptLine> out;
    for (const QString& l : o.header)
        out.append({l});
    out.append({QStringLiteral("УНП ") + unp});
    out.append({now.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  ") +
                now.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  №") + ReceiptNumberText(number)});
    out.append({o.separator});
    Amount total, discountTotal;
    for (const BasketRow& r : d.rows) {
        if (!r.isLine())
            continue;
        const Amount q = ParseDecimal(r.quantity);
        Amount price = ParseDecimal(r.price);
        if (d.layout == BasketLayout::Vat)
            price = RoundCurrency(price * (Hundred + d.rates.of(r.goods())) / Hundred, -2);
        // The line's amount is what the basket counts for it, so that the total is the basket's.
        const Amount amount = q > Amount() ? ParseDecimal(r.cost) : Amount();
        // A line with a zero or negative quantity prints and adds an amount of 0, whatever cost it
        // carries.
        total += amount;
        // Only goods lines get the id prefix, as in "#15_Name"; free-text lines (goods id 0) print
        // the bare name.
        out.append({o.printGoodsId && r.goods() != 0 ? QStringLiteral("#%1_%2").arg(r.goods()).arg(r.name) : r.name});
        out.append({o.priceLabel + price.toText(2) + QStringLiteral(" x ") + q.toText() + QStringLiteral(" =") +
                    amount.toText(2) + rub});
        if (discounts) {
            // Each line's discount is rounded on its own, so the discounted total subtracts the
            // sum of rounded line discounts. For example, 5% of 3.33 is 0.1665, which is printed
            // as 0.17.
            const Amount discount = RoundCurrency(amount * p / Hundred, -2);
            discountTotal += discount;
            out.append({QStringLiteral("скидка: ") + discount.toText(2) + rub + QStringLiteral(" -> = ") +
                        (amount - discount).toText(2) + rub});
        }
    }
    out.append({o.separator});
    // The total lines are the only ones marked large.
    out.append({QStringLiteral("ИТОГ: ") + MoneyShort(total), true});
    if (discounts)
        out.append({QStringLiteral("СО СКИДКОЙ: ") + MoneyShort(total - discountTotal), true});
    for (const QString& l : o.footer)
        out.append({l});
    return out;
}
