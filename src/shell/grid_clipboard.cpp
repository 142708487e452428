/*
 * Converts grid cells to tab-separated clipboard text and back, and pastes the parsed lines into a
 * grid of rows. The output of GridTextToCells is the shape PasteIntoGrid takes as `lines`.
 */
#include "shell/grid_clipboard.h"

QString GridCellsToText(const QList<QStringList>& rows)
{
    QString out;
    for (const QStringList& r : rows)
        out += r.join(u'\t') + QStringLiteral("\r\n");
    return out;
}

QList<QStringList> GridTextToCells(const QString& text)
{
    QList<QStringList> rows;
    QString line;
    // An empty line still becomes a row holding one empty cell, because splitting an empty string
    // yields one element.
    auto flush = [&] {
        rows << line.split(u'\t');
        line.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            flush();
            // CR LF is one break: the LF is skipped so it does not add an empty row.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            flush();
        } else {
            line += c;
        }
    }
    // A last line without a break is kept. After a final break `line` is empty, so no extra row is
    // added.
    if (!line.isEmpty())
        flush();
    return rows;
}

int PasteIntoGrid(QList<QStringList>& grid, int columns, int row, int column, const QList<QStringList>& lines,
                  bool canGrow)
{
    if (lines.isEmpty() || columns <= 0)
        return 0;
    // A full-width first line is taken as whole rows and starts at column 0, whatever column was
    // asked for. For example, 4 cells pasted into a 4-column grid at column 2 land in columns 0 to
    // 3.
    if (lines.first().size() == columns)
        column = 0;
    int written = 0;
    for (const QStringList& cells : lines) {
        const int r = row + written;
        if (r >= grid.size()) {
            if (!canGrow)
                break;
            // Missing rows up to `r` are added as `columns` empty cells.
            while (grid.size() <= r)
                grid << QStringList(columns, QString());
        }
        QStringList& target = grid[r];
        while (target.size() < columns)
            target << QString();
        for (int i = 0; i < cells.size() && column + i < columns; ++i)
            target[column + i] = cells.at(i);
        ++written;
    }
    return written;
}
