/*
 * Lists warehouse goods a page at a time. search reads the totals and the first page for a filter;
 * later pages come through readPage with the stored filter. sort runs the search again with a new
 * column and direction, so ordering happens in the database. refreshRow and dropRow change one
 * loaded row in place after the goods change and keep the totals in step, so the list does not
 * need a new search.
 */
#include "warehouse/ui/warehouse_model.h"

#include "db/connection.h"
#include "db/value_helpers.h"
#include "warehouse/goods.h"

WarehouseListModel::WarehouseListModel(Database& db, QObject* parent) : PagedRowModel(parent), db_(db)
{
}

void WarehouseListModel::search(const WarehouseFilter& filter)
{
    // Only FirstPageSize rows are read up front.
    search(filter, WarehousePage(db_, filter, 0, FirstPageSize));
}

void WarehouseListModel::search(const WarehouseFilter& filter, const QList<TSkladTable>& page)
{
    // The totals are read before the reset, so a DbError from either read leaves the current list,
    // filter and totals as they were.
    const WarehouseTotals totals = WarehouseSearchTotals(db_, filter);
    beginResetModel();
    filter_ = filter;
    rows_ = page;
    totals_ = totals;
    // A first page shorter than FirstPageSize means every row is loaded; a full one counts as
    // incomplete, since more rows may follow.
    complete_ = page.size() < FirstPageSize;
    searched_ = true;
    endResetModel();
}

void WarehouseListModel::clear()
{
    beginResetModel();
    rows_.clear();
    totals_ = {};
    // After clear nothing is left to fetch, and searched_ false makes sort do nothing.
    complete_ = true;
    searched_ = false;
    endResetModel();
}

int WarehouseListModel::idAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row).id : 0;
}

int WarehouseListModel::rowOfId(int id) const
{
    // Scans only the rows loaded so far, so goods on pages not yet fetched give -1.
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_.at(r).id == id)
            return r;
    return -1;
}

void WarehouseListModel::refreshRow(int goodsId)
{
    const int row = rowOfId(goodsId);
    TTovarInfo t;
    // Nothing changes when the goods is not loaded or GoodsInfo finds nothing.
    if (row < 0 || !GoodsInfo(db_, goodsId, t))
        return;
    // Only the stock, reserve, name, note, category and status are updated; quantity, price,
    // waybill and date stay as loaded.
    TSkladTable& r = rows_[row];
    r.ost = t.ostatok;
    r.rez = t.rezerv;
    r.naim = t.Naimen;
    r.dopinf = t.DopInfo;
    r.kat = t.KategName;
    r.status = t.status;
    r.stat = GoodsStatusText(t.status);
    try {
        // The totals are read again; a DbError is ignored and the old totals stay.
        totals_ = WarehouseSearchTotals(db_, filter_);
    } catch (const DbError&) {
    }
    emit dataChanged(index(row, 0), index(row, WColumnCount - 1));
}

int WarehouseListModel::dropRow(int goodsId)
{
    const int row = rowOfId(goodsId);
    if (row < 0)
        return -1;
    beginRemoveRows({}, row, row);
    // The count never drops below 0. The value drops by the row's remaining quantity times its
    // price, passed through RoundCurrency; e.g. 3 left at 12.50 takes off 37.50.
    totals_.count = std::max(0, totals_.count - 1);
    totals_.value = totals_.value - RoundCurrency(rows_.at(row).ost * rows_.at(row).cena, -2);
    rows_.removeAt(row);
    endRemoveRows();
    // Returns the removed row's index, or -1 when the goods was not loaded.
    return row;
}

int WarehouseListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : WColumnCount;
}

QVariant WarehouseListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const TSkladTable& r = rows_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case WColumnId: return QString::number(r.id);
        case WColumnWaybill: return r.ttn;
        case WColumnDate: return r.date.toString(QStringLiteral("dd.MM.yyyy"));
        case WColumnName: return r.naim;
        case WColumnSerial: return r.ser;
        // Quantities use toText's default format; the price always shows two decimals.
        case WColumnQuantity: return r.kol.toText();
        case WColumnRemaining: return r.ost.toText();
        case WColumnReserve: return r.rez.toText();
        case WColumnPrice: return r.cena.toText(2);
        case WColumnStatus: return r.stat;
        case WColumnCategory: return r.kat;
        case WColumnNote: return r.dopinf;
        default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case WColumnId:
        case WColumnQuantity:
        case WColumnRemaining:
        case WColumnReserve:
        case WColumnPrice:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    return {};
}

QVariant WarehouseListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return WarehouseColumnCaption(section);
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return filter_.descending ? Qt::AscendingOrder : Qt::DescendingOrder;
    return QAbstractTableModel::headerData(section, orientation, role);
}

QList<TSkladTable> WarehouseListModel::readPage(int offset, int limit)
{
    return WarehousePage(db_, filter_, offset, limit);
}

void WarehouseListModel::sort(int column, Qt::SortOrder order)
{
    // Before the first search, or for a negative column, nothing is sorted.
    if (!searched_ || column < 0)
        return;
    WarehouseFilter f = filter_;
    f.sortColumn = column;
    f.descending = order == Qt::DescendingOrder;
    try {
        search(f);
    } catch (const DbError& e) {
        // A failed search leaves the list unchanged, and the error goes to onError_ only when one
        // is set.
        if (onError_)
            onError_(e.text());
    }
}
