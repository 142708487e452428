/*
 * Lists a year's expenses in `ExpenseListModel`, sortable by header click and coloured by payment
 * state, and edits one expense in the modeless `TRashodForm`. `refreshList` reads the rows for the
 * year in the spinner, applies the status colours and the remembered sort, then `selectId` loads
 * the chosen row's fields into the editors through `load`. `loaded_` keeps the stored values of
 * the loaded expense and is passed with the current fields to `ApplyExpense`. The commands build
 * an `ExpenseContext`, call the expense functions and then refill, reselect or patch the list.
 * `loading_` keeps changes made by the code from triggering loads or refills.
 */
#include "sales/ui/rashod_form.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "sales/list_sort.h"
#include "sales/texts.h"
#include "ui_rashod_form.h"
#include "warehouse/waybills.h"

#include <QColor>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

namespace {

// The payment date field's empty state: its minimum, shown blank.
const QDate NoDate(1900, 1, 1);

} // namespace

void ExpenseListModel::sortBy(int column, bool ascending)
{
    // The keys once per row, not once per comparison.
    QList<std::pair<QVariant, int>> keys;
    keys.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        keys.append({ExpenseSortKey(column, rows_[i].cell(column)), i});
    // A stable sort keeps rows with equal keys in their current order. Descending swaps the
    // arguments instead of negating the result, so equal keys stay unordered both ways. Example:
    // keys 5, 3, 5 ascending become 3, then the first 5, then the second 5.
    std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? ExpenseSortLess(a.first, b.first) : ExpenseSortLess(b.first, a.first);
    });
    QList<ExpenseRow> sorted;
    sorted.reserve(rows_.size());
    // The sorted list is rebuilt from the original row indexes carried with each key.
    for (const auto& k : keys)
        sorted.append(rows_[k.second]);
    setRows(std::move(sorted));
}

QVariant ExpenseListModel::data(const QModelIndex& index, int role) const
{
    // An index past the rows gives an empty value for every role.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ExpenseRow& r = rows_[index.row()];
    if (role == Qt::DisplayRole)
        return r.cell(index.column());
    if (role == Qt::BackgroundRole) {
        // The background comes from the status colours set by `setColours`, chosen by
        // `ExpenseRowColour`. A row with none of the three colours gets no background value.
        switch (ExpenseRowColour(r)) {
        case ExpenseColour::Green: return QColor(QRgb(PaymentStateColour(PaymentState::Paid, colours_)));
        case ExpenseColour::Yellow: return QColor(QRgb(PaymentStateColour(PaymentState::PartPaid, colours_)));
        case ExpenseColour::Red: return QColor(QRgb(PaymentStateColour(PaymentState::Unpaid, colours_)));
        }
    }
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

QVariant ExpenseListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return ExpenseHeaders().value(section);
    return {};
}

TRashodForm::TRashodForm(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                         Settings& settings, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Window), db_(db), session_(session), clock_(serverClock), ui_(ui), settings_(settings),
      mainWindow_(mainWindow), form_(std::make_unique<Ui::TRashodForm>()), model_(new ExpenseListModel(this))
{
    form_->setupUi(this);
    // The dialog is modeless; instead, the show and hide events disable and re-enable the main
    // window.
    setModal(false);
    form_->idEdit->hide();
    QTableView* list = form_->list;
    list->setModel(model_);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(22);
    list->horizontalHeader()->setSectionsClickable(true);
    list->horizontalHeader()->setStretchLastSection(true);
    list->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    // The starting year comes from the local date, not from the server clock passed in.
    form_->yearSpin->setValue(QDate::currentDate().year());
    form_->dateEdit->setMaximumDate(QDate(2999, 12, 31));
    form_->dateEdit->setDate(QDate::currentDate());
    // Together with the blank special-value text, the minimum date `NoDate` shows as an empty
    // field and stands for "no payment date".
    form_->payDateEdit->setMinimumDate(NoDate);
    form_->payDateEdit->setMaximumDate(QDate(2999, 12, 31));
    form_->payDateEdit->setSpecialValueText(QStringLiteral(" "));
    setPayDate(std::nullopt);

    // Changing the year refills the list unless the code itself is setting it, as in `setYear`.
    connect(form_->yearSpin, &QSpinBox::valueChanged, this, [this] {
        if (!loading_)
            refreshList();
    });
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TRashodForm::selected);
    // The direction comes from `ToggleSharedSortDirection` and not per column. The column is kept
    // so each later refill sorts the same way. The current id is taken before sorting and
    // reselected afterwards, with loads blocked during the sort.
    connect(list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        ascending_ = ToggleSharedSortDirection();
        sortColumn_ = column;
        const int id = currentId();
        loading_ = true;
        model_->sortBy(column, ascending_);
        loading_ = false;
        selectId(id);
    });
    connect(list, &QWidget::customContextMenuRequested, this, &TRashodForm::showContextMenu);
    connect(form_->addButton, &QPushButton::clicked, this, &TRashodForm::add);
    connect(form_->applyButton, &QPushButton::clicked, this, &TRashodForm::apply);
    connect(form_->eschfButton, &QPushButton::clicked, this, &TRashodForm::editEschf);
    connect(form_->autoPayButton, &QPushButton::clicked, this, [this] {
        // The shown year is passed on. The button is enabled in `showEvent` only when this
        // callback is set.
        if (autoPay)
            autoPay(year());
    });
    connect(form_->clearPayDateButton, &QToolButton::clicked, this, [this] { setPayDate(std::nullopt); });
    connect(form_->paidCheck, &QCheckBox::clicked, this, [this](bool checked) {
        // Only checking the box sets a date; unchecking leaves the date as it is.
        if (checked)
            setPayDate(PayDateWhenBoxChecked(payDate(), form_->dateEdit->date()));
    });
    connect(form_->sumEdit, &QLineEdit::editingFinished, this, [this] {
        // The VAT rate from settings is filled in only when the rate field is empty after the sum
        // is edited.
        if (form_->rateEdit->text().trimmed().isEmpty())
            form_->rateEdit->setText(CleanNumber(settings_.rate(SettingKey::VatRate).toPlainText(), false));
    });
    connect(form_->rateEdit, &QLineEdit::editingFinished, this, [this] {
        // The VAT amount is recomputed only when editing of the rate finishes, not when the sum
        // changes.
        form_->vatEdit->setText(ExpenseVatText(form_->sumEdit->text(), form_->rateEdit->text()));
    });
    connect(form_->pickButton, &QToolButton::clicked, this, [this] {
        if (!pickClient)
            return;
        // An id of 0 from the picker counts as no choice.
        if (const auto chosen = pickClient(); chosen && chosen->first != 0) {
            form_->orgId->setText(QString::number(chosen->first));
            form_->orgName->setText(chosen->second);
        }
    });
}

TRashodForm::~TRashodForm() = default;

ExpenseContext TRashodForm::ctx() { return ExpenseContext{db_, session_, clock_, ui_}; }

void TRashodForm::showEvent(QShowEvent* e)
{
    // The main window is this dialog's parent, so disabling it disables this window too; the
    // explicit `setEnabled(true)` after it keeps this window usable.
    if (mainWindow_)
        mainWindow_->setEnabled(false);
    setEnabled(true);
    form_->autoPayButton->setEnabled(bool(autoPay));
    QDialog::showEvent(e);
}

void TRashodForm::hideEvent(QHideEvent* e)
{
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    QDialog::hideEvent(e);
}

void TRashodForm::showWindow()
{
    show();
    // The list is refilled after showing, and the current id is passed so the row being edited
    // stays selected.
    refreshList(currentId());
    raise();
    activateWindow();
}

int TRashodForm::year() const { return form_->yearSpin->value(); }

void TRashodForm::setYear(int year)
{
    // The year is set under `loading_`, so the spinner's handler does not refill; `showWindow`
    // does that.
    loading_ = true;
    form_->yearSpin->setValue(year);
    loading_ = false;
}
// The id lives in the hidden id field; `toInt` gives 0 when it is empty.
int TRashodForm::currentId() const { return form_->idEdit->text().toInt(); }

void TRashodForm::refreshList(int id)
{
    QList<ExpenseRow> rows;
    try {
        // On a database error `rows` stays empty, so the list is cleared after the message.
        rows = RefreshExpenseList(db_, year());
    } catch (const DbError& e) {
        ui_.error(ExpenseText::Caption, e.text());
    }
    loading_ = true;
    model_->setColours(settings_.statusColours());
    model_->setRows(std::move(rows));
    if (sortColumn_ >= 0)
        model_->sortBy(sortColumn_, ascending_);
    form_->list->resizeColumnsToContents();
    loading_ = false;
    // Selection changes during the fill were ignored because of `loading_`, so this call is the
    // only load.
    selectId(id);
}

void TRashodForm::selectId(int id)
{
    const int row = model_->rowOf(id);
    // When `id` is not listed, the editors keep whatever they showed before.
    if (row < 0)
        return;
    form_->list->selectRow(row);
    form_->list->scrollTo(model_->index(row, 0));
    load(id); // also when the row was already current
}

void TRashodForm::selected()
{
    // Selection changes made by the code are skipped; the code loads the fields itself through
    // `selectId`.
    if (loading_)
        return;
    const QModelIndex i = form_->list->currentIndex();
    if (!i.isValid() || i.row() >= model_->rows().size())
        return;
    load(model_->rows()[i.row()].id);
}

void TRashodForm::load(int id)
{
    // Id 0 means no expense, so nothing is read.
    if (id == 0)
        return;
    std::optional<ExpenseFields> f;
    try {
        f = LoadExpense(db_, id);
    } catch (const DbError& e) {
        ui_.error(ExpenseText::Caption, e.text());
        return;
    }
    // When the expense is not found, `loaded_` and the editors stay unchanged.
    if (!f)
        return;
    loaded_ = *f;
    // `setChecked` below must not reach `paidCheck`'s connections; the block lasts until the
    // function returns.
    const QSignalBlocker block(form_->paidCheck);
    form_->idEdit->setText(QString::number(id));
    form_->numberEdit->setText(f->number);
    form_->dateEdit->setDate(f->date);
    form_->paidCheck->setChecked(f->paid);
    setPayDate(f->payDate);
    form_->sumEdit->setText(f->sum);
    form_->rateEdit->setText(f->rate);
    form_->vatEdit->setText(f->vatSum);
    form_->commentEdit->setText(f->comment);
    form_->orgId->setText(QString::number(f->clientId));
    form_->orgName->setText(f->organization);
}

void TRashodForm::setPayDate(const std::optional<QDate>& d) { form_->payDateEdit->setDate(d ? *d : NoDate); }

std::optional<QDate> TRashodForm::payDate() const
{
    const QDate d = form_->payDateEdit->date();
    // Both an invalid date and `NoDate`, the blank minimum, mean no payment date.
    if (!d.isValid() || d == NoDate)
        return std::nullopt;
    return d;
}

ExpenseFields TRashodForm::fields() const
{
    ExpenseFields f;
    f.id = currentId();
    f.number = form_->numberEdit->text();
    f.date = form_->dateEdit->date();
    f.paid = form_->paidCheck->isChecked();
    f.payDate = payDate();
    f.sum = form_->sumEdit->text();
    f.rate = form_->rateEdit->text();
    f.vatSum = form_->vatEdit->text();
    f.comment = form_->commentEdit->text();
    f.clientId = form_->orgId->text().toInt();
    f.organization = form_->orgName->text();
    return f;
}

void TRashodForm::add()
{
    ExpenseContext c = ctx();
    const int id = AddExpense(c, fields());
    // `AddExpense` returns 0 when nothing was added; the list is then left as it is.
    if (id == 0)
        return;
    refreshList(id);
}

void TRashodForm::apply()
{
    // Applying needs a non-empty list, a current row and a loaded id.
    if (model_->rows().isEmpty() || !form_->list->currentIndex().isValid() || currentId() == 0)
        return;
    ExpenseContext c = ctx();
    const std::optional<ExpenseRow> row = ApplyExpense(c, loaded_, fields());
    if (!row)
        return;
    // Only the changed row is replaced, not the whole list refilled.
    model_->replaceRow(*row);
    load(row->id); // the stored values become the base of the next "Применить"
}

void TRashodForm::pay()
{
    const int id = currentId();
    ExpenseContext c = ctx();
    // On success the whole list is refilled; otherwise the row is selected again, which reloads
    // its fields from the database.
    if (PayExpenseFromList(c, id, payExpense))
        refreshList(id);
    else
        selectId(id);
}

void TRashodForm::cancelPayment()
{
    const int id = currentId();
    ExpenseContext c = ctx();
    if (CancelExpensePayment(c, id))
        refreshList(id);
}

void TRashodForm::remove()
{
    const int id = currentId();
    if (model_->rows().isEmpty() || id == 0)
        return;
    ExpenseContext c = ctx();
    if (!DeleteExpense(c, id))
        return;
    loading_ = true; // the selection its removal moves loads nothing
    model_->removeId(id);
    // Clearing the id field makes `currentId` 0, so the following commands do nothing until
    // another row is loaded.
    form_->idEdit->clear();
    loading_ = false;
}

void TRashodForm::editEschf()
{
    ExpenseContext c = ctx();
    // The client id comes from the organization field as it stands, together with the shown year
    // and the `askEschf` callback.
    EditExpenseEschf(c, currentId(), form_->orgId->text().toInt(), year(), askEschf);
}

void TRashodForm::showContextMenu(const QPoint& pos)
{
    // The menu's actions work on `currentId`, the loaded expense, not on the row under the cursor.
    QMenu menu(this);
    menu.addAction(QStringLiteral("Оплатить"), this, &TRashodForm::pay);
    menu.addAction(QStringLiteral("Отменить оплату"), this, &TRashodForm::cancelPayment);
    menu.addAction(QStringLiteral("Удалить"), this, &TRashodForm::remove);
    menu.exec(form_->list->viewport()->mapToGlobal(pos));
}
