/*
 * Lists search results a page at a time. search resets the rows and loads the first page, and load
 * appends further pages at an offset equal to the number of rows already held. The view drives
 * load through canFetchMore and fetchMore. complete_ becomes true once a page comes back shorter
 * than requested or a load fails, and after that no more pages are requested. rowOfId loads pages
 * until it reaches a given counterparty.
 */
#include "counterparties/ui/client_list_model.h"

#include "counterparties/texts.h"
#include "db/connection.h"

ClientListModel::ClientListModel(Database& db, QObject* parent) : QAbstractTableModel(parent), db_(db)
{
}

void ClientListModel::search(const ClientSearchQuery& query)
{
    // The reset brackets the whole reload. The catch closes it before rethrowing, so the view is
    // never left inside an unfinished reset.
    beginResetModel();
    query_ = query;
    rows_.clear();
    complete_ = false;
    try {
        const QList<ClientListRow> page = ClientSearchPage(db_, query_, 0, FirstPageSize);
        rows_ = page;
        // For example, a search that finds 150 rows is complete at once. One that finds exactly
        // 200 stays open until the next fetch returns nothing.
        complete_ = page.size() < FirstPageSize;
    } catch (const DbError&) {
        // A failed search leaves no rows and nothing to fetch.
        complete_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

void ClientListModel::load(int count)
{
    if (complete_ || count <= 0)
        return;
    const QList<ClientListRow> page = ClientSearchPage(db_, query_, int(rows_.size()), count);
    // complete_ is set before the empty check, so an empty page still ends fetching.
    complete_ = page.size() < count;
    if (page.isEmpty())
        return;
    // For example, with 200 rows held and 1000 fetched, rows 200 to 1199 are announced to the
    // view.
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size() - 1));
    rows_ += page;
    endInsertRows();
}

int ClientListModel::loadedRowOfId(int id) const
{
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_.at(r).id == id)
            return r;
    return -1;
}

int ClientListModel::rowOfId(int id)
{
    // Id 0 is never looked up on the server.
    if (const int loaded = loadedRowOfId(id); loaded >= 0 || id == 0)
        return loaded;
    // When every row is already loaded, an id that was not found is not in the list.
    if (complete_)
        return -1;
    const int position = ClientSearchPosition(db_, query_, id);
    if (position < 0)
        return -1;
    // Loads through the found position plus one more first page. For example, with 200 rows held
    // and position 850, 851 rows are requested, which brings the list up to row 1050.
    load(position + 1 - int(rows_.size()) + FirstPageSize);
    // The row at that position must still carry the id; otherwise the result is -1.
    return position < rows_.size() && rows_.at(position).id == id ? position : -1;
}

int ClientListModel::idAt(int row) const
{
    // Rows out of range, including -1, give 0.
    return row >= 0 && row < rows_.size() ? rows_.at(row).id : 0;
}

int ClientListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ClientListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ClientColumnCount;
}

QVariant ClientListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ClientListRow& r = rows_.at(index.row());
    // The tooltip repeats the cell text, so a clipped value can be read in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case ClientColumnId:
            return QString::number(r.id);
        case ClientColumnFio:
            return r.fio;
        case ClientColumnPhone:
            return r.phone;
        case ClientColumnOrganization:
            return r.organization;
        default:
            return {};
        }
    }
    // Only the id column is right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() == ClientColumnId)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ClientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A click on another column's header reverses the direction too.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return query_.descending ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ClientColumnId:
        return ClientText::ColumnId;
    case ClientColumnFio:
        return ClientText::ColumnFio;
    case ClientColumnPhone:
        return ClientText::ColumnPhone;
    case ClientColumnOrganization:
        return ClientText::ColumnOrganization;
    default:
        return {};
    }
}

bool ClientListModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top-level list has rows to fetch; child indexes never do.
    return !parent.isValid() && !complete_;
}

void ClientListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    try {
        load(NextPageSize);
    } catch (const DbError& e) {
        // Stop asking: the view would otherwise retry on every scroll.
        complete_ = true;
        if (onError_)
            onError_(e.text());
    }
}
