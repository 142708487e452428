#pragma once

#include "core/amount.h"
#include "core/quarter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The program's own decimal separator on screen and in typed input. It is fixed rather
// than taken from the process locale: the users type a comma whatever the system is set to.
inline constexpr char16_t DecimalComma = u',';

// --- SQL text (for fixed statements such as upgrade steps; user values are bound) ---

// 'O''Neil': quotes doubled, the whole wrapped in single quotes. Backslashes stay as
// they are, which is safe because the session runs with NO_BACKSLASH_ESCAPES.
QString SqlQuote(const QString& text);
// '2024.03.05'. An invalid date gives '', which a strict server refuses as a date.
QString SqlDate(const QDate& date);
// 2024-03-05, unquoted (for texts that are not SQL).
QString SqlDateDashed(const QDate& date);
// The number in the text with a decimal point, "0" when the text is not a number:
// "12,50" -> "12.5", "12,00" -> "12", "abc" -> "0".
QString SqlNumber(const QString& text);
// The amount with a point and no grouping, trailing zeros dropped: 1234.5, -0.25.
// For numbers written into documents and XML, which always want the point.
QString DotDecimalText(const Amount& amount);

// A LIKE pattern matching texts that contain `term` as it stands: '%', '_' and '!' are
// escaped with '!', to be used with ESCAPE '!' (the backslash is an ordinary character
// under NO_BACKSLASH_ESCAPES, so a name holding one matches itself).
QString LikeContains(const QString& term);

// --- numbers from text ---

// When the text holds only digits, ",", "." and "-" (the last three only in a text longer
// than one character): every "," and "." becomes the decimal comma and, when there is a
// separator, trailing zeros and then a trailing separator are dropped ("12.50" -> "12,5",
// "7,00" -> "7"). Any other text comes back unchanged.
QString NormalizeNumberText(const QString& text);
// The exact value of a typed number: blanks ignored, "," or "." as the separator, an
// optional leading minus. Anything else (two separators, a minus elsewhere, letters, an
// empty text, a value out of range) gives 0. Digits past the fourth decimal are rounded
// half to even.
Amount ParseDecimal(const QString& text);
// A whole number: blanks ignored, an optional leading minus; anything else gives 0.
qint64 ParseInteger(const QString& text);
// The number in screen form with the decimal comma, "0" when the text is not a number.
// With `twoDecimals` at least two decimals are shown ("5" -> "5,00", "5,1" -> "5,10",
// "12,567" stays, "x" -> "0,00"). A missing whole part is written as 0 (",5" -> "0,5").
QString CleanNumber(const QString& text, bool twoDecimals);
// Only the digits, every "." and "," turned into the decimal comma ("1 234.56" -> "1234,56").
QString DigitsAndSeparator(const QString& text);

// --- numbers to display text ---

// CleanNumber(text, true) with the whole part in groups of three: "1234567,5" ->
// "1 234 567,50", "-123" -> "-123,00" (the minus sign stays next to the digits).
QString GroupThousands(const QString& text);

// --- rounding (n is the power of ten of the step: -2 money, -3 quantity, 0 units) ---

// Halves away from zero, on the exact decimal value: RoundHalfUp(0.125, -2) = 0.13.
// n must not be positive (std::invalid_argument); below -4 the amount is already exact.
Amount RoundHalfUp(const Amount& x, int n);
// Halves to the even neighbour: RoundCurrency(0.125, -2) = 0.12. Same range of n.
Amount RoundCurrency(const Amount& x, int n);

// --- dates: QuarterOf, IsCurrentQuarter (core/quarter.h) ---

// --- pick lists: items read "id - name" ---

QString PickListItem(qint64 id, const QString& name);
// The text before the first " - "; the whole text when there is none.
QString PickListId(const QString& item);
// Index of the first caption equal to the id's decimal text; -1 for id 0, an empty list
// or no match. The window selects and scrolls to the row it answers.
int SelectListRow(qint64 id, const QStringList& captions);
// Grid rows with a header row at index 0: every row from 1 up to the last one whose
// column 1 is filled gets its row number in column 0.
void NumberRows(QList<QStringList>& rows);
