#pragma once

#include "shell/settings.h"

#include <QAbstractTableModel>
#include <QList>

// A flat list of rows that each carry an `id`, as the registers show them: the whole list is
// replaced after a query, and single rows are refreshed or dropped by id after an edit.
// Subclasses give the cells (data, headerData) and their sort.
template <typename Row, int Columns>
class IdRowModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const QList<Row>& rows() const { return rows_; }

    // Replaces the row with the same id; nothing when it is not listed.
    void replaceRow(const Row& row)
    {
        const int r = rowOf(row.id);
        if (r < 0)
            return;
        rows_[r] = row;
        emit this->dataChanged(this->index(r, 0), this->index(r, Columns - 1));
    }

    void removeId(int id)
    {
        const int r = rowOf(id);
        if (r < 0)
            return;
        this->beginRemoveRows({}, r, r);
        rows_.removeAt(r);
        this->endRemoveRows();
    }

    int rowOf(int id) const
    {
        for (int r = 0; r < rows_.size(); ++r)
            if (rows_.at(r).id == id)
                return r;
        return -1;
    }

    void setColours(const StatusColours& c) { colours_ = c; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Columns; }

protected:
    QList<Row> rows_;
    StatusColours colours_;
};
