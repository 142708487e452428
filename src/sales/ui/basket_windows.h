#pragma once

#include "sales/sale.h"

#include <QString>
#include <memory>

class Clock;
class Database;
class Interaction;
class Settings;
class BasketTab;
class TFSpis;
class TForm1;
class Tklients;
class TSpisKorzina;
class TTNkorz;
class TUsersForm;
class WarehouseWindows;
struct ActiveDiscountCard;
struct Session;

// The basket windows of one logged-in session: the tab "Корзина/Счёт (F4)" on its page of
// the main window, the register "Корзины (Счета)" and the own-waybill dialog; wired to the
// warehouse tab, the counterparty and user pickers and the document commands.
class BasketWindows {
public:
    struct Links {
        Tklients* clients = nullptr;
        TUsersForm* users = nullptr;
        TFSpis* list = nullptr;
        WarehouseWindows* warehouse = nullptr;
        QString programFolder;
    };
    BasketWindows(Database& db, Session& session, Settings& settings, Interaction& ui, const Clock& serverClock,
                  ActiveDiscountCard& card, TForm1* main, const Links& links);
    ~BasketWindows();

    BasketTab* tab() const { return tab_; }
    TSpisKorzina* basketRegister() const { return register_.get(); }
    TTNkorz* waybillDialog() const { return ttn_.get(); }

    // The tab's share of the shared commands (they check the active tab first).
    void save();
    void recalculate();
    void sort();
    void open();
    // The active discount card changed: the basket is recomputed with its percent.
    void cardChanged();
    // The failing lines of a sale in the shared list (mode "err"); choosing one shows
    // the goods on the warehouse tab.
    void showUnsold(const QList<UnsoldLine>& unsold);

    // The booking of a direct write-off ("Собств. потребл."): the choice asked first and
    // the bookkeeping inside the sale's transaction. Unset: "Просто списать".
    WriteOffHooks writeOff;

private:
    void document(const QString& command);
    // "Выгрузить в ЭСчФ" of basket `id` (the tab's after its document gate).
    void exportEInvoice(int id);
    void openReserving(int goodsId);

    Database& db_;
    Session& session_;
    Settings& settings_;
    Interaction& ui_;
    const Clock& clock_;
    TForm1* main_;
    Links links_;
    std::unique_ptr<TSpisKorzina> register_;
    std::unique_ptr<TTNkorz> ttn_;
    BasketTab* tab_ = nullptr;
    int settingsSubscription_ = -1;
};
