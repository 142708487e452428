/*
 * The services tab of the main window, with two sub-tabs. The orders sub-tab is an
 * `OrderListModel` filtered by the search fields, with status and payment-date editing and a
 * context menu. The works sub-tab shows one legal client's loose works in a `QTableWidget`
 * mirrored row for row by `loose_`, with check boxes in the id column that tick works for making a
 * new order or adding to an open one. The tab owns the order window `TZakaz` and the catalogue
 * `TUslugi`; order changes come back through `orderChanged` to `refreshRow`. Main window commands
 * are rerouted here while this tab is active and restored in the destructor.
 */
#include "sales/ui/services_tab.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/session.h"
#include "counterparties/client_search.h"
#include "counterparties/clients.h"
#include "counterparties/discount_cards.h"
#include "counterparties/ui/clients_window.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/documents.h"
#include "documents/export_list.h"
#include "sales/order_texts.h"
#include "sales/orders.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "sales/ui/uslugi_window.h"
#include "sales/ui/zakaz_window.h"
#include "ui_services_tab.h"

#include <QHeaderView>
#include <QMenu>

namespace {
// The mode key under which the list window `TFSpis` opens orders of this tab.
const QString OrderMode = QStringLiteral("zakaz");
// Column order of the works table; it matches the header labels and the cells written in
// `fillLooseWorks`.
enum LooseColumn { LId, LName, LQty, LPrice, LSum, LNote, LDate, LUser };
} // namespace

ServicesTab::ServicesTab(Database& db, Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
                         ActiveDiscountCard& card, TForm1* main, Tklients* clients, TFSpis* list, QString programFolder)
    : QWidget(main ? main->tabPage(TabServices) : nullptr), db_(db), session_(session), clock_(serverClock), ui_(ui),
      settings_(settings), card_(card), main_(main), clients_(clients), list_(list), programFolder_(std::move(programFolder)),
      form_(std::make_unique<Ui::ServicesTab>())
{
    form_->setupUi(this);
    if (main && main->tabPage(TabServices)->layout())
        main->tabPage(TabServices)->layout()->addWidget(this);
    services_ = std::make_unique<TUslugi>(db, session, ui, this);
    zakaz_ = std::make_unique<TZakaz>(db, session, serverClock, ui, settings, card, clients, services_.get(), programFolder_,
                                      this);
    // Any change saved in the order window refreshes that order's row here.
    zakaz_->orderChanged = [this](int id) { refreshRow(id); };

    // Orders sub-tab.
    model_ = new OrderListModel(this);
    QTableView* v = form_->orders;
    v->setModel(model_);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    v->horizontalHeader()->setSectionResizeMode(7, QHeaderView::Stretch);
    form_->yearSpin->setValue(clock_.today().year());
    // "Все" takes index 0, so the index equals the quarter number and 0 means the whole year.
    form_->quarterBox->addItems({QStringLiteral("Все"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                 QStringLiteral("4")});
    form_->typeBox->addItems({QStringLiteral("Все"), QStringLiteral("Физлица"), QStringLiteral("Юрлица")});
    // "Все" is prepended here and not in `statusBox`, which is why `refillOrders` subtracts one.
    // "Все" becomes -1 and the first status becomes 0.
    form_->statusFilterBox->addItem(QStringLiteral("Все"));
    form_->statusFilterBox->addItems(OrderText::StatusNames());
    // `statusBox` indexes equal status numbers; `orderSelected` and `applyStatus` rely on that.
    form_->statusBox->addItems(OrderText::StatusNames());
    form_->payDateEdit->setDate(clock_.today());
    form_->payDateEdit->setEnabled(false);
    connect(form_->payDateBox, &QCheckBox::toggled, form_->payDateEdit, &QWidget::setEnabled);
    connect(form_->searchButton, &QPushButton::clicked, this, &ServicesTab::refillOrders);
    connect(form_->numberEdit, &QLineEdit::returnPressed, this, &ServicesTab::refillOrders);
    connect(form_->phoneEdit, &QLineEdit::returnPressed, this, &ServicesTab::refillOrders);
    connect(form_->yearSpin, &QSpinBox::valueChanged, this, &ServicesTab::refillOrders);
    connect(form_->allYearsBox, &QCheckBox::toggled, this, &ServicesTab::refillOrders);
    // `activated` fires only on a choice by the user, not on changes made by the code.
    for (QComboBox* b : {form_->quarterBox, form_->typeBox, form_->statusFilterBox})
        connect(b, &QComboBox::activated, this, &ServicesTab::refillOrders);
    connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ServicesTab::orderSelected);
    connect(v, &QTableView::doubleClicked, this, [this] { openOrder(selectedOrderId()); });
    connect(v, &QWidget::customContextMenuRequested, this, &ServicesTab::ordersMenu);
    connect(form_->newButton, &QPushButton::clicked, this, &ServicesTab::newOrder);
    connect(form_->applyButton, &QPushButton::clicked, this, &ServicesTab::applyStatus);
    connect(form_->autoPayButton, &QPushButton::clicked, this, [this] {
        // Automatic payment may be unavailable, in which case the user is told and nothing runs.
        if (!OrderPayment().autoPayOrders) {
            ui_.notify(OrderText::InfoTitle, OrderText::PaymentUnavailable);
            return;
        }
        OrderContext c{db_, session_, clock_, ui_};
        OrderPayment().autoPayOrders(c);
        refillOrders();
    });

    // Works sub-tab.
    QTableWidget* w = form_->looseWorks;
    w->setColumnCount(8);
    w->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("Наименование услуги"), QStringLiteral("Кол-во"),
                                  QStringLiteral("Стоимость"), QStringLiteral("Сумма"), QStringLiteral("Доп.инф."),
                                  QStringLiteral("Дата"), QStringLiteral("Внёс")});
    w->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->verticalHeader()->hide();
    w->horizontalHeader()->setSectionResizeMode(LName, QHeaderView::Stretch);
    form_->rateEdit->setText(settings_.rate(SettingKey::VatRate).toText());
    connect(form_->worksClientButton, &QToolButton::clicked, this, &ServicesTab::pickWorksClient);
    // Item data is the client id; the blank first item has 0 and is ignored.
    connect(form_->debtorsBox, &QComboBox::activated, this, [this](int i) {
        const int id = form_->debtorsBox->itemData(i).toInt();
        if (id != 0)
            setWorksClient(id, ClientDisplayName(db_, id));
    });
    // Only changes in the id column, which carries the check boxes, recompute the ticked sum. The
    // fill blocks these signals.
    connect(w, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == LId)
            updateTickedSum();
    });
    // The editors follow the selected work. Rows are filled in `loose_` order, so the row number
    // indexes `loose_`.
    connect(w, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = form_->looseWorks->currentRow();
        if (row < 0 || row >= loose_.size())
            return;
        const LooseWork& l = loose_[row];
        form_->serviceEdit->setText(l.name);
        form_->quantitySpin->setValue(l.quantity);
        form_->priceEdit->setText(l.price.toText(2));
        form_->noteEdit->setText(l.note);
    });
    connect(form_->tickAllBox, &QCheckBox::clicked, this, [this](bool on) {
        // Signals are blocked while every box is set, so the sum is computed once afterwards
        // instead of once per row.
        QSignalBlocker block(form_->looseWorks);
        for (int i = 0; i < form_->looseWorks->rowCount(); ++i)
            form_->looseWorks->item(i, LId)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        updateTickedSum();
    });
    // The label shows price times quantity to two decimals, for example 12.50 × 3 gives "Сумма:
    // 37.50".
    auto showWorkSum = [this] {
        form_->workSumLabel->setText(QStringLiteral("Сумма: ")
                                     + (ParseDecimal(form_->priceEdit->text()) * form_->quantitySpin->value()).toText(2));
    };
    connect(form_->quantitySpin, &QSpinBox::valueChanged, this, showWorkSum);
    connect(form_->priceEdit, &QLineEdit::textChanged, this, showWorkSum);
    connect(form_->applyWorkButton, &QPushButton::clicked, this, [this] {
        // The selected work is updated, or a new one is made when none is selected (id 0).
        applyWork(selectedLooseWork(), form_->serviceEdit->text(), form_->priceEdit->text(), form_->rateEdit->text(),
                  form_->quantitySpin->value(), form_->noteEdit->text());
    });
    connect(form_->newWorkButton, &QToolButton::clicked, this, &ServicesTab::newLooseWork);
    connect(form_->serviceButton, &QToolButton::clicked, this, [this] {
        if (worksClient_ == 0) {
            ui_.information(OrderText::InfoTitle, OrderText::NoClient);
            return;
        }
        // A catalogue pick replaces the name and price but keeps the quantity, rate and note from
        // the editors.
        const std::optional<ServiceRow> s = services_->choose();
        if (!s)
            return;
        applyWork(selectedLooseWork(), s->name, s->price.toText(2), form_->rateEdit->text(), form_->quantitySpin->value(),
                  form_->noteEdit->text());
    });
    connect(form_->deleteWorkButton, &QPushButton::clicked, this, &ServicesTab::deleteLooseWork);
    connect(form_->makeOrderButton, &QPushButton::clicked, this, &ServicesTab::makeOrder);
    connect(form_->addToOrderButton, &QPushButton::clicked, this, &ServicesTab::addToOrder);
    connect(form_->subTabs, &QTabWidget::currentChanged, this, [this](int) {
        // Switching sub-tabs re-signals this tab's activation so the status line is refreshed;
        // switching to works re-reads the debtors.
        if (main_)
            emit main_->tabActivated(TabServices);
        if (!ordersSubTabActive())
            fillDebtors();
    });

    if (main_) {
        connect(main_, &TForm1::tabActivated, this, [this](int t) {
            // The status line goes to the main window only when this tab becomes active.
            if (t == TabServices)
                updateStatusLine();
        });
        main_->setHandler(QStringLiteral("Ctrl+1"), [this] {
            // Both shortcuts act only on this tab and first switch to the works sub-tab, index 1.
            if (main_->activeTab() == TabServices) {
                form_->subTabs->setCurrentIndex(1);
                pickWorksClient();
            }
        });
        main_->setHandler(QStringLiteral("Ctrl+2"), [this] {
            if (main_->activeTab() == TabServices) {
                form_->subTabs->setCurrentIndex(1);
                newLooseWork();
            }
        });
        main_->setHandler(QStringLiteral("Услуги"), [this] { showCatalogue(); });
        // Each shared command keeps the handler it replaces. While another tab is active, that
        // previous handler runs instead; the destructor puts it back.
        previousTn2_ = main_->handler(Command::PrintTn2);
        main_->setHandler(Command::PrintTn2, [this] {
            if (main_->activeTab() == TabServices)
                printWaybill();
            else if (previousTn2_)
                previousTn2_();
        });
        previousExcel_ = main_->handler(Command::ToExcel);
        main_->setHandler(Command::ToExcel, [this] {
            if (main_->activeTab() == TabServices)
                toExcel();
            else if (previousExcel_)
                previousExcel_();
        });
        previousEInvoice_ = main_->handler(Command::ExportEInvoice);
        main_->setHandler(Command::ExportEInvoice, [this] {
            if (main_->activeTab() == TabServices) {
                // Needs both the export callback and a selected order; otherwise the command does
                // nothing on this tab.
                if (exportEInvoice && selectedOrderId() != 0)
                    exportEInvoice(selectedOrderId());
            } else if (previousEInvoice_) {
                previousEInvoice_();
            }
        });
    }
    if (list_)
        list_->setModeAction(OrderMode, [this](TFSpis& l, int row) {
            // The order id is read from column 0 of the list window's row. The main window then
            // switches to this tab and its orders sub-tab before the order opens.
            const int id = l.cell(row, 0).toInt();
            if (main_)
                main_->tabs()->setCurrentIndex(TabServices);
            form_->subTabs->setCurrentIndex(0);
            openOrder(id);
        });
    // The status line starts from the empty model; the orders are read on the first show.
    updateStatusLine();
}

ServicesTab::~ServicesTab()
{
    // The handlers set here capture `this`, so they are cleared or the previous ones restored
    // before the tab goes away.
    if (main_) {
        main_->setHandler(QStringLiteral("Ctrl+1"), {});
        main_->setHandler(QStringLiteral("Ctrl+2"), {});
        main_->setHandler(QStringLiteral("Услуги"), {});
        main_->setHandler(Command::PrintTn2, previousTn2_);
        main_->setHandler(Command::ToExcel, previousExcel_);
        main_->setHandler(Command::ExportEInvoice, previousEInvoice_);
    }
    if (list_)
        list_->setModeAction(OrderMode, {});
}

void ServicesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!filled_) { // the list is read when the tab is first shown, not at log-in
        filled_ = true;
        refillOrders();
        fillDebtors();
    }
}

bool ServicesTab::ordersSubTabActive() const { return form_->subTabs->currentIndex() == 0; }

int ServicesTab::selectedOrderId() const
{
    const QModelIndex i = form_->orders->currentIndex();
    // 0 when no row is current, which every caller treats as no order.
    return i.isValid() && i.row() < model_->rows().size() ? model_->rows()[i.row()].id : 0;
}

void ServicesTab::refillOrders()
{
    OrderFilter f;
    f.number = form_->numberEdit->text();
    // "Все" gives -1; the status entries give 0 upward.
    f.status = form_->statusFilterBox->currentIndex() - 1;
    f.clientType = form_->typeBox->currentIndex();
    f.quarter = form_->quarterBox->currentIndex();
    f.year = form_->yearSpin->value();
    f.allYears = form_->allYearsBox->isChecked();
    f.phone = form_->phoneEdit->text();
    try {
        QList<OrderRow> rows = RefillOrders(db_, f);
        std::optional<WaitScope> wait;
        // The wait indicator appears only after the query returns and only for more than 100 rows,
        // and covers just the model fill.
        if (rows.size() > 100)
            wait.emplace(ui_, OrderText::SearchWait);
        model_->setRows(std::move(rows));
    } catch (const DbError& e) {
        // On an error the previous rows stay in the list; the status line is still updated.
        ui_.error(OrderText::ErrorTitle, e.text());
    }
    updateStatusLine();
}

void ServicesTab::updateStatusLine()
{
    const OrderListTotals t = OrderListTotalsText(model_->rows());
    form_->countLabel->setText(t.count);
    form_->sumLabel->setText(t.sum);
    form_->debtLabel->setText(t.debt);
    if (main_ && main_->activeTab() == TabServices) {
        // Panels 0, 1 and 3 are written only while this tab is active; panel 2, the paid text, is
        // set by `orderSelected`.
        main_->setStatusPanel(0, t.count);
        main_->setStatusPanel(1, t.sum);
        main_->setStatusPanel(3, t.debt);
    }
}

void ServicesTab::orderSelected()
{
    const int id = selectedOrderId();
    if (id == 0)
        return;
    try {
        const std::optional<OrderDetails> d = LoadOrderDetails(db_, id);
        // When the order is not found, the editors keep the previous order's values.
        if (!d)
            return;
        form_->statusBox->setCurrentIndex(d->status);
        form_->clientIdEdit->setText(QString::number(d->clientId));
        // Without a payment date the box is unchecked and the editor shows today, ready to be
        // checked.
        form_->payDateBox->setChecked(d->paidDate.isValid());
        form_->payDateEdit->setDate(d->paidDate.isValid() ? d->paidDate : clock_.today());
        form_->paidLabel->setText(d->paidText);
        if (main_)
            main_->setStatusPanel(2, d->paidText);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::refreshRow(int orderId)
{
    try {
        // The row is replaced with a fresh read, selected again if listed, and its details
        // reloaded from the current selection.
        model_->updateRow(orderId, RefreshOrderRow(db_, orderId));
        const int row = model_->rowOf(orderId);
        if (row >= 0)
            form_->orders->selectRow(row);
        orderSelected();
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
    updateStatusLine();
}

void ServicesTab::openOrder(int orderId)
{
    // Id 0, from no selection or a failed `NewOrder`, opens nothing.
    if (orderId != 0)
        zakaz_->openOrder(orderId);
}

void ServicesTab::showCatalogue()
{
    // The catalogue is shown for browsing; the chosen service is discarded.
    services_->choose();
}

void ServicesTab::newOrder()
{
    try {
        OrderContext c{db_, session_, clock_, ui_};
        openOrder(NewOrder(c));
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::applyStatus()
{
    const int id = selectedOrderId();
    if (id == 0)
        return;
    try {
        OrderContext c{db_, session_, clock_, ui_};
        // A payment date is passed only when its box is checked.
        const std::optional<QDate> date =
            form_->payDateBox->isChecked() ? std::optional<QDate>(form_->payDateEdit->date()) : std::nullopt;
        ApplyOrderStatus(c, id, form_->statusBox->currentIndex(), date, card_);
        refreshRow(id);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::ordersMenu(const QPoint& at)
{
    const int id = selectedOrderId();
    if (id == 0)
        return;
    QMenu menu(this);
    QAction* pay = menu.addAction(QStringLiteral("Оплатить"));
    QAction* cancel = menu.addAction(QStringLiteral("Отменить оплату"));
    QAction* del = menu.addAction(QStringLiteral("Удалить"));
    QAction* chosen = menu.exec(form_->orders->viewport()->mapToGlobal(at));
    // A dismissed menu returns null and nothing runs.
    if (!chosen)
        return;
    try {
        OrderContext c{db_, session_, clock_, ui_};
        if (chosen == pay) {
            PayOrderFromList(c, id, card_);
            refreshRow(id);
        } else if (chosen == cancel) {
            CancelOrderPayment(c, id);
            refreshRow(id);
        } else if (chosen == del && DeleteOrder(c, id)) {
            refreshRow(id);
        }
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::printWaybill()
{
    if (!ordersSubTabActive())
        return;
    const int id = selectedOrderId();
    if (id == 0)
        return;
    try {
        // The waybill is printed only for orders of legal clients; other orders get a notice.
        if (OrderClientType(db_, id) != ClientLegal) {
            ui_.notify(OrderText::InfoTitle, OrderText::WaybillLegalOnly);
            return;
        }
        DocumentContext dc{db_, ui_, clock_, session_, programFolder_, !settings_.boolValue(SettingKey::NoVat), true};
        PrintOrderWaybill(dc, LoadOrderDoc(db_, id, dc.withVat));
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::toExcel()
{
    DocumentContext dc{db_, ui_, clock_, session_, programFolder_, !settings_.boolValue(SettingKey::NoVat), true};
    QList<ExportRow> rows;
    // The export follows the active sub-tab: the listed orders, or the loose works of the current
    // client. An empty payment date becomes an empty value.
    if (ordersSubTabActive()) {
        for (const OrderRow& r : model_->rows())
            rows.append({qint64(r.id), r.date, r.paidDate.isValid() ? ExportValue(r.paidDate) : ExportValue(), r.client,
                         OrderStatusName(r.status), r.total, r.paid, r.description});
        ExportList(dc, ExportSpecs::Orders(), rows);
        return;
    }
    for (const LooseWork& w : loose_)
        rows.append({w.date, w.name, Amount::fromInt(w.quantity), w.price, w.sum, w.note});
    ExportList(dc, ExportSpecs::WorkItems(), rows);
}

// ---- works sub-tab ----

void ServicesTab::pickWorksClient()
{
    if (!clients_)
        return;
    // The picker is filtered to legal clients, and the chosen client's type is still checked
    // against the database.
    const std::optional<ClientPick> p = clients_->pick(FilterLegalClients, worksClient_);
    if (!p)
        return;
    if (ClientType(db_, p->id) != ClientLegal) {
        ui_.information(OrderText::InfoTitle, OrderText::WorksLegalOnly);
        return;
    }
    setWorksClient(p->id, p->name);
}

void ServicesTab::setWorksClient(int clientId, const QString& name)
{
    worksClient_ = clientId;
    form_->worksClientEdit->setText(name);
    // Choosing a client always reloads its works and open orders.
    fillLooseWorks();
}

void ServicesTab::fillDebtors()
{
    try {
        form_->debtorsBox->clear();
        // A blank first entry with id 0, so no debtor is chosen until the user picks one.
        form_->debtorsBox->addItem(QString(), 0);
        for (const Debtor& d : Debtors(db_))
            form_->debtorsBox->addItem(d.text(), d.id);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::fillLooseWorks(int selectWorkId)
{
    QTableWidget* w = form_->looseWorks;
    // Signals stay blocked for the whole fill, so `itemChanged` does not recompute the sum for
    // each cell; it is done once at the end.
    QSignalBlocker block(w);
    try {
        // Without a client the works list and the open orders are empty. On an error `loose_` is
        // cleared, and the table follows it to zero rows.
        loose_ = worksClient_ ? LooseWorks(db_, worksClient_) : QList<LooseWork>{};
        form_->openOrdersBox->clear();
        if (worksClient_)
            for (int id : OpenOrdersOf(db_, worksClient_))
                form_->openOrdersBox->addItem(QString::number(id), id);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
        loose_.clear();
    }
    w->setRowCount(int(loose_.size()));
    for (int i = 0; i < loose_.size(); ++i) {
        const LooseWork& l = loose_[i];
        const QStringList cells{QString::number(l.id), l.name, QString::number(l.quantity), l.price.toText(2),
                                l.sum.toText(2), l.note, l.date.toString(QStringLiteral("dd.MM.yyyy")), l.user};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only the id cell is checkable, and every work starts unticked after a fill.
            if (c == LId) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            w->setItem(i, c, item);
        }
        // The work just saved is selected again, which also fills the editors from it.
        if (l.id == selectWorkId)
            w->selectRow(i);
    }
    // `setChecked` does not emit `clicked`, so resetting the tick-all box leaves the rows alone.
    form_->tickAllBox->setChecked(false);
    updateTickedSum();
}

QList<int> ServicesTab::tickedWorks() const
{
    QList<int> ids;
    // Bounded by both the table and `loose_`, in case their sizes differ.
    for (int i = 0; i < form_->looseWorks->rowCount() && i < loose_.size(); ++i)
        if (form_->looseWorks->item(i, LId)->checkState() == Qt::Checked)
            ids.append(loose_[i].id);
    return ids;
}

void ServicesTab::updateTickedSum()
{
    Amount sum;
    for (int i = 0; i < form_->looseWorks->rowCount() && i < loose_.size(); ++i)
        if (form_->looseWorks->item(i, LId)->checkState() == Qt::Checked)
            sum += loose_[i].sum;
    form_->tickAllBox->setText(TickedSumText(sum));
}

int ServicesTab::selectedLooseWork() const
{
    const int row = form_->looseWorks->currentRow();
    // A current row with nothing selected still counts as no work, so applying then makes a new
    // one.
    if (row < 0 || row >= loose_.size() || form_->looseWorks->selectedItems().isEmpty())
        return 0;
    return loose_[row].id;
}

void ServicesTab::applyWork(int workId, const QString& name, const QString& price, const QString& rate, int quantity,
                            const QString& note)
{
    if (worksClient_ == 0) {
        ui_.information(OrderText::InfoTitle, OrderText::NoClient);
        return;
    }
    // Empty price or rate counts as 0. The price is checked first, so when both fail the message
    // names the price.
    const std::optional<Amount> p = Amount::parse(price.isEmpty() ? QStringLiteral("0") : price);
    const std::optional<Amount> r = Amount::parse(rate.isEmpty() ? QStringLiteral("0") : rate);
    if (!p || !r) {
        ui_.information(OrderText::InfoTitle, !p ? OrderText::BadPrice : OrderText::BadRate);
        return;
    }
    WorkInput in;
    in.workId = workId;
    in.clientId = worksClient_;
    in.name = name;
    in.price = *p;
    in.rate = *r;
    in.quantity = quantity;
    in.note = note;
    try {
        OrderContext c{db_, session_, clock_, ui_};
        const std::optional<int> id = SaveWork(c, in);
        // Reselects the work `SaveWork` returns, falling back to `workId` when it returns nothing.
        fillLooseWorks(id.value_or(workId));
        // The debtors list is re-read after every change to works.
        fillDebtors();
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::newLooseWork()
{
    if (worksClient_ == 0) {
        ui_.information(OrderText::InfoTitle, OrderText::NoClient);
        return;
    }
    const std::optional<ServiceRow> s = services_->choose();
    if (s)
        applyWork(0, s->name, s->price.toText(2), settings_.rate(SettingKey::VatRate).toText(), 1, QString());
}

void ServicesTab::deleteLooseWork()
{
    const int id = selectedLooseWork();
    if (id == 0)
        return;
    try {
        OrderContext c{db_, session_, clock_, ui_};
        DeleteWork(c, id, 0);
        fillLooseWorks();
        fillDebtors();
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::makeOrder()
{
    try {
        OrderContext c{db_, session_, clock_, ui_};
        // The works are reloaded whatever the result. Only when an order comes back does the tab
        // switch to orders, refill, select it and open it.
        const std::optional<int> id = MakeOrderFromWorks(c, worksClient_, tickedWorks());
        fillLooseWorks();
        fillDebtors();
        if (!id)
            return;
        form_->subTabs->setCurrentIndex(0);
        refillOrders();
        refreshRow(*id);
        openOrder(*id);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void ServicesTab::addToOrder()
{
    // Item data is the order id; an empty box gives an invalid value, which `toInt` turns into 0.
    const int order = form_->openOrdersBox->currentData().toInt();
    if (order == 0)
        return;
    try {
        OrderContext c{db_, session_, clock_, ui_};
        AddWorksToOrder(c, worksClient_, order, tickedWorks());
        fillLooseWorks();
        fillDebtors();
        refreshRow(order);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}
