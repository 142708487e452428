#pragma once

#include "sales/orders.h"

#include <QDialog>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
class Settings;
class Tklients;
class TUslugi;
struct ActiveDiscountCard;
struct Session;
namespace Ui {
class TZakaz;
}

// The order window ("Заказ"): application-modal while shown.
class TZakaz : public QDialog {
    Q_OBJECT
public:
    TZakaz(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
           ActiveDiscountCard& card, Tklients* clients, TUslugi* services, QString programFolder, QWidget* parent = nullptr);
    ~TZakaz() override;

    // LoadOrderWindow and show; false when the order is gone.
    bool openOrder(int orderId);
    int orderId() const { return state_.orderId; }

    // After the order was saved (client chosen, window closed) or deleted: the list re-reads its row.
    std::function<void(int orderId)> orderChanged;

protected:
    void done(int r) override;

private:
    OrderContext ctx();
    void load(int orderId);
    void fillWorks(int selectWorkId = 0);
    void showTotals();
    void workSelected();
    void showSum();
    bool mayChange();
    void applyWork(int workId, const QString& name, const Amount& price, const Amount& rate, int quantity, const QString& note);
    void applyFields();
    void newWorkFromCatalogue();
    void serviceOfWork();
    void pickClient();
    void contextMenu(const QPoint& at);
    void document(int kind); // 0 contract, 1 annex, 2 invoice, 3 all
    int selectedWorkId() const;
    bool save();

    Database& db_;
    const Session& session_;
    const Clock& clock_;
    Interaction& ui_;
    Settings& settings_;
    ActiveDiscountCard& card_;
    Tklients* clients_;
    TUslugi* services_;
    QString programFolder_;
    std::unique_ptr<Ui::TZakaz> form_;
    OrderWindowState state_;
    OrderWindowData data_;
};
