#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Copy and paste of grid cells as tab-separated text.

// Cells of a row joined by a tab, every row ended by CR LF.
QString GridCellsToText(const QList<QStringList>& rows);

// Lines ended by CR, LF or CR LF (a last line without an ending is kept), each cut
// into cells at tab characters. A trailing empty line is not a row.
QList<QStringList> GridTextToCells(const QString& text);

// Pastes `lines` into `grid` (rows of `columns` cells) starting at (row, column); at
// column 0 instead when the first line has as many cells as the grid has columns.
// Cells past the last column are dropped; rows past the last are appended when
// `canGrow`, dropped otherwise. Returns the number of rows written.
int PasteIntoGrid(QList<QStringList>& grid, int columns, int row, int column, const QList<QStringList>& lines,
                  bool canGrow);
