/*
 * Copy and paste between Qt item views and the clipboard, as rows of text cells that
 * grid_clipboard converts to and from one text. InstallGridClipboard attaches a context menu whose
 * two entries call CopyGridSelection and PasteIntoGridView.
 */
#include "shell/ui/grid_actions.h"

#include "shell/grid_clipboard.h"
#include "shell/texts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>

// Copies the bounding rectangle of the selection, unselected cells inside it included. Selecting
// (2,1) and (4,3) copies rows 2 to 4 and columns 1 to 3.
void CopyGridSelection(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model || !view->selectionModel())
        return;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QModelIndex& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    // A selection of every column but the first (fixed) one takes that one too.
    if (left == 1 && right == model->columnCount() - 1)
        left = 0;
    QList<QStringList> rows;
    for (int r = top; r <= bottom; ++r) {
        QStringList cells;
        for (int c = left; c <= right; ++c)
            cells << model->index(r, c).data(Qt::DisplayRole).toString();
        rows << cells;
    }
    QApplication::clipboard()->setText(GridCellsToText(rows));
}

// Writes the clipboard's cells from the current cell, or from (0,0) when there is none. Cells past
// the last column are dropped.
void PasteIntoGridView(QAbstractItemView* view, bool canGrow)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QList<QStringList> lines = GridTextToCells(QApplication::clipboard()->text());
    if (lines.isEmpty())
        return;
    const QModelIndex current = view->currentIndex();
    const int startRow = current.isValid() ? current.row() : 0;
    int column = current.isValid() ? current.column() : 0;
    const int columns = model->columnCount();
    // A first line exactly as wide as the model is a whole row, so it is pasted from column 0
    // wherever the cursor is.
    if (lines.first().size() == columns)
        column = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int row = startRow + i;
        // Rows are appended one at a time, and only when canGrow is set. Pasting stops at the
        // first row that cannot be added.
        if (row >= model->rowCount()) {
            if (!canGrow || !model->insertRows(model->rowCount(), 1))
                break;
        }
        const QStringList& cells = lines.at(i);
        for (int c = 0; c < cells.size() && column + c < columns; ++c)
            model->setData(model->index(row, column + c), cells.at(c), Qt::EditRole);
    }
}

void InstallGridClipboard(QAbstractItemView* view, bool canPaste, bool canGrow)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [view, canPaste, canGrow](const QPoint& pos) {
        QMenu menu(view);
        QAction* copy = menu.addAction(ShellText::GridCopy);
        QAction* paste = menu.addAction(ShellText::GridPaste);
        paste->setEnabled(canPaste);
        // The click position is in viewport coordinates, so it is mapped from the viewport rather
        // than from the view itself.
        QAction* chosen = menu.exec(view->viewport()->mapToGlobal(pos));
        if (chosen == copy)
            CopyGridSelection(view);
        else if (chosen == paste)
            PasteIntoGridView(view, canGrow);
    });
}
