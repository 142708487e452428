#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>

class QTableView;
class WaybillEntryTab;
namespace Ui {
class RetailRegisterTab;
}

// The register grid: row 0 of the rows is the caption row (the header of the view).
// Cells may be edited; the next filling discards the edits.
class RetailRegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<QStringList> rows);
    const QList<QStringList>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QStringList> rows_;
};

// The tab "РРЦ": the retail price register of the waybill open in the editor.
class RetailRegisterTab : public QWidget {
    Q_OBJECT
public:
    RetailRegisterTab(WaybillEntryTab* editor, std::function<bool()> noVat, QWidget* parent = nullptr);
    ~RetailRegisterTab() override;

    // FillRetailPriceRegister from the editor: run each time the tab is shown.
    void refresh();
    // "Сортировка".
    void sort();
    RetailRegisterModel* model() const { return model_; }
    QTableView* view() const;
    QString waybillNumber() const;
    QDate waybillDate() const;

    // "На печать" / "Реестр розничных цен" (set by the program).
    std::function<void()> print;

private:
    WaybillEntryTab* editor_;
    std::function<bool()> noVat_;
    std::unique_ptr<Ui::RetailRegisterTab> form_;
    RetailRegisterModel* model_;
};
