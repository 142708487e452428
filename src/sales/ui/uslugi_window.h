/*
 * Declares the service catalogue window and its list model. ServiceListModel is a read-only
 * four-column table over ServiceRow values. TUslugi owns one as a Qt child, fills it through
 * search() and maps the view's current row back to a ServiceRow through rows().
 */
#pragma once

#include "sales/services.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>
#include <optional>

class Database;
class Interaction;
struct Session;
namespace Ui {
class TUslugi;
}

class ServiceListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<ServiceRow> rows);
    // View row numbers equal indexes in this list, since the model neither sorts nor filters.
    const QList<ServiceRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ServiceRow> rows_;
};

// The service catalogue ("Услуги"): a modal picker and editor.
class TUslugi : public QDialog {
    Q_OBJECT
public:
    TUslugi(Database& db, const Session& session, Interaction& ui, QWidget* parent = nullptr);
    ~TUslugi() override;

    // Shows the window modally; the chosen service on OK.
    std::optional<ServiceRow> choose();
    // Reruns the catalogue query with the current search text; choose() calls it on each opening.
    void search();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectId(int id);
    void rowChosen();
    void save(bool alwaysInsert);
    void remove();

    Database& db_;
    const Session& session_;
    Interaction& ui_;
    std::unique_ptr<Ui::TUslugi> form_;
    ServiceListModel* model_ = nullptr;
};
