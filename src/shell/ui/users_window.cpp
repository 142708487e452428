/*
 * A window that shows UsersEditor's list, form and warehouse access and passes the user's edits
 * back to it. Each button handler first copies the fields into the editor's form, then lets the
 * editor act. On success it redraws the rows, form and warehouses from the editor; on failure the
 * typed fields stay as they are. loading_ is raised while the table or warehouse tree is rebuilt,
 * so the selection and check signals fired by the rebuild are ignored. The same window also serves
 * as a modal picker: pickUser sets picking_, and a double click then records the id and accepts.
 */
#include "shell/ui/users_window.h"

#include "ui_users_window.h"

#include "core/rights.h"
#include "shell/ui/application.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_interaction.h"
#include "shell/users_texts.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QSignalBlocker>

// The users list as UsersEditor last read it.
class UsersListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A model reset drops the view's selection; showRows marks it again afterwards.
    void setRows(const QList<UserListRow>& rows)
    {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    // A row out of range gives 0, which callers treat as no user.
    int idAt(int row) const { return row >= 0 && row < rows_.size() ? rows_.at(row).id : 0; }
    // Returns -1 when the id is not listed.
    int rowOf(int id) const
    {
        for (int r = 0; r < rows_.size(); ++r)
            if (rows_.at(r).id == id)
                return r;
        return -1;
    }

    // A flat table: any valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The column count follows the header texts, while data fills only columns 0 to 7.
        return parent.isValid() ? 0 : int(UsersText::Columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The tooltip repeats the cell value, so a truncated cell shows its full text on hover.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const UserListRow& r = rows_.at(index.row());
        switch (index.column()) {
        case 0: return r.id;
        case 1: return r.name;
        case 2: return r.login;
        case 3: return r.group;
        case 4: return r.position;
        case 5: return r.bonusSales;
        case 6: return r.bonusServices;
        case 7: return r.status;
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Sections without a header text fall back to the default header.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < UsersText::Columns.size())
            return UsersText::Columns.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<UserListRow> rows_;
};

TUsersForm::TUsersForm(Database& db, const Session& session, Interaction& ui, QWidget* parent)
    : QDialog(parent), ui_(new Ui::TUsersForm), editor_(db, session, ui), model_(new UsersListModel(this))
{
    ui_->setupUi(this);
    setWindowTitle(UsersText::Caption);
    // The combo index is used directly as the group value by both showForm and gatherForm. A fresh
    // form shows GroupTrainee.
    for (int g = GroupAdmin; g <= GroupTrainee; ++g)
        ui_->groupCombo->addItem(UserGroupName(g));
    ui_->groupCombo->setCurrentIndex(GroupTrainee);
    ui_->lnomEdit->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhLatinOnly);
    ui_->loginEdit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    ui_->passwordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    ui_->warehouseList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    QTableView* view = ui_->usersView;
    view->setModel(model_);
    view->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    // Each row is the font height plus 6 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);

    // Forwarded through this window's own callback, so onUsersChanged can be set or replaced after
    // construction.
    editor_.onUsersChanged = [this] {
        if (onUsersChanged)
            onUsersChanged();
    };

    // Row changes fired during a rebuild, and rows whose id reads 0, are ignored. When select
    // fails, the editor has already reloaded the list, so it is redrawn before the form is filled
    // from whatever the editor now holds.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (loading_ || !current.isValid())
            return;
        const int id = model_->idAt(current.row());
        if (id == 0)
            return;
        if (!editor_.select(id))
            showRows(); // the user is gone: the editor has reloaded the list
        showForm();
        showWarehouses();
    });
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            rowDoubleClicked(index.row());
    });
    // The code is upper-cased when editing ends, and again in gatherForm.
    connect(ui_->lnomEdit, &QLineEdit::editingFinished, this,
            [this] { ui_->lnomEdit->setText(ui_->lnomEdit->text().toUpper()); });
    connect(ui_->warehouseList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                // Only changes in the check column count as access changes.
                if (column == 0)
                    warehouseToggled(item);
            });
    connect(ui_->applyButton, &QPushButton::clicked, this, &TUsersForm::apply);
    connect(ui_->addButton, &QPushButton::clicked, this, &TUsersForm::add);
    connect(ui_->deleteButton, &QPushButton::clicked, this, &TUsersForm::removeUser);
    connect(ui_->resetButton, &QPushButton::clicked, this, &TUsersForm::reset);
}

TUsersForm::~TUsersForm()
{
    // ui_ is a plain pointer owned by this window; model_ is deleted with this window, its parent.
    delete ui_;
}

QTableView* TUsersForm::view() const
{
    return ui_->usersView;
}

QTreeWidget* TUsersForm::warehouseList() const
{
    return ui_->warehouseList;
}

void TUsersForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reloads the list on every showing, so changes made elsewhere appear.
    refreshList();
}

void TUsersForm::refreshList()
{
    editor_.refresh();
    showRows();
    showWarehouses();
}

// The list as the editor holds it, with the editor's selection marked (without
// reloading the form: what was typed stays).
void TUsersForm::showRows()
{
    // Raised so that the selection signals fired by setRows and setCurrentIndex do not re-select
    // the user and overwrite the typed form.
    loading_ = true;
    model_->setRows(editor_.rows());
    QTableView* view = ui_->usersView;
    const int row = model_->rowOf(editor_.selectedId());
    if (row >= 0) {
        view->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(model_->index(row, 0));
    } else {
        view->selectionModel()->clear();
    }
    // Every column except the last is fitted to its contents.
    for (int c = 0; c + 1 < model_->columnCount(); ++c)
        view->resizeColumnToContents(c);
    loading_ = false;
}

void TUsersForm::showWarehouses()
{
    // Raised so that the itemChanged signals from setCheckState during the build are not taken as
    // user toggles.
    loading_ = true;
    QTreeWidget* list = ui_->warehouseList;
    list->clear();
    for (const WarehouseAccessRow& w : editor_.warehouses()) {
        auto* item = new QTreeWidgetItem(list, {QString::number(w.id), w.name});
        // The id is kept as an int in UserRole for warehouseToggled.
        item->setData(0, Qt::UserRole, w.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, w.allowed ? Qt::Checked : Qt::Unchecked);
    }
    loading_ = false;
}

void TUsersForm::showForm()
{
    const UserForm& f = editor_.form();
    ui_->nameEdit->setText(f.name);
    ui_->lnomEdit->setText(f.lnom);
    ui_->loginEdit->setText(f.login);
    ui_->passwordEdit->setText(f.password);
    // A group out of range shows an empty combo, and gatherForm would then store -1.
    ui_->groupCombo->setCurrentIndex(f.group >= GroupAdmin && f.group <= GroupTrainee ? f.group : -1);
    ui_->positionEdit->setText(f.position);
    ui_->bonusSalesEdit->setText(f.bonusSales);
    ui_->bonusServicesEdit->setText(f.bonusServices);
    ui_->dismissedCheck->setChecked(f.dismissed);
}

void TUsersForm::gatherForm()
{
    UserForm& f = editor_.form();
    f.name = ui_->nameEdit->text();
    // Stored upper-cased whatever the field holds.
    f.lnom = ui_->lnomEdit->text().toUpper();
    f.login = ui_->loginEdit->text();
    f.password = ui_->passwordEdit->text();
    // The combo index is stored as the group, or -1 when nothing is chosen.
    f.group = ui_->groupCombo->currentIndex();
    f.position = ui_->positionEdit->text();
    f.bonusSales = ui_->bonusSalesEdit->text();
    f.bonusServices = ui_->bonusServicesEdit->text();
    f.dismissed = ui_->dismissedCheck->isChecked();
}

void TUsersForm::apply()
{
    gatherForm();
    if (!editor_.apply())
        return;
    showRows();
    showForm();
    showWarehouses();
}

void TUsersForm::add()
{
    gatherForm();
    // The editor returns the new user's id, or 0 when nothing was added.
    if (editor_.add() == 0)
        return;
    showRows();
    showForm();
    showWarehouses();
}

void TUsersForm::removeUser()
{
    // The form is gathered before removing as well, so the editor always acts on the fields as
    // they are shown.
    gatherForm();
    if (!editor_.remove())
        return;
    showRows();
    showForm();
    showWarehouses();
}

void TUsersForm::reset()
{
    // Nothing is gathered first, so the typed fields are discarded. Focus goes to the name field
    // for a new entry.
    editor_.reset();
    showRows();
    showForm();
    showWarehouses();
    ui_->nameEdit->setFocus();
}

void TUsersForm::selectUser(int userId)
{
    const int row = model_->rowOf(userId);
    // A listed user is selected through the view, and its currentRowChanged handler then fills the
    // form. An unlisted user is asked of the editor directly, and everything is redrawn only if
    // the editor finds that user.
    if (row < 0) {
        if (!editor_.select(userId))
            return;
        showRows();
        showForm();
        showWarehouses();
        return;
    }
    ui_->usersView->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_->usersView->scrollTo(model_->index(row, 0));
}

void TUsersForm::warehouseToggled(QTreeWidgetItem* item)
{
    if (loading_)
        return;
    // The warehouse id comes from UserRole.
    editor_.setWarehouseAccess(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked);
    // What is stored now (a refused change is unchecked again). Rebuilt after the
    // signal has returned: the item that sent it must outlive its own handler.
    QMetaObject::invokeMethod(this, [this] { showWarehouses(); }, Qt::QueuedConnection);
}

void TUsersForm::rowDoubleClicked(int row)
{
    // Outside picking mode a double click does nothing more than the selection handler already
    // did.
    if (!picking_)
        return;
    const int id = model_->idAt(row);
    if (id == 0)
        return;
    picked_ = id;
    accept();
}

std::optional<int> TUsersForm::pickUser(int preselectId)
{
    // Cleared so that a previous pick is never returned.
    picked_ = 0;
    picking_ = true;
    // Only the form is filled here. exec shows the window, and its showEvent refreshes the list
    // and marks the editor's selected row.
    if (preselectId != 0 && editor_.select(preselectId))
        showForm();
    const int result = exec();
    picking_ = false;
    // Closing the window, or accepting it without a double click, gives nothing.
    if (result != QDialog::Accepted || picked_ == 0)
        return std::nullopt;
    return picked_;
}

void InstallUsersCommand(TorvShell& shell, std::function<TUsersForm*()> window)
{
    // The shell is captured by reference, so it must outlive the main window's handler. Users who
    // are not administrators get a message instead of the window.
    shell.mainWindow()->setHandler(QStringLiteral("Пользователи"), [&shell, window = std::move(window)] {
        if (!IsAdmin(shell.session())) {
            shell.interaction().information(QStringLiteral("Torv"), RightsText::AdminOnly);
            return;
        }
        // The window function may be missing or may give null, in which case nothing opens.
        TUsersForm* w = window ? window() : nullptr;
        if (!w)
            return;
        // Showing an already visible window sends no new showEvent, so its list is refreshed here
        // explicitly.
        if (w->isVisible())
            w->refreshList();
        w->show();
        w->raise();
        w->activateWindow();
    });
}
