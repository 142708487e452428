/*
 * Fixed-point arithmetic on Amount's raw count of ten-thousandths. Every operation widens to a
 * 128-bit integer and does the exact work there. It rounds through divHalfEven, or divHalfUp for
 * roundedHalfUp, and comes back through narrow, which throws AmountOverflow when the result leaves
 * the 64-bit range. parse reads digits straight into the whole and fraction parts, and formatted
 * writes the text of an already rounded value character by character, so neither passes through
 * floating point.
 */
#include "core/amount.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

__extension__ typedef __int128 i128;

// Every 128-bit result returns to 64 bits here, and one out of range throws rather than being cut
// by the cast.
std::int64_t narrow(i128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw AmountOverflow();
    return static_cast<std::int64_t>(v);
}

// n / d rounded to the nearest integer, ties to even; d > 0.
i128 divHalfEven(i128 n, i128 d)
{
    i128 q = n / d;
    i128 r = n % d;
    if (r == 0)
        return q;
    // Division truncates toward zero, so the correction goes away from zero in the sign of n: n =
    // -35, d = 10 gives q = -3, r = -5, a tie with odd q, so q becomes -4; n = -25 keeps q = -2.
    const bool negative = n < 0;
    i128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += negative ? -1 : 1;
    return q;
}

// n / d rounded to the nearest integer, ties away from zero; d > 0.
i128 divHalfUp(i128 n, i128 d)
{
    i128 q = n / d;
    i128 r = n % d;
    // Ties move away from zero: n = -25, d = 10 gives q = -2, r = -5, twice = 10 >= d, so q
    // becomes -3.
    i128 twice = (r < 0 ? -r : r) * 2;
    if (twice >= d && r != 0)
        q += n < 0 ? -1 : 1;
    return q;
}

std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

bool isBlank(QChar c)
{
    return c == QChar(0x20) || c == QChar(0xA0) || c == QChar(0x202F);
}

// The text of an amount already rounded to `decimals` (see toPlainText), written straight
// into one string: lists format thousands of cells at a time.
QString formatted(Amount shown, int decimals, char16_t point, bool grouped = false)
{
    const i128 v = shown.raw();
    const i128 absV = v < 0 ? -v : v;
    auto whole = static_cast<unsigned long long>(absV / Amount::Scale);
    const auto frac = static_cast<int>(absV % Amount::Scale);
    // Twenty digits hold any unsigned 64-bit value, so 24 slots are enough.
    char16_t digits[24];
    int wholeDigits = 0;
    do {
        digits[wholeDigits++] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    char16_t fracDigits[Amount::Decimals];
    // Filled from the right, so frac 50 (raw 10050) becomes the digits 0050.
    for (int i = Amount::Decimals - 1, f = frac; i >= 0; --i, f /= 10)
        fracDigits[i] = char16_t(u'0' + f % 10);
    // Decimals shown from the four kept, and zeros written past them.
    int shownDecimals = 0;
    int padding = 0;
    // With decimals -1, raw 15000 prints "1.5" and raw 10000 keeps no decimals and no point, "1".
    // With 6, raw 15000 prints "1.500000": four kept digits and two zeros of padding.
    if (decimals < 0) {
        shownDecimals = Amount::Decimals;
        while (shownDecimals > 0 && fracDigits[shownDecimals - 1] == u'0')
            --shownDecimals;
    } else {
        shownDecimals = std::min(decimals, Amount::Decimals);
        padding = decimals - shownDecimals;
    }
    const bool pointShown = decimals < 0 ? shownDecimals > 0 : decimals > 0;
    const int blanks = grouped ? (wholeDigits - 1) / 3 : 0;
    // The length is exact because the Uninitialized string is written to its end: raw 12345675000
    // grouped with 2 decimals has 7 whole digits, (7-1)/3 = 2 blanks, the point and 2 decimals, 12
    // characters, "1 234 567,50".
    QString out((v < 0 ? 1 : 0) + wholeDigits + blanks + (pointShown ? 1 : 0) + shownDecimals + padding, Qt::Uninitialized);
    QChar* p = out.data();
    if (v < 0)
        *p++ = u'-';
    while (wholeDigits > 0) {
        *p++ = digits[--wholeDigits];
        // A blank follows a digit whenever a nonzero multiple of three digits is still to come.
        if (grouped && wholeDigits > 0 && wholeDigits % 3 == 0)
            *p++ = u' ';
    }
    if (pointShown)
        *p++ = point;
    for (int i = 0; i < shownDecimals; ++i)
        *p++ = fracDigits[i];
    for (int i = 0; i < padding; ++i)
        *p++ = u'0';
    return out;
}

} // namespace

Amount Amount::fromInt(std::int64_t units)
{
    return fromRaw(narrow(i128(units) * Scale));
}

Amount Amount::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw AmountOverflow();
    // The range check comes before the cast, because casting an out-of-range value to an integer
    // is undefined.
    const long double scaled = std::nearbyint(static_cast<long double>(value) * Scale);
    if (scaled > static_cast<long double>(std::numeric_limits<std::int64_t>::max())
        || scaled < static_cast<long double>(std::numeric_limits<std::int64_t>::min()))
        throw AmountOverflow();
    return fromRaw(static_cast<std::int64_t>(scaled));
}

std::optional<Amount> Amount::parse(QStringView text)
{
    bool negative = false;
    bool seenDigit = false;
    bool seenSeparator = false;
    bool seenSign = false;
    i128 whole = 0;
    i128 frac = 0;     // the first 4 decimals
    int fracDigits = 0;
    int roundDigit = -1; // fifth decimal
    bool stickyNonZero = false; // any nonzero digit after the fifth
    for (QChar c : text) {
        if (isBlank(c))
            continue;
        if (c == u'-' || c == u'+') {
            // A sign is taken once and only before any digit or separator, so "5-" and "+-5" give
            // nullopt.
            if (seenDigit || seenSeparator || seenSign)
                return std::nullopt;
            seenSign = true;
            negative = c == u'-';
            continue;
        }
        if (c == u',' || c == u'.') {
            if (seenSeparator)
                return std::nullopt;
            seenSeparator = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int d = c.unicode() - u'0';
        seenDigit = true;
        if (!seenSeparator) {
            whole = whole * 10 + d;
            // Checked at each digit, this keeps whole small enough that whole * Scale below cannot
            // overflow 128 bits.
            if (whole > i128(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
        } else if (fracDigits < Decimals) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (roundDigit < 0) {
            roundDigit = d;
        } else if (d != 0) {
            stickyNonZero = true;
        }
    }
    // A sign or separator alone ("-", ",") is no number, while "5," reads as 5.
    if (!seenDigit)
        return std::nullopt;
    for (int i = fracDigits; i < Decimals; ++i)
        frac *= 10;
    i128 raw = whole * Scale + frac;
    // The fifth decimal rounds the magnitude half to even, before the sign is applied, so both
    // signs round alike: "0,12345" keeps 1234 (even), giving 0.1234, and "-0,12355" gives -0.1236.
    // A nonzero digit after the fifth breaks the tie upwards.
    if (roundDigit > 5 || (roundDigit == 5 && (stickyNonZero || raw % 2 != 0)))
        raw += 1;
    if (negative)
        raw = -raw;
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return fromRaw(static_cast<std::int64_t>(raw));
}

Amount Amount::fromDecimalText(QStringView text)
{
    if (auto a = parse(text))
        return *a;
    throw std::invalid_argument("not a decimal number: " + text.toString().toStdString());
}

QString Amount::toPlainText(int decimals) const
{
    // Rounding first leaves formatted only to cut digits; a negative count skips rounding and
    // shows all four kept decimals.
    return formatted(decimals >= 0 ? roundedHalfEven(decimals) : *this, decimals, u'.');
}

QString Amount::toText(int decimals) const
{
    return formatted(decimals >= 0 ? roundedHalfEven(decimals) : *this, decimals, u',');
}

QString Amount::toGroupedText(int decimals) const
{
    return formatted(decimals >= 0 ? roundedHalfEven(decimals) : *this, decimals, u',', true);
}

Amount Amount::roundedHalfEven(int decimals) const
{
    if (decimals >= Decimals)
        return *this;
    // Negative counts round to whole units. For raw 12350 with 2 decimals the step is 100:
    // quotient 123, remainder 50, a tie with odd 123, so 124 and raw 12400, which is 1.24.
    const std::int64_t step = pow10(Decimals - (decimals < 0 ? 0 : decimals));
    return fromRaw(narrow(divHalfEven(raw_, step) * step));
}

Amount Amount::roundedHalfUp(int decimals) const
{
    if (decimals >= Decimals)
        return *this;
    const std::int64_t step = pow10(Decimals - (decimals < 0 ? 0 : decimals));
    return fromRaw(narrow(divHalfUp(raw_, step) * step));
}

// Negating in 128 bits makes the most negative raw value throw instead of wrapping.
Amount Amount::operator-() const { return fromRaw(narrow(-i128(raw_))); }
Amount Amount::operator+(Amount o) const { return fromRaw(narrow(i128(raw_) + o.raw_)); }
Amount Amount::operator-(Amount o) const { return fromRaw(narrow(i128(raw_) - o.raw_)); }

Amount Amount::operator*(Amount o) const
{
    // The product of two raws carries eight decimals, and dividing by Scale brings back four:
    // 15000 * 15000 = 225000000, / 10000 = 22500, so 1.5 * 1.5 = 2.25.
    return fromRaw(narrow(divHalfEven(i128(raw_) * o.raw_, Scale)));
}

Amount Amount::operator*(std::int64_t k) const
{
    // A whole factor adds no decimals, so nothing needs rounding.
    return fromRaw(narrow(i128(raw_) * k));
}

Amount Amount::operator/(Amount o) const
{
    if (o.raw_ == 0)
        throw std::domain_error("division by zero");
    // The numerator is pre-scaled so the quotient keeps four decimals. The sign moves to it
    // because divHalfEven needs d > 0. 1 / 3 gives 100000000 / 30000 = 3333, remainder 10000,
    // below half, so 0.3333.
    i128 n = i128(raw_) * Scale;
    i128 d = o.raw_;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return fromRaw(narrow(divHalfEven(n, d)));
}
