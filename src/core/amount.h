#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

// Money and quantities in memory: a signed 64-bit count of ten-thousandths.
// Products and quotients go through a 128-bit intermediate and are rounded to
// four decimals half to even before anything else is done with them.
class Amount {
public:
    static constexpr int Decimals = 4;
    static constexpr std::int64_t Scale = 10000;

    constexpr Amount() = default;

    static constexpr Amount fromRaw(std::int64_t raw) { Amount a; a.raw_ = raw; return a; }
    static Amount fromInt(std::int64_t units);
    // Nearest amount to a floating-point value (for values that arrive as doubles only).
    static Amount fromDouble(double value);
    // Exact decimal text: optional sign, digits, one "," or "." and digits.
    // Blanks (U+0020, U+00A0, U+202F) are ignored. Digits past the fourth decimal are
    // rounded half to even. Anything else gives nullopt.
    static std::optional<Amount> parse(QStringView text);
    // Like parse() but for values read from the database or other trusted sources:
    // throws std::invalid_argument on text that is not a number.
    static Amount fromDecimalText(QStringView text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / double(Scale); }
    bool isZero() const { return raw_ == 0; }
    bool isNegative() const { return raw_ < 0; }
    // Whole units, the fraction dropped (towards zero).
    std::int64_t wholePart() const { return raw_ / Scale; }

    // Text with a point and exactly `decimals` digits (rounded half to even); decimals < 0
    // prints all four decimals with trailing zeros dropped (and the point when none remain).
    QString toPlainText(int decimals = -1) const;
    // The same with the decimal comma: what screens and documents show (no grouping).
    QString toText(int decimals = -1) const;
    // Screen text with the decimal comma and U+0020 groups of three: 1 234 567,50.
    QString toGroupedText(int decimals = 2) const;

    // Half to even to `decimals` places (0..4).
    Amount roundedHalfEven(int decimals) const;
    // Half away from zero to `decimals` places (0..4).
    Amount roundedHalfUp(int decimals) const;

    Amount operator-() const;
    Amount operator+(Amount o) const;
    Amount operator-(Amount o) const;
    Amount operator*(Amount o) const;
    Amount operator/(Amount o) const;  // throws std::domain_error on division by zero
    Amount operator*(std::int64_t k) const;
    Amount& operator+=(Amount o) { return *this = *this + o; }
    Amount& operator-=(Amount o) { return *this = *this - o; }
    Amount& operator*=(Amount o) { return *this = *this * o; }
    Amount& operator/=(Amount o) { return *this = *this / o; }

    constexpr auto operator<=>(const Amount&) const = default;
    constexpr bool operator==(const Amount&) const = default;

private:
    std::int64_t raw_ = 0;
};

// Thrown when a result does not fit the 64-bit representation.
class AmountOverflow : public std::overflow_error {
public:
    AmountOverflow() : std::overflow_error("amount overflow") {}
};
