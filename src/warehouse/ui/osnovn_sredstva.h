#pragma once

#include "warehouse/fixed_assets.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
namespace Ui {
class TOsnovnSredstva;
}

class FixedAssetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<FixedAssetRow> rows);
    const QList<FixedAssetRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<FixedAssetRow> rows_;
};

// "Основные средства": the fixed assets and the depreciation of the tax-book quarter.
class TOsnovnSredstva : public QDialog {
    Q_OBJECT
public:
    TOsnovnSredstva(Database& db, const Clock& serverClock, Interaction& ui, std::function<bool()> noVat,
                    QWidget* parent = nullptr);
    ~TOsnovnSredstva() override;

    // Fills the list and the sum of quarter `quarterIndex` (0 to 3) of `year`.
    void fill(int year, int quarterIndex);
    // Fills, shows modally; the asset (osn_sredstva.id) chosen by OK or a double click.
    std::optional<int> run(int year, int quarterIndex);
    int selectedId() const; // the asset's osn_sredstva.id; 0 when none is selected
    FixedAssetModel* model() const { return model_; }
    Ui::TOsnovnSredstva* form() const { return form_.get(); }

    // "Выгрузить в MsExcel" (the spreadsheet export); the button is disabled while unset.
    std::function<void(int year, int quarterIndex)> exportList;

private:
    Database& db_;
    const Clock& clock_;
    Interaction& ui_;
    std::function<bool()> noVat_;
    std::unique_ptr<Ui::TOsnovnSredstva> form_;
    FixedAssetModel* model_;
    int year_ = 0;
    int quarter_ = 0;
};
