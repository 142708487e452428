/*
 * Table model behind the waybill grid. Every cell is kept as text in rows_, one list of
 * LineColumnCount strings per row, and the records of a loaded waybill are kept by id in loaded_.
 * Each edit, paste, clear, sort or row removal ends in recompute(). It fills blank VAT and markup
 * cells from defaults_, prices every named row through PriceLine, writes the computed columns,
 * adds the row to totals_ and emits recomputed. A row without a name is not a line: it is not
 * priced, and sorting moves it to the end. The constructor, load, clearAll and removeGridRow each
 * leave at least one row for typing.
 */
#include "warehouse/waybill_lines_model.h"

#include "db/value_helpers.h"
#include "shell/grid_clipboard.h"
#include "warehouse/waybill_entry_texts.h"

namespace {

std::optional<Amount> number(const QString& text)
{
    return Amount::parse(text);
}

// Empty or unparseable text prices as zero. badNumbers still reports the unparseable text, so it
// cannot pass unnoticed.
Amount numberOrZero(const QString& text)
{
    return number(text).value_or(Amount());
}

// Money columns show two decimals.
QString moneyText(const Amount& a)
{
    return a.toText(2);
}

} // namespace

// The first differing character decides; a name that begins the other is not less than it.
bool WaybillNameLess(const QString& a, const QString& b)
{
    // Compares UTF-16 code units, not locale order. "Ab" against "Abc" finds no difference in the
    // first two characters and returns false both ways, so the two tie.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a.at(i) != b.at(i))
            return a.at(i).unicode() < b.at(i).unicode();
    return false;
}

void SortRowsByName(QList<QStringList>& rows, int nameColumn)
{
    // Rows with blank names keep their relative order and end up after all named rows.
    QList<QStringList> named, rest;
    for (const QStringList& r : rows)
        (r.value(nameColumn).trimmed().isEmpty() ? rest : named) << r;
    // Insertion sort: the order is not a strict weak one (a prefix ties with both of two
    // names that differ later), so a library sort could shuffle; this one never moves a
    // name past one it ties with.
    for (qsizetype i = 1; i < named.size(); ++i) {
        // The loop shifts earlier rows right only while the item is strictly less than them. A tie
        // therefore stops it, and equal or prefix names keep their input order.
        QStringList item = named.at(i);
        qsizetype j = i;
        while (j > 0 && WaybillNameLess(item.value(nameColumn), named.at(j - 1).value(nameColumn))) {
            named[j] = named.at(j - 1);
            --j;
        }
        named[j] = item;
    }
    rows = named + rest;
}

WaybillLinesModel::WaybillLinesModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The grid opens with one empty row ready for input.
    rows_ << emptyRow();
}

// These five columns are written only by recompute, from the figures in the numeric columns.
bool WaybillLinesModel::isComputed(int column)
{
    return column == LineVatSum || column == LineWithVat || column == LineMarkupSum || column == LineRetail
        || column == LineValue;
}

bool WaybillLinesModel::isNumeric(int column)
{
    return column == LineQuantity || column == LinePrice || column == LineVat || column == LineMarkup;
}

QStringList WaybillLinesModel::emptyRow()
{
    QStringList r;
    for (int i = 0; i < LineColumnCount; ++i)
        r << QString();
    return r;
}

// Signals one change over the whole grid, because recompute may rewrite computed and defaulted
// cells in any row. The guard avoids building indexes for a grid with no rows.
void WaybillLinesModel::refreshAll()
{
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, LineColumnCount - 1));
}

// Rebuilds the grid from the given lines and keeps each record in loaded_ under its id. Quantity,
// VAT and markup take Amount's default text, while price and retail take two decimals.
void WaybillLinesModel::load(const QList<WaybillLine>& lines)
{
    beginResetModel();
    rows_.clear();
    loaded_.clear();
    for (const WaybillLine& l : lines) {
        QStringList r = emptyRow();
        r[LineId] = QString::number(l.id);
        r[LineName] = l.naim;
        r[LineBarcode] = l.barcode;
        r[LineSerial] = l.sn;
        r[LineQuantity] = l.kolvo.toText();
        r[LinePrice] = l.stoim.toText(2);
        r[LineVat] = l.nds.toText();
        r[LineMarkup] = l.roznNadb.toText();
        r[LineRetail] = l.cena.toText(2);
        rows_ << r;
        loaded_.insert(l.id, l);
    }
    // A waybill with no lines still shows one empty row.
    if (rows_.isEmpty())
        rows_ << emptyRow();
    endResetModel();
    // Pricing runs after the reset has finished, so the views already know the new rows when
    // recompute signals its changes.
    recompute();
}

void WaybillLinesModel::clearAll()
{
    beginResetModel();
    rows_.clear();
    rows_ << emptyRow();
    loaded_.clear();
    endResetModel();
    recompute();
}

// Refuses a row out of range and a column that is not editable. The edited cell is passed to
// recompute so that a VAT or markup the user has just cleared is not refilled with the default
// straight away.
bool WaybillLinesModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= rows_.size() || !isEditable(column))
        return false;
    rows_[row][column] = text;
    emit dataChanged(index(row, column), index(row, column));
    recompute(row, column);
    return true;
}

// A row counts as a line only when its name has non-blank text.
QList<int> WaybillLinesModel::lineRows() const
{
    QList<int> out;
    for (int r = 0; r < rows_.size(); ++r)
        if (!rows_.at(r).at(LineName).trimmed().isEmpty())
            out << r;
    return out;
}

// VAT and markup are ignored here because recompute fills them with defaults. A row holding only
// those counts as empty.
bool WaybillLinesModel::rowHasContent(int row) const
{
    const QStringList& r = rows_.at(row);
    for (int c = 0; c < LineColumnCount; ++c)
        if (isEditable(c) && c != LineVat && c != LineMarkup && !r.at(c).trimmed().isEmpty())
            return true;
    return false;
}

// Unparseable cells become zero in the pricing input, and so does an unparseable markup.
PricingInput WaybillLinesModel::input(int row) const
{
    const QStringList& r = rows_.at(row);
    PricingInput in;
    in.q = numberOrZero(r.at(LineQuantity));
    in.s = numberOrZero(r.at(LinePrice));
    in.n = numberOrZero(r.at(LineVat));
    in.m = MarkupPercent::parse(r.at(LineMarkup)).value_or(MarkupPercent());
    return in;
}

// Rebuilds totals_ from scratch on every call and returns the sum including VAT.
Amount WaybillLinesModel::recompute(int skipRow, int skipColumn)
{
    totals_ = {};
    for (int row : lineRows()) {
        QStringList& r = rows_[row];
        // When the user has just emptied the VAT of row 2, the call recompute(2, LineVat) leaves
        // that cell blank on this pass. A later recompute refills it.
        if (r.at(LineVat).trimmed().isEmpty() && !(row == skipRow && skipColumn == LineVat))
            r[LineVat] = defaults_.vat.toText();
        if (r.at(LineMarkup).trimmed().isEmpty() && !(row == skipRow && skipColumn == LineMarkup))
            r[LineMarkup] = defaults_.markup.toText();
        const PricingInput in = input(row);
        try {
            const LinePricing p = PriceLine(in);
            r[LineVatSum] = moneyText(p.V);
            r[LineWithVat] = moneyText(p.C);
            r[LineMarkupSum] = moneyText(p.a);
            r[LineRetail] = moneyText(p.p);
            r[LineValue] = moneyText(p.value);
            AddLine(totals_, in, p);
        } catch (const AmountOverflow&) {
            // A figure too large to price: the save refuses it by its checks.
            for (int c : {int(LineVatSum), int(LineWithVat), int(LineMarkupSum), int(LineRetail), int(LineValue)})
                r[c].clear();
        }
    }
    refreshAll();
    emit recomputed();
    return totals_.withVat;
}

// A last index that is negative or past the end means the last row, and first is raised to 0 if
// negative. Blank cells are skipped. A markup fails when MarkupPercent cannot parse it; the other
// columns fail when the text is unparseable or negative. So "-5" and "abc" are reported, and "" is
// not.
QList<BadNumberCell> WaybillLinesModel::badNumbers(int first, int last) const
{
    QList<BadNumberCell> out;
    if (last < 0 || last >= rows_.size())
        last = int(rows_.size()) - 1;
    for (int row = std::max(first, 0); row <= last; ++row) {
        for (int c : {int(LineQuantity), int(LinePrice), int(LineVat), int(LineMarkup)}) {
            const QString& text = rows_.at(row).at(c);
            if (text.trimmed().isEmpty())
                continue;
            bool bad;
            if (c == LineMarkup)
                bad = !MarkupPercent::parse(text).has_value();
            else {
                const std::optional<Amount> a = number(text);
                bad = !a || a->isNegative();
            }
            if (bad)
                out << BadNumberCell{row, c, text};
        }
    }
    return out;
}

QList<BadNumberCell> WaybillLinesModel::paste(int row, int column, const QString& text)
{
    const QList<QStringList> lines = GridTextToCells(text);
    if (lines.isEmpty())
        return {};
    // Appending stays possible because the clamp allows the index just past the last row.
    row = std::clamp(row, 0, int(rows_.size())); // just past the last row appends
    // The id column takes nothing typed: a block narrower than the grid pasted there
    // starts at the name.
    if (column == LineId && lines.first().size() < LineColumnCount)
        column = LineName;
    // Pasting leaves the id column alone: an id pasted from another waybill must not make
    // this row that line.
    QList<QStringList> grid = rows_;
    // Ids are taken before pasting and put back afterwards.
    QStringList ids;
    for (const QStringList& r : grid)
        ids << r.at(LineId);
    const qsizetype before = grid.size();
    const int written = PasteIntoGrid(grid, LineColumnCount, row, column, lines, true);
    // Rows that existed before the paste get their old id back, and rows the paste added get an
    // empty id, which marks them as new lines. Computed cells return to their old text, or become
    // blank in added rows, until recompute rewrites them for named rows.
    for (qsizetype r = 0; r < grid.size(); ++r) {
        grid[r][LineId] = r < ids.size() ? ids.at(r) : QString();
        for (int c = 0; c < LineColumnCount; ++c)
            if (isComputed(c))
                grid[r][c] = r < before ? rows_.at(r).at(c) : QString();
    }
    beginResetModel();
    rows_ = grid;
    endResetModel();
    recompute();
    // Only the pasted rows are checked. For example, pasting three rows at row 4 reports rows 4 to
    // 6.
    return badNumbers(row, row + written - 1);
}

// A selection running from the name to the last column widens to include the id. The copied block
// is then full width, and pasting it at the id column keeps that column as its start.
QString WaybillLinesModel::copyText(int top, int left, int bottom, int right) const
{
    if (left == LineId + 1 && right == LineColumnCount - 1)
        left = LineId;
    QList<QStringList> block;
    for (int r = std::max(top, 0); r <= bottom && r < rows_.size(); ++r)
        block << rows_.at(r).mid(left, right - left + 1);
    return GridCellsToText(block);
}

// Only editable cells are cleared. There is no per-cell signal here; the whole-grid refresh in
// recompute covers the change.
void WaybillLinesModel::clearBlock(int top, int left, int bottom, int right)
{
    for (int r = std::max(top, 0); r <= bottom && r < rows_.size(); ++r)
        for (int c = std::max(left, 0); c <= right && c < LineColumnCount; ++c)
            if (isEditable(c))
                rows_[r][c].clear();
    // A row that lost its name is no longer a line: its computed cells go too.
    for (int r = std::max(top, 0); r <= bottom && r < rows_.size(); ++r)
        if (rows_.at(r).at(LineName).trimmed().isEmpty())
            for (int c = 0; c < LineColumnCount; ++c)
                if (isComputed(c))
                    rows_[r][c].clear();
    recompute();
}

// Appended rows are blank, so no pricing is needed.
void WaybillLinesModel::addRows(int count)
{
    if (count <= 0)
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size()) + count - 1);
    for (int i = 0; i < count; ++i)
        rows_ << emptyRow();
    endInsertRows();
}

// Rows move, so the views are reset instead of being told about single cells.
void WaybillLinesModel::sortByName()
{
    beginResetModel();
    SortRowsByName(rows_, LineName);
    endResetModel();
    recompute();
}

// Removes the row from the grid only. When the last row goes, an empty row takes its place.
void WaybillLinesModel::removeGridRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
    if (rows_.isEmpty()) {
        beginInsertRows({}, 0, 0);
        rows_ << emptyRow();
        endInsertRows();
    }
    recompute();
}

// The grid is a flat table, so a valid parent has no children.
int WaybillLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int WaybillLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LineColumnCount;
}

// Display and edit both show the stored text.
QVariant WaybillLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return rows_.at(index.row()).at(index.column());
}

// Only edits go through setCell, so its checks and its repricing apply to them.
bool WaybillLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return setCell(index.row(), index.column(), value.toString());
}

Qt::ItemFlags WaybillLinesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Vertical headers count from 1, so section 0 shows 1.
QVariant WaybillLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < WaybillEntryText::Columns.size() ? WaybillEntryText::Columns.at(section) : QVariant();
    return section + 1;
}
