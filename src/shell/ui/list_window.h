#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

class QLineEdit;
class QTableView;

namespace Ui {
class TFSpis;
}

// Rows of text for the shared list window; every row has as many cells as there are columns.
class ListWindowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setColumns(const QStringList& captions);
    const QStringList& columns() const { return columns_; }
    void clear();
    void append(const QStringList& cells);
    const QStringList& row(int r) const { return rows_.at(r); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList columns_;
    QList<QStringList> rows_;
};

// The shared list window ("Список"): a panel text, rows of columns ("id", "Наименование",
// "Пояснение" unless the owner sets others) and a mode. Whoever fills the list sets the
// mode and registers what choosing a row (double click or Enter) does in that mode; in a
// mode without an action choosing does nothing. Selecting a row puts its first cell (its
// id) into the panel.
class TFSpis : public QDialog {
    Q_OBJECT
public:
    using ChooseAction = std::function<void(TFSpis& list, int row)>;

    explicit TFSpis(QWidget* parent = nullptr);
    ~TFSpis() override;

    // Empties the rows and the panel and sets the empty mode; the columns stay.
    void clear();
    void setColumns(const QStringList& captions);
    QStringList columns() const;

    void setMode(const QString& mode);
    QString mode() const { return mode_; }
    // The action of a mode, for every later fill in that mode.
    void setModeAction(const QString& mode, ChooseAction action);

    void setPanelText(const QString& text);
    QString panelText() const;

    void addRow(const QStringList& cells);
    int rowCount() const;
    QStringList row(int r) const;
    QString cell(int r, int column) const;

    int selectedRow() const; // -1 when none
    void selectRow(int r);
    // What a double click on row `r` does.
    void chooseRow(int r);

    // Widens the columns to their texts (done on showing; call it after refilling a shown list).
    void fitColumns();

    QTableView* view() const;
    ListWindowModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TFSpis* ui_;
    ListWindowModel* model_;
    QString mode_;
    QHash<QString, ChooseAction> actions_;
};
