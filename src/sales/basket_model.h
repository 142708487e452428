#pragma once

#include "sales/basket.h"

#include <QAbstractTableModel>

// The line table of the basket tab over the basket it edits. Computed columns are
// read-only and recomputed after every edit without a query; numbers accept "," and ".".
class BasketModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BasketModel(QObject* parent = nullptr);
    // true for the cells the view draws in the button-face colour (never typed).
    static constexpr int ComputedRole = Qt::UserRole + 1;

    BasketDraft& draft() { return d_; }
    const BasketDraft& draft() const { return d_; }
    // Replaces the basket (opened, new, saved) and shows it.
    void setDraft(BasketDraft d);
    // After the rows or the layout were changed directly on draft().
    void reset();
    // RecalcBasket over the rows; the totals.
    BasketTotals recalc();
    const BasketTotals& totals() const { return totals_; }

    void addEmptyRows(int n);
    // "Очистить список": every row emptied, the row count stays.
    void clearRows();
    // Cells of a rectangle emptied (Delete), computed columns and ids untouched.
    void clearCells(const QModelIndexList& cells);
    // Pastes tab-separated text at `at` (grows the table).
    void paste(const QModelIndex& at, const QString& text);
    QString copy(const QModelIndexList& cells) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static bool isNumeric(BasketField f);

signals:
    void totalsChanged();
    void edited();

private:
    void computedChanged();

    BasketDraft d_;
    BasketTotals totals_;
};
