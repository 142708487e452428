/*
 * Provides the service catalogue window, used both as a picker through choose() and as an editor
 * of services. ServiceListModel holds the rows from the last SearchServices call and shows them
 * read-only. TUslugi fills that model from the search text and copies the current row into the
 * edit fields. After a successful add, save or delete it reruns the search, so the list matches
 * the database. Database errors are shown through Interaction and leave the list as it was.
 */
#include "sales/ui/uslugi_window.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "sales/order_texts.h"
#include "ui_uslugi_window.h"

#include <QHeaderView>
#include <QKeyEvent>

// Replaces all rows at once inside a model reset, so attached views drop their selection and
// current index.
void ServiceListModel::setRows(QList<ServiceRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The model is a flat table: any child index reports no rows and no columns.
int ServiceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int ServiceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

// Only display text is provided. Column 3, like any column past 2, shows the bonus, and price and
// bonus are formatted with two decimals.
QVariant ServiceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const ServiceRow& r = rows_[index.row()];
    switch (index.column()) {
    case 0: return QString::number(r.id);
    case 1: return r.name;
    case 2: return r.price.toText(2);
    default: return r.bonus.toText(2);
    }
}

// Headers exist only for the four horizontal sections; every other request gets an empty variant.
QVariant ServiceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers{QStringLiteral("id"), QStringLiteral("Наименование"), QStringLiteral("Стоимость"),
                                     QStringLiteral("Бонус")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return headers[section];
    return {};
}

TUslugi::TUslugi(Database& db, const Session& session, Interaction& ui, QWidget* parent)
    : QDialog(parent), db_(db), session_(session), ui_(ui), form_(std::make_unique<Ui::TUslugi>())
{
    form_->setupUi(this);
    model_ = new ServiceListModel(this);
    form_->list->setModel(model_);
    form_->list->setSelectionBehavior(QAbstractItemView::SelectRows);
    form_->list->setSelectionMode(QAbstractItemView::SingleSelection);
    form_->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form_->list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    form_->list->verticalHeader()->hide();
    // The filter lets Down move from the search field into the list and Enter in the list accept
    // the dialog; see eventFilter.
    form_->searchEdit->installEventFilter(this);
    form_->list->installEventFilter(this);
    connect(form_->searchEdit, &QLineEdit::returnPressed, this, &TUslugi::search);
    connect(form_->searchButton, &QPushButton::clicked, this, &TUslugi::search);
    // Moving the current row copies that service into the edit fields, so Save and Delete act on
    // the highlighted service's code.
    connect(form_->list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { rowChosen(); });
    connect(form_->list, &QTableView::doubleClicked, this, [this] { accept(); });
    connect(form_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(form_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Save updates the service whose code is in codeEdit; Add inserts a new service whatever the
    // code field holds.
    connect(form_->saveButton, &QPushButton::clicked, this, [this] { save(false); });
    connect(form_->addButton, &QPushButton::clicked, this, [this] { save(true); });
    connect(form_->deleteButton, &QPushButton::clicked, this, &TUslugi::remove);
    // OK is neither default nor auto-default, so Enter is not turned into an OK press by QDialog's
    // default-button handling, and Enter in the search field runs the search.
    form_->okButton->setDefault(false);
    form_->okButton->setAutoDefault(false);
}

TUslugi::~TUslugi() = default;

// Down in the search field moves focus to the list and selects the first row if none is current.
// Enter or Return in the list accepts. Both keys are consumed; every other event goes on to
// QDialog.
bool TUslugi::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == form_->searchEdit && key == Qt::Key_Down) {
            form_->list->setFocus();
            if (model_->rowCount() > 0 && !form_->list->currentIndex().isValid())
                form_->list->selectRow(0);
            return true;
        }
        if (watched == form_->list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<ServiceRow> TUslugi::choose()
{
    // The search is rerun with the current text, so the list is fresh each time the picker opens.
    setWindowModality(Qt::ApplicationModal);
    search();
    form_->searchEdit->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting with no current row, for example on an empty list, returns nothing.
    const QModelIndex i = form_->list->currentIndex();
    if (!i.isValid())
        return std::nullopt;
    return model_->rows()[i.row()];
}

void TUslugi::search()
{
    try {
        // The rows depend on the current user id as well as on the search text.
        model_->setRows(SearchServices(db_, session_.CurrentUserId, form_->searchEdit->text()));
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void TUslugi::selectId(int id)
{
    // This is a linear scan; an id that is not in the list leaves the selection unchanged.
    for (int i = 0; i < model_->rows().size(); ++i)
        if (model_->rows()[i].id == id) {
            form_->list->selectRow(i);
            return;
        }
}

void TUslugi::rowChosen()
{
    const QModelIndex i = form_->list->currentIndex();
    if (!i.isValid())
        return;
    // Only code, name and price are copied; the bonus has no edit field here.
    const ServiceRow& r = model_->rows()[i.row()];
    form_->codeEdit->setText(QString::number(r.id));
    form_->nameEdit->setText(r.name);
    form_->priceEdit->setText(r.price.toText(2));
}

void TUslugi::save(bool alwaysInsert)
{
    try {
        // An empty or non-numeric code gives 0 from toInt.
        const int code = form_->codeEdit->text().toInt();
        const std::optional<int> id =
            alwaysInsert ? AddService(db_, session_, ui_, form_->nameEdit->text(), form_->priceEdit->text())
                         : SaveService(db_, session_, ui_, code, form_->nameEdit->text(), form_->priceEdit->text());
        // With no id returned, nothing is refreshed and the fields stay as typed.
        if (!id)
            return;
        // The code field takes the returned id, so a following Save updates the service just added
        // instead of adding another.
        form_->codeEdit->setText(QString::number(*id));
        search();
        selectId(*id);
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}

void TUslugi::remove()
{
    try {
        // The code field decides which service is deleted, and the fields are cleared only when
        // DeleteService reports success.
        if (!DeleteService(db_, session_, ui_, form_->codeEdit->text().toInt()))
            return;
        form_->codeEdit->clear();
        form_->nameEdit->clear();
        form_->priceEdit->clear();
        search();
    } catch (const DbError& e) {
        ui_.error(OrderText::ErrorTitle, e.text());
    }
}
