#pragma once

#include "shell/settings.h"
#include "warehouse/waybills.h"

#include <QAbstractTableModel>

// The register's rows: the whole year at once (one statement), coloured by payment state.
class WaybillListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<TVTTNTable> rows);
    const QList<TVTTNTable>& rows() const { return rows_; }
    const TVTTNTable& rowAt(int row) const { return rows_.at(row); }
    int rowOfId(int id) const; // -1 when not listed
    // Overwrites the row of the same id; false when it is not listed.
    bool replaceRow(const TVTTNTable& row);
    void removeRowAt(int row);
    void sortBy(int column, bool ascending);
    void setColours(const StatusColours& colours);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TVTTNTable> rows_;
    StatusColours colours_ = ListStatusColours(false);
};
