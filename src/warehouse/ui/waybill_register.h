#pragma once

#include "warehouse/waybills.h"

#include <QDialog>
#include <functional>

class Clock;
class Database;
class Interaction;
class QAction;
class QLabel;
class Settings;
class TESCHFnomForm;
class Tklients;
class WaybillListModel;
struct Session;

namespace Ui {
class TFSpisTTN;
}

// What the register asks of the windows around it. Each hook may be left empty until the
// part of the program that answers it exists; the commands that need one stay disabled.
struct WaybillRegisterHooks {
    // The waybill editor of the main window: load a waybill (and set its warehouse
    // selector to the first item), which waybill it holds (0: none), empty it.
    std::function<void(int id)> openInEditor;
    std::function<int()> editorWaybillId;
    std::function<void()> clearEditor;
    // The warehouse tab rebuilds its waybill pick list after this.
    std::function<void()> clearWarehouseWaybillList;
    // "Оплатить": pays the waybill from bank statements; true when it paid anything.
    std::function<bool(int id)> payWaybill;
    // "АвтоОплата": pays the waybills of the year.
    std::function<void(int year)> autoPayWaybills;
};

// "Список ТТН": the supplier waybills of a year. Blocks the main window while shown.
class TFSpisTTN : public QDialog {
    Q_OBJECT
public:
    TFSpisTTN(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
              Tklients* clients, TESCHFnomForm* eschfForm, QWidget* parent = nullptr);
    ~TFSpisTTN() override;

    void setHooks(WaybillRegisterHooks hooks);
    const WaybillRegisterHooks& hooks() const { return hooks_; }

    // "Открыть" of the waybill tab: shows the register; with a waybill id, on that
    // waybill's year with its row selected.
    void showRegister(int waybillId = 0);
    // Shows the register on a waybill (year set, row selected).
    void showOnWaybill(int id);

    int year() const;
    void setYear(int year); // fills the list
    int supplierFilter() const { return filterId_; }
    void setSupplierFilter(int id, const QString& name); // does not fill
    int currentId() const { return currentId_; }
    WaybillForm form() const;
    void setForm(const QString& series, const QString& number, const QString& dateText, int supplierId,
                 const QString& supplierName);
    QString statusText(int panel) const;
    QString paymentsText() const;
    WaybillListModel* model() const { return model_; }
    QAction* action(const QString& caption) const;

    void fillList();
    void selectWaybill(int id); // selects and loads the row of `id` when listed

public slots:
    void add();
    void apply();
    void removeWaybill();
    void cancelPayment();
    void pay();
    void autoPay();
    void editEschf();
    void showBalance();
    void onlyTheirs();
    void pickFilter();
    void clearFilter();
    void pickSupplier();
    void openSelected(); // "OK", "Открыть", double click

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WaybillContext context();
    void loadRow(int row);
    void selectRowQuietly(int row);
    void refreshRow(int id);
    void updateStatus();
    void updateCommands();
    void dateLeft();
    void clearWarehouseList();

    Ui::TFSpisTTN* ui_;
    Database& db_;
    const Session& session_;
    const Clock& clock_;
    Interaction& interaction_;
    Settings& settings_;
    Tklients* clients_;
    TESCHFnomForm* eschfForm_;
    WaybillListModel* model_;
    WaybillRegisterHooks hooks_;
    QList<QLabel*> panels_;
    int currentId_ = 0;
    int supplierId_ = 0;
    int filterId_ = 0;
    int sortColumn_ = -1;
    bool sortAscending_ = false;
    bool loading_ = false;
    int settingsSubscription_ = 0;
};
