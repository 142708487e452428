#pragma once

#include "sales/basket.h"
#include "sales/basket_actions.h"
#include "sales/basket_waybill.h"
#include "sales/receipt.h"
#include "sales/sale.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BasketModel;
class Settings;
class TForm1;
struct ActiveDiscountCard;
namespace Ui {
class BasketTab;
}

// The tab "Корзина/Счёт (F4)": one basket at a time, its lines in a grid.
class BasketTab : public QWidget {
    Q_OBJECT
public:
    BasketTab(Database& db, Session& session, Settings& settings, Interaction& ui, const Clock& serverClock,
              ActiveDiscountCard& card, TForm1* main, QWidget* parent = nullptr);
    ~BasketTab() override;

    BasketModel* model() const { return model_; }
    Ui::BasketTab* form() const { return form_.get(); }

    void newBasket();
    void openBasket(int id);
    bool save();
    void recalculate();
    void sort();
    // F4: the goods id field focused, its text selected.
    void focusAddField();
    // "В корзину" of the warehouse tab.
    bool addGoods(int goodsId, const Amount& quantity);
    int addAll(const QList<ListedGoods>& items);
    // The table set up afresh for "Работаем БЕЗ НДС" (VAT layout when it is off).
    void applyVatOption();
    // Before a document: unsaved edits saved; with `needClient` a bound client. True when
    // the document may be made from the stored basket.
    bool prepareDocument(bool needClient);
    void updateStatusBar();
    int basketId() const;
    // "Продать": the sale of the basket with the chosen payment kind.
    bool sell();
    // "Возврат": the basket becomes a return to the goods' supplier.
    bool returnToSupplier();
    // "Печатать чек": the receipt of the table on the default printer.
    bool printReceipt();
    int saleKind() const;

    // Set by the program.
    std::function<std::optional<int>(int goodsId)> chooseSerial;
    std::function<std::optional<int>(int preselect)> pickClient;
    std::function<std::optional<int>(int preselect)> pickUser;
    WaybillNumberDialog waybillDialog;
    std::function<int()> currentWarehouse;
    std::function<void()> warehouseChanged;
    std::function<void(int basketId, int year)> showRegister;
    std::function<void(int basketId)> basketChanged; // the register refreshes its row
    // A sale ended: `unsold` lists the failing lines (the "err" list shows them); after a
    // successful one the warranty card is asked for with `warranty`.
    std::function<void(const QList<UnsoldLine>& unsold)> showUnsold;
    std::function<void(int basketId)> warrantyCard;
    // Prints the receipt lines; false when printing failed (a test replaces it).
    std::function<bool(const QList<ReceiptLine>& lines, const QString& font, int fontSize)> printLines;

private:
    BasketContext ctx();
    Amount defaultRate() const;
    void show(const BasketDraft& d);
    void headerEdited();
    void showTotals();
    void bindClient();
    void unbindClient();
    void changeOwner();
    void setWaybill();
    void removeWaybill();
    void toggleVat();
    void usePurchasePrices();
    void moveToWarehouse();
    void addTyped();
    void fail(const QString& text);
    void setSaleEnabled(bool enabled);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Database& db_;
    Session& session_;
    Settings& settings_;
    Interaction& ui_;
    const Clock& clock_;
    ActiveDiscountCard& card_;
    TForm1* main_;
    std::unique_ptr<Ui::BasketTab> form_;
    BasketModel* model_;
    bool filling_ = false;
};
