/*
 * Prices waybill lines in exact fixed point: Amount raws hold four decimals and MarkupPercent raws
 * seven. Each rounded figure is a 128-bit numerator over a denominator, divided half to even,
 * narrowed back to 64 bits (or AmountOverflow) and rounded to kopecks by money. PriceLine yields
 * one line's figures, AddLine sums them into PricingTotals, and FinalIncome takes the income from
 * those totals. FitMarkup and PreviewFit run the retail formula backwards from a wanted price.
 */
#include "warehouse/waybill_pricing.h"

#include "db/value_helpers.h"

#include <limits>

namespace {

__extension__ typedef __int128 i128;

// n / d rounded to the nearest integer, ties to even; d > 0.
i128 divHalfEven(i128 n, i128 d)
{
    // Truncating division leaves r with the sign of n; the quotient moves away from zero when the
    // remainder is over half of d, or exactly half with q odd: 7/2 gives 4, 5/2 stays 2, -7/2
    // gives -4.
    i128 q = n / d;
    const i128 r = n % d;
    if (r == 0)
        return q;
    const i128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

std::int64_t narrow(i128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw AmountOverflow();
    return static_cast<std::int64_t>(v);
}

// The exact value num / den (in ten-thousandths) to four decimals, then to kopecks.
Amount money(i128 num, i128 den)
{
    return RoundCurrency(Amount::fromRaw(narrow(divHalfEven(num, den))), -2);
}

constexpr i128 S4 = Amount::Scale; // 10^4
constexpr i128 S7 = MarkupPercent::Scale;

bool isBlank(QChar c)
{
    return c == QChar(0x20) || c == QChar(0xA0) || c == QChar(0x202F);
}

} // namespace

std::optional<MarkupPercent> MarkupPercent::parse(QStringView text)
{
    bool negative = false, seenDigit = false, seenSeparator = false, seenSign = false;
    i128 whole = 0, frac = 0;
    int fracDigits = 0;
    int wholeDigits = 0;
    // Digits past the seventh decimal: the first one and whether any later one is not 0.
    int next = -1;
    bool sticky = false;
    for (QChar c : text) {
        if (isBlank(c))
            continue;
        if (c == u'-') {
            if (seenSign || seenDigit || seenSeparator)
                return std::nullopt;
            seenSign = negative = true;
        } else if (c == u',' || c == u'.') {
            if (seenSeparator)
                return std::nullopt;
            seenSeparator = true;
        } else if (c >= u'0' && c <= u'9') {
            seenDigit = true;
            const int d = c.unicode() - u'0';
            if (!seenSeparator) {
                // More than eleven whole digits give nullopt, which keeps whole · S7 plus the
                // fraction inside 64 bits for the cast below; zeros met while the whole part is
                // still 0 stop adding to the count once it reaches eleven.
                if (++wholeDigits > 11 && whole == 0)
                    --wholeDigits; // leading zeros
                if (wholeDigits > 11)
                    return std::nullopt;
                whole = whole * 10 + d;
            } else if (fracDigits < Decimals) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (next < 0) {
                next = d;
            } else if (d != 0) {
                sticky = true;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    for (int i = fracDigits; i < Decimals; ++i)
        frac *= 10;
    i128 raw = whole * S7 + frac;
    // Half to even on the magnitude, before the sign is applied: "0,00000015" (raw 1, next 5)
    // rounds up to 2, "0,00000025" stays 2, and "0,000000251" rounds up through sticky.
    if (next > 5 || (next == 5 && (sticky || raw % 2 != 0)))
        ++raw;
    return fromRaw(static_cast<std::int64_t>(negative ? -raw : raw));
}

QString MarkupPercent::toPlainText() const
{
    const std::int64_t a = raw_ < 0 ? -raw_ : raw_;
    QString out = raw_ < 0 ? QStringLiteral("-") : QString();
    out += QString::number(a / Scale);
    QString frac = QStringLiteral("%1").arg(a % Scale, Decimals, 10, QChar(u'0'));
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        out += u'.' + frac;
    return out;
}

QString MarkupPercent::toText() const
{
    QString t = toPlainText();
    t.replace(u'.', DecimalComma);
    return t;
}

std::optional<Amount> OutgoingVat(const Amount& q, const Amount& p, const Amount& n)
{
    const i128 den = S4 * (100 * S4 + i128(n.raw()));
    if (den <= 0)
        return std::nullopt;
    return money(i128(q.raw()) * i128(p.raw()) * i128(n.raw()), den);
}

LinePricing PriceLine(const PricingInput& in)
{
    LinePricing r;
    const i128 q = in.q.raw();
    const i128 n = in.n.raw();
    const i128 m = in.m.raw();
    r.s = RoundCurrency(in.s, -2);
    const i128 s = r.s.raw();
    // Line VAT comes from q · s · n, not from q times the rounded unit VAT: s 0,03 and n 20 give v
    // 0,01, yet for q 10 the line VAT is 0,06.
    r.v = money(s * n, S4 * 100);
    r.V = money(q * s * n, S4 * S4 * 100);
    r.cost = money(q * s, S4);
    r.C = r.cost + r.V;
    r.a = money(s * m, S7 * 100);
    r.p = r.s + r.v + r.a;
    const i128 p = r.p.raw();
    r.value = money(q * p, S4);
    // Without markup the outgoing VAT equals the incoming one; otherwise it is the part of the
    // retail value q · p carried by rate n.
    r.O = in.m.isZero() ? r.V : money(q * p * n, S4 * (100 * S4 + n));
    r.income = money(q * i128(r.a.raw()), S4);
    return r;
}

void AddLine(PricingTotals& t, const PricingInput& in, const LinePricing& line)
{
    // Totals are sums of the already rounded line figures, so they match the grid line by line.
    t.quantity += in.q;
    t.cost += line.cost;
    t.withVat += line.C;
    t.vatIn += line.V;
    t.vatOut += line.O;
    t.retail += line.value;
    t.income += line.income;
}

Amount FinalIncome(const PricingTotals& t, bool noVat)
{
    // Example: income 100, outgoing VAT 30 and incoming VAT 20 give 90; with noVat the 100 stands.
    return noVat ? t.income : t.income - (t.vatOut - t.vatIn);
}

Amount PurchaseWithVat(const Amount& s, const Amount& n)
{
    const Amount rs = RoundCurrency(s, -2);
    return rs + money(i128(rs.raw()) * n.raw(), S4 * 100);
}

std::optional<MarkupPercent> FitMarkup(const Amount& s, const Amount& n, const Amount& wanted)
{
    const Amount rs = RoundCurrency(s, -2);
    if (rs.isZero() || rs.isNegative())
        return std::nullopt;
    const Amount e = PurchaseWithVat(rs, n);
    if (wanted < e)
        return std::nullopt;
    // x = (P − e) · 100 / s to four decimals.
    const std::int64_t x = narrow(divHalfEven((i128(wanted.raw()) - e.raw()) * 100 * S4, rs.raw()));
    // Each candidate is x rounded to k decimals, scaled by 1000 to seven decimals and checked
    // through the same e + round(s · m / 100) that PriceLine forms: s 100, n 20, wanted 150 give e
    // 120, x 30 and a hit at k 0.
    for (int k = 0; k <= 4; ++k) {
        const std::int64_t r = Amount::fromRaw(x).roundedHalfEven(k).raw();
        const MarkupPercent candidate = MarkupPercent::fromRaw(r * 1000);
        if (e + money(i128(rs.raw()) * candidate.raw(), S7 * 100) == wanted)
            return candidate;
    }
    return MarkupPercent::fromRaw(x * 1000);
}

std::int64_t StatedCostPercent(const Amount& stated, const Amount& computed)
{
    const Amount exact = Amount::fromRaw(narrow(divHalfEven(i128(stated.raw()) * 100 * S4, computed.raw())));
    return RoundCurrency(exact, 0).wholePart();
}

FitPreview PreviewFit(const Amount& s, const Amount& n, const Amount& wanted, const QString& tooLow)
{
    // A price of zero or below shows "-" with an empty amount and no preview; a price under e, or
    // a purchase price rounding to 0 or below, shows tooLow.
    if (wanted.isZero() || wanted.isNegative())
        return {QStringLiteral("-"), QString(), std::nullopt};
    const Amount e = PurchaseWithVat(s, n);
    const std::optional<MarkupPercent> fitted = FitMarkup(s, n, wanted);
    if (wanted < e || !fitted)
        return {tooLow, QStringLiteral("-"), std::nullopt};
    return {fitted->toText(), (wanted - e).toText(2), fitted};
}
