/*
 * Shows one year's baskets in a table and lets the user open, edit, pay, cancel and delete them.
 * BasketRegisterModel holds the rows that RegisterList returns and colours each one by
 * BasketRegisterColour, using the configured payment-state colours. TSpisKorzina gathers the year,
 * client and search filters into a BasketRegisterFilter and reloads the whole list through
 * fillList, or one row through refreshRow. selected() copies the current row into the edit fields,
 * and every action reads the basket id back from the id field. Work done outside the register,
 * such as opening a basket, picking a client or paying, goes through the std::function members; an
 * unset callback is skipped or its menu entry disabled.
 */
#include "sales/ui/basket_register_window.h"
#include "bank/payment_texts.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "sales/list_sort.h"
#include "sales/sale.h"
#include "sales/texts.h"
#include "ui_basket_register_window.h"
#include "warehouse/waybills.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

// Rows past the end of rows_ give an empty value, so a stale index from the view cannot read out
// of range.
QVariant BasketRegisterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const BasketRegisterRow& r = rows_[index.row()];
    if (role == Qt::DisplayRole)
        return r.text(index.column());
    if (role == Qt::BackgroundRole) {
        // White is fixed. The other three colours come from colours_, which fillList refreshes
        // from the settings on every load.
        switch (BasketRegisterColour(r)) {
        case BasketRowColour::White: return QColor(Qt::white);
        case BasketRowColour::Green: return QColor(QRgb(PaymentStateColour(PaymentState::Paid, colours_)));
        case BasketRowColour::Yellow: return QColor(QRgb(PaymentStateColour(PaymentState::PartPaid, colours_)));
        case BasketRowColour::Red: return QColor(QRgb(PaymentStateColour(PaymentState::Unpaid, colours_)));
        }
    }
    // Columns 3 and 4 are right-aligned; every other column uses the view's default alignment.
    if (role == Qt::TextAlignmentRole && (index.column() == 3 || index.column() == 4))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant BasketRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return BasketRegisterHeaders().value(section);
    return {};
}

TSpisKorzina::TSpisKorzina(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                           Settings& settings, QWidget* parent)
    : QDialog(parent), db_(db), session_(session), clock_(serverClock), ui_(ui), settings_(settings),
      form_(std::make_unique<Ui::TSpisKorzina>()), model_(new BasketRegisterModel(this))
{
    form_->setupUi(this);
    setWindowModality(Qt::WindowModal);
    form_->list->setModel(model_);
    form_->list->setSelectionBehavior(QAbstractItemView::SelectRows);
    form_->list->setSelectionMode(QAbstractItemView::SingleSelection);
    form_->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form_->list->verticalHeader()->hide();
    form_->list->verticalHeader()->setDefaultSectionSize(22);
    form_->list->horizontalHeader()->setSectionsClickable(true);
    form_->list->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    form_->list->installEventFilter(this);
    form_->IDNomFind->installEventFilter(this);
    // Index i of the status box holds status BasketFree + i. selected() sets the index from the
    // row's status and apply() sends the index back as the status, so this order must match the
    // status values.
    for (int s = BasketFree; s <= BasketClosed; ++s)
        form_->statusBox->addItem(BasketStatusName(s));
    // The default year comes from the workstation's date. The paid-date default in selected() uses
    // the server clock instead.
    form_->YearKorzsp->setValue(QDate::currentDate().year());
    // Does nothing while autoPayInvoices is unset. Afterwards the list is reloaded with the same
    // basket still selected.
    connect(form_->autoPayButton, &QPushButton::clicked, this, [this] {
        if (!autoPayInvoices)
            return;
        autoPayInvoices(form_->YearKorzsp->value());
        fillList(currentId());
    });

    // loading_ stops the reload while showOn or add set the year themselves; they call fillList
    // once with the wanted id instead.
    connect(form_->YearKorzsp, &QSpinBox::valueChanged, this, [this] {
        if (!loading_)
            fillList();
    });
    connect(form_->searchButton, &QPushButton::clicked, this, [this] { fillList(); });
    connect(form_->IDNomFind, &QLineEdit::returnPressed, this, [this] { fillList(); });
    // The current filter is passed as the preselected client. If the name lookup fails, the old
    // name stays on screen but the new filter is still applied.
    connect(form_->pickClientButton, &QToolButton::clicked, this, [this] {
        if (!pickClient)
            return;
        if (const std::optional<int> id = pickClient(clientFilter_)) {
            clientFilter_ = *id;
            form_->clientId->setText(QString::number(*id));
            try {
                form_->clientName->setText(db_.scalar(QStringLiteral("SELECT organization FROM klients WHERE id=?"), {*id}).toString());
            } catch (const DbError&) {
            }
            fillList();
        }
    });
    // Also clears the search text, so the list goes back to the whole year.
    connect(form_->clearClientButton, &QToolButton::clicked, this, [this] {
        clientFilter_ = 0;
        form_->clientId->clear();
        form_->clientName->clear();
        form_->IDNomFind->clear();
        fillList();
    });
    // Every click flips the shared direction, even on a switch to another column. The sort itself
    // is done by RegisterList through the filter, not by the model.
    connect(form_->list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        ascending_ = ToggleSharedSortDirection(); // one direction for all registers
        sortColumn_ = column;
        fillList(currentId());
    });
    connect(form_->list, &QTableView::doubleClicked, this, &TSpisKorzina::choose);
    connect(form_->list, &QWidget::customContextMenuRequested, this, &TSpisKorzina::showContextMenu);
    connect(form_->okButton, &QPushButton::clicked, this, &TSpisKorzina::choose);
    connect(form_->addButton, &QPushButton::clicked, this, &TSpisKorzina::add);
    connect(form_->applyButton, &QPushButton::clicked, this, &TSpisKorzina::apply);
    connect(form_->paidCheck, &QCheckBox::toggled, form_->paidDateEdit, &QWidget::setEnabled);
}

TSpisKorzina::~TSpisKorzina() = default;

BasketContext TSpisKorzina::ctx()
{
    return BasketContext{db_, session_, clock_, ui_};
}

void TSpisKorzina::showOn(int year, int id)
{
    // Blocks the valueChanged handler so the list is loaded only once, with id selected.
    loading_ = true;
    if (year > 0)
        form_->YearKorzsp->setValue(year);
    loading_ = false;
    fillList(id);
    show();
    raise();
    activateWindow();
}

int TSpisKorzina::currentId() const
{
    // An empty or non-numeric id field gives 0, which every action treats as "nothing selected".
    return form_->idEdit->text().toInt();
}

// Builds the filter from the screen and replaces all rows. On a database error the old rows,
// selection and labels stay as they were.
void TSpisKorzina::fillList(int id)
{
    BasketRegisterFilter f;
    f.year = form_->YearKorzsp->value();
    f.clientId = clientFilter_;
    f.search = form_->IDNomFind->text();
    f.sortColumn = sortColumn_;
    f.ascending = ascending_;
    QList<BasketRegisterRow> rows;
    try {
        rows = RegisterList(db_, f);
    } catch (const DbError& e) {
        ui_.error(BasketText::RegisterCaption, e.text());
        return; // the list stays as it was
    }
    // The id field is cleared because the previous selection is lost when the rows are replaced.
    form_->idEdit->clear();
    model_->setColours(settings_.statusColours());
    model_->setRows(std::move(rows));
    form_->debtsLabel->setText(BasketDebtsText(BasketDebts(model_->rows())));
    form_->paymentsLabel->clear();
    // Connected on every fill. UniqueConnection keeps it to one connection, because setModel runs
    // only once and the selection model stays the same object.
    connect(form_->list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TSpisKorzina::selected,
            Qt::UniqueConnection);
    form_->list->resizeColumnsToContents();
    // rowOf(0) or an id missing from the new rows gives -1, and then nothing is selected.
    if (const int row = model_->rowOf(id); row >= 0) {
        form_->list->selectRow(row);
        form_->list->scrollTo(model_->index(row, 0));
    }
}

// Re-reads a single basket after an edit. Nothing changes if the basket no longer exists or is not
// in the current list, for example when it has been filtered out.
void TSpisKorzina::refreshRow(int id)
{
    try {
        if (const std::optional<BasketRegisterRow> r = RegisterRow(db_, id)) {
            if (model_->rowOf(id) < 0)
                return;
            model_->replaceRow(*r);
            // The row is looked up again after replaceRow, so the selection follows the replaced
            // row wherever it is now.
            const int row = model_->rowOf(id);
            form_->list->selectRow(row);
            form_->list->scrollTo(model_->index(row, 0));
            // Called directly so the edit fields and payment text show the re-read values.
            selected();
        }
    } catch (const DbError& e) {
        ui_.error(BasketText::RegisterCaption, e.text());
    }
}

void TSpisKorzina::selected()
{
    const QModelIndex i = form_->list->currentIndex();
    // Without a valid current row only the id field is cleared; the other fields keep their last
    // values, while actions see id 0.
    if (!i.isValid() || i.row() >= model_->rows().size()) {
        form_->idEdit->clear();
        return;
    }
    const BasketRegisterRow& r = model_->rows()[i.row()];
    form_->idEdit->setText(QString::number(r.id));
    form_->nameEdit->setText(r.name);
    // A waybill stored as "0" is shown as empty.
    form_->ttnEdit->setText(r.ttn == QStringLiteral("0") ? QString() : r.ttn);
    form_->dateEdit->setDate(r.date);
    form_->paidCheck->setChecked(r.paidDate.isValid());
    form_->paidDateEdit->setEnabled(r.paidDate.isValid());
    // With no paid date, the date field is preset to the server's today, ready for the user to
    // tick the box.
    form_->paidDateEdit->setDate(r.paidDate.isValid() ? r.paidDate : clock_.today());
    // A status outside 0..3 is shown as the first entry.
    form_->statusBox->setCurrentIndex(r.status >= 0 && r.status <= 3 ? r.status : 0);
    try {
        form_->paymentsLabel->setText(BasketPaymentsText(db_, r.id));
    } catch (const DbError& e) {
        form_->paymentsLabel->clear();
        ui_.error(BasketText::RegisterCaption, e.text());
    }
}

// Hides the dialog instead of closing it, so its filters and list are still there when it is shown
// again.
void TSpisKorzina::choose()
{
    const int id = currentId();
    if (id == 0)
        return;
    if (openBasket)
        openBasket(id);
    hide();
}

// CreateBasketRow returns 0 when it refuses. Otherwise the year is switched to the new basket's
// year so the new row is in the list and can be selected.
void TSpisKorzina::add()
{
    const QDate date = form_->dateEdit->date();
    BasketContext c = ctx();
    const int id = CreateBasketRow(c, form_->nameEdit->text(), date);
    if (id == 0)
        return;
    loading_ = true;
    form_->YearKorzsp->setValue(date.year());
    loading_ = false;
    fillList(id);
}

void TSpisKorzina::apply()
{
    const int id = currentId();
    if (id == 0)
        return;
    BasketContext c = ctx();
    // An unticked box sends nullopt, which RegisterApply receives as "no paid date".
    const std::optional<QDate> paid = form_->paidCheck->isChecked() ? std::optional<QDate>(form_->paidDateEdit->date())
                                                                     : std::nullopt;
    if (RegisterApply(c, id, form_->nameEdit->text(), form_->dateEdit->date(), form_->statusBox->currentIndex(), paid))
        refreshRow(id);
}

// After deletion the row is removed locally without reloading, and the debts label is recomputed
// from the rows that remain.
void TSpisKorzina::remove()
{
    const int id = currentId();
    if (id == 0)
        return;
    BasketContext c = ctx();
    if (!RegisterDelete(c, id))
        return;
    model_->removeId(id);
    form_->idEdit->clear();
    form_->debtsLabel->setText(BasketDebtsText(BasketDebts(model_->rows())));
    if (basketDeleted)
        basketDeleted(id);
}

// Filters by the selected basket's client. A basket without a client (0) clears the filter, and
// all baskets of the year are shown.
void TSpisKorzina::onlyTheirs()
{
    const int id = currentId();
    if (id == 0)
        return;
    try {
        const auto [client, name] = BasketClientOf(db_, id);
        clientFilter_ = client;
        form_->clientId->setText(client ? QString::number(client) : QString());
        form_->clientName->setText(name);
    } catch (const DbError& e) {
        ui_.error(BasketText::RegisterCaption, e.text());
        return;
    }
    fillList(id);
}

// After a successful cancellation only this row is re-read, then the program is told through
// saleCancelled.
void TSpisKorzina::cancelSale()
{
    const int id = currentId();
    if (id == 0)
        return;
    BasketContext c{db_, session_, clock_, ui_};
    if (!CancelFromRegister(c, id))
        return;
    refreshRow(id);
    if (saleCancelled)
        saleCancelled(id);
}

// Entries are disabled when no basket is selected or their callback is unset. "Открыть", "Отменить
// оплату" and "Удалить" only need a selection.
void TSpisKorzina::showContextMenu(const QPoint& pos)
{
    const bool selected = currentId() != 0;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Открыть"), this, &TSpisKorzina::choose)->setEnabled(selected);
    menu.addAction(QStringLiteral("Только их счета"), this, &TSpisKorzina::onlyTheirs)->setEnabled(selected);
    menu.addAction(QStringLiteral("Привязать клиента"), this, [this] {
            const int id = currentId();
            if (bindClient)
                bindClient(id);
            // The row is re-read even when bindClient did nothing, so the register shows the
            // database's current state.
            refreshRow(id);
        })
        ->setEnabled(selected && bool(bindClient));
    menu.addAction(QStringLiteral("Оплатить"), this, &TSpisKorzina::pay)->setEnabled(selected && bool(payInvoice));
    menu.addAction(QStringLiteral("Отменить оплату"), this, &TSpisKorzina::cancelSale)->setEnabled(selected);
    menu.addAction(QStringLiteral("Выгрузить в ЭСчФ"), this, [this] {
            if (exportInvoice)
                exportInvoice(currentId());
        })
        ->setEnabled(selected && bool(exportInvoice));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Удалить"), this, &TSpisKorzina::remove)->setEnabled(selected);
    menu.exec(form_->list->viewport()->mapToGlobal(pos));
}

// Enter in the list opens the current basket. Down in the search field moves focus to the list and
// selects the first row, but only when there are rows.
bool TSpisKorzina::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == form_->list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            choose();
            return true;
        }
        if (watched == form_->IDNomFind && key->key() == Qt::Key_Down && model_->rowCount() > 0) {
            form_->list->setFocus();
            form_->list->selectRow(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Refuses payment locally when the row has no client. The check is skipped if the basket is not in
// the current list, leaving it to payInvoice.
void TSpisKorzina::pay()
{
    const int id = currentId();
    if (id == 0 || !payInvoice)
        return;
    const int row = model_->rowOf(id);
    if (row >= 0 && model_->rows().at(row).clientId == 0) {
        ui_.information(BasketText::RegisterCaption, PaymentText::InvoiceNeedsClient);
        return;
    }
    // The row is refreshed and invoicePaid is called only when payInvoice reports that something
    // was paid.
    if (payInvoice(id)) {
        refreshRow(id);
        if (invoicePaid)
            invoicePaid(id);
    }
}
