/*
 * Runs the counterparty register dialog: a paged search list from ClientListModel beside a form
 * for one counterparty. The form is tied to currentId_. Choosing a row loads the stored record
 * into the form through selectClient. Selections made by code set loading_, so the view's
 * currentRowChanged handler does not load the form as well. Saving, deleting and card binding go
 * through the counterparties functions, then the search reruns so the list and the form stay on
 * the same id. pick turns the dialog into a modal chooser that returns the selected counterparty
 * as stored, and showDebts fills a shared list window with the debt report.
 */
#include "counterparties/ui/clients_window.h"

#include "ui_clients_window.h"

#include "core/interaction.h"
#include "core/session.h"
#include "counterparties/debts.h"
#include "counterparties/discount_cards.h"
#include "counterparties/texts.h"
#include "counterparties/ui/client_list_model.h"
#include "db/connection.h"
#include "core/rights.h"
#include "shell/ui/list_window.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

namespace {

// Account and BIC: Latin capitals and digits only; Cyrillic look-alikes typed with the
// Russian layout on become their Latin twins as they are typed.
class BankCodeValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Normalises both the text before the cursor and the whole text. The cursor is then placed
    // after as many characters as the normalised prefix holds, so it stays behind the same
    // character. Text that is still not a bank code rejects the keystroke.
    State validate(QString& input, int& pos) const override
    {
        const QString before = NormalizeBankCode(input.left(pos));
        const QString all = NormalizeBankCode(input);
        if (!IsBankCode(all))
            return Invalid;
        input = all;
        pos = int(before.size());
        return Acceptable;
    }
    // Applies the same normalisation when editing finishes.
    void fixup(QString& input) const override { input = NormalizeBankCode(input); }
};

} // namespace

Tklients::Tklients(Database& db, const Session& session, Interaction& ui, ActiveDiscountCard& card, const Clock& clock,
                   TFSpis* list, QWidget* parent)
    : QDialog(parent),
      ui_(new Ui::Tklients),
      db_(db),
      session_(session),
      interaction_(ui),
      card_(card),
      clock_(clock),
      list_(list),
      model_(new ClientListModel(db, this))
{
    ui_->setupUi(this);
    // The combo is editable, so its text gets the same length limit as the other text fields.
    ui_->basisCombo->lineEdit()->setMaxLength(ClientFieldLimit::Text);
    // Index -1 starts the basis empty instead of on its first item.
    ui_->basisCombo->setCurrentIndex(-1);
    // The type combo's index is the type minus one, so a new entry starts as a legal entity.
    ui_->typeCombo->setCurrentIndex(ClientLegal - 1);
    ui_->sexCombo->setCurrentIndex(1);
    for (QLineEdit* code : {ui_->accountEdit, ui_->bicEdit}) {
        // Each validator is parented to its edit, so it is deleted along with the edit.
        code->setValidator(new BankCodeValidator(code));
        code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    }

    QTableView* view = ui_->clientView;
    view->setModel(model_);
    view->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setColumnWidth(ClientColumnId, 60);
    view->setColumnWidth(ClientColumnFio, 200);
    view->setColumnWidth(ClientColumnPhone, 130);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Organization, descending, is the starting sort; currentQuery reads it back from the header.
    header->setSortIndicator(ClientColumnOrganization, Qt::DescendingOrder);
    // A sort change reruns the search, keeping the shown counterparty selected without reloading
    // the form.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { runSearch(currentId_, false); });
    model_->setErrorHandler([this](const QString& text) { interaction_.error(ClientText::RegisterCaption, text); });

    auto* debts = new QAction(ClientText::DebtsCommand, view);
    debts->setObjectName(QStringLiteral("debtsAction"));
    view->addAction(debts);
    connect(debts, &QAction::triggered, this, &Tklients::showDebts);

    // Rows selected by code set loading_, and this handler skips them; only a user's selection
    // loads the form here.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (loading_ || !current.isValid())
                    return;
                selectClient(model_->idAt(current.row()));
            });
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            ok();
    });
    // Filters the search edit's Down key, Enter in the list, and clicks on the list's empty area.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    ui_->searchEdit->installEventFilter(this);

    connect(ui_->searchButton, &QPushButton::clicked, this, &Tklients::search);
    connect(ui_->searchEdit, &QLineEdit::returnPressed, this, &Tklients::search);
    connect(ui_->typeFilterCombo, &QComboBox::currentIndexChanged, this, [this] { search(); });
    connect(ui_->typeCombo, &QComboBox::currentIndexChanged, this, [this] { applyTypeToFields(); });
    connect(ui_->addButton, &QPushButton::clicked, this, &Tklients::add);
    connect(ui_->saveButton, &QPushButton::clicked, this, &Tklients::save);
    connect(ui_->resetButton, &QPushButton::clicked, this, &Tklients::reset);
    connect(ui_->deleteButton, &QPushButton::clicked, this, &Tklients::removeClient);
    connect(ui_->bindCardButton, &QPushButton::clicked, this, &Tklients::bindCard);
    connect(ui_->okButton, &QPushButton::clicked, this, &Tklients::ok);

    // Sets the fields' enabled state for the starting type.
    applyTypeToFields();
    updateBindCard();
}

Tklients::~Tklients()
{
    delete ui_;
}

TFSpis* Tklients::listWindow()
{
    // Created on first use and parented to the dialog, then reused by every later debt report.
    if (!list_)
        list_ = new TFSpis(this);
    return list_;
}

void Tklients::showError(const DbError& e)
{
    interaction_.error(ClientText::RegisterCaption, e.text());
}

ClientSearchQuery Tklients::currentQuery() const
{
    const QHeaderView* header = ui_->clientView->horizontalHeader();
    ClientSearchQuery q;
    q.typeFilter = typeFilter();
    q.text = ui_->searchEdit->text();
    // The sort column and direction come from the header's indicator.
    q.sortColumn = header->sortIndicatorSection();
    q.descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    return q;
}

void Tklients::setTypeFilter(int filter)
{
    // The blocker stops this change from triggering a search. A value outside the filter range
    // falls back to index 0.
    const QSignalBlocker quiet(ui_->typeFilterCombo);
    ui_->typeFilterCombo->setCurrentIndex(filter >= FilterAllClients && filter <= FilterLegalClients ? filter : 0);
}

int Tklients::typeFilter() const
{
    return ui_->typeFilterCombo->currentIndex();
}

void Tklients::setNewEntryType(int type)
{
    // Any type other than ClientLegal maps to index 0.
    ui_->typeCombo->setCurrentIndex(type == ClientLegal ? 1 : 0);
}

void Tklients::setSearchText(const QString& text)
{
    ui_->searchEdit->setText(text);
}

void Tklients::runSearch(int selectId, bool load)
{
    // loading_ stays set across the reset and the paging in rowOfId, so the selection changes
    // these cause do not load the form.
    searchedOnce_ = true;
    loading_ = true;
    try {
        model_->search(currentQuery());
        const int row = selectId != 0 ? model_->rowOfId(selectId) : -1;
        if (row >= 0) {
            // With load set, the form is loaded from the database; otherwise only the list follows
            // the id.
            if (load) {
                loading_ = false;
                selectRowQuietly(row);
                selectClient(selectId);
            } else {
                selectRowQuietly(row);
            }
        }
    } catch (const DbError& e) {
        // loading_ is cleared below whether or not the search failed.
        showError(e);
    }
    loading_ = false;
}

void Tklients::clientSearch(int preselectId)
{
    runSearch(preselectId, true);
}

void Tklients::search()
{
    runSearch(0, false);
    ui_->searchEdit->selectAll();
    ui_->searchEdit->setFocus();
    // A search from the user selects its first row and loads it into the form.
    if (model_->rowCount() > 0) {
        selectRowQuietly(0);
        selectClient(model_->idAt(0));
    }
}

void Tklients::selectRowQuietly(int row)
{
    // The previous loading_ value is restored, so a call made inside runSearch keeps the flag set.
    const bool was = loading_;
    loading_ = true;
    const QModelIndex index = model_->index(row, 0);
    ui_->clientView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_->clientView->scrollTo(index);
    loading_ = was;
}

void Tklients::clearListSelection()
{
    const bool was = loading_;
    loading_ = true;
    ui_->clientView->selectionModel()->clearSelection();
    // NoUpdate clears the current index without selecting anything.
    ui_->clientView->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    loading_ = was;
}

void Tklients::selectClient(int id)
{
    // Id 0 is ignored, so an empty list changes nothing.
    if (id == 0)
        return;
    std::optional<ClientRecord> record;
    try {
        record = LoadClient(db_, id);
    } catch (const DbError& e) {
        // The form keeps the counterparty it shows, under its own id; the list follows it.
        showError(e);
        // Puts the list back on currentId_, or clears the selection when that row is not loaded.
        const int row = model_->loadedRowOfId(currentId_);
        if (row >= 0)
            selectRowQuietly(row);
        else
            clearListSelection();
        return;
    }
    if (!record) {
        // A missing record leaves the form as it was.
        interaction_.information(ClientText::RegisterCaption, ClientText::ClientGone);
        return;
    }
    setFormRecord(*record);
    // loadedType_ holds the stored type, so the bind button follows the saved record rather than
    // the type combo.
    loadedType_ = record->typeClient;
    updateBindCard();
}

void Tklients::setCurrentId(int id)
{
    currentId_ = id;
    // Id 0 shows an empty field rather than "0".
    ui_->idEdit->setText(id == 0 ? QString() : QString::number(id));
}

ClientRecord Tklients::formRecord() const
{
    ClientRecord r;
    r.id = currentId_;
    // Index plus one undoes the type-minus-one mapping used for the combo.
    r.typeClient = ui_->typeCombo->currentIndex() + 1;
    // With no selection (-1) the sex counts as 1. setFormRecord shows any nonzero sex at index 1.
    r.sex = ui_->sexCombo->currentIndex() < 0 ? 1 : ui_->sexCombo->currentIndex();
    r.fio = ui_->fioEdit->text();
    r.doljn = ui_->doljnEdit->text();
    r.organization = ui_->organizationEdit->text();
    r.rashet = ui_->accountEdit->text();
    r.unn = ui_->unpEdit->text();
    r.bic = ui_->bicEdit->text();
    r.okpo = ui_->okpoEdit->text();
    r.adres = ui_->addressEdit->text();
    r.phone = ui_->phoneEdit->text();
    r.bank = ui_->bankEdit->text();
    r.dopinf = ui_->noteEdit->text();
    r.naosnovanii = ui_->basisCombo->currentText();
    return r;
}

void Tklients::setFormRecord(const ClientRecord& r)
{
    setCurrentId(r.id);
    ui_->typeCombo->setCurrentIndex(r.typeClient == ClientLegal ? 1 : 0);
    ui_->sexCombo->setCurrentIndex(r.sex == 0 ? 0 : 1);
    ui_->fioEdit->setText(r.fio);
    ui_->doljnEdit->setText(r.doljn);
    ui_->organizationEdit->setText(r.organization);
    ui_->accountEdit->setText(r.rashet);
    ui_->unpEdit->setText(r.unn);
    ui_->bicEdit->setText(r.bic);
    ui_->okpoEdit->setText(r.okpo);
    ui_->addressEdit->setText(r.adres);
    ui_->phoneEdit->setText(r.phone);
    ui_->bankEdit->setText(r.bank);
    ui_->noteEdit->setText(r.dopinf);
    // setEditText because the basis may be free text that is not one of the items.
    ui_->basisCombo->setEditText(r.naosnovanii);
    // Called directly because setCurrentIndex to the same index emits no currentIndexChanged.
    applyTypeToFields();
}

void Tklients::applyTypeToFields()
{
    const bool legal = ui_->typeCombo->currentIndex() == ClientLegal - 1;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->doljnEdit, ui_->organizationEdit, ui_->accountEdit,
                                                      ui_->unpEdit, ui_->bicEdit, ui_->okpoEdit, ui_->bankEdit,
                                                      ui_->basisCombo})
        w->setEnabled(legal);
}

void Tklients::updateBindCard()
{
    // Shown only when a card is active and the form holds a stored private person.
    ui_->bindCardButton->setVisible(card_.isSet() && currentId_ != 0 && loadedType_ == ClientPrivate);
}

bool Tklients::bindCardVisible() const
{
    // isHidden reflects the button's own state, which stays readable while the dialog itself is
    // not visible.
    return !ui_->bindCardButton->isHidden();
}

void Tklients::add()
{
    // Trainees cannot add; nothing is changed.
    if (IsTrainee(session_)) {
        interaction_.information(ClientText::RegisterCaption, RightsText::TraineeNoAdd);
        return;
    }
    // The form's contents become a new counterparty; if the save is refused they stay a
    // new entry rather than falling back onto the row that was selected.
    clearListSelection();
    // With id 0 in the form, save takes the contents as a new counterparty.
    setCurrentId(0);
    loadedType_ = 0;
    updateBindCard();
    save();
}

void Tklients::save()
{
    const ClientRecord record = formRecord();
    ClientSaveResult result;
    try {
        result = SaveClient(db_, session_, interaction_, record);
    } catch (const DbError& e) {
        showError(e);
        return;
    }
    // Once the save grants rights, the type filter is set to the saved type's value, so the list
    // includes the new record.
    if (result.rightsGranted)
        setTypeFilter(record.typeClient);
    // Id 0 means the save was refused; the form keeps what was typed.
    if (result.id == 0)
        return;
    setCurrentId(result.id);
    // Reloads the list and the form on the saved id.
    runSearch(result.id, true);
    // Listed or not (the search text may not match it), the form shows what was stored.
    if (model_->loadedRowOfId(result.id) < 0)
        selectClient(result.id);
}

void Tklients::reset()
{
    // Clears the fields only. currentId_ is kept, so a save after reset writes to the same
    // counterparty.
    for (QLineEdit* e : {ui_->fioEdit, ui_->doljnEdit, ui_->organizationEdit, ui_->accountEdit, ui_->unpEdit,
                         ui_->bicEdit, ui_->okpoEdit, ui_->addressEdit, ui_->phoneEdit, ui_->bankEdit, ui_->noteEdit})
        e->clear();
    ui_->basisCombo->setEditText(QString());
    ui_->typeCombo->setCurrentIndex(ClientLegal - 1);
}

void Tklients::removeClient()
{
    if (currentId_ == 0)
        return;
    try {
        // False means the delete was refused or cancelled, and the form stays on the counterparty.
        if (!DeleteClient(db_, session_, interaction_, currentId_))
            return;
    } catch (const DbError& e) {
        showError(e);
        return;
    }
    setCurrentId(0);
    loadedType_ = 0;
    updateBindCard();
    // The deleted row disappears from the list after the new search.
    runSearch(0, false);
}

void Tklients::bindCard()
{
    if (currentId_ == 0)
        return;
    try {
        // The result is ignored; BindDiscountCard reports to the user itself and updates the
        // active card's owner.
        BindDiscountCard(db_, interaction_, card_, currentId_);
    } catch (const DbError& e) {
        showError(e);
    }
}

void Tklients::showDebts()
{
    if (currentId_ == 0)
        return;
    DebtReport report;
    try {
        report = ClientDebtReport(db_, clock_, currentId_);
    } catch (const DbError& e) {
        showError(e);
        return;
    }
    TFSpis* list = listWindow();
    // The shared window is cleared so that rows from an earlier report do not remain.
    list->clear();
    list->setWindowTitle(ClientText::ListCaption);
    list->setColumns({ClientText::ColumnId, ClientText::ColumnName, ClientText::ColumnNote});
    list->setPanelText(report.header);
    for (const DebtLine& line : report.lines)
        list->addRow({line.mark, line.name, line.note});
    list->show();
    // Column widths are fitted after show, once the rows are in place.
    list->fitColumns();
    list->raise();
}

void Tklients::ok()
{
    accept();
}

std::optional<ClientPick> Tklients::selectedClient()
{
    if (currentId_ == 0)
        return std::nullopt;
    try {
        // Reads the record again, so the pick returns what is stored rather than unsaved form
        // edits.
        const std::optional<ClientRecord> r = LoadClient(db_, currentId_);
        if (!r)
            return std::nullopt;
        // The name returned is the organization, or the person's name when there is no
        // organization.
        return ClientPick{r->id, r->organization, r->organization.isEmpty() ? r->fio : r->organization};
    } catch (const DbError& e) {
        showError(e);
        return std::nullopt;
    }
}

void Tklients::preparePick(int typeFilter, int preselectId, int newEntryType)
{
    if (isVisible())
        hide();
    // A picker starts without a choice: OK returns only what is selected in this list.
    clearListSelection();
    // reset switches the type to legal; the type in use is saved and put back.
    const int type = ui_->typeCombo->currentIndex();
    reset();
    ui_->typeCombo->setCurrentIndex(type);
    setCurrentId(0);
    loadedType_ = 0;
    updateBindCard();
    setTypeFilter(typeFilter);
    // 0 keeps the current new-entry type.
    if (newEntryType != 0)
        setNewEntryType(newEntryType);
    clientSearch(preselectId);
}

std::optional<ClientPick> Tklients::pick(int typeFilter, int preselectId, int newEntryType)
{
    preparePick(typeFilter, preselectId, newEntryType);
    // A cancelled dialog returns nothing; otherwise selectedClient returns nothing when no row is
    // selected.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return selectedClient();
}

void Tklients::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first show runs an empty search once; later shows keep the list as it was.
    if (!searchedOnce_)
        runSearch(0, false);
    updateBindCard();
    ui_->searchEdit->setFocus();
    ui_->searchEdit->selectAll();
}

bool Tklients::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Down in the search edit moves focus to the list and loads its first row.
        if (watched == ui_->searchEdit && key->key() == Qt::Key_Down) {
            ui_->clientView->setFocus();
            if (model_->rowCount() > 0) {
                selectRowQuietly(0);
                selectClient(model_->idAt(0));
            }
            return true;
        }
        // Enter in the list accepts the dialog, as a double-click does.
        if (watched == ui_->clientView && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            ok();
            return true;
        }
    }
    if (watched == ui_->clientView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press outside any row is consumed, so the view does not handle it as well.
        if (!ui_->clientView->indexAt(mouse->position().toPoint()).isValid()) {
            // A click beside the rows: the next save adds a new counterparty.
            clearListSelection();
            setCurrentId(0);
            loadedType_ = 0;
            updateBindCard();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
