/*
 * Edits one basket: BasketModel holds the BasketDraft and its rows, and the widgets show the
 * draft's header fields. Most actions follow one pattern: headerEdited copies the name and date
 * into the draft, a basket function works on the draft with a BasketContext, and show() plus
 * setDraft put the result back on screen and into the model. The discount percent comes from the
 * shared ActiveDiscountCard each time the draft is sold, saved, printed or recalculated. Anything
 * outside the tab, such as choosing a client, user or serial number, or reporting that the
 * warehouse or a basket changed, goes through callback members that are checked before each call.
 */
#include "sales/ui/basket_tab.h"

#include "core/interaction.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "counterparties/discount_cards.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/money_text.h"
#include "sales/basket_model.h"
#include "sales/texts.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/grid_actions.h"
#include "shell/ui/main_window.h"
#include "sales/ui/receipt_printer.h"
#include "ui_basket_tab.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Computed cells in the button-face colour.
class BasketDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Computed cells get the button colour as a background unless they are selected, and then the
    // default painting is drawn on top.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(BasketModel::ComputedRole).toBool() && !(option.state & QStyle::State_Selected))
            p->fillRect(option.rect, option.palette.button());
        QStyledItemDelegate::paint(p, option, index);
    }
};

} // namespace

// The constructor ends by starting a new basket and then applying the VAT layout setting to its
// rows. The layout call needs the draft that newBasket created.
BasketTab::BasketTab(Database& db, Session& session, Settings& settings, Interaction& ui, const Clock& serverClock,
                     ActiveDiscountCard& card, TForm1* main, QWidget* parent)
    : QWidget(parent), db_(db), session_(session), settings_(settings), ui_(ui), clock_(serverClock), card_(card),
      main_(main), form_(std::make_unique<Ui::BasketTab>()), model_(new BasketModel(this))
{
    form_->setupUi(this);
    form_->table->setModel(model_);
    form_->table->setItemDelegate(new BasketDelegate(form_->table));
    form_->table->verticalHeader()->setDefaultSectionSize(22);
    form_->table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    form_->table->installEventFilter(this);
    InstallGridClipboard(form_->table, true, true);

    connect(model_, &BasketModel::totalsChanged, this, &BasketTab::showTotals);
    // Column widths are set after every model reset: 60, 320 and 120 for the first three columns
    // and 80 for each one after.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        QHeaderView* h = form_->table->horizontalHeader();
        h->setSectionResizeMode(QHeaderView::Interactive);
        h->resizeSection(0, 60);
        h->resizeSection(1, 320);
        h->resizeSection(2, 120);
        for (int c = 3; c < model_->columnCount(); ++c)
            h->resizeSection(c, 80);
    });
    connect(form_->KorzName, &QLineEdit::textEdited, this, &BasketTab::headerEdited);
    connect(form_->KorzDate, &QDateEdit::dateChanged, this, &BasketTab::headerEdited);
    connect(form_->newButton, &QPushButton::clicked, this, &BasketTab::newBasket);
    connect(form_->addRowsButton, &QPushButton::clicked, this, [this] { model_->addEmptyRows(form_->SpinEdit3->value()); });
    connect(form_->clearButton, &QPushButton::clicked, this, [this] { model_->clearRows(); });
    connect(form_->bindButton, &QToolButton::clicked, this, &BasketTab::bindClient);
    connect(form_->unbindButton, &QToolButton::clicked, this, &BasketTab::unbindClient);
    connect(form_->ownerButton, &QPushButton::clicked, this, &BasketTab::changeOwner);
    connect(form_->ttnButton, &QToolButton::clicked, this, &BasketTab::setWaybill);
    connect(form_->ttnRemoveButton, &QToolButton::clicked, this, &BasketTab::removeWaybill);
    connect(form_->vatButton, &QPushButton::clicked, this, &BasketTab::toggleVat);
    connect(form_->purchaseButton, &QPushButton::clicked, this, &BasketTab::usePurchasePrices);
    connect(form_->moveButton, &QPushButton::clicked, this, &BasketTab::moveToWarehouse);
    connect(form_->addButton, &QPushButton::clicked, this, &BasketTab::addTyped);
    connect(form_->IDaddTov, &QLineEdit::returnPressed, this, &BasketTab::addTyped);
    form_->saleKindBox->addItems(BasketSaleKindNames());
    connect(form_->sellButton, &QPushButton::clicked, this, &BasketTab::sell);
    connect(form_->returnButton, &QPushButton::clicked, this, &BasketTab::returnToSupplier);
    connect(form_->receiptButton, &QPushButton::clicked, this, &BasketTab::printReceipt);
    // By default receipts go to the default printer; the program may replace printLines.
    printLines = PrintReceiptOnDefaultPrinter;
    newBasket();
    applyVatOption();
}

BasketTab::~BasketTab() = default;

BasketContext BasketTab::ctx()
{
    return BasketContext{db_, session_, clock_, ui_};
}

Amount BasketTab::defaultRate() const
{
    return settings_.rate(SettingKey::VatRate);
}

int BasketTab::basketId() const
{
    return model_->draft().id;
}

void BasketTab::fail(const QString& text)
{
    ui_.error(BasketText::ErrorTitle, text);
}

// filling_ makes headerEdited ignore the dateChanged signal that setDate emits, so showing a draft
// does not mark it dirty. An unsaved draft (id 0) shows an empty number, and a closed basket
// cannot be sold or returned.
void BasketTab::show(const BasketDraft& d)
{
    filling_ = true;
    form_->IDkorzina->setText(d.id ? QString::number(d.id) : QString());
    form_->KorzName->setText(d.name);
    form_->KorzDate->setDate(d.date);
    form_->KorzinaKlienName->setText(d.clientName);
    form_->ownerLabel->setText(BasketText::OwnerPrefix + d.ownerName);
    form_->KorzTTN->setText(d.ttn);
    setSaleEnabled(d.status != BasketClosed);
    filling_ = false;
}

void BasketTab::setSaleEnabled(bool enabled)
{
    form_->sellButton->setEnabled(enabled);
    form_->returnButton->setEnabled(enabled);
}

int BasketTab::saleKind() const
{
    // No selected sale kind (index -1) counts as the first kind.
    return std::max(0, form_->saleKindBox->currentIndex());
}

// Sells a copy of the draft with the card percent applied and puts the copy back whether or not
// the sale succeeded.
bool BasketTab::sell()
{
    headerEdited();
    BasketDraft d = model_->draft();
    d.cardPercent = card_.percent;
    const int kind = saleKind();
    BasketContext c = ctx();
    QList<UnsoldLine> unsold;
    const bool sold = SellBasket(c, d, kind, card_, unsold);
    // A saved basket with edits was saved on the way, whatever the sale gave.
    show(d);
    model_->setDraft(std::move(d));
    if (!sold) {
        // After a failed sale, the database status is checked again so the buttons are disabled if
        // the basket is closed anyway. A failed lookup leaves the buttons unchanged.
        if (basketId() != 0) {
            try {
                if (db_.scalar(QStringLiteral("SELECT status FROM korzsp WHERE id=?"), {basketId()}).toInt() == BasketClosed)
                    setSaleEnabled(false);
            } catch (const DbError&) {
            }
        }
        if (!unsold.isEmpty() && showUnsold)
            showUnsold(unsold);
        return false;
    }
    // Warranty cards need a saved basket, and a receipt is printed only for a cash sale when the
    // setting asks for it.
    setSaleEnabled(false);
    const int id = basketId();
    if (form_->garantCheck->isChecked() && id != 0 && warrantyCard)
        warrantyCard(id);
    if (kind == SaleCash && settings_.boolValue(SettingKey::ReceiptAfterBasketSale))
        printReceipt();
    // The card is reset before recalculating, so the totals on screen lose the discount of the
    // sale just made.
    card_.reset();
    recalculate();
    if (warehouseChanged)
        warehouseChanged();
    if (id != 0 && basketChanged)
        basketChanged(id);
    return true;
}

bool BasketTab::returnToSupplier()
{
    headerEdited();
    BasketDraft d = model_->draft();
    int kind = saleKind();
    BasketContext c = ctx();
    // The combo box is set from kind after the return.
    if (!ReturnToSupplier(c, d, kind))
        return false;
    show(d);
    model_->setDraft(std::move(d));
    form_->saleKindBox->setCurrentIndex(kind);
    if (basketChanged)
        basketChanged(basketId());
    return true;
}

// Builds the receipt from a copy of the draft with the current card percent, so the draft in the
// model is left as it is. A tax number of 0 prints as empty.
bool BasketTab::printReceipt()
{
    BasketDraft d = model_->draft();
    d.cardPercent = card_.percent;
    d.recalc();
    // Each till numbers its own receipts by its own day.
    const QDateTime now = QDateTime::currentDateTime();
    bool ok = false;
    try {
        const qint64 unp = ClientRequisites(db_, 1).unp;
        const int number = NextReceiptNumber(settings_, now.date());
        // The number is stored before the paper comes out, so that it is never used twice.
        QString error;
        if (settings_.save(session_.ProgramFolder, now.date(), &error)) {
            const ReceiptOptions o = ReceiptOptionsOf(settings_);
            // Fails when printLines is unset. Any failure, including a database or settings error
            // already reported, also shows PrintFailed.
            ok = printLines && printLines(BuildReceipt(d, o, unp ? QString::number(unp) : QString(), now, number), o.font,
                                          o.fontSize);
        } else {
            ui_.error(SaleText::ErrorTitle, error);
        }
    } catch (const DbError& e) {
        ui_.error(SaleText::ErrorTitle, e.text());
    }
    if (!ok)
        ui_.notify(SaleText::ErrorTitle, SaleText::PrintFailed);
    return ok;
}

// Any call outside show() marks the draft dirty. sell, save, bindClient and the others call it
// first, so they always see dirty set.
void BasketTab::headerEdited()
{
    if (filling_)
        return;
    BasketDraft& d = model_->draft();
    d.name = form_->KorzName->text();
    d.date = form_->KorzDate->date();
    d.dirty = true;
}

void BasketTab::showTotals()
{
    const BasketTotals& t = model_->totals();
    form_->totalLabel->setText(BasketText::Total + MoneyShort(t.total));
    // The discounted total and the discount are shown only while a card percent above 0 is set.
    if (model_->draft().cardPercent > 0)
        form_->discountLabel->setText(
            BasketText::TotalWithDiscount.arg(MoneyShort(t.total - t.discount), MoneyShort(t.discount)));
    else
        form_->discountLabel->clear();
    updateStatusBar();
}

void BasketTab::updateStatusBar()
{
    // Status panels belong to the active tab, so they are written only while the basket tab is
    // shown.
    if (!main_ || main_->activeTab() != TabBasket)
        return;
    const BasketTotals& t = model_->totals();
    main_->setStatusPanel(0, BasketText::Records + QString::number(t.records));
    main_->setStatusPanel(1, BasketText::Sum + MoneyShort(t.total));
    main_->setStatusPanel(2, QString());
}

void BasketTab::newBasket()
{
    // The card is reset first, so the new basket starts without the previous discount.
    card_.reset();
    BasketContext c = ctx();
    BasketDraft d = NewBasket(c, defaultRate());
    show(d);
    model_->setDraft(std::move(d));
}

void BasketTab::openBasket(int id)
{
    BasketContext c = ctx();
    // On nullopt (refused or not found) the current draft stays on screen.
    std::optional<BasketDraft> d = OpenBasket(c, id, defaultRate(), card_.percent);
    if (!d)
        return;
    show(*d);
    model_->setDraft(std::move(*d));
}

bool BasketTab::save()
{
    headerEdited();
    BasketContext c = ctx();
    BasketDraft d = model_->draft();
    d.cardPercent = card_.percent;
    // Saves a copy. Only on success is it shown, put into the model and reported through
    // basketChanged.
    if (!SaveBasket(c, d))
        return false;
    show(d);
    model_->setDraft(std::move(d));
    if (basketChanged)
        basketChanged(basketId());
    return true;
}

void BasketTab::recalculate()
{
    // Copies the card percent into the draft before the model recalculates the totals.
    model_->draft().cardPercent = card_.percent;
    model_->recalc();
}

void BasketTab::sort()
{
    SortBasketRows(model_->draft().rows);
    // The new row order is an edit, so the draft is marked dirty before the view is reset.
    model_->draft().dirty = true;
    model_->reset();
}

void BasketTab::focusAddField()
{
    if (main_)
        main_->tabs()->setCurrentIndex(TabBasket);
    form_->IDaddTov->setFocus();
    form_->IDaddTov->selectAll();
}

bool BasketTab::addGoods(int goodsId, const Amount& quantity)
{
    BasketContext c = ctx();
    // The model is reset whether or not the goods were added, so the view always shows the draft
    // as it now is.
    const bool ok = AddGoodsToBasket(c, model_->draft(), goodsId, quantity, chooseSerial);
    model_->reset();
    return ok;
}

int BasketTab::addAll(const QList<ListedGoods>& items)
{
    int n = 0;
    try {
        // Returns the number of positions added, or 0 when the database call throws.
        n = AddAllListed(db_, model_->draft(), items);
    } catch (const DbError& e) {
        fail(e.text());
    }
    model_->reset();
    return n;
}

void BasketTab::addTyped()
{
    bool ok = false;
    // Input that is not a number, or is 0 or negative, is ignored without a message.
    const int id = form_->IDaddTov->text().trimmed().toInt(&ok);
    if (!ok || id <= 0)
        return;
    BasketContext c = ctx();
    AddTypedGoods(c, model_->draft(), id, chooseSerial);
    model_->reset();
    // Focus returns to the code field with its text selected, ready for the next code.
    form_->IDaddTov->setFocus();
    form_->IDaddTov->selectAll();
}

void BasketTab::applyVatOption()
{
    BasketDraft& d = model_->draft();
    SetBasketLayout(d.rows, d.layout, settings_.boolValue(SettingKey::NoVat) ? BasketLayout::Plain : BasketLayout::Vat);
    model_->reset();
}

// Collects the goods ids of non-empty rows. Retail prices are fetched only when leaving the VAT
// layout, and the rates read are merged into the draft's per-goods rates before the layout is
// toggled.
void BasketTab::toggleVat()
{
    BasketDraft& d = model_->draft();
    try {
        QList<int> ids;
        for (const BasketRow& r : d.rows)
            if (r.goods() != 0)
                ids << r.goods();
        const QHash<int, Amount> retail = d.layout == BasketLayout::Vat ? GoodsRetailPrices(db_, ids) : QHash<int, Amount>();
        for (auto [id, rate] : GoodsRates(db_, ids).asKeyValueRange())
            d.rates.goods.insert(id, rate);
        ToggleVat(d.rows, d.layout, d.rates, retail);
        d.dirty = true;
    } catch (const DbError& e) {
        fail(e.text());
    }
    model_->reset();
}

void BasketTab::usePurchasePrices()
{
    try {
        UsePurchasePrices(db_, model_->draft());
    } catch (const DbError& e) {
        fail(e.text());
    }
    model_->reset();
}

void BasketTab::moveToWarehouse()
{
    BasketContext c = ctx();
    // Without a currentWarehouse callback the target warehouse is 0. warehouseChanged is called
    // only after a successful move.
    if (MoveToWarehouse(c, model_->draft(), currentWarehouse ? currentWarehouse() : 0) && warehouseChanged)
        warehouseChanged();
}

void BasketTab::bindClient()
{
    headerEdited();
    BasketDraft& d = model_->draft();
    // Because headerEdited sets dirty, this branch always saves first, and a failed save stops the
    // binding.
    if (d.id == 0 || d.dirty) {
        if (!save())
            return;
    }
    BasketContext c = ctx();
    try {
        // Stops when the user may not edit this basket or no client picker is set; a database
        // error is reported and also stops.
        if (!BasketEditAllowed(db_, session_, ui_, d.id) || !pickClient)
            return;
    } catch (const DbError& e) {
        fail(e.text());
        return;
    }
    // The picker opens with the basket's current client preselected.
    const std::optional<int> client = pickClient(d.clientId);
    if (client && BindBasketClient(c, model_->draft(), *client)) {
        form_->KorzinaKlienName->setText(model_->draft().clientName);
        if (basketChanged)
            basketChanged(d.id);
    }
}

void BasketTab::unbindClient()
{
    BasketContext c = ctx();
    if (UnbindBasketClient(c, model_->draft())) {
        // After unbinding, the client name field shows the "removed" message instead of a name.
        form_->KorzinaKlienName->setText(BasketText::ClientRemoved);
        if (basketChanged)
            basketChanged(basketId());
    }
}

void BasketTab::changeOwner()
{
    BasketDraft& d = model_->draft();
    if (!pickUser)
        return;
    // The picker opens with the current owner preselected; the label changes only when
    // ChangeBasketOwner succeeds.
    const std::optional<int> user = pickUser(d.ownerId);
    BasketContext c = ctx();
    if (user && ChangeBasketOwner(c, d, *user))
        form_->ownerLabel->setText(BasketText::OwnerPrefix + d.ownerName);
}

void BasketTab::setWaybill()
{
    headerEdited();
    if (!waybillDialog)
        return;
    BasketContext c = ctx();
    BasketDraft d = model_->draft();
    // The draft is put back even when the waybill was not set. basketChanged is called only on
    // success.
    const bool ok = BasketWaybillNumber(c, d, waybillDialog);
    show(d);
    model_->setDraft(std::move(d));
    if (ok && basketChanged)
        basketChanged(basketId());
}

void BasketTab::removeWaybill()
{
    BasketContext c = ctx();
    if (RemoveBasketWaybill(c, model_->draft()))
        form_->KorzTTN->clear();
}

// Saves the basket when needed and returns true only when it has a number and, if needClient is
// set, a client. RequireBasketClient may call bindClient so the user can attach one.
bool BasketTab::prepareDocument(bool needClient)
{
    headerEdited();
    BasketDraft& d = model_->draft();
    if ((d.id == 0 || d.dirty) && !save())
        return false;
    if (basketId() == 0)
        return false;
    if (!needClient)
        return true;
    BasketContext c = ctx();
    return RequireBasketClient(c, model_->draft(), [this] { bindClient(); });
}

bool BasketTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_->table && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete clears the contents of the selected cells; the rows themselves stay.
        if (key->key() == Qt::Key_Delete) {
            model_->clearCells(form_->table->selectionModel()->selectedIndexes());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
