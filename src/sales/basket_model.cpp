/*
 * Table model over one BasketDraft for the basket tab. Every edit path (setData, paste,
 * clearCells, clearRows) writes the draft's text fields, marks it dirty, reruns the draft's
 * recalc() into totals_, then emits totalsChanged and edited. Columns map to fields via
 * BasketFieldAt for the current layout. Id and computed fields are never written, and the draft
 * always keeps at least one row.
 */
#include "sales/basket_model.h"

#include "db/value_helpers.h"
#include "shell/grid_clipboard.h"

#include <algorithm>

BasketModel::BasketModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Starts with one empty row so the view has an editable line before any basket is loaded.
    d_.rows.append(BasketRow());
}

void BasketModel::setDraft(BasketDraft d)
{
    beginResetModel();
    d_ = std::move(d);
    // An empty draft gets one blank row, the same rule the constructor keeps.
    if (d_.rows.isEmpty())
        d_.rows.append(BasketRow());
    totals_ = d_.recalc();
    endResetModel();
    emit totalsChanged();
}

void BasketModel::reset()
{
    beginResetModel();
    if (d_.rows.isEmpty())
        d_.rows.append(BasketRow());
    totals_ = d_.recalc();
    endResetModel();
    emit totalsChanged();
}

BasketTotals BasketModel::recalc()
{
    totals_ = d_.recalc();
    computedChanged();
    return totals_;
}

void BasketModel::computedChanged()
{
    // Computed columns of any row can change, so the whole table is reported changed, not just the
    // edited cell.
    if (!d_.rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit totalsChanged();
}

void BasketModel::addEmptyRows(int n)
{
    if (n <= 0)
        return;
    beginInsertRows({}, rowCount(), rowCount() + n - 1);
    for (int i = 0; i < n; ++i)
        d_.rows.append(BasketRow());
    endInsertRows();
}

void BasketModel::clearRows()
{
    // The row count stays the same, so no reset is needed; recalc()'s dataChanged repaints every
    // cell.
    for (BasketRow& r : d_.rows)
        r = BasketRow();
    d_.dirty = true;
    recalc();
    emit edited();
}

void BasketModel::clearCells(const QModelIndexList& cells)
{
    bool any = false;
    for (const QModelIndex& i : cells) {
        const BasketField f = BasketFieldAt(d_.layout, i.column());
        // Deleting over Id or computed cells is skipped. A selection made only of those leaves the
        // draft clean and emits nothing.
        if (f == BasketField::Id || IsComputedBasketField(f))
            continue;
        d_.rows[i.row()].field(f).clear();
        any = true;
    }
    if (any) {
        d_.dirty = true;
        recalc();
        emit edited();
    }
}

void BasketModel::paste(const QModelIndex& at, const QString& text)
{
    const int columns = columnCount();
    QList<QStringList> grid;
    // Snapshots every row in column order, including computed fields, so PasteIntoGrid can place
    // the text over a full grid.
    for (const BasketRow& r : d_.rows) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << r.field(BasketFieldAt(d_.layout, c));
        grid << cells;
    }
    const int before = int(grid.size());
    // An invalid target index pastes at the top-left cell.
    PasteIntoGrid(grid, columns, at.isValid() ? at.row() : 0, at.isValid() ? at.column() : 0, GridTextToCells(text), true);
    // A model reset, because the paste can add rows at the end of the grid.
    beginResetModel();
    for (int r = 0; r < grid.size(); ++r) {
        if (r >= before)
            d_.rows.append(BasketRow());
        for (int c = 0; c < columns; ++c) {
            const BasketField f = BasketFieldAt(d_.layout, c);
            // Computed fields are not taken from the pasted grid; recalc() rebuilds them.
            if (IsComputedBasketField(f))
                continue;
            QString v = grid[r].value(c);
            if (isNumeric(f) && !v.isEmpty())
                v = NormalizeNumberText(v);
            d_.rows[r].field(f) = v;
        }
    }
    d_.dirty = true;
    totals_ = d_.recalc();
    endResetModel();
    emit totalsChanged();
    emit edited();
}

QString BasketModel::copy(const QModelIndexList& cells) const
{
    if (cells.isEmpty())
        return {};
    // Copies the bounding rectangle of the selection, so unselected cells inside it are copied
    // too.
    int top = cells.first().row(), bottom = top, left = cells.first().column(), right = left;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QList<QStringList> out;
    for (int r = top; r <= bottom; ++r) {
        QStringList line;
        for (int c = left; c <= right; ++c)
            line << d_.rows[r].field(BasketFieldAt(d_.layout, c));
        out << line;
    }
    return GridCellsToText(out);
}

int BasketModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d_.rows.size());
}

int BasketModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : BasketColumnCount(d_.layout);
}

bool BasketModel::isNumeric(BasketField f)
{
    return f == BasketField::Quantity || f == BasketField::Price || f == BasketField::Rate;
}

QVariant BasketModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const BasketField f = BasketFieldAt(d_.layout, index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return d_.rows[index.row()].field(f);
    if (role == ComputedRole)
        return IsComputedBasketField(f) || f == BasketField::Id;
    if (role == Qt::TextAlignmentRole && (isNumeric(f) || IsComputedBasketField(f)))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool BasketModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const BasketField f = BasketFieldAt(d_.layout, index.column());
    if (f == BasketField::Id || IsComputedBasketField(f))
        return false;
    QString v = value.toString();
    // Numbers are trimmed and normalized so "," and "." are both accepted.
    if (isNumeric(f) && !v.isEmpty())
        v = NormalizeNumberText(v.trimmed());
    QString& cell = d_.rows[index.row()].field(f);
    // Writing the same text reports success without marking the draft dirty or emitting edited.
    if (cell == v)
        return true;
    cell = v;
    d_.dirty = true;
    recalc();
    emit edited();
    return true;
}

Qt::ItemFlags BasketModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const BasketField f = BasketFieldAt(d_.layout, index.column());
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (f != BasketField::Id && !IsComputedBasketField(f))
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant BasketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return BasketHeaders(d_.layout).value(section);
    // Row headers are 1-based line numbers.
    return section + 1;
}

bool BasketModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row > rowCount())
        return false;
    beginInsertRows({}, row, row + count - 1);
    // Inserting at the same index each time is enough, because all the new rows are identical and
    // empty.
    for (int i = 0; i < count; ++i)
        d_.rows.insert(row, BasketRow());
    endInsertRows();
    return true;
}
