/*
 * Tests the conversion between tab-separated clipboard text and rows of cells, and pasting those
 * rows into a grid starting at a chosen cell.
 */
#include "shell/grid_clipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(GridClipboard, LineEndingsOfEveryPlatform)
{
    struct Case { const char* text; int rows; const char* lastCell; };
    // A lone "\r" also ends a line. "a\t\r\n" yields one row whose second cell is empty, and empty
    // text yields no rows.
    const Case cases[] = {
        {"a\tb\r\nc\td\r\n", 2, "d"}, {"a\tb\nc\td\n", 2, "d"}, {"a\tb\rc\td\r", 2, "d"},
        {"a\tb\r\nc\td", 2, "d"}, // a last line without an ending is kept
        {"", 0, ""}, {"x", 1, "x"}, {"a\t\r\n", 1, ""},
    };
    for (const Case& c : cases) {
        const auto rows = GridTextToCells(QString::fromUtf8(c.text));
        ASSERT_EQ(rows.size(), c.rows) << c.text;
        if (c.rows) {
            EXPECT_EQ(rows.last().last(), QString::fromUtf8(c.lastCell)) << c.text;
        }
    }
    // Every row, the last one included, ends in "\r\n", and converting the text back gives the
    // same cells.
    EXPECT_EQ(GridCellsToText({{"1", "Товар"}, {"2", ""}}), QStringLiteral("1\tТовар\r\n2\t\r\n"));
    EXPECT_EQ(GridTextToCells(GridCellsToText({{"1", "Товар"}, {"2", ""}})), (QList<QStringList>{{"1", "Товар"}, {"2", ""}}));
}

TEST(GridClipboard, PasteStartsAtTheCellDropsOverflowAndGrowsWhenAllowed)
{
    QList<QStringList> grid = {{"1", "", ""}, {"2", "", ""}};
    // From column 1: a third cell of a line falls off the grid.
    EXPECT_EQ(PasteIntoGrid(grid, 3, 1, 1, {{"a", "b"}, {"c", "d", "dropped"}}, true), 2);
    // The added row is filled with empty cells in front of the pasted part.
    EXPECT_EQ(grid, (QList<QStringList>{{"1", "", ""}, {"2", "a", "b"}, {"", "c", "d"}}));

    QList<QStringList> fixed = {{"", "", ""}};
    // A line as wide as the grid starts at column 0 instead of column 2. Growing is not allowed,
    // so only 1 row is pasted and the second line is dropped.
    EXPECT_EQ(PasteIntoGrid(fixed, 3, 0, 2, {{"x", "y", "z"}, {"more", "rows", "dropped"}}, false), 1);
    EXPECT_EQ(fixed, (QList<QStringList>{{"x", "y", "z"}})); // a whole row goes to column 0
}

} // namespace
