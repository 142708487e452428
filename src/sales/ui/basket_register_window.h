#pragma once

#include "shell/ui/id_row_model.h"
#include "sales/basket_register.h"
#include "shell/settings.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
struct Session;
namespace Ui {
class TSpisKorzina;
}

// The register list: rows as read, sorted on the client by a header click.
class BasketRegisterModel : public IdRowModel<BasketRegisterRow, BasketRegisterColumns> {
    Q_OBJECT
public:
    using IdRowModel::IdRowModel;
    void sortBy(int column, bool ascending);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// "Корзины (Счета)": the baskets of a year. Blocks the main window while shown.
class TSpisKorzina : public QDialog {
    Q_OBJECT
public:
    TSpisKorzina(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
                 QWidget* parent = nullptr);
    ~TSpisKorzina() override;

    // Shows the register on `year` with basket `id` selected (0: none).
    void showOn(int year, int id);
    // RegisterList with the filters on screen; selects `id`.
    void fillList(int id = 0);
    void refreshRow(int id);
    int currentId() const;
    // "Отменить оплату": the sale of the selected basket is taken back.
    void cancelSale();
    BasketRegisterModel* model() const { return model_; }
    Ui::TSpisKorzina* form() const { return form_.get(); }

    // Set by the program.
    std::function<void(int id)> openBasket;              // "OK", "Открыть"
    std::function<void(int id)> basketDeleted;           // the tab empties itself when it shows it
    std::function<std::optional<int>(int preselect)> pickClient;
    std::function<void(int id)> bindClient;              // "Привязать клиента"
    std::function<bool(int id)> payInvoice;              // "Оплатить": true when something was paid
    std::function<void(int year)> autoPayInvoices;       // "АвтоОплата"
    std::function<void(int id)> invoicePaid;             // after "Оплатить" (the tab follows the status)
    std::function<void(int id)> saleCancelled;           // after "Отменить оплату"
    std::function<void(int id)> exportInvoice;           // "Выгрузить в ЭСчФ"

private:
    BasketContext ctx();
    void selected();
    void add();
    void apply();
    void remove();
    void onlyTheirs();
    void choose();
    void pay();
    void showContextMenu(const QPoint& pos);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Database& db_;
    const Session& session_;
    const Clock& clock_;
    Interaction& ui_;
    Settings& settings_;
    std::unique_ptr<Ui::TSpisKorzina> form_;
    BasketRegisterModel* model_;
    int clientFilter_ = 0;
    int sortColumn_ = -1;
    bool ascending_ = true;
    bool loading_ = false;
};
