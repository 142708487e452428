/*
 * Implements the statement register dialog and its table model. StatementListModel holds the
 * loaded rows, colours each by how much of its amount is used, and sorts them on header clicks.
 * TVipiskiForm builds the filter from its view box, year box, client filter and search phrase,
 * loads rows through RegisterStatements, and shows the current line's fields and paid documents in
 * the bottom group. Commands from the buttons and the context menu call the register functions
 * with a RegisterContext, then refresh one row, remove it or reload the list. The dialog works as
 * a modeless register or, through pickLine, as an application-modal picker; the loading_ flag
 * keeps programmatic view and year changes from reloading the list.
 */
#include "bank/ui/vipiski_form.h"

#include "bank/payment_texts.h"
#include "core/clock.h"
#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "ui_vipiski_form.h"
#include "warehouse/waybills.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSqlQuery>

// ---- The list ----

void StatementListModel::sortBy(int column, bool ascending)
{
    // Sorting is wrapped in a model reset, so attached views lose their current row. Callers
    // select again afterwards: the header click selects row 0, and fillList selects by id.
    beginResetModel();
    SortStatements(rows_, column, ascending);
    endResetModel();
}

QVariant StatementListModel::data(const QModelIndex& index, int role) const
{
    // A row index beyond the held rows gives an empty variant instead of reading out of range.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const TVipiskiTable& row = rows_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return row.text(index.column());
    // Columns 3 and 4 are the amount and the remainder, aligned right like numbers.
    if (role == Qt::TextAlignmentRole && index.column() >= 3 && index.column() <= 4)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole) {
        // A wholly used line takes the paid colour and a partly used line the part-paid colour,
        // both from the status colours in the settings; an untouched line is white. The text is
        // kept black on every background.
        switch (UseOf(row)) {
        case StatementUse::Used:
            return QColor(QRgb(PaymentStateColour(PaymentState::Paid, colours_)));
        case StatementUse::Partly:
            return QColor(QRgb(PaymentStateColour(PaymentState::PartPaid, colours_)));
        case StatementUse::Untouched:
            return QColor(Qt::white);
        }
    }
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

QVariant StatementListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return PaymentText::Columns.value(section);
    return {};
}

// ---- The window ----

TVipiskiForm::TVipiskiForm(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                           Settings& settings, QWidget* parent)
    : QDialog(parent), db_(db), session_(session), clock_(serverClock), ui_(ui), settings_(settings),
      form_(std::make_unique<Ui::TVipiskiForm>()), model_(new StatementListModel(this))
{
    form_->setupUi(this);
    model_->setColours(settings_.statusColours());
    form_->list->setModel(model_);
    form_->list->setSelectionBehavior(QAbstractItemView::SelectRows);
    form_->list->setSelectionMode(QAbstractItemView::SingleSelection);
    form_->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form_->list->verticalHeader()->hide();
    form_->list->verticalHeader()->setDefaultSectionSize(22);
    form_->list->horizontalHeader()->setSectionsClickable(true);
    form_->list->horizontalHeader()->setStretchLastSection(false);
    form_->list->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    // There are nine widths, one for each of the StatementRegisterColumns; the array must grow
    // with that constant, or the loop reads past its end.
    const int widths[] = {60, 80, 80, 100, 100, 220, 420, 90, 110};
    for (int c = 0; c < StatementRegisterColumns; ++c)
        form_->list->setColumnWidth(c, widths[c]);
    // The filter on the list turns Return and Enter into choose; the filter on the phrase edit
    // reacts when it gains focus.
    form_->list->installEventFilter(this);
    form_->phraseEdit->installEventFilter(this);
    form_->linksView->setColumnCount(3);
    form_->linksView->setHorizontalHeaderLabels(PaymentText::LinkColumns);
    form_->linksView->verticalHeader()->hide();
    form_->linksView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form_->linksView->horizontalHeader()->setStretchLastSection(true);
    form_->linksView->setColumnWidth(1, 170);
    // The initial view 1 (incomes) and the current local year are set before the connections below
    // exist, so they do not load the list yet.
    form_->viewBox->setCurrentIndex(1);
    form_->yearBox->setValue(QDate::currentDate().year());
    form_->excelButton->setEnabled(false); // the spreadsheet export comes with the Excel reports

    // setView and setYear raise loading_, so programmatic changes skip this reload and their
    // caller reloads once; changes made by the user reload at once.
    connect(form_->viewBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            fillList();
    });
    connect(form_->yearBox, &QSpinBox::valueChanged, this, [this] {
        if (!loading_)
            fillList();
    });
    connect(form_->phraseEdit, &QLineEdit::returnPressed, this, [this] { fillList(); });
    // Refresh reloads and then selects the same line again by id.
    connect(form_->refreshButton, &QPushButton::clicked, this, [this] { fillList(currentId()); });
    connect(form_->loadButton, &QPushButton::clicked, this, [this] {
        if (importStatements)
            importStatements();
        fillList(currentId());
    });
    connect(form_->helpButton, &QPushButton::clicked, this, &TVipiskiForm::showHelp);
    connect(form_->pickClientButton, &QToolButton::clicked, this, [this] {
        if (!pickClient)
            return;
        // The picker starts on the current client filter. Cancelling or choosing 0 leaves the
        // filter unchanged; choosing a client drops the taxpayer-number filter and the phrase.
        const std::optional<int> id = pickClient(clientFilter_);
        if (!id || *id == 0)
            return;
        clientFilter_ = *id;
        unpFilter_ = 0;
        form_->clientId->setText(QString::number(*id));
        try {
            // The organization name is only shown here. A database error leaves the name field as
            // it was, while the client filter still applies.
            form_->clientName->setText(db_.scalar(QStringLiteral("SELECT organization FROM klients WHERE id=?"), {*id}).toString());
        } catch (const DbError&) {
        }
        form_->phraseEdit->clear();
        fillList();
    });
    connect(form_->clearClientButton, &QToolButton::clicked, this, [this] {
        clientFilter_ = 0;
        unpFilter_ = 0;
        form_->clientId->clear();
        form_->clientName->clear();
        form_->phraseEdit->clear();
        fillList();
    });
    connect(form_->list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Clicking the sorted column again reverses the direction; a different column starts
        // ascending. Row 0 is selected because the reset dropped the selection.
        ascending_ = sortColumn_ == column ? !ascending_ : true;
        sortColumn_ = column;
        model_->sortBy(column, ascending_);
        if (model_->rowCount() > 0)
            form_->list->selectRow(0);
    });
    // Any change of the current row, by mouse, keys or selectRow, refills the bottom group.
    connect(form_->list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { selected(); });
    connect(form_->list, &QTableView::doubleClicked, this, [this] { choose(); });
    connect(form_->list, &QTableView::customContextMenuRequested, this, &TVipiskiForm::showContextMenu);
    connect(form_->okButton, &QPushButton::clicked, this, [this] { choose(); });
    connect(form_->saveButton, &QPushButton::clicked, this, &TVipiskiForm::save);
    connect(form_->addButton, &QPushButton::clicked, this, &TVipiskiForm::add);
}

TVipiskiForm::~TVipiskiForm() = default;

RegisterContext TVipiskiForm::ctx()
{
    return RegisterContext{db_, session_, clock_, ui_};
}

int TVipiskiForm::view() const
{
    return form_->viewBox->currentIndex();
}

void TVipiskiForm::setView(int view)
{
    loading_ = true;
    // Any view other than 0 is treated as 1.
    form_->viewBox->setCurrentIndex(view == 0 ? 0 : 1);
    loading_ = false;
}

int TVipiskiForm::year() const
{
    return form_->yearBox->value();
}

void TVipiskiForm::setYear(int year)
{
    loading_ = true;
    form_->yearBox->setValue(year);
    loading_ = false;
}

void TVipiskiForm::setPhrase(const QString& phrase)
{
    form_->phraseEdit->setText(phrase);
}

std::optional<int> TVipiskiForm::pickLine(int view)
{
    // The dialog is hidden first, so exec can show it modally even when it was open as a modeless
    // register.
    hide();
    setView(view);
    fillList(currentId());
    picking_ = true;
    // chosen_ is cleared before exec, so a line picked earlier cannot be returned; only an
    // accepted dialog with a nonzero line gives a value.
    chosen_ = 0;
    setWindowModality(Qt::ApplicationModal);
    const int result = exec();
    // Modality goes back to non-modal, so a later showRegister opens a modeless window.
    setWindowModality(Qt::NonModal);
    picking_ = false;
    if (result != QDialog::Accepted || chosen_ == 0)
        return std::nullopt;
    return chosen_;
}

void TVipiskiForm::showRegister()
{
    // The list is reloaded only when the window was hidden, so an open register keeps its rows and
    // selection.
    if (!isVisible())
        fillList(currentId());
    show();
    raise();
    activateWindow();
}

void TVipiskiForm::showOnLine(int id)
{
    try {
        QSqlQuery q = db_.exec(QStringLiteral("SELECT type, date FROM vipiski WHERE id=?"), {id});
        if (!q.next())
            return;
        // A line of type 1 opens view 0 (expenses) and any other type opens view 1, in the year of
        // the line's date. A missing line changes nothing.
        setView(q.value(0).toInt() == 1 ? 0 : 1);
        setYear(q.value(1).toDate().year());
    } catch (const DbError& e) {
        ui_.error(PaymentText::ErrorTitle, e.text());
        return;
    }
    // The client, taxpayer-number and phrase filters are cleared so the line cannot be filtered
    // out. The rows are then sorted ascending by column 1, the number, before the line is
    // selected.
    clientFilter_ = 0;
    unpFilter_ = 0;
    form_->clientId->clear();
    form_->clientName->clear();
    form_->phraseEdit->clear();
    fillList();
    sortColumn_ = 1;
    ascending_ = true;
    model_->sortBy(1, true);
    selectLine(id);
    if (!isVisible())
        show();
    raise();
}

void TVipiskiForm::fillList(int selectId)
{
    StatementFilter f;
    f.view = view();
    f.year = year();
    f.clientId = clientFilter_;
    f.unp = unpFilter_;
    f.phrase = form_->phraseEdit->text();
    QList<TVipiskiTable> rows;
    try {
        rows = RegisterStatements(db_, f);
    } catch (const DbError& e) {
        // Nothing below runs after an error, so the rows, sort and bottom group shown before
        // remain.
        ui_.error(PaymentText::ErrorTitle, e.text()); // the list stays as it was
        return;
    }
    model_->setColours(settings_.statusColours());
    model_->setRows(std::move(rows));
    // A negative sortColumn_ means no header has been clicked, and the rows keep the order
    // RegisterStatements gave.
    if (sortColumn_ >= 0)
        model_->sortBy(sortColumn_, ascending_);
    // The group is cleared before selecting, so it shows data only when selectLine makes a row
    // current and selected() refills it. An id not among the rows leaves it empty.
    clearGroup();
    selectLine(selectId);
}

int TVipiskiForm::currentId() const
{
    const QModelIndex i = form_->list->currentIndex();
    // 0 stands for "no line"; the command handlers pass it on as the id.
    if (!i.isValid() || i.row() >= model_->rowCount())
        return 0;
    return model_->rows().at(i.row()).id;
}

void TVipiskiForm::selectLine(int id)
{
    const int row = model_->rowOf(id);
    if (row < 0)
        return;
    form_->list->selectRow(row);
    form_->list->scrollTo(model_->index(row, 0));
}

void TVipiskiForm::clearGroup()
{
    form_->numberEdit->clear();
    form_->dateEdit->clear();
    form_->amountEdit->clear();
    form_->unpEdit->clear();
    form_->purposeEdit->clear();
    form_->linksView->setRowCount(0);
}

void TVipiskiForm::selected()
{
    const int id = currentId();
    // With no current line, or a line that no longer exists, the group keeps whatever it showed.
    if (id == 0)
        return;
    std::optional<StatementDetails> d;
    try {
        d = ReadStatementDetails(db_, id);
    } catch (const DbError& e) {
        ui_.error(PaymentText::ErrorTitle, e.text());
        return;
    }
    if (!d)
        return;
    form_->numberEdit->setText(QString::number(d->number));
    form_->dateEdit->setText(d->date.toString(QStringLiteral("dd.MM.yyyy")));
    form_->amountEdit->setText(d->amount.toText(2));
    form_->unpEdit->setText(QString::number(d->unp));
    form_->purposeEdit->setPlainText(d->purpose);
    form_->linksView->setRowCount(int(d->links.size()));
    for (int r = 0; r < d->links.size(); ++r) {
        const StatementLink& l = d->links.at(r);
        form_->linksView->setItem(r, 0, new QTableWidgetItem(l.document));
        form_->linksView->setItem(r, 1, new QTableWidgetItem(l.number));
        auto* amount = new QTableWidgetItem(l.amount.toGroupedText(2));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form_->linksView->setItem(r, 2, amount);
    }
}

void TVipiskiForm::refreshRow(int id)
{
    try {
        // Only this line is read again: it is replaced when it still exists and removed from the
        // model when it is gone, then the group is refilled.
        if (const std::optional<TVipiskiTable> row = ReadStatementRow(db_, id))
            model_->replaceRow(*row);
        else
            model_->removeId(id);
    } catch (const DbError& e) {
        ui_.error(PaymentText::ErrorTitle, e.text());
        return;
    }
    selected();
}

void TVipiskiForm::choose()
{
    const int id = currentId();
    // As a picker, choose accepts the dialog with the current line and ignores an empty selection.
    if (picking_) {
        if (id == 0)
            return;
        chosen_ = id;
        accept();
        return;
    }
    // As a register, only the OK button hides the window; a double-click or Enter, which call
    // choose without that sender, do nothing.
    if (sender() == form_->okButton)
        hide();
}

static StatementFields FieldsOf(const Ui::TVipiskiForm& f)
{
    return StatementFields{f.numberEdit->text(), f.dateEdit->text(), f.amountEdit->text(), f.unpEdit->text(),
                           f.purposeEdit->toPlainText()};
}

void TVipiskiForm::save()
{
    const int id = currentId();
    if (SaveStatement(ctx(), id, FieldsOf(*form_)))
        refreshRow(id);
}

void TVipiskiForm::add()
{
    // The new line goes into the view now shown; 0 means it was refused and a message was already
    // shown.
    const int id = AddStatement(ctx(), view(), FieldsOf(*form_));
    if (id == 0)
        return;
    fillList(id);
    // The first reload cannot find the line when its date falls outside the year shown. setYear
    // then moves the year box to the line's year without reloading, and the second fillList loads
    // that year and selects the line.
    if (model_->rowOf(id) < 0) {
        // Another year: the list moves to the new line's year.
        try {
            const QDate date = db_.scalar(QStringLiteral("SELECT date FROM vipiski WHERE id=?"), {id}).toDate();
            setYear(date.year());
        } catch (const DbError&) {
        }
        fillList(id);
    }
}

void TVipiskiForm::assignClient()
{
    const int id = currentId();
    // The picker opens with no client preselected; with no picker, the assignment is treated as
    // cancelled.
    const auto pick = [this]() -> std::optional<int> {
        if (!pickClient)
            return std::nullopt;
        return pickClient(0);
    };
    if (AssignStatementClient(ctx(), id, pick))
        refreshRow(id);
}

void TVipiskiForm::clearClient()
{
    const int id = currentId();
    if (ClearStatementClient(ctx(), id))
        refreshRow(id);
}

void TVipiskiForm::clientLines()
{
    const int id = currentId();
    if (id == 0) {
        ui_.information(PaymentText::Caption, PaymentText::NoLineSelected);
        return;
    }
    std::optional<StatementClientFilter> f;
    try {
        f = StatementClient(db_, id);
    } catch (const DbError& e) {
        ui_.error(PaymentText::ErrorTitle, e.text());
        return;
    }
    if (!f)
        return;
    clientFilter_ = f->clientId;
    // A line with a client filters by that client only; a line without one filters by its taxpayer
    // number.
    unpFilter_ = f->clientId == 0 ? f->unp : 0;
    form_->clientId->setText(f->clientId ? QString::number(f->clientId) : QString());
    form_->clientName->setText(f->text);
    fillList(id);
}

void TVipiskiForm::setStatus(int status)
{
    const int id = currentId();
    // The view is passed on, so the register can refuse status 2 outside the incomes view.
    if (SetStatementStatus(ctx(), id, view(), status))
        refreshRow(id);
}

void TVipiskiForm::changeType()
{
    const int id = currentId();
    // The row is taken before the change, because afterwards the line is gone. The same index,
    // clamped to the new last row, is selected next: removing row 4 of 5 selects the new row 3,
    // and removing row 2 of 5 selects the line that followed it.
    const int row = model_->rowOf(id);
    if (!ChangeStatementType(ctx(), id, view()))
        return;
    // The line has moved to the other direction, so it leaves this list instead of being read
    // again.
    model_->removeId(id);
    if (model_->rowCount() > 0)
        form_->list->selectRow(std::min(row, model_->rowCount() - 1));
    else
        clearGroup();
}

void TVipiskiForm::removeLine()
{
    const int id = currentId();
    const int row = model_->rowOf(id);
    // DeleteStatement asks for confirmation first; declining or failing leaves the model
    // unchanged.
    if (!DeleteStatement(ctx(), id))
        return;
    model_->removeId(id);
    if (model_->rowCount() > 0)
        form_->list->selectRow(std::min(row, model_->rowCount() - 1));
    else
        clearGroup();
}

void TVipiskiForm::showHelp()
{
    // The two rates are passed as the text stored in the settings.
    ui_.information(PaymentText::Caption,
                    StatementRegisterHelp(view(), settings_.text(SettingKey::FsznRate), settings_.text(SettingKey::PensionRate)));
}

void TVipiskiForm::showContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    QMenu* client = menu.addMenu(QStringLiteral("Клиент"));
    client->addAction(QStringLiteral("Присвоить клиента"), this, &TVipiskiForm::assignClient);
    client->addAction(QStringLiteral("Отменить клиента"), this, &TVipiskiForm::clearClient);
    client->addAction(QStringLiteral("Платёжки клиента"), this, &TVipiskiForm::clientLines);
    menu.addAction(QStringLiteral("Внереализационный доход"), this, [this] { setStatus(2); });
    menu.addAction(QStringLiteral("Игнорировать"), this, [this] { setStatus(0); });
    menu.addAction(QStringLiteral("Отменить статус"), this, [this] { setStatus(1); });
    menu.addAction(QStringLiteral("Сменить тип (перенести в Доход/Расход)"), this, &TVipiskiForm::changeType);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Удалить"), this, &TVipiskiForm::removeLine);
    // The viewport position of the click is mapped to screen coordinates; every action works on
    // the current line through currentId.
    menu.exec(form_->list->viewport()->mapToGlobal(pos));
}

bool TVipiskiForm::eventFilter(QObject* watched, QEvent* event)
{
    // switchToRussianLayout is called only when it was set.
    if (watched == form_->phraseEdit && event->type() == QEvent::FocusIn && switchToRussianLayout)
        switchToRussianLayout();
    if (watched == form_->list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose();
            // Returning true consumes the key, so the view does not also handle Return or Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
