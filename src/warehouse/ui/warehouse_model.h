#pragma once

#include "shell/ui/paged_row_model.h"
#include "warehouse/warehouse_search.h"

class Database;

// The warehouse list, read from the server a page at a time in the order the header
// chose; the totals of the status bar come from one aggregate query.
class WarehouseListModel : public PagedRowModel<TSkladTable> {
    Q_OBJECT
public:
    explicit WarehouseListModel(Database& db, QObject* parent = nullptr);

    // Runs the search: first page and totals. Throws DbError; the list is then as it was.
    void search(const WarehouseFilter& filter);
    // The same with the first page already read (WarehouseFirstPage): only the totals are read.
    void search(const WarehouseFilter& filter, const QList<TSkladTable>& firstPage);
    void clear();
    const WarehouseFilter& filter() const { return filter_; }
    const WarehouseTotals& totals() const { return totals_; }
    int idAt(int row) const;
    int rowOfId(int id) const;
    const TSkladTable& rowAt(int row) const { return rows_.at(row); }

    // RefreshWarehouseRow: name, note, category, status, remaining and reserve of the row.
    void refreshRow(int goodsId);
    // DropWarehouseRow: the row leaves the list (nothing is deleted); returns its position.
    int dropRow(int goodsId);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

protected:
    QList<TSkladTable> readPage(int offset, int limit) override;

private:
    Database& db_;
    WarehouseFilter filter_;
    WarehouseTotals totals_;
    bool searched_ = false;
};
