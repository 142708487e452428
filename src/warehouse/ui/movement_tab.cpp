/*
 * Provides a paged table model and the tab that lists stock movement records. The tab turns its
 * filter widgets into a MovementFilter and hands the query to the model, which loads the first
 * page. readPage then serves further pages from the same stored query. After each search the tab
 * fetches totals over all matching records for the status bar and the memo. Header clicks rerun
 * the search with the server doing the sorting. Selecting a row loads the record's stored state
 * into the correction box and enables Apply and Delete as MovementCorrectionAllowed decides. Both
 * actions then call the sale routines through a BasketContext.
 */
#include "warehouse/ui/movement_tab.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "db/value_helpers.h"
#include "sales/basket.h"
#include "sales/sale.h"
#include "shell/ui/main_window.h"
#include "warehouse/movement_texts.h"

#include "ui_movement_tab.h"

#include <QHeaderView>
#include <QMenu>

// --- MovementListModel ---

MovementListModel::MovementListModel(Database& db, QObject* parent) : PagedRowModel(parent), db_(db)
{
}

// The reset brackets the whole replacement, so views never see a half-filled list. A first page
// shorter than FirstPageSize means every row is already loaded. On DbError the model stays empty
// and marked complete, the reset is closed, and the error is rethrown to the caller.
void MovementListModel::search(const MovementQuery& query)
{
    beginResetModel();
    query_ = query;
    rows_.clear();
    searched_ = true;
    complete_ = false;
    try {
        rows_ = MovementSearchPage(db_, query_, 0, FirstPageSize);
        complete_ = rows_.size() < FirstPageSize;
    } catch (const DbError&) {
        complete_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

// Setting searched_ to false makes sort() a no-op until the next search.
void MovementListModel::clear()
{
    beginResetModel();
    rows_.clear();
    complete_ = true;
    searched_ = false;
    endResetModel();
}

// Only rows already loaded are searched, and only the first row with the id is removed. An id that
// is not loaded changes nothing.
void MovementListModel::removeRecord(qint64 id)
{
    for (int r = 0; r < rows_.size(); ++r) {
        if (rows_.at(r).id == id) {
            beginRemoveRows({}, r, r);
            rows_.removeAt(r);
            endRemoveRows();
            return;
        }
    }
}

int MovementListModel::columnCount(const QModelIndex& parent) const
{
    // This is a flat table, so child indexes have no columns.
    return parent.isValid() ? 0 : MovementColumnCount;
}

QVariant MovementListModel::data(const QModelIndex& index, int role) const
{
    // rowAt gives null for rows outside the loaded set, and those return no data for any role.
    const MovementRow* r = rowAt(index.row());
    if (!r)
        return {};
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        // The numeric columns are right-aligned; every other column keeps the default alignment.
        case MovementColumnId: case MovementColumnCode: case MovementColumnQuantity: case MovementColumnValue:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case MovementColumnId: return QString::number(r->id);
    case MovementColumnCode: return QString::number(r->goodsId);
    case MovementColumnWaybill: return r->waybill;
    case MovementColumnGoods: return r->goods;
    case MovementColumnQuantity: return r->quantity.toText();
    case MovementColumnKind: return MovementKindText(r->kind, r->basketId);
    case MovementColumnDate: return r->date.toString(QStringLiteral("dd.MM.yyyy"));
    // The value is shown to two decimals, passed through CleanNumber.
    case MovementColumnValue: return CleanNumber(r->value.toPlainText(2), true);
    case MovementColumnSeller: return r->seller;
    default: return {};
    }
}

QVariant MovementListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections within MovementText::Columns get a caption; everything else falls
    // back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < MovementText::Columns.size())
        return MovementText::Columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QList<MovementRow> MovementListModel::readPage(int offset, int limit)
{
    return MovementSearchPage(db_, query_, offset, limit);
}

// The filter is kept and only the order changes before the search reruns. Errors go to the handler
// set by the tab instead of propagating. Before any search, or after clear(), nothing happens.
void MovementListModel::sort(int column, Qt::SortOrder order)
{
    if (!searched_)
        return;
    MovementQuery q = query_;
    q.sortColumn = column;
    q.descending = order == Qt::DescendingOrder;
    try {
        search(q);
    } catch (const DbError& e) {
        if (onError_)
            onError_(e.text());
    }
}

// --- MovementTab ---

MovementTab::MovementTab(Database& db, Session& session, const Clock& serverClock, Interaction& ui, TForm1* main,
                         std::function<bool()> noVat, QWidget* parent)
    : QWidget(parent), db_(db), session_(session), clock_(serverClock), ui_(ui), main_(main), noVat_(std::move(noVat)),
      form_(std::make_unique<Ui::MovementTab>())
{
    form_->setupUi(this);
    model_ = new MovementListModel(db_, this);
    // A sort failure is shown and logged through fail(), the same path as the tab's own errors.
    model_->setErrorHandler([this](const QString& text) { fail(text); });
    form_->list->setModel(model_);
    // The view's own sorting is off because it could only reorder the loaded rows. The header
    // click below has the server sort every matching row instead.
    form_->list->setSortingEnabled(false);
    QHeaderView* header = form_->list->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // A click reverses the direction; the server sorts.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // A click on the current sort column flips the direction; a click on another column starts
        // ascending. For example, with Date ascending, clicking Date gives descending and clicking
        // again gives ascending. Clicking Goods then gives ascending.
        const bool descending = model_->query().sortColumn == column && !model_->query().descending;
        header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        model_->sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    header->setSectionResizeMode(MovementColumnGoods, QHeaderView::Stretch);
    // Column widths are given in digit widths. With a 7-pixel digit, the Seller column gets 20·7 =
    // 140 pixels.
    const int digit = fontMetrics().horizontalAdvance(u'0');
    for (const auto& [column, width] : {std::pair{MovementColumnId, 8}, {MovementColumnCode, 8}, {MovementColumnWaybill, 10},
                                        {MovementColumnQuantity, 8}, {MovementColumnKind, 17}, {MovementColumnDate, 12},
                                        {MovementColumnValue, 11}, {MovementColumnSeller, 20}})
        header->resizeSection(column, digit * width);
    // Each row is the font height plus 6 pixels.
    form_->list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    form_->list->verticalHeader()->hide();

    form_->quarterCombo->addItems(MovementText::Quarters);
    // Only the kind names below SaleWriteOff are offered, so a write-off cannot be chosen. The
    // combo index equals the kind number passed to MovementApply.
    form_->kindCombo->addItems(WarehouseSaleKindNames().mid(0, SaleWriteOff));
    // The year and the correction date start from the server clock, not the local machine.
    form_->yearSpin->setValue(clock_.today().year());
    form_->dateEdit->setDate(clock_.today());
    form_->applyButton->setEnabled(false);
    form_->deleteButton->setEnabled(false);

    connect(form_->searchButton, &QPushButton::clicked, this, &MovementTab::search);
    connect(form_->codeEdit, &QLineEdit::returnPressed, this, &MovementTab::search);
    // "All years" disables the year spin and refills the waybill list for year 0, which lists
    // every waybill.
    connect(form_->allYearsCheck, &QCheckBox::toggled, this, [this](bool on) {
        form_->yearSpin->setEnabled(!on);
        refillWaybills();
    });
    connect(form_->list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { selectRow(current); });
    connect(form_->list, &QWidget::customContextMenuRequested, this, &MovementTab::showContextMenu);
    connect(form_->applyButton, &QPushButton::clicked, this, &MovementTab::apply);
    connect(form_->deleteButton, &QPushButton::clicked, this, &MovementTab::remove);
}

MovementTab::~MovementTab() = default;

// Every failure of the tab is both shown to the user and appended to the log under the current
// user.
void MovementTab::fail(const QString& text)
{
    ui_.error(MovementText::TabCaption, text);
    AppendLog(session_.ProgramFolder, session_.CurrentUserName, MovementText::LogOperation, text);
}

// Each activation reloads the warehouse, seller and waybill lists, so changes made elsewhere
// appear.
void MovementTab::activate()
{
    fillPickLists();
    refillWaybills();
}

void MovementTab::fillPickLists()
{
    try {
        // The previous choice is looked up again by its text after the refill. If it is gone,
        // findText gives -1, max turns that into 0, and the "all" entry is selected.
        const QString warehouse = form_->warehouseCombo->currentText();
        form_->warehouseCombo->clear();
        form_->warehouseCombo->addItem(MovementText::AllWarehouses);
        for (const PickItem& p : WarehousePickItems(db_))
            form_->warehouseCombo->addItem(PickListItem(p.id, p.name));
        form_->warehouseCombo->setCurrentIndex(std::max(0, form_->warehouseCombo->findText(warehouse)));
        const QString seller = form_->sellerCombo->currentText();
        form_->sellerCombo->clear();
        form_->sellerCombo->addItem(MovementText::AllSellers);
        for (const PickItem& p : UserPickItems(db_, true))
            form_->sellerCombo->addItem(PickListItem(p.id, p.name));
        form_->sellerCombo->setCurrentIndex(std::max(0, form_->sellerCombo->findText(seller)));
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void MovementTab::refillWaybills()
{
    try {
        // Year 0 asks for the waybills of every year.
        const int year = form_->allYearsCheck->isChecked() ? 0 : form_->yearSpin->value();
        form_->waybillCombo->clear();
        form_->waybillCombo->addItems(MovementWaybillItems(db_, year));
        form_->waybillCombo->setCurrentIndex(0);
        // If the load fails this stays false, so the next search tries again.
        waybillsFilled_ = true;
    } catch (const DbError& e) {
        fail(e.text());
    }
}

MovementFilter MovementTab::filter() const
{
    MovementFilter f;
    // search() has already rejected a code that is not a whole number, so value_or(0) only applies
    // to an empty field here.
    f.code = ParseMovementCode(form_->codeEdit->text()).value_or(0);
    // The id is read back from the leading number of the chosen item's text, giving 0 for the
    // "all" entries.
    f.waybillId = PickListId(form_->waybillCombo->currentText()).toLongLong();
    f.year = form_->allYearsCheck->isChecked() ? 0 : form_->yearSpin->value();
    // Combo index 0 is "all" and maps to 0; indexes 1 to 4 pass through unchanged as the quarter.
    f.quarter = form_->quarterCombo->currentIndex() > 0 ? form_->quarterCombo->currentIndex() : 0;
    f.warehouseId = PickListId(form_->warehouseCombo->currentText()).toLongLong();
    f.sellerId = PickListId(form_->sellerCombo->currentText()).toLongLong();
    return f;
}

void MovementTab::search()
{
    // The code is checked before anything changes, so a bad code leaves the list, totals and
    // selection as they were.
    if (!ParseMovementCode(form_->codeEdit->text())) {
        ui_.information(MovementText::TabCaption, MovementText::CodeNotWhole);
        return;
    }
    // Waybills are refilled when they were never loaded or when nothing specific is chosen. The
    // refill selects entry 0, so a specific waybill choice survives only when one is actually
    // selected.
    if (!waybillsFilled_ || form_->waybillCombo->currentIndex() <= 0)
        refillWaybills();
    MovementQuery q = model_->query();
    q.filter = filter();
    // The new list drops the selection, so the correction box is reset and both buttons are
    // disabled until a row is picked.
    recordId_ = 0;
    form_->idEdit->clear();
    form_->applyButton->setEnabled(false);
    form_->deleteButton->setEnabled(false);
    try {
        // The wait window counts two steps, the list and then the totals.
        WaitScope wait(ui_, MovementText::Searching, 2);
        model_->clear();
        model_->search(q);
        wait.progress(1);
        showTotals();
        wait.progress(2);
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void MovementTab::showTotals()
{
    // The totals come from a separate query over every record the filter matches, not only the
    // rows loaded so far.
    const MovementTotals t = MovementSearchTotals(db_, model_->query().filter);
    const QStringList status = t.status();
    // status() returns two texts, the record count and the units sold; the third panel is cleared.
    main_->setStatusPanel(0, status.at(0));
    main_->setStatusPanel(1, status.at(1));
    main_->setStatusPanel(2, QString());
    // With no noVat_ callback set, withoutVat is false and the VAT lines are shown.
    form_->memo->setPlainText(t.memo(noVat_ && noVat_()).join(u'\n'));
}

void MovementTab::showGoods(int goodsId)
{
    // With a goods code set, the other filters are ignored, so this lists every movement of that
    // goods.
    form_->codeEdit->setText(QString::number(goodsId));
    search();
}

void MovementTab::selectRow(const QModelIndex& index)
{
    // The list row only supplies the id; the correction box is filled from the record as currently
    // stored.
    const MovementRow* row = model_->rowAt(index.row());
    if (!row)
        return;
    recordId_ = row->id;
    form_->idEdit->setText(QString::number(row->id));
    try {
        const std::optional<MovementRecordState> r = MovementRecordOf(db_, row->id);
        if (!r)
            return;
        // LoadingFlag stays raised while the fields are filled in code, and it is lowered again on
        // DbError too.
        session_.LoadingFlag = true;
        form_->quantityEdit->setText(CleanNumber(r->quantity.toPlainText(), false));
        // A write-off kind has no combo entry, so index -1 leaves the combo empty.
        form_->kindCombo->setCurrentIndex(r->kind < SaleWriteOff ? r->kind : -1);
        form_->dateEdit->setDate(r->date);
        session_.LoadingFlag = false;
        // Permission is judged against the server's date, not the local clock.
        const MovementCorrection m = MovementCorrectionAllowed(session_, *r, clock_.today());
        form_->applyButton->setEnabled(m.apply);
        form_->deleteButton->setEnabled(m.remove);
    } catch (const DbError& e) {
        session_.LoadingFlag = false;
        fail(e.text());
    }
}

void MovementTab::apply()
{
    if (recordId_ == 0 || !form_->list->currentIndex().isValid())
        return;
    BasketContext c{db_, session_, clock_, ui_};
    // The kind sent is the combo index. On success the whole search reruns to show the corrected
    // record and new totals.
    if (MovementApply(c, recordId_, ParseDecimal(form_->quantityEdit->text()), form_->kindCombo->currentIndex(),
                      form_->dateEdit->date()))
        search();
}

void MovementTab::remove()
{
    if (recordId_ == 0 || !form_->list->currentIndex().isValid())
        return;
    BasketContext c{db_, session_, clock_, ui_};
    // The id is copied before the delete, so the row removed from the model is the record that was
    // actually deleted.
    const qint64 id = recordId_;
    if (!MovementDelete(c, id))
        return;
    // Only this row is dropped and the totals are requeried; the other loaded pages stay as they
    // are.
    model_->removeRecord(id);
    recordId_ = 0;
    form_->idEdit->clear();
    try {
        showTotals();
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void MovementTab::showContextMenu(const QPoint& pos)
{
    // row is null when the click is not on a row. The item is then disabled, as it also is when no
    // findInWarehouse callback is set.
    const MovementRow* row = model_->rowAt(form_->list->indexAt(pos).row());
    QMenu menu(this);
    QAction* find = menu.addAction(MovementText::FindInWarehouse);
    find->setEnabled(row && findInWarehouse);
    // row is checked again before the callback is called with its goods id.
    if (menu.exec(form_->list->viewport()->mapToGlobal(pos)) == find && row)
        findInWarehouse(int(row->goodsId));
}
