/*
 * Table model over a list of TVTTNTable rows that the register shows. setRows and sortBy replace
 * the whole list with a model reset; replaceRow and removeRowAt change one row with narrow signals
 * so the view keeps its selection. Each row is coloured by its payment state using the
 * StatusColours set by the register.
 */
#include "warehouse/ui/waybill_list_model.h"

#include "warehouse/texts.h"

#include <QColor>

void WaybillListModel::setRows(QList<TVTTNTable> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Linear search that returns the first row with that id.
int WaybillListModel::rowOfId(int id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).id == id)
            return i;
    return -1;
}

bool WaybillListModel::replaceRow(const TVTTNTable& row)
{
    const int r = rowOfId(row.id);
    if (r < 0)
        return false;
    rows_[r] = row;
    // Signals the whole row changed, since any column may differ.
    emit dataChanged(index(r, 0), index(r, WaybillColumnCount - 1));
    return true;
}

void WaybillListModel::removeRowAt(int row)
{
    // Begin/end signals let the view move its selection past the removed row.
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

void WaybillListModel::sortBy(int column, bool ascending)
{
    beginResetModel();
    SortWaybillRows(rows_, column, ascending);
    endResetModel();
}

void WaybillListModel::setColours(const StatusColours& colours)
{
    colours_ = colours;
    // Only the background role is signalled; an empty list is skipped because the last index would
    // be row -1.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, WaybillColumnCount - 1), {Qt::BackgroundRole});
}

int WaybillListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int WaybillListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : WaybillColumnCount;
}

QVariant WaybillListModel::data(const QModelIndex& index, int role) const
{
    // Also rejects rows past the list, in case a view asks after the list shrank.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const TVTTNTable& r = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case WaybillColumnId: return QString::number(r.id);
        case WaybillColumnNumber: return r.ttn;
        case WaybillColumnDate: return r.date.toString(QStringLiteral("dd.MM.yyyy"));
        case WaybillColumnCost: return WaybillAmountText(r.pokstoim);
        case WaybillColumnReturns: return WaybillAmountText(r.vozvrat);
        case WaybillColumnPaid: return WaybillAmountText(r.oplata);
        case WaybillColumnStock: return WaybillAmountText(r.ostatok);
        case WaybillColumnSupplier: return r.post_klient;
        default: return {};
        }
    }
    // Every column of a row gets the same colour, picked from the row's payment state.
    if (role == Qt::BackgroundRole)
        return QColor(QRgb(PaymentStateColour(WaybillPaymentState(r), colours_)));
    // Relies on the cost through stock columns being numbered next to each other.
    if (role == Qt::TextAlignmentRole && index.column() >= WaybillColumnCost && index.column() <= WaybillColumnStock)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant WaybillListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Captions are indexed by section, so their order must follow the column numbering.
    static const QString* const captions[] = {&WaybillText::ColumnId,      &WaybillText::ColumnNumber,
                                              &WaybillText::ColumnDate,    &WaybillText::ColumnCost,
                                              &WaybillText::ColumnReturns, &WaybillText::ColumnPaid,
                                              &WaybillText::ColumnStock,   &WaybillText::ColumnSupplier};
    return section >= 0 && section < WaybillColumnCount ? *captions[section] : QString();
}
