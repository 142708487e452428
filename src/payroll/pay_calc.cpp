/*
 * Implements the pay formula on fixed-point amounts. MulDiv computes a·b/c exactly in 128-bit
 * integers and rounds only once, to the requested number of decimals. It rounds either half away
 * from zero or half to even. PayCalc chains these divisions to get the salary part, income tax,
 * pension and social fund from one month's inputs.
 */
#include "payroll/pay_calc.h"

#include <stdexcept>

namespace {

__extension__ typedef __int128 Wide;

// a·b/c in raw units, rounded to a multiple of 10^(4-decimals).
Amount MulDiv(const Amount& a, const Amount& b, const Amount& c, int decimals, bool halfEven)
{
    if (c.isZero())
        throw std::domain_error("division by zero");
    if (decimals < 0 || decimals > 4)
        throw std::invalid_argument("decimals out of range");
    Wide step = 1;
    // The raw unit has four decimals, so step is the raw size of the last kept digit: with
    // decimals = 2 the loop runs twice and step = 100, making every result's raw value a multiple
    // of 100.
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    // value in raw units = a_raw·b_raw / c_raw; in steps: / (c_raw·step).
    Wide num = Wide(a.raw()) * Wide(b.raw());
    Wide den = Wide(c.raw()) * step;
    // Moving the sign onto the numerator keeps den positive, so the quotient and remainder below
    // can be taken on magnitudes.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    const Wide absNum = negative ? -num : num;
    Wide q = absNum / den;
    const Wide r = absNum % den;
    // When the remainder is more than half of den, q always goes up. On an exact tie, half-up
    // always goes up and half-even goes up only from an odd q: 2.5 steps give 3 half-up and 2
    // half-even, while 3.5 steps give 4 either way.
    if (2 * r > den || (2 * r == den && (!halfEven || (q % 2) != 0)))
        ++q;
    const Wide raw = (negative ? -q : q) * step;
    // The range is checked after scaling back by step, because multiplying by step can leave int64
    // even when q fits.
    if (raw > Wide(INT64_MAX) || raw < Wide(INT64_MIN))
        throw AmountOverflow();
    return Amount::fromRaw(std::int64_t(raw));
}

const Amount kHundred = Amount::fromInt(100);

} // namespace

Amount MulDivHalfUp(const Amount& a, const Amount& b, const Amount& c, int decimals)
{
    return MulDiv(a, b, c, decimals, false);
}

Amount MulDivHalfEven(const Amount& a, const Amount& b, const Amount& c, int decimals)
{
    return MulDiv(a, b, c, decimals, true);
}

Amount TaxBase(const Amount& summa, const Amount& standartVichit, const Amount& socialVichit)
{
    const Amount base = summa - standartVichit - socialVichit;
    // Deductions larger than the accrued amount give a base of zero rather than a negative one.
    return base.isNegative() ? Amount() : base;
}

Amount AmountToPay(const Amount& summa, const Amount& pens, const Amount& nalog, const Amount& uderjano)
{
    return summa - pens - nalog - uderjano;
}

PayFigures PayCalc(const PayInputs& in, const PayRates& rates)
{
    PayFigures f;
    // Checking the norm first keeps MulDiv from throwing on division by zero. For example, 84
    // hours of a 168-hour norm on a salary of 1000 gives 500.00.
    f.salaryPart = in.norm.isZero() ? Amount() : MulDivHalfUp(in.hours, in.oklad, in.norm, 2);
    f.summa = in.bolnichn + f.salaryPart + in.otpysk;
    f.base = TaxBase(f.summa, in.standartVichit, in.socialVichit);
    f.nalog = MulDivHalfUp(f.base, rates.nalogFizich, kHundred, 2);
    // The pension is taken on the accrued amount without sick pay.
    f.pens = MulDivHalfUp(f.summa - in.bolnichn, rates.pensiya, kHundred, 2);
    f.fszn = MulDivHalfEven(rates.fszn, f.summa, kHundred, 2);
    f.toPay = AmountToPay(f.summa, f.pens, f.nalog, in.uderjano);
    return f;
}
