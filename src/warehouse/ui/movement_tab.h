#pragma once

#include "shell/ui/paged_row_model.h"
#include "warehouse/stock_movement.h"

#include <QWidget>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
class TForm1;
struct Session;

namespace Ui {
class MovementTab;
}

// The movement list: pages fetched as the view scrolls; a header click sorts on the server.
class MovementListModel : public PagedRowModel<MovementRow> {
    Q_OBJECT
public:
    explicit MovementListModel(Database& db, QObject* parent = nullptr);
    // Runs the search and loads its first page. Throws DbError; the list is then empty.
    void search(const MovementQuery& query);
    void clear();
    const MovementQuery& query() const { return query_; }
    const MovementRow* rowAt(int row) const { return row >= 0 && row < rows_.size() ? &rows_.at(row) : nullptr; }
    void removeRecord(qint64 id);
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

protected:
    QList<MovementRow> readPage(int offset, int limit) override;

private:
    Database& db_;
    MovementQuery query_;
    bool searched_ = false;
};

// The tab "Движение по складу": filters, the list, its totals and the correction box.
class MovementTab : public QWidget {
    Q_OBJECT
public:
    MovementTab(Database& db, Session& session, const Clock& serverClock, Interaction& ui, TForm1* main,
                std::function<bool()> noVat, QWidget* parent = nullptr);
    ~MovementTab() override;

    // On activating the tab: the pick lists and the waybill list.
    void activate();
    void fillPickLists();
    // "Поиск": MovementSearch with the filters on screen.
    void search();
    // "Найти в проданном" of the warehouse tab: the goods' records of every period.
    void showGoods(int goodsId);
    // The filter on screen (for the Excel export and the write-off act).
    MovementFilter filter() const;
    MovementListModel* model() const { return model_; }

    // "Найти на складе <-": the goods on the warehouse tab.
    std::function<void(int goodsId)> findInWarehouse;

private:
    void refillWaybills();
    void selectRow(const QModelIndex& index);
    void apply();
    void remove();
    void showTotals();
    void showContextMenu(const QPoint& pos);
    void fail(const QString& text);

    Database& db_;
    Session& session_;
    const Clock& clock_;
    Interaction& ui_;
    TForm1* main_;
    std::function<bool()> noVat_;
    std::unique_ptr<Ui::MovementTab> form_;
    MovementListModel* model_ = nullptr;
    qint64 recordId_ = 0;
    bool waybillsFilled_ = false;
};
