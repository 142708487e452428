#pragma once

#include "sales/price_tags.h"

#include <QAbstractTableModel>

class Interaction;

// Columns of the price-tag list.
enum PriceTagListColumn : int { TagColumnId, TagColumnName, TagColumnCount, TagColumnPrice, TagColumnWaybill, TagColumnTotal };

// The list of "Ценники - подготовка к печати": every row of the warehouse search, its
// count set through the field "Количество".
class PriceTagListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<PriceTagRow> rows);
    const QList<PriceTagRow>& rows() const { return rows_; }

    // The field "Количество" now reads `text` while row `selected` is chosen (-1: none).
    // Without a row: the notification "Сперва нужно выбрать товар" and nothing changes.
    // A text that reads as 0 becomes "1" (the field shows it, its text selected); the row's
    // count takes the field's text.
    struct CountChange {
        QString fieldText;
        bool selectText = false;
        bool applied = false;
    };
    CountChange countChanged(int selected, const QString& text, Interaction& ui);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<PriceTagRow> rows_;
};

// "Печать": with the copies option the paper question counts the tags (asked above 256);
// true to make the sheet.
bool ConfirmListPrint(Interaction& ui, const QList<PriceTagRow>& rows, bool copies);
