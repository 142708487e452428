#pragma once

#include "warehouse/goods_edit.h"
#include "warehouse/warehouse_search.h"

#include <QWidget>
#include <functional>
#include <memory>

class Database;
class Interaction;
class Settings;
class TForm1;
class TSkladKategoryForm;
class TSerialF;
class WarehouseListModel;
struct Session;
namespace Ui {
class WarehouseTab;
}

// The tab "СКЛАД (F1)": the search over goods, the item panel, moves and groups.
class WarehouseTab : public QWidget {
    Q_OBJECT
public:
    WarehouseTab(Database& db, Session& session, Settings& settings, Interaction& ui, TForm1* main,
                 TSkladKategoryForm* kategory, TSerialF* serials, QWidget* parent = nullptr);
    ~WarehouseTab() override;

    // Fills the selectors after log-in (warehouse from the settings) and searches.
    void start();
    void fillPickLists();
    // WarehouseSearch with the filters on screen.
    void search();
    // F1: the focus on "КОД:" with its text selected.
    void focusCode();
    void refreshRow(int goodsId);
    // The goods of one waybill (by its number) on a warehouse: ">>" of the waybill tab.
    void showWaybill(const QString& number, int warehouseId);
    void dropRow(int goodsId);
    void updateStatusBar();
    int currentGoodsId() const { return loaded_.id; }

    // Hooks set by the program: "Найти в ТТН" opens the waybill editor at the item.
    std::function<void(int goodsId)> openWaybill;
    // Where the third status panel gets the reserving baskets (the basket subsystem).
    std::function<QString(int goodsId)> reservingBaskets;
    // Called after a row is loaded into the panel (the sale box resets its quantity).
    std::function<void(int goodsId)> goodsSelected;
    // The basket tab: "В корзину" puts the goods in; true when added.
    std::function<bool(int goodsId, const Amount& quantity)> addToBasket;
    // "В корзину (F5)" with "Всё": every row of the search result.
    std::function<void(const QList<TSkladTable>& rows)> addAllToBasket;
    // "Открыть счёт/корзину": the baskets reserving the goods.
    std::function<void(int goodsId)> openReservingBasket;

    // "Продать ( F6 )": sells the goods (kind = index of the payment list); the new sale
    // record's id, 0 when nothing was sold. Set by the sales windows.
    std::function<int(int goodsId, int kind, const QDate& date, const Amount& quantity)> sell;
    // "Продать ( F6 )" and F6: the selected goods with the sale box's quantity (rounded to
    // three decimals and written back), payment kind and date; then its row is refreshed.
    void sellSelected();
    // The items of the sale box's payment list.
    void setSaleKinds(const QStringList& names);
    // "Найти на складе": the goods searched by its code and the tab shown.
    void showGoods(int goodsId);

    // "В корзину (F5)" and F5: the selected goods with the typed quantity, or with "Всё"
    // checked the whole search result.
    void toBasket(bool allowAll = true);

    WarehouseListModel* model() const { return model_; }
    Ui::WarehouseTab* form() const { return form_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WarehouseFilter currentFilter() const;
    void loadRow(int row);
    void apply(bool checks);
    void showContextMenu(const QPoint& pos);
    void moveSelected();
    void moveAll();
    void groupSelected();
    void groupAll();
    void onlyThisWaybill();
    void showSerials();
    void fail(const QString& text);

    Database& db_;
    Session& session_;
    Settings& settings_;
    Interaction& ui_;
    TForm1* main_;
    TSkladKategoryForm* kategory_;
    TSerialF* serials_;
    std::unique_ptr<Ui::WarehouseTab> form_;
    WarehouseListModel* model_;
    GoodsEdit loaded_;
    bool filling_ = false;
};
