#pragma once

#include "payroll/pay_year.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

// The pay grid "Расчётка": twelve months, the typed columns editable.
class PayGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PayGridModel(PayYear& year, QObject* parent = nullptr) : QAbstractTableModel(parent), year_(year) {}

    void reset();
    void monthsChanged(const QList<int>& months);
    void setTableColour(const QColor& c) { table_ = c; }
    bool editable = true;
    // After an accepted edit: the months changed.
    std::function<void(const QList<int>&)> edited;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    PayYear& year_;
    QColor table_ = QColor(0xEE, 0xEE, 0xEE);
};

// The timesheet grid "Табель": 31 days and the three totals per month.
class TimesheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TimesheetModel(PayYear& year, QObject* parent = nullptr) : QAbstractTableModel(parent), year_(year) {}

    void reset();
    void monthsChanged(const QList<int>& months);
    bool editable = true;
    std::function<void(const QList<int>&)> edited;
    int daysIn(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    PayYear& year_;
};

// Paints the timesheet cells: the selected cell sky blue, rows alternating white and the
// table colour, the legend codes in their colours, days past the month's end greyed.
class TimesheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QColor tableColour = QColor(0xEE, 0xEE, 0xEE);
    // The background of a cell that is not selected.
    static QColor cellColour(const QString& text, int row, int column, int daysInMonth, const QColor& table);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The statistics grid: four quarters and the year.
class StatGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setSummary(const YearSummary& s);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    YearSummary summary_;
};
