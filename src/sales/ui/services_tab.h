#pragma once

#include "sales/order_list.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
class Settings;
class TForm1;
class TFSpis;
class Tklients;
class TUslugi;
class TZakaz;
struct ActiveDiscountCard;
struct Session;
namespace Ui {
class ServicesTab;
}

// The tab "Услуги (F7)" of the main window: the sub-tabs "Заказы (Договора)" and "Работы",
// the order window and the service catalogue, and the main window's commands on this tab.
class ServicesTab : public QWidget {
    Q_OBJECT
public:
    ServicesTab(Database& db, Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
                ActiveDiscountCard& card, TForm1* main, Tklients* clients, TFSpis* list, QString programFolder);
    ~ServicesTab() override;

    bool ordersSubTabActive() const;
    void refillOrders();
    void openOrder(int orderId);
    // Menu "Услуги": the catalogue as an editor.
    void showCatalogue();
    TUslugi* catalogue() const { return services_.get(); }
    TZakaz* orderWindow() const { return zakaz_.get(); }
    OrderListModel* model() const { return model_; }

    // "Выгрузить в ЭСчФ" of the selected order (the e-invoice export registers it).
    std::function<void(int orderId)> exportEInvoice;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void orderSelected();
    void newOrder();
    void applyStatus();
    void ordersMenu(const QPoint& at);
    void refreshRow(int orderId);
    void updateStatusLine();
    void printWaybill();
    void toExcel();
    int selectedOrderId() const;

    void pickWorksClient();
    void setWorksClient(int clientId, const QString& name);
    void fillDebtors();
    void fillLooseWorks(int selectWorkId = 0);
    QList<int> tickedWorks() const;
    void updateTickedSum();
    void applyWork(int workId, const QString& name, const QString& price, const QString& rate, int quantity,
                   const QString& note);
    void newLooseWork();
    void deleteLooseWork();
    void makeOrder();
    void addToOrder();
    int selectedLooseWork() const;

    Database& db_;
    Session& session_;
    const Clock& clock_;
    Interaction& ui_;
    Settings& settings_;
    ActiveDiscountCard& card_;
    TForm1* main_;
    Tklients* clients_;
    TFSpis* list_;
    QString programFolder_;
    std::unique_ptr<Ui::ServicesTab> form_;
    OrderListModel* model_ = nullptr;
    std::unique_ptr<TUslugi> services_;
    std::unique_ptr<TZakaz> zakaz_;
    int worksClient_ = 0;
    bool filled_ = false;
    QList<LooseWork> loose_;
    std::function<void()> previousTn2_, previousExcel_, previousEInvoice_;
};
