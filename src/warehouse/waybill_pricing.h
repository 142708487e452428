#pragma once

#include "core/amount.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// A retail markup percent, held exactly to the seven decimals its column keeps
// (DECIMAL(12,7)); Amount's four would lose typed digits such as 0,00001.
class MarkupPercent {
public:
    static constexpr int Decimals = 7;
    static constexpr std::int64_t Scale = 10000000;
    // The largest magnitude the column holds: 99 999,9999999.
    static constexpr std::int64_t MaxRaw = 999999999999LL;

    constexpr MarkupPercent() = default;
    static constexpr MarkupPercent fromRaw(std::int64_t raw) { MarkupPercent m; m.raw_ = raw; return m; }
    static MarkupPercent fromAmount(const Amount& a) { return fromRaw(a.raw() * 1000); }
    // Decimal text: optional minus, digits, one "," or "." and digits; blanks (U+0020,
    // U+00A0, U+202F) ignored; digits past the seventh decimal rounded half to even.
    // Anything else (or a value past 18 digits) gives nullopt.
    static std::optional<MarkupPercent> parse(QStringView text);

    constexpr std::int64_t raw() const { return raw_; }
    bool isZero() const { return raw_ == 0; }
    bool fitsColumn() const { return raw_ <= MaxRaw && raw_ >= -MaxRaw; }
    // Fixed text, trailing zeros dropped ("0.#######"): with a point for SQL, with the
    // decimal comma for the screen. Never an exponent.
    QString toPlainText() const;
    QString toText() const;

    constexpr auto operator<=>(const MarkupPercent&) const = default;
    constexpr bool operator==(const MarkupPercent&) const = default;

private:
    std::int64_t raw_ = 0;
};

// What one line is priced from.
struct PricingInput {
    Amount q; // quantity
    Amount s; // purchase price per unit without VAT, as typed (rounded to kopecks here)
    Amount n; // VAT percent
    MarkupPercent m;
};

// One priced line. Every rounded figure is its formula's exact value rounded half to even
// to four decimals and then to kopecks (ties to even).
struct LinePricing {
    Amount s;      // purchase price rounded to kopecks
    Amount v;      // VAT per unit
    Amount V;      // VAT of the line
    Amount C;      // line cost with VAT
    Amount a;      // markup per unit
    Amount p;      // retail price per unit
    Amount value;  // retail value of the line
    Amount O;      // outgoing VAT (contained in the retail value)
    Amount cost;   // round(q · s)
    Amount income; // round(q · a)
};
// Throws AmountOverflow for figures past the 64-bit range.
LinePricing PriceLine(const PricingInput& in);

// The outgoing VAT contained in q retail units at price p with VAT percent n:
// q · p · n / (100 + n), exact, to four decimals and then to kopecks (ties to even).
// nullopt when n is -100 or less (no such rate). Throws AmountOverflow.
std::optional<Amount> OutgoingVat(const Amount& q, const Amount& p, const Amount& n);

// "Итоги по накладной:".
struct PricingTotals {
    Amount quantity;
    Amount cost;    // "Стоимость: "
    Amount withVat; // "Сумма с НДС: " (what Recompute returns)
    Amount vatIn;   // "Входящий НДС: "
    Amount vatOut;  // "Исходящий НДС: "
    Amount retail;  // "Цена товара: "
    Amount income;  // "Доход с привоза: "
};
void AddLine(PricingTotals& totals, const PricingInput& in, const LinePricing& line);
// The income after the lines: less the VAT difference unless the business works without VAT.
Amount FinalIncome(const PricingTotals& totals, bool noVat);

// "Подогнать": the markup percent that gives the retail price `wanted` for purchase price
// `s` (rounded to kopecks first) and VAT percent `n`. The fewest decimals (0..4) that hit
// the price exactly; the four-decimal quotient when none does. nullopt when s is 0 or the
// price is below the purchase price with VAT.
std::optional<MarkupPercent> FitMarkup(const Amount& s, const Amount& n, const Amount& wanted);
// The purchase price with VAT the fit starts from: s + round(s · n / 100).
Amount PurchaseWithVat(const Amount& s, const Amount& n);

// Percent of the stated cost against the computed one, rounded to a whole number (ties to
// even); the save accepts 90..110. `computed` must not be 0.
std::int64_t StatedCostPercent(const Amount& stated, const Amount& computed);

// What "Расценка товара" shows while a price is typed: the "Надбавка" field, the amount
// field, and the percent to preview in the grid (none when the price does not fit).
struct FitPreview {
    QString markup;
    QString amount;
    std::optional<MarkupPercent> percent;
};
// `tooLow` is the window's text for a price below the purchase price with VAT.
FitPreview PreviewFit(const Amount& s, const Amount& n, const Amount& wanted, const QString& tooLow);
