/*
 * Edits one order in an application-modal window: its client, password, description and date, the
 * table of its works, and the printing of its documents. openOrder checks that the order exists,
 * load fills the fields and the state_ copy, and fillWorks rebuilds the works table from a fresh
 * read. Changes go through an OrderContext built by ctx(), and work changes are followed by
 * fillWorks so the table matches the database. save() writes the window's fields and notifies
 * orderChanged. done() runs on every close and either saves or asks before closing an order that
 * has no client, keeping the window open on refusal.
 */
#include "sales/ui/zakaz_window.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "counterparties/client_search.h"
#include "counterparties/discount_cards.h"
#include "counterparties/ui/clients_window.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/documents.h"
#include "sales/order_texts.h"
#include "sales/ui/uslugi_window.h"
#include "shell/settings.h"
#include "ui_zakaz_window.h"

#include <QHeaderView>
#include <QMenu>

namespace {
// Column order of the works table; the cells list in fillWorks is built in this same order, and
// ColName is the stretched column.
enum WorkColumn { ColId, ColDate, ColName, ColQty, ColPrice, ColSum, ColNote };
}

TZakaz::TZakaz(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
               ActiveDiscountCard& card, Tklients* clients, TUslugi* services, QString programFolder, QWidget* parent)
    : QDialog(parent), db_(db), session_(session), clock_(serverClock), ui_(ui), settings_(settings), card_(card),
      clients_(clients), services_(services), programFolder_(std::move(programFolder)), form_(std::make_unique<Ui::TZakaz>())
{
    form_->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    QTableWidget* w = form_->works;
    w->setColumnCount(7);
    w->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("Дата"), QStringLiteral("Наименование услуги"),
                                  QStringLiteral("Кол-во"), QStringLiteral("Стоимость"), QStringLiteral("Сумма"),
                                  QStringLiteral("Доп.инф.")});
    w->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->verticalHeader()->hide();
    w->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // The date button shows only while the edited date differs from the one loaded, through the
    // dateChanged handler below.
    form_->changeDateButton->hide();
    connect(form_->dateEdit, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        form_->changeDateButton->setVisible(d != data_.date);
    });
    // After confirmation, the edited date becomes the loaded one only if ChangeOrderDate reports
    // success; otherwise the button stays visible.
    connect(form_->changeDateButton, &QPushButton::clicked, this, [this] {
        if (!ui_.yesNo(OrderText::Attention, OrderText::ChangeDateQuestion))
            return;
        OrderContext c = ctx();
        if (ChangeOrderDate(c, state_.orderId, form_->dateEdit->date())) {
            data_.date = form_->dateEdit->date();
            form_->changeDateButton->hide();
        }
    });
    connect(form_->works, &QTableWidget::itemSelectionChanged, this, &TZakaz::workSelected);
    connect(form_->works, &QWidget::customContextMenuRequested, this, &TZakaz::contextMenu);
    connect(form_->quantitySpin, &QSpinBox::valueChanged, this, &TZakaz::showSum);
    connect(form_->priceEdit, &QLineEdit::textChanged, this, &TZakaz::showSum);
    connect(form_->applyButton, &QPushButton::clicked, this, &TZakaz::applyFields);
    connect(form_->newWorkButton, &QToolButton::clicked, this, &TZakaz::newWorkFromCatalogue);
    connect(form_->serviceButton, &QToolButton::clicked, this, &TZakaz::serviceOfWork);
    connect(form_->clientButton, &QToolButton::clicked, this, &TZakaz::pickClient);
    // Kinds passed to document(): 0 contract, 1 annex, 2 invoice, 3 all three.
    connect(form_->contractButton, &QPushButton::clicked, this, [this] { document(0); });
    connect(form_->annexButton, &QPushButton::clicked, this, [this] { document(1); });
    connect(form_->invoiceButton, &QPushButton::clicked, this, [this] { document(2); });
    connect(form_->allButton, &QPushButton::clicked, this, [this] { document(3); });
}

TZakaz::~TZakaz() = default;

OrderContext TZakaz::ctx() { return OrderContext{db_, session_, clock_, ui_}; }

// Returns false without showing the window when the order no longer exists or the database fails.
bool TZakaz::openOrder(int orderId)
{
    try {
        if (!LoadOrderWindow(db_, orderId)) {
            ui_.information(OrderText::InfoTitle, OrderText::OrderGone.arg(orderId));
            return false;
        }
        load(orderId);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
        return false;
    }
    show();
    raise();
    // A trainee may view another user's order but not edit it, so both groups are disabled. The
    // else branch re-enables them, since a previously opened order may have disabled them.
    if (IsTrainee(session_) && data_.ownerId != session_.CurrentUserId) {
        ui_.information(OrderText::InfoTitle, OrderText::TraineeOtherOrder);
        form_->orderGroup->setEnabled(false);
        form_->workGroup->setEnabled(false);
    } else {
        form_->orderGroup->setEnabled(true);
        form_->workGroup->setEnabled(true);
    }
    return true;
}

void TZakaz::load(int orderId)
{
    // openOrder calls this only after LoadOrderWindow returned a value for the same id.
    data_ = *LoadOrderWindow(db_, orderId);
    // state_ is rebuilt from scratch so nothing carries over from the previous order. Each current
    // value starts equal to its loaded copy; save() later changes password and description, and
    // pickClient changes the client.
    state_ = OrderWindowState{};
    state_.orderId = orderId;
    state_.clientId = state_.loadedClientId = data_.clientId;
    state_.password = state_.loadedPassword = data_.password;
    state_.description = state_.loadedDescription = data_.description;
    form_->numberEdit->setText(QString::number(orderId));
    form_->passEdit->setText(data_.password);
    form_->dateEdit->setDate(data_.date);
    // Only an admin can edit the date.
    form_->dateEdit->setEnabled(IsAdmin(session_));
    form_->changeDateButton->hide();
    form_->clientEdit->setText(data_.clientName);
    // Without a client the label shows only its caption.
    form_->phoneLabel->setText(data_.clientId ? data_.clientPhone : QStringLiteral("Телефон "));
    form_->descriptionEdit->setText(data_.description);
    form_->ownerLabel->setText(QStringLiteral("Создан: ") + data_.ownerName);
    form_->serviceEdit->clear();
    form_->quantitySpin->setValue(1);
    form_->priceEdit->clear();
    // The work fields start empty, with quantity 1 and the VAT rate from settings, ready for a new
    // work.
    form_->rateEdit->setText(settings_.rate(SettingKey::VatRate).toText());
    form_->noteEdit->clear();
    form_->authorLabel->setText(QStringLiteral("--"));
    // The discount card is reloaded for this order's client only when a card with a non-zero
    // percent is active.
    if (card_.percent != 0 && data_.clientId != 0)
        LoadClientCard(db_, clock_, data_.clientId, card_);
    fillWorks();
}

void TZakaz::fillWorks(int selectWorkId)
{
    // The whole order is reread, but only works, total and status are taken, so client, password,
    // description and date in data_ keep the values the window holds.
    const std::optional<OrderWindowData> d = LoadOrderWindow(db_, state_.orderId);
    if (!d)
        return;
    data_.works = d->works;
    data_.total = d->total;
    data_.status = d->status;
    QTableWidget* w = form_->works;
    // Blocks itemSelectionChanged while rows are rebuilt and reselected, so workSelected does not
    // overwrite the edit fields during the refresh.
    QSignalBlocker block(w);
    w->setRowCount(int(data_.works.size()));
    int select = -1;
    for (int i = 0; i < data_.works.size(); ++i) {
        const OrderWork& r = data_.works[i];
        const QStringList cells{QString::number(r.id), r.date.toString(QStringLiteral("dd.MM.yyyy")), r.name,
                                QString::number(r.quantity), r.price.toText(2), r.sum.toText(2), r.note};
        for (int c = 0; c < cells.size(); ++c)
            w->setItem(i, c, new QTableWidgetItem(cells[c]));
        if (r.id == selectWorkId)
            select = i;
    }
    // Only a row whose id matches selectWorkId is selected here.
    if (select >= 0)
        w->selectRow(select);
    showTotals();
}

void TZakaz::showTotals()
{
    form_->totalLabel->setText(OrderTotalText(data_.total));
    // Carriage returns in the discount text become newlines for the label; with no card set, the
    // label is cleared.
    form_->discountLabel->setText(card_.isSet() ? OrderDiscountText(data_.total, card_.percent).replace(u'\r', u'\n') : QString());
}

// Returns 0 when there is no work, meaning either no current row or an empty selection, since
// currentRow can stay set after the selection is cleared. applyFields passes this 0 on, and
// applyWork then adds a new work.
int TZakaz::selectedWorkId() const
{
    const int row = form_->works->currentRow();
    if (row < 0 || row >= data_.works.size() || form_->works->selectedItems().isEmpty())
        return 0;
    return data_.works[row].id;
}

// Copies the current row into the edit fields, so Apply changes that work.
void TZakaz::workSelected()
{
    const int row = form_->works->currentRow();
    if (row < 0 || row >= data_.works.size())
        return;
    const OrderWork& r = data_.works[row];
    form_->serviceEdit->setText(r.name);
    form_->quantitySpin->setValue(r.quantity);
    form_->priceEdit->setText(r.price.toText(2));
    form_->rateEdit->setText(r.rate.toText(2));
    form_->noteEdit->setText(r.note);
    // A database error here leaves the author label as it was and is not reported.
    try {
        form_->authorLabel->setText(WorkAuthorText(db_, r.id));
    } catch (const DbError&) {
    }
}

// Recomputed on every price edit and quantity change: a price of 12.5 and a quantity of 3 show
// 37.5 with two decimals.
void TZakaz::showSum()
{
    const Amount price = ParseDecimal(form_->priceEdit->text());
    form_->sumLabel->setText(QStringLiteral("Сумма: ") + (price * form_->quantitySpin->value()).toText(2));
}

// Guard for the work-editing commands. A closed order is editable only by an admin, and works need
// a client on the order. Otherwise it shows the reason and returns false.
bool TZakaz::mayChange()
{
    if (OrderClosed(data_.status) && !IsAdmin(session_)) {
        ui_.information(OrderText::InfoTitle, OrderText::ClosedAdminOnly);
        return false;
    }
    if (state_.clientId == 0) {
        ui_.information(OrderText::InfoTitle, OrderText::NoClient);
        return false;
    }
    return true;
}

// Saves one work through SaveWork under the order's current client; workId 0 is used for a new
// work.
void TZakaz::applyWork(int workId, const QString& name, const Amount& price, const Amount& rate, int quantity,
                       const QString& note)
{
    WorkInput in;
    in.workId = workId;
    in.orderId = state_.orderId;
    in.clientId = state_.clientId;
    in.name = name;
    in.price = price;
    in.rate = rate;
    in.quantity = quantity;
    in.note = note;
    try {
        OrderContext c = ctx();
        const std::optional<int> id = SaveWork(c, in);
        // Reselects the saved work: the id SaveWork returns, or workId when it returns none.
        fillWorks(id.value_or(workId));
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void TZakaz::applyFields()
{
    if (!mayChange())
        return;
    // An empty field counts as 0, so Apply with no price saves a zero-priced work; only non-empty
    // text that does not parse is refused.
    const std::optional<Amount> price = Amount::parse(form_->priceEdit->text().isEmpty() ? QStringLiteral("0") : form_->priceEdit->text());
    const std::optional<Amount> rate = Amount::parse(form_->rateEdit->text().isEmpty() ? QStringLiteral("0") : form_->rateEdit->text());
    if (!price) {
        ui_.information(OrderText::InfoTitle, OrderText::BadPrice);
        return;
    }
    if (!rate) {
        ui_.information(OrderText::InfoTitle, OrderText::BadRate);
        return;
    }
    applyWork(selectedWorkId(), form_->serviceEdit->text(), *price, *rate, form_->quantitySpin->value(), form_->noteEdit->text());
}

// Adds the chosen catalogue service as a new work with quantity 1, the configured VAT rate and no
// note. Nothing happens when services_ is null.
void TZakaz::newWorkFromCatalogue()
{
    if (!mayChange() || !services_)
        return;
    const std::optional<ServiceRow> s = services_->choose();
    if (!s)
        return;
    applyWork(0, s->name, s->price, settings_.rate(SettingKey::VatRate), 1, QString());
}

// Puts the chosen service's name and price into the selected work and keeps its rate, quantity and
// note. With no work selected it adds a new work, as newWorkFromCatalogue does.
void TZakaz::serviceOfWork()
{
    if (!mayChange() || !services_)
        return;
    const std::optional<ServiceRow> s = services_->choose();
    if (!s)
        return;
    const int work = selectedWorkId();
    if (work == 0) {
        applyWork(0, s->name, s->price, settings_.rate(SettingKey::VatRate), 1, QString());
        return;
    }
    // A non-zero selectedWorkId means currentRow is a valid index into data_.works.
    const OrderWork& r = data_.works[form_->works->currentRow()];
    applyWork(work, s->name, s->price, r.rate, r.quantity, r.note);
}

// Unlike mayChange, this does not require a client, since this is how the client is set.
void TZakaz::pickClient()
{
    if (OrderClosed(data_.status) && !IsAdmin(session_)) {
        ui_.information(OrderText::InfoTitle, OrderText::ClosedAdminOnly);
        return;
    }
    if (!clients_)
        return;
    // The picker is filtered to the current client's type, or to all clients when the order has
    // none, and it is given the current client id.
    const std::optional<ClientPick> p = clients_->pick(data_.clientId ? data_.clientType : FilterAllClients, data_.clientId);
    if (!p)
        return;
    try {
        // state_ is what save() hands to OrderSaveOnClose and what mayChange checks. data_ holds
        // the type that contextMenu checks and the id the next pick starts from.
        state_.clientId = p->id;
        data_.clientId = p->id;
        data_.clientType = ClientType(db_, p->id);
        form_->clientEdit->setText(p->name);
        form_->phoneLabel->setText(QStringLiteral("Телефон ") + ClientPhone(db_, p->id));
        save();
        if (card_.isSet() || card_.percent != 0)
            LoadClientCard(db_, clock_, p->id, card_);
        showTotals();
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

// Offers remove, delete and move for the selected work; no menu opens when no work is selected.
void TZakaz::contextMenu(const QPoint& at)
{
    const int work = selectedWorkId();
    if (work == 0)
        return;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Убрать из заказа"));
    QAction* del = menu.addAction(QStringLiteral("Удалить (безвозвратно)"));
    QAction* move = menu.addAction(QStringLiteral("Перекинуть другому клиенту"));
    QAction* chosen = menu.exec(form_->works->viewport()->mapToGlobal(at));
    // mayChange runs after the choice, so a closed order or a missing client is reported only when
    // an action was picked.
    if (!chosen || !mayChange())
        return;
    try {
        OrderContext c = ctx();
        if (chosen == remove) {
            // Removing a work from the order is allowed only for legal-entity clients.
            if (data_.clientType != ClientLegal) {
                ui_.information(OrderText::InfoTitle, OrderText::NotForPrivate);
                return;
            }
            RemoveWorkFromOrder(c, work, state_.orderId);
        } else if (chosen == del) {
            DeleteWork(c, work, state_.orderId);
        } else if (chosen == move && clients_) {
            // The target client is picked among legal entities only; cancelling does nothing.
            const std::optional<ClientPick> p = clients_->pick(FilterLegalClients);
            if (!p)
                return;
            MoveWorkToClient(c, work, state_.orderId, p->id);
        }
        // Reloads the works; the row is reselected only if that work is still in this order.
        fillWorks(work);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

// The state of todayBox is passed to each document printer as its today flag.
void TZakaz::document(int kind)
{
    const bool today = form_->todayBox->isChecked();
    try {
        // The documents are filled from the stored order: save the window's fields first.
        save();
        // withVat is the negation of the NoVat setting, and LoadOrderDoc is given the same flag.
        DocumentContext dc{db_, ui_, clock_, session_, programFolder_, !settings_.boolValue(SettingKey::NoVat), true};
        const OrderDoc doc = LoadOrderDoc(db_, state_.orderId, dc.withVat);
        // Counts the printers that returned a non-empty result; for kind 3 with all three
        // documents made, documentsMade grows by 3.
        int made = 0;
        if (kind == 0 || kind == 3)
            made += PrintOrderContract(dc, doc, today).isEmpty() ? 0 : 1;
        if (kind == 1 || kind == 3)
            made += PrintOrderAnnex(dc, doc, today).isEmpty() ? 0 : 1;
        if (kind == 2 || kind == 3)
            made += PrintOrderInvoice(dc, doc, today).isEmpty() ? 0 : 1;
        state_.documentsMade += made;
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

// Copies the two free-text fields into state_, writes through OrderSaveOnClose, refreshes the
// works keeping the selection, and notifies orderChanged even when nothing was written. Returns
// the result of OrderSaveOnClose.
bool TZakaz::save()
{
    state_.password = form_->passEdit->text();
    state_.description = form_->descriptionEdit->text();
    OrderContext c = ctx();
    const bool wrote = OrderSaveOnClose(c, state_);
    fillWorks(selectedWorkId());
    if (orderChanged)
        orderChanged(state_.orderId);
    return wrote;
}

// Runs for OK, Cancel, Esc and closing the window alike, because QDialog routes all of them
// through done().
void TZakaz::done(int r)
{
    try {
        if (state_.orderId != 0) {
            // The client is read from the stored order. When the stored order has none and none
            // was picked, closing goes through CloseOrderWithoutClient; otherwise, if a value was
            // read, the fields are saved.
            const QVariant client = db_.scalar(QStringLiteral("SELECT id_klients FROM zakazi WHERE id=?"), {state_.orderId});
            if (client.isValid() && client.toInt() == 0 && state_.clientId == 0) {
                OrderContext c = ctx();
                if (!CloseOrderWithoutClient(c, state_.orderId))
                    return; // No: the window stays open
                if (orderChanged)
                    orderChanged(state_.orderId);
            } else if (client.isValid()) {
                save();
            }
        }
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
    // On a database error the message is shown, but the window still closes.
    QDialog::done(r);
}
