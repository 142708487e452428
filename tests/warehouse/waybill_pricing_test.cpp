/*
 * Checks waybill line pricing and the widget-free grid model of waybill lines. The pricing tests
 * compare PriceLine with a hand-computed table and show that other rounding orders would give
 * different figures. They then cover totals, fitting a markup to a wanted price, the exact text
 * form of markup percents and the stated-cost percent. The grid tests drive WaybillLinesModel
 * through paste, setCell, clearBlock, sortByName, load and copyText, then read back cells, line
 * rows and totals. Amounts and percents are written as text with a decimal comma and turned into
 * values by two helpers.
 */
#include "db/value_helpers.h"
#include "shell/print_qstring.h"
#include "warehouse/waybill_lines_model.h"
#include "warehouse/waybill_pricing.h"

#include <gtest/gtest.h>

namespace {

// Unwraps the parse result with value(), so it is only for text that parses; the test that expects
// parse failures calls MarkupPercent::parse directly instead.
Amount money(const char* text)
{
    return Amount::parse(QString::fromUtf8(text)).value();
}

// Unwraps the same way for markup percents; a text with more decimals than the type keeps is
// rounded by parse, as MarkupTextIsExactAndFixed shows.
MarkupPercent markup(const char* text)
{
    return MarkupPercent::parse(QString::fromUtf8(text)).value();
}

} // namespace

// The hand-computed table: every figure from the exact value, four decimals, then kopecks.
TEST(WaybillPricing, HandComputedLines)
{
    // Every field is text in the helpers' form. The first four become the PricingInput in that
    // order, and the rest are compared with the LinePricing members of the same names.
    struct Row {
        const char *q, *s, *n, *m, *v, *V, *C, *a, *p, *value, *O;
    };
    // Each row is priced on its own; rows 2 to 4 are the ones where, per the checks after the
    // loop, another rounding order would give a different figure.
    const Row rows[] = {
        {"1", "10,00", "20", "30", "2,00", "2,00", "12,00", "3,00", "15,00", "15,00", "2,50"},
        {"1,001", "6,45", "20", "30", "1,29", "1,29", "7,75", "1,94", "9,68", "9,69", "1,61"},
        {"0,135", "4,63", "20", "0", "0,93", "0,12", "0,74", "0,00", "5,56", "0,75", "0,12"},
        {"1", "1,01", "0", "2,4753", "0,00", "0,00", "1,01", "0,02", "1,03", "1,03", "0,00"},
    };
    for (const Row& r : rows) {
        // The purchase price text labels failures, and it differs in every row, so a failing row
        // can be told apart.
        SCOPED_TRACE(r.s);
        const LinePricing p = PriceLine({money(r.q), money(r.s), money(r.n), markup(r.m)});
        EXPECT_EQ(p.v, money(r.v));
        EXPECT_EQ(p.V, money(r.V));
        EXPECT_EQ(p.C, money(r.C));
        EXPECT_EQ(p.a, money(r.a));
        EXPECT_EQ(p.p, money(r.p));
        EXPECT_EQ(p.value, money(r.value));
        EXPECT_EQ(p.O, money(r.O));
    }
    // What the figures would be the other ways, so the table really tells them apart:
    // chained four-decimal operators give O 1,62 in row 2; rounding straight to kopecks
    // gives V 0,13 (row 3) and a 0,03 (row 4).
    EXPECT_EQ(RoundCurrency(money("1,001") * money("9,68") * money("20") / money("120"), -2), money("1,62"));
    // 0,12501 lies just above half a kopeck, so rounding it half up straight to kopecks gives
    // 0,13, where row 3 expects 0,12.
    EXPECT_EQ(RoundHalfUp(money("0,12501"), -2), money("0,13"));
}

// One line of 1 at 10,00 with 20 % VAT and 30 % markup. The total with VAT is 12,00. FinalIncome
// gives 3,00 with the flag set and 2,50 without it, which is 3,00 divided by 1,2.
TEST(WaybillPricing, IncomeWithAndWithoutVat)
{
    // Totals start empty, and AddLine takes both the input and its PriceLine result, so a line is
    // priced before it is added.
    PricingTotals t;
    const PricingInput in{money("1"), money("10"), money("20"), markup("30")};
    AddLine(t, in, PriceLine(in));
    EXPECT_EQ(t.withVat, money("12"));
    EXPECT_EQ(FinalIncome(t, false), money("2,50"));
    EXPECT_EQ(FinalIncome(t, true), money("3,00"));
}

TEST(WaybillPricing, FitMarkup)
{
    // A missing percent means FitMarkup must return no value for that purchase price, VAT and
    // wanted price.
    struct Case {
        const char *s, *n, *wanted;
        std::optional<const char*> percent;
    };
    // In the first case, 16,00 is 12,00 (10,00 plus 20 % VAT) plus 4,00, which is 40 % of 10,00.
    // The two 150,00 cases show one kopeck of wanted price moving the fitted percent in its third
    // decimal, and the text carries no trailing zero.
    const Case cases[] = {
        {"10,00", "20", "16,00", "40"},
        {"7,77", "20", "11,11", "23"},
        {"150,00", "20", "190,07", "6.713"},
        {"150,00", "20", "190,06", "6.71"},
        {"10,00", "20", "11,99", std::nullopt}, // below the purchase price with VAT
        {"0", "20", "5,00", std::nullopt},      // nothing to divide by
        {"10,00", "20", "12,00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        const std::optional<MarkupPercent> r = FitMarkup(money(c.s), money(c.n), money(c.wanted));
        // ASSERT returns from the whole test, so a mismatch in whether a result exists stops the
        // later cases from running.
        ASSERT_EQ(r.has_value(), c.percent.has_value());
        if (r) {
            // toPlainText writes a decimal point, unlike the comma the inputs use.
            EXPECT_EQ(r->toPlainText(), QString::fromLatin1(*c.percent));
            // The fitted percent prices the line at the wanted price.
            EXPECT_EQ(PriceLine({money("1"), money(c.s), money(c.n), *r}).p, money(c.wanted));
        }
    }
}

// The raw figure keeps seven decimals, so 0,00001 is raw 100. An eighth decimal is rounded half to
// even: 1,00000005 becomes 10000000 and 1,00000015 becomes 10000002. toText writes a comma and
// drops the trailing zero. Input may group thousands with a space, and fitsColumn draws its line
// between 99 999,9999999 and 100000.
TEST(WaybillPricing, MarkupTextIsExactAndFixed)
{
    EXPECT_EQ(markup("0,00001").raw(), 100);
    EXPECT_EQ(markup("0,00001").toPlainText(), QStringLiteral("0.00001"));
    EXPECT_EQ(markup("2,47530").toText(), QStringLiteral("2,4753"));
    EXPECT_EQ(markup("-5").toPlainText(), QStringLiteral("-5"));
    EXPECT_EQ(markup("1,00000005").raw(), 10000000);   // tie to even
    EXPECT_EQ(markup("1,00000015").raw(), 10000002);
    EXPECT_EQ(markup("99 999,9999999").fitsColumn(), true);
    EXPECT_EQ(markup("100000").fitsColumn(), false);
    // Each of these must fail to parse: two commas, a letter after the digits, an exponent and a
    // doubled sign.
    for (const char* bad : {"", "1,2,3", "12р", "1e5", "--1"})
        EXPECT_FALSE(MarkupPercent::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

// The bounds sit half a percent outside 90 and 110. Stated costs of 895,00 and 1105,00 against
// 1000 still fall within, while one kopeck further gives 89 or 111.
TEST(WaybillPricing, StatedCostWithinTenPercent)
{
    const Amount computed = money("1000");
    for (const char* ok : {"895,00", "1105,00", "1000"})
        EXPECT_TRUE(StatedCostPercent(money(ok), computed) >= 90 && StatedCostPercent(money(ok), computed) <= 110) << ok;
    EXPECT_EQ(StatedCostPercent(money("894,99"), computed), 89);
    EXPECT_EQ(StatedCostPercent(money("1105,01"), computed), 111);
}

// --- the grid without widgets ---

namespace {

// Builds one pasted row: the cells joined by tabs, with no line ending.
QString row(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out << QString::fromUtf8(c);
    return out.join(u'\t');
}

} // namespace

// The four texts differ only in their line endings, and each must give the same two lines. The
// 31,74 total is 2 × 10 plus 20 % (24,00) and 6,45 plus 20 % (7,74). The retail cell of the first
// line, 15,00, is the per-unit figure, as in the first pricing row.
TEST(WaybillLines, PasteLineEndingsAndShapes)
{
    struct Case {
        const char* name;
        QString text;
        int lines;
    };
    // Cells are placed from LineName: two blank columns, then quantity, price and VAT, two more
    // blank columns and the markup.
    const QString a = row({"Гвозди", "", "", "2", "10", "20", "", "", "30"});
    const QString b = row({"Шурупы", "", "", "1", "6,45", "20", "", "", "30"});
    const Case cases[] = {
        {"crlf", a + "\r\n" + b + "\r\n", 2},
        {"lf", a + "\n" + b + "\n", 2},
        {"cr", a + "\r" + b + "\r", 2},
        {"no final newline", a + "\r\n" + b, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaybillLinesModel m;
        // paste returns the cells whose numbers it could not read; an empty list means every
        // number was read.
        EXPECT_TRUE(m.paste(0, LineName, c.text).isEmpty());
        EXPECT_EQ(m.lineCount(), c.lines);
        EXPECT_EQ(m.cell(1, LineName), QStringLiteral("Шурупы"));
        EXPECT_EQ(m.totals().withVat, money("31,74"));
        EXPECT_EQ(m.cell(0, LineRetail), QStringLiteral("15,00"));
    }
}

// Pasting starts at column 3, yet the 13-cell row lands from the id column: its fifth cell is read
// back from LineQuantity. The id is not taken, and the value and VAT sum are recomputed. A
// quantity of 1 234,50 at 1 with 20 % VAT gives a value of 1481,40 and a VAT sum of 246,90.
TEST(WaybillLines, PastedIdsAndComputedCellsAreNotTaken)
{
    WaybillLinesModel m;
    // A whole 13-cell row copied from another waybill, with its id and a wrong total.
    const QString text = row({"777", "Клей", "460", "SN1", "1\u00a0234,50", "1", "20", "x", "x", "0", "x", "x", "999"}) + "\r\n"
        + row({"778", "Лак", "", "", "1", "2", "20", "", "", "0", "", "", "", "лишняя"});
    EXPECT_TRUE(m.paste(0, 3, text).isEmpty());
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.cell(0, LineId), QString());
    EXPECT_EQ(m.cell(1, LineId), QString());
    // The cell keeps its no-break space as typed, though the figures read it as 1234,5.
    EXPECT_EQ(m.cell(0, LineQuantity), QStringLiteral("1\u00a0234,50")); // kept as typed
    EXPECT_EQ(m.cell(0, LineValue), QStringLiteral("1481,40"));
    EXPECT_EQ(m.cell(0, LineVatSum), QStringLiteral("246,90"));
}

// Bad numbers come back in paste order as grid row, column and the text as pasted. A price of -5
// is refused even though a markup of -5 parses. The third row adds no entry, and rows 1 to 3 being
// filled leaves four rows.
TEST(WaybillLines, PasteReportsBadNumbers)
{
    WaybillLinesModel m;
    m.addRows(2);
    const QString text = row({"Вилка", "12р", "1"}) + "\n" + row({"Нож", "1,2,3", "-5"}) + "\n" + row({"Ложка", "2", "3"});
    // Pasted from column 3: a text into "Серийный №", then quantity and price.
    const QList<BadNumberCell> bad = m.paste(1, LineSerial, text);
    ASSERT_EQ(bad.size(), 3);
    EXPECT_EQ(bad[0], (BadNumberCell{1, LineQuantity, QStringLiteral("12р")}));
    EXPECT_EQ(bad[1], (BadNumberCell{2, LineQuantity, QStringLiteral("1,2,3")}));
    EXPECT_EQ(bad[2], (BadNumberCell{2, LinePrice, QStringLiteral("-5")}));
    EXPECT_EQ(m.rowCount(), 4); // three rows pasted from row 1 of three
}

// The middle line holds only a tab, so row 1 is empty; lineRows skips it without stopping. The
// 24,00 total is the two prices of 10 with 20 % added, though no VAT cell was pasted.
TEST(WaybillLines, EmptyRowDoesNotHideLinesBelow)
{
    WaybillLinesModel m;
    m.paste(0, LineName, row({"A", "", "", "1", "10"}) + "\n\t\n" + row({"B", "", "", "1", "10"}));
    EXPECT_EQ(m.lineRows(), (QList<int>{0, 2}));
    EXPECT_EQ(m.totals().withVat, money("24"));
}

// The defaults fill VAT and markup once a row gets its name. Clearing the markup afterwards leaves
// it empty instead of refilling it. setCell returns false for the id and retail columns. Clearing
// every column of row 0 leaves no line and a blank retail cell.
TEST(WaybillLines, EditingKeepsTheEditedCellEmptyAndIdsReadOnly)
{
    WaybillLinesModel m;
    m.setDefaults({money("20"), markup("30"), false});
    m.setCell(0, LineName, QStringLiteral("Товар"));
    EXPECT_EQ(m.cell(0, LineVat), QStringLiteral("20"));
    EXPECT_EQ(m.cell(0, LineMarkup), QStringLiteral("30"));
    m.setCell(0, LineMarkup, QString());
    EXPECT_EQ(m.cell(0, LineMarkup), QString()); // the cell being edited stays empty
    EXPECT_FALSE(m.setCell(0, LineId, QStringLiteral("5")));
    EXPECT_FALSE(m.setCell(0, LineRetail, QStringLiteral("5")));
    m.clearBlock(0, 0, 0, LineColumnCount - 1);
    EXPECT_EQ(m.lineCount(), 0);
    EXPECT_EQ(m.cell(0, LineRetail), QString());
}

// Pasted order is b, ab, a, B, ac; the upper-case B comes before every lower-case name.
TEST(WaybillLines, SortKeepsPrefixesInPlace)
{
    WaybillLinesModel m;
    m.paste(0, LineName, QStringLiteral("b\nab\na\nB\nac\n"));
    m.sortByName();
    QStringList names;
    for (int r : m.lineRows())
        names << m.cell(r, LineName);
    // "ab" and "a" tie (one begins the other), so does "a" with "ac": their order stays.
    EXPECT_EQ(names, (QStringList{QStringLiteral("B"), QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("ac"),
                            QStringLiteral("b")}));
}

// copyText from column 1 through the last column still begins with the id 5. A block of columns 1
// to 2 leaves the id out and ends its row with CR LF after the empty cell's tab.
TEST(WaybillLines, CopyTakesTheIdWithEveryOtherColumn)
{
    WaybillLinesModel m;
    m.load({WaybillLine{5, QStringLiteral("A"), {}, {}, money("1"), money("2"), money("20"), markup("30"), money("3,10")}});
    EXPECT_TRUE(m.copyText(0, 1, 0, LineColumnCount - 1).startsWith(QStringLiteral("5\tA\t")));
    EXPECT_EQ(m.copyText(0, 1, 0, 2), QStringLiteral("A\t\r\n"));
}
