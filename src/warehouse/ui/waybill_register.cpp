/*
 * A window-modal dialog that lists the waybills of one year, optionally filtered by supplier, and
 * shows a form (series, number, date, supplier, payments) for the chosen waybill. Selecting a row
 * loads its header into the form and sets currentId_, and the commands (add, apply, delete, pay,
 * cancel payment) act on currentId_. After a change they refresh rows and, through the hooks,
 * empty the warehouse list or the editor. The loading_ flag silences the selection and year
 * handlers while code changes them itself. setHooks connects the register to the entry tab and the
 * payment code.
 */
#include "warehouse/ui/waybill_register.h"

#include "ui_waybill_register.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/session.h"
#include "counterparties/client_search.h"
#include "counterparties/clients.h"
#include "counterparties/debts.h"
#include "counterparties/ui/clients_window.h"
#include "db/connection.h"
#include "documents/ui/eschf_number_form.h"
#include "core/rights.h"
#include "shell/settings.h"
#include "warehouse/texts.h"
#include "warehouse/ui/waybill_list_model.h"

#include <QAction>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <iterator>

namespace {

// Tries dd.MM.yyyy first, then d.M.yyyy so a day and month without leading zeros also parse;
// anything else gives an invalid QDate.
QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d;
}

} // namespace

TFSpisTTN::TFSpisTTN(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                     Settings& settings, Tklients* clients, TESCHFnomForm* eschfForm, QWidget* parent)
    : QDialog(parent),
      ui_(new Ui::TFSpisTTN),
      db_(db),
      session_(session),
      clock_(serverClock),
      interaction_(ui),
      settings_(settings),
      clients_(clients),
      eschfForm_(eschfForm),
      model_(new WaybillListModel(this))
{
    ui_->setupUi(this);
    // The main window waits while the register is open.
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    model_->setColours(settings_.statusColours());
    settingsSubscription_ = settings_.subscribe([this](SettingKey key) {
        if (key == SettingKey::BrightListColours)
            model_->setColours(settings_.statusColours());
    });

    QTableView* view = ui_->waybillView;
    view->setModel(model_);
    view->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    view->verticalHeader()->hide();
    // Each row is the font height plus 6 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    // Widths cover the first seven columns; the last stretches to fill the view.
    const int widths[] = {60, 130, 80, 100, 90, 100, 100};
    for (int c = 0; c < int(std::size(widths)); ++c)
        view->setColumnWidth(c, widths[c]);
    view->horizontalHeader()->setSectionsClickable(true);
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (model_->rowCount() == 0)
            return;
        // Clicking the same column again reverses the order, while a new column starts ascending.
        // For example, clicking Date twice sorts ascending and then descending.
        sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
        sortColumn_ = column;
        model_->sortBy(column, sortAscending_);
        // The first row becomes current without being selected.
        loading_ = true;
        ui_->waybillView->clearSelection();
        ui_->waybillView->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
        loading_ = false;
        // After a sort no waybill counts as chosen, so Open and Pay stay off until a row is
        // picked.
        currentId_ = 0;
        updateCommands();
    });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (loading_)
            return;
        // Only the first selected row is loaded into the form.
        const QModelIndexList rows = ui_->waybillView->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            loadRow(rows.first().row());
    });
    connect(view, &QTableView::doubleClicked, this, [this] { openSelected(); });

    // updateCommands later finds actions by caption, so each caption here must be unique.
    struct Item {
        const QString& caption;
        void (TFSpisTTN::*slot)();
    };
    const Item items[] = {{WaybillText::Open, &TFSpisTTN::openSelected},
                          {WaybillText::Balance, &TFSpisTTN::showBalance},
                          {WaybillText::OnlyTheirs, &TFSpisTTN::onlyTheirs},
                          {WaybillText::Pay, &TFSpisTTN::pay},
                          {WaybillText::CancelPayment, &TFSpisTTN::cancelPayment},
                          {WaybillText::Delete, &TFSpisTTN::removeWaybill}};
    for (const Item& item : items) {
        auto* a = new QAction(item.caption, view);
        connect(a, &QAction::triggered, this, item.slot);
        view->addAction(a);
    }

    // Three panels, used in order by updateStatus as count, stock and debt.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(this);
        panels_ << panel;
        ui_->statusBar->addWidget(panel, 1);
    }

    // The year starts at the server clock's year.
    ui_->yearSpin->setValue(clock_.today().year());
    connect(ui_->yearSpin, &QSpinBox::valueChanged, this, [this] {
        // Only a user change refills; code that sets the year raises loading_ to skip this.
        if (!loading_)
            fillList();
    });
    connect(ui_->filterPickButton, &QPushButton::clicked, this, &TFSpisTTN::pickFilter);
    connect(ui_->filterClearButton, &QPushButton::clicked, this, &TFSpisTTN::clearFilter);
    connect(ui_->supplierPickButton, &QPushButton::clicked, this, &TFSpisTTN::pickSupplier);
    connect(ui_->balanceButton, &QPushButton::clicked, this, &TFSpisTTN::showBalance);
    connect(ui_->eschfButton, &QPushButton::clicked, this, &TFSpisTTN::editEschf);
    connect(ui_->addButton, &QPushButton::clicked, this, &TFSpisTTN::add);
    connect(ui_->applyButton, &QPushButton::clicked, this, &TFSpisTTN::apply);
    connect(ui_->autoPayButton, &QPushButton::clicked, this, &TFSpisTTN::autoPay);
    connect(ui_->okButton, &QPushButton::clicked, this, &TFSpisTTN::openSelected);
    // A new number is entered with a fresh supplier.
    connect(ui_->numberEdit, &QLineEdit::textEdited, this, [this] {
        supplierId_ = 0;
        ui_->supplierEdit->clear();
    });
    ui_->seriesEdit->installEventFilter(this);
    ui_->dateEdit->installEventFilter(this);
    updateCommands();
}

TFSpisTTN::~TFSpisTTN()
{
    settings_.unsubscribe(settingsSubscription_);
    delete ui_;
}

void TFSpisTTN::setHooks(WaybillRegisterHooks hooks)
{
    hooks_ = std::move(hooks);
    updateCommands();
}

WaybillContext TFSpisTTN::context()
{
    return {db_, session_, clock_, interaction_};
}

// With id 0 the register is just shown; otherwise it opens on that waybill.
void TFSpisTTN::showRegister(int waybillId)
{
    if (waybillId != 0) {
        showOnWaybill(waybillId);
        return;
    }
    show();
    raise();
    activateWindow();
}

void TFSpisTTN::showOnWaybill(int id)
{
    QDate date;
    try {
        if (const std::optional<WaybillHeader> h = LoadWaybillHeader(db_, id))
            date = h->date;
    } catch (const DbError& e) {
        interaction_.error(WaybillText::RegisterCaption, e.text());
    }
    // Moves to the waybill's year without the handler refilling, so the list is filled once below.
    if (date.isValid() && date.year() != year()) {
        loading_ = true;
        ui_->yearSpin->setValue(date.year());
        loading_ = false;
    }
    // Showing a hidden window fills the list through showEvent; a visible one is refilled only
    // when the year may have changed. If the header could not be read, the date stays invalid, and
    // selectWaybill may then find no row.
    if (!isVisible()) {
        show(); // fills the list
    } else if (date.isValid()) {
        fillList();
    }
    raise();
    activateWindow();
    selectWaybill(id);
}

void TFSpisTTN::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every show reloads the list from the database.
    fillList();
}

int TFSpisTTN::year() const
{
    return ui_->yearSpin->value();
}

void TFSpisTTN::setYear(int year)
{
    // Setting the same value would emit no valueChanged, so the list is refilled directly.
    if (year == this->year())
        fillList();
    else
        ui_->yearSpin->setValue(year);
}

void TFSpisTTN::setSupplierFilter(int id, const QString& name)
{
    filterId_ = id;
    ui_->filterEdit->setText(id == 0 ? QString() : name);
}

WaybillForm TFSpisTTN::form() const
{
    // The date may be invalid; the consuming functions get it as is.
    return {ui_->seriesEdit->text(), ui_->numberEdit->text(), parseDate(ui_->dateEdit->text()), supplierId_};
}

void TFSpisTTN::setForm(const QString& series, const QString& number, const QString& dateText, int supplierId,
                        const QString& supplierName)
{
    ui_->seriesEdit->setText(series);
    ui_->numberEdit->setText(number);
    ui_->dateEdit->setText(dateText);
    supplierId_ = supplierId;
    ui_->supplierEdit->setText(supplierName);
}

QString TFSpisTTN::statusText(int panel) const
{
    // value() gives nullptr for an index past the panels, which yields an empty text.
    return panels_.value(panel) ? panels_.at(panel)->text() : QString();
}

QString TFSpisTTN::paymentsText() const
{
    return ui_->paymentsEdit->text();
}

QAction* TFSpisTTN::action(const QString& caption) const
{
    // Returns the first action on the view whose text equals the caption.
    for (QAction* a : ui_->waybillView->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

void TFSpisTTN::fillList()
{
    // Silences selectionChanged while the model resets and the selection is cleared.
    loading_ = true;
    try {
        model_->setRows(FillWaybillList(db_, year(), filterId_));
    } catch (const DbError& e) {
        // The list stays as it was.
        interaction_.error(WaybillText::RegisterCaption, e.text());
    }
    ui_->waybillView->clearSelection();
    loading_ = false;
    // currentId_ survives a refill only if that waybill is still listed.
    if (model_->rowOfId(currentId_) < 0)
        currentId_ = 0;
    updateStatus();
    updateCommands();
}

void TFSpisTTN::selectWaybill(int id)
{
    const int row = model_->rowOfId(id);
    if (row < 0)
        return;
    // selectRow normally loads the row through selectionChanged; the extra loadRow covers a
    // selection that did not change.
    ui_->waybillView->selectRow(row);
    ui_->waybillView->scrollTo(model_->index(row, 0));
    if (currentId_ != id)
        loadRow(row);
}

void TFSpisTTN::selectRowQuietly(int row)
{
    // Selects without loading; callers call loadRow themselves when they need the form filled.
    loading_ = true;
    ui_->waybillView->selectRow(row);
    loading_ = false;
}

void TFSpisTTN::loadRow(int row)
{
    // An out-of-range row, a failed read or a missing header leaves the form and currentId_ as
    // they were.
    if (row < 0 || row >= model_->rowCount())
        return;
    const int id = model_->rowAt(row).id;
    std::optional<WaybillHeader> h;
    try {
        h = LoadWaybillHeader(db_, id);
    } catch (const DbError& e) {
        interaction_.error(WaybillText::RegisterCaption, e.text());
        return;
    }
    if (!h)
        return;
    currentId_ = id;
    setForm(h->series, h->number, h->date.toString(QStringLiteral("dd.MM.yyyy")), h->supplierId, h->supplierName);
    ui_->paymentsEdit->setText(h->payments);
    updateCommands();
}

void TFSpisTTN::refreshRow(int id)
{
    try {
        // The row is replaced in place when possible; when the waybill is gone from the database
        // or not listed, the whole list is refilled.
        if (const std::optional<TVTTNTable> row = RefreshWaybillRow(db_, id)) {
            if (!model_->replaceRow(*row))
                fillList();
        } else {
            fillList();
        }
    } catch (const DbError& e) {
        interaction_.error(WaybillText::RegisterCaption, e.text());
    }
    updateStatus();
}

void TFSpisTTN::updateStatus()
{
    const WaybillTotals t = WaybillStatusTexts(model_->rows());
    // While the list is empty the panels keep their old texts; removeWaybill clears them itself.
    if (model_->rowCount() == 0)
        return; // the panels keep their texts while the list is empty
    panels_[0]->setText(t.count);
    panels_[1]->setText(t.stock);
    panels_[2]->setText(t.debt);
}

void TFSpisTTN::updateCommands()
{
    const bool selected = currentId_ != 0;
    // Pay needs a chosen waybill and a payment hook; automatic payment needs only its hook.
    action(WaybillText::Pay)->setEnabled(selected && bool(hooks_.payWaybill));
    ui_->autoPayButton->setEnabled(bool(hooks_.autoPayWaybills));
    action(WaybillText::Open)->setEnabled(selected);
}

void TFSpisTTN::clearWarehouseList()
{
    if (hooks_.clearWarehouseWaybillList)
        hooks_.clearWarehouseWaybillList();
}

void TFSpisTTN::add()
{
    const WaybillForm f = form();
    const int id = AddWaybill(context(), f);
    // An id of 0 means nothing was added.
    if (id == 0)
        return;
    // Drops a supplier filter that would hide the new waybill.
    if (filterId_ != 0 && filterId_ != f.supplierId)
        setSupplierFilter(0, QString());
    // Switches quietly to the new waybill's year so the list is filled only once.
    loading_ = true;
    ui_->yearSpin->setValue(f.date.year());
    loading_ = false;
    fillList();
    selectWaybill(id);
    ui_->okButton->setFocus();
    clearWarehouseList();
}

void TFSpisTTN::apply()
{
    if (model_->rowCount() == 0 || currentId_ == 0)
        return;
    // Only a listed, chosen waybill is applied; on failure the row stays as it was.
    if (!ApplyWaybill(context(), currentId_, form()))
        return;
    refreshRow(currentId_);
    clearWarehouseList();
}

void TFSpisTTN::removeWaybill()
{
    const int id = currentId_;
    const int row = model_->rowOfId(id);
    if (id == 0 || row < 0)
        return;
    if (!DeleteWaybill(context(), id))
        return;
    model_->removeRowAt(row);
    currentId_ = 0;
    if (model_->rowCount() > 0) {
        // The row that moves up into the deleted row's place is taken, or the new last row when
        // the last one was deleted.
        const int next = std::min(row, model_->rowCount() - 1);
        selectRowQuietly(next);
        loadRow(next);
    } else {
        setForm(QString(), QString(), QString(), 0, QString());
        ui_->paymentsEdit->clear();
        for (QLabel* p : panels_)
            p->clear();
    }
    updateStatus();
    updateCommands();
    // The entry tab is emptied only when it shows the waybill just deleted.
    if (hooks_.clearEditor && hooks_.editorWaybillId && hooks_.editorWaybillId() == id)
        hooks_.clearEditor();
    clearWarehouseList();
}

void TFSpisTTN::cancelPayment()
{
    const int id = currentId_;
    if (id == 0 || !CancelWaybillPayment(context(), id))
        return;
    refreshRow(id);
    const int row = model_->rowOfId(id);
    if (row >= 0) {
        selectRowQuietly(row);
        loadRow(row);
    }
}

void TFSpisTTN::pay()
{
    if (currentId_ == 0 || !hooks_.payWaybill)
        return;
    // The rights check comes after the hook check, so no message appears when paying is not wired.
    if (!IsAdminOrChief(session_)) {
        interaction_.information(WaybillText::RegisterCaption, RightsText::AdminOrChiefPay);
        return;
    }
    const int id = currentId_;
    if (hooks_.payWaybill(id)) {
        refreshRow(id);
        const int row = model_->rowOfId(id);
        if (row >= 0)
            loadRow(row);
    }
}

void TFSpisTTN::autoPay()
{
    if (!hooks_.autoPayWaybills)
        return;
    if (!IsAdminOrChief(session_)) {
        interaction_.information(WaybillText::RegisterCaption, RightsText::AdminOrChiefPay);
        return;
    }
    hooks_.autoPayWaybills(year());
}

void TFSpisTTN::editEschf()
{
    if (currentId_ == 0 || !eschfForm_)
        return;
    // The register hands over a callback that asks eschfForm_ for the entry, seeded with a preset.
    EditWaybillEschf(context(), currentId_, supplierId_, year(),
                     [this](const EschfEntry& preset) { return eschfForm_->ask(preset); });
}

void TFSpisTTN::showBalance()
{
    if (supplierId_ == 0)
        return;
    try {
        interaction_.information(WaybillText::RegisterCaption, SupplierBalanceText(ClientBalance(db_, supplierId_)));
    } catch (const DbError& e) {
        interaction_.error(WaybillText::RegisterCaption, e.text());
    }
}

void TFSpisTTN::onlyTheirs()
{
    if (currentId_ == 0)
        return;
    try {
        // Filters the list to the current waybill's supplier; after a read error the list is not
        // refilled.
        if (const std::optional<SupplierRef> s = WaybillSupplier(db_, currentId_))
            setSupplierFilter(s->id, s->name);
    } catch (const DbError& e) {
        interaction_.error(WaybillText::RegisterCaption, e.text());
        return;
    }
    fillList();
}

void TFSpisTTN::pickFilter()
{
    if (!clients_)
        return;
    const std::optional<ClientPick> p = clients_->pick(FilterLegalClients, filterId_);
    if (!p)
        return;
    setSupplierFilter(p->id, p->organization);
    fillList();
}

void TFSpisTTN::clearFilter()
{
    setSupplierFilter(0, QString());
    fillList();
}

void TFSpisTTN::pickSupplier()
{
    if (!clients_)
        return;
    // Sets only the form's supplier; the list filter stays the same.
    const std::optional<ClientPick> p = clients_->pick(FilterLegalClients, supplierId_, ClientLegal);
    if (!p)
        return;
    supplierId_ = p->id;
    ui_->supplierEdit->setText(p->organization);
}

void TFSpisTTN::openSelected()
{
    if (currentId_ == 0)
        return;
    if (hooks_.openInEditor)
        hooks_.openInEditor(currentId_);
    // The register hides after handing the waybill to the editor, even when no hook is set.
    hide();
}

void TFSpisTTN::dateLeft()
{
    // Skipped when the deferred call arrives after the window was hidden.
    if (!isVisible())
        return;
    const QDate d = parseDate(ui_->dateEdit->text());
    // An invalid date or a year above 3000 sends the focus back to the date.
    if (!d.isValid() || d.year() > 3000) {
        interaction_.information(WaybillText::RegisterCaption, WaybillText::BadDate);
        ui_->dateEdit->setFocus();
        return;
    }
    // After a valid date, the supplier picker opens if none is set yet.
    if (supplierId_ == 0)
        pickSupplier();
}

bool TFSpisTTN::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The series is upper-cased every time it loses the focus.
        if (watched == ui_->seriesEdit) {
            ui_->seriesEdit->setText(ui_->seriesEdit->text().toUpper());
        } else if (watched == ui_->dateEdit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // After the event loop: a click that hides the window does not get a message.
            QTimer::singleShot(0, this, [this] { dateLeft(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}
