/*
 * Runs the warehouse tab. The constructor connects the search fields and selectors to search, and
 * the item panel to apply. search turns the widgets into a WarehouseFilter, checks access, refills
 * the waybill list and reloads the paged model. Selecting a row runs loadRow, which fills the
 * panel and stores the row's GoodsEdit in loaded_; the sale, basket, move, group and menu actions
 * all use loaded_.id and do nothing while it is 0. filling_ stops signals from searching or
 * writing while code fills widgets, and session_.LoadingFlag stops loadRow while the model
 * reloads. A DbError goes to fail, which logs it and shows it.
 */
#include "warehouse/ui/warehouse_tab.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "db/value_helpers.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/main_window.h"
#include "ui_warehouse_tab.h"
#include "warehouse/goods.h"
#include "warehouse/stock_moves.h"
#include "warehouse/stock_texts.h"
#include "warehouse/ui/kategory_window.h"
#include "warehouse/ui/serial_window.h"
#include "warehouse/ui/warehouse_model.h"

#include <QColor>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QTabWidget>
#include <limits>
#include <optional>

// main, kategory and serials may be null, and each later use checks them first; the model is a
// child of this tab.
WarehouseTab::WarehouseTab(Database& db, Session& session, Settings& settings, Interaction& ui, TForm1* main,
                           TSkladKategoryForm* kategory, TSerialF* serials, QWidget* parent)
    : QWidget(parent), db_(db), session_(session), settings_(settings), ui_(ui), main_(main), kategory_(kategory),
      serials_(serials), form_(std::make_unique<Ui::WarehouseTab>()), model_(new WarehouseListModel(db, this))
{
    form_->setupUi(this);
    form_->list->setModel(model_);
    form_->list->verticalHeader()->hide();
    form_->list->verticalHeader()->setDefaultSectionSize(20);
    form_->list->horizontalHeader()->setSortIndicatorShown(false);
    // The settings keep the list colour as six hex digits.
    QColor alternate(QStringLiteral("#") + settings_.colour(SettingKey::ListColour));
    // An empty or unreadable setting falls back to a fixed colour.
    if (!alternate.isValid())
        alternate = QColor(0xD9, 0xE9, 0xFD);
    form_->list->setStyleSheet(QStringLiteral("QTableView { background-color: white; selection-background-color: #87CEEB; "
                                              "selection-color: black; alternate-background-color: %1; }")
                                   .arg(alternate.name()));
    const int nameWidth = settings_.intValue(SettingKey::WarehouseNameWidth);
    // A stored width of 50 or less, 0 for example, gives 320.
    form_->list->setColumnWidth(WColumnName, nameWidth > 50 ? nameWidth : 320);
    // Errors reported by the model go through fail, so they are logged and shown the same way as
    // the tab's own errors.
    model_->setErrorHandler([this](const QString& text) { fail(text); });
    form_->statusBox->addItems({StockText::FilterAll, StockText::StatusInStock, StockText::StatusOrdered, StockText::StatusNone});
    // Index 0 is "all"; currentFilter subtracts one, so index 1 becomes status 0 and "all" becomes
    // -1. The combo box's signal is connected further down, so setting the index here starts no
    // search.
    form_->statusBox->setCurrentIndex(1);
    // The order matches GoodsEdit.status 0..2, because loadRow and apply use the combo index as
    // the status.
    form_->itemStatusBox->addItems(
        {StockText::PanelStatusInStock, StockText::PanelStatusOrdered, StockText::PanelStatusNone});
    form_->yearSpin->setValue(QDate::currentDate().year());
    form_->allYearsCheck->setChecked(settings_.boolValue(SettingKey::WarehouseAllYears));
    form_->autoApplyCheck->setChecked(settings_.boolValue(SettingKey::WarehouseAutoApply));
    form_->applyButton->setEnabled(!form_->autoApplyCheck->isChecked());

    connect(form_->searchButton, &QPushButton::clicked, this, &WarehouseTab::search);
    connect(form_->codeEdit, &QLineEdit::returnPressed, this, &WarehouseTab::search);
    connect(form_->nameEdit, &QLineEdit::returnPressed, this, &WarehouseTab::search);
    connect(form_->serialEdit, &QLineEdit::returnPressed, this, &WarehouseTab::search);
    connect(form_->noteEdit, &QLineEdit::returnPressed, this, &WarehouseTab::search);
    connect(form_->statusBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            search();
    });
    // A code search would override these selectors, so the code is cleared. The slot does nothing
    // during LoadingFlag, which search sets while it switches to the warehouse a code was found
    // in.
    auto selectorChanged = [this] {
        if (filling_ || session_.LoadingFlag)
            return;
        form_->codeEdit->clear();
        search();
    };
    connect(form_->warehouseBox, &QComboBox::currentIndexChanged, this, selectorChanged);
    connect(form_->categoryBox, &QComboBox::currentIndexChanged, this, selectorChanged);
    // The typed waybill is cleared before the search, and the "all years" choice is saved.
    auto yearChanged = [this] {
        if (filling_)
            return;
        form_->waybillBox->setEditText(QString());
        settings_.setBool(SettingKey::WarehouseAllYears, form_->allYearsCheck->isChecked());
        search();
    };
    connect(form_->yearSpin, &QSpinBox::valueChanged, this, yearChanged);
    connect(form_->allYearsCheck, &QCheckBox::toggled, this, yearChanged);
    connect(form_->waybillBox, &QComboBox::activated, this, &WarehouseTab::search);
    // Name and code exclude each other. textEdited fires only on user typing, so a setText from
    // code clears nothing.
    connect(form_->nameEdit, &QLineEdit::textEdited, this, [this] { form_->codeEdit->clear(); });
    connect(form_->codeEdit, &QLineEdit::textEdited, this, [this] { form_->nameEdit->clear(); });
    // loadRow does nothing while LoadingFlag is set, so reloading the model does not fill the
    // panel.
    connect(form_->list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { loadRow(current.row()); });
    // The button writes with checks on; the automatic writes below pass false.
    connect(form_->applyButton, &QPushButton::clicked, this, [this] { apply(true); });
    connect(form_->autoApplyCheck, &QCheckBox::toggled, this, [this](bool on) {
        form_->applyButton->setEnabled(!on);
        settings_.setBool(SettingKey::WarehouseAutoApply, on);
    });
    // With auto-apply on, a finished edit in the panel is written at once. It is skipped while
    // loadRow fills the panel.
    auto autoWrite = [this] {
        if (!filling_ && form_->autoApplyCheck->isChecked())
            apply(false);
    };
    connect(form_->itemNameEdit, &QLineEdit::editingFinished, this, autoWrite);
    connect(form_->itemNoteEdit, &QLineEdit::editingFinished, this, autoWrite);
    connect(form_->itemStatusBox, &QComboBox::activated, this, autoWrite);
    connect(form_->list, &QWidget::customContextMenuRequested, this, &WarehouseTab::showContextMenu);
    connect(form_->toBasketButton, &QPushButton::clicked, this, [this] { toBasket(); });
    connect(form_->sellButton, &QPushButton::clicked, this, &WarehouseTab::sellSelected);
    form_->saleDateEdit->setDate(QDate::currentDate());
    // After a header click the first row is current but not selected, and the panel no
    // longer names an item, so "Применить" cannot write to a row the user did not pick.
    connect(form_->list->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        // LoadingFlag keeps currentRowChanged from loading row 0; loadRow(-1) then clears the
        // panel.
        if (model_->rowCount() > 0) {
            session_.LoadingFlag = true;
            const auto done = qScopeGuard([this] { session_.LoadingFlag = false; });
            form_->list->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::Clear);
        }
        loadRow(-1);
        updateStatusBar();
    });
    form_->nameEdit->installEventFilter(this);
    form_->codeEdit->installEventFilter(this);
    form_->itemNameEdit->installEventFilter(this);
    // Only the admin and chief groups may edit the bonus; fillPickLists applies the same rule
    // again.
    const bool mayBonus = session_.CurrentUserGroup == GroupAdmin || session_.CurrentUserGroup == GroupChief;
    form_->bonusEdit->setEnabled(mayBonus);
}

WarehouseTab::~WarehouseTab() = default;

void WarehouseTab::fail(const QString& text)
{
    // The error is logged first, then shown.
    AppendLog(session_.ProgramFolder, session_.CurrentUserName, StockText::LogOperation, text);
    ui_.error(StockText::ErrorCaption, text);
}

void WarehouseTab::fillPickLists()
{
    // filling_ stays set until return, even on error, so the combo boxes being refilled start no
    // search.
    filling_ = true;
    const auto done = qScopeGuard([this] { filling_ = false; });
    try {
        // The current warehouse is read before clear(), so a refill keeps the user's choice.
        const int warehouse = PickListId(form_->warehouseBox->currentText()).toInt();
        form_->warehouseBox->clear();
        for (const PickItem& p : WarehousePickItems(db_))
            form_->warehouseBox->addItem(PickListItem(p.id, p.name));
        // When no warehouse was chosen (id 0), the one saved by the last search is used.
        const int want = warehouse > 0 ? warehouse : settings_.intValue(SettingKey::LastWarehouse);
        QStringList captions;
        for (int i = 0; i < form_->warehouseBox->count(); ++i)
            captions << PickListId(form_->warehouseBox->itemText(i));
        // A negative result from SelectListRow becomes the first row.
        form_->warehouseBox->setCurrentIndex(std::max(0, SelectListRow(want, captions)));
        form_->categoryBox->clear();
        // Category id 0 means all categories.
        form_->categoryBox->addItem(PickListItem(0, StockText::AllCategories));
        for (const PickItem& p : CategoryPickItems(db_))
            form_->categoryBox->addItem(PickListItem(p.id, p.name));
    } catch (const DbError& e) {
        fail(e.text());
    }
    form_->bonusEdit->setEnabled(session_.CurrentUserGroup == GroupAdmin || session_.CurrentUserGroup == GroupChief);
}

void WarehouseTab::start()
{
    fillPickLists();
    search();
}

// status is the combo index minus one: "all" (0) becomes -1, index 3 becomes 2.
WarehouseFilter WarehouseTab::currentFilter() const
{
    WarehouseFilter f;
    f.warehouseId = PickListId(form_->warehouseBox->currentText()).toInt();
    f.categoryId = PickListId(form_->categoryBox->currentText()).toInt();
    f.waybill = PickListId(form_->waybillBox->currentText());
    f.name = form_->nameEdit->text();
    f.serial = form_->serialEdit->text();
    f.note = form_->noteEdit->text();
    f.status = form_->statusBox->currentIndex() - 1;
    f.year = form_->yearSpin->value();
    f.allYears = form_->allYearsCheck->isChecked();
    // The sort column and direction come from the model's current filter, so a new search keeps
    // the order chosen in the header.
    f.sortColumn = model_->filter().sortColumn;
    f.descending = model_->filter().descending;
    return f;
}

void WarehouseTab::search()
{
    WarehouseFilter f = currentFilter();
    const QString code = form_->codeEdit->text().trimmed();
    try {
        // Without access, the list and loaded_ are emptied and the search ends with a message.
        if (!HasWarehouseAccess(db_, f.warehouseId, session_.CurrentUserId)) {
            model_->clear();
            loaded_ = {};
            updateStatusBar();
            ui_.information(StockText::MessageCaption, StockText::NoAccess);
            return;
        }
        // The typed waybill is saved because refilling the combo box replaces its text; it is put
        // back with signals blocked.
        const QString waybill = form_->waybillBox->currentText();
        // Without a code the first page comes with the "ТТН:" list, from one read when it can.
        std::optional<WarehouseFirstRows> first;
        // With a code, rows are chosen by id further down, so the filter's first page is not read.
        if (code.isEmpty())
            first = WarehouseFirstPage(db_, f, WarehouseListModel::FirstPageSize);
        const QStringList waybills = first ? first->waybills : WaybillPickList(db_, f);
        {
            const QSignalBlocker block(form_->waybillBox);
            form_->waybillBox->clear();
            form_->waybillBox->addItems(waybills);
            form_->waybillBox->setEditText(waybill);
        }
        // The wait notice lasts until the try block ends.
        WaitScope wait(ui_, StockText::Loading);
        if (!code.isEmpty()) {
            // Found ids replace the filter's row choice. If the goods are on another warehouse,
            // the selector is switched under LoadingFlag, so selectorChanged neither clears the
            // code nor searches again.
            const CodeSearchResult r = WarehouseCodeSearch(db_, code, session_.CurrentUserId);
            if (r.refused) {
                model_->clear();
                loaded_ = {};
                updateStatusBar();
                ui_.information(StockText::MessageCaption, StockText::NoAccess);
                return;
            }
            f.byIds = true;
            f.ids = r.ids;
            if (r.warehouseId != 0 && r.warehouseId != f.warehouseId) {
                session_.LoadingFlag = true;
                for (int i = 0; i < form_->warehouseBox->count(); ++i)
                    if (PickListId(form_->warehouseBox->itemText(i)).toInt() == r.warehouseId)
                        form_->warehouseBox->setCurrentIndex(i);
                session_.LoadingFlag = false;
            }
        }
        // The scope guard clears LoadingFlag again when the block ends, whether the model search
        // succeeds or throws.
        session_.LoadingFlag = true;
        const auto done = qScopeGuard([this] { session_.LoadingFlag = false; });
        // A failed model search throws before changing the list, so the old rows stay.
        if (first)
            model_->search(f, first->rows);
        else
            model_->search(f);
    } catch (const DbError& e) {
        session_.LoadingFlag = false;
        fail(e.text());
        return;
    }
    // The warehouse is saved only after a successful search.
    settings_.setInt(SettingKey::LastWarehouse, PickListId(form_->warehouseBox->currentText()).toInt());
    session_.LastWarehouseId = PickListId(form_->warehouseBox->currentText()).toInt();
    // Making row 0 current loads it through currentRowChanged; an empty result clears the panel
    // instead.
    if (model_->rowCount() > 0)
        form_->list->setCurrentIndex(model_->index(0, 0));
    else
        loadRow(-1);
    // The code stays selected, so the next code typed replaces it.
    if (!code.isEmpty())
        form_->codeEdit->selectAll();
    updateStatusBar();
}

void WarehouseTab::focusCode()
{
    if (main_)
        main_->tabs()->setCurrentIndex(TabWarehouse);
    form_->codeEdit->setFocus();
    form_->codeEdit->selectAll();
}

void WarehouseTab::updateStatusBar()
{
    // The status panels are shared, so they are written only while this tab is active.
    // WarehouseWindows calls this again when the tab is activated.
    if (!main_ || main_->activeTab() != TabWarehouse)
        return;
    main_->setStatusPanel(0, StockText::Records + QString::number(model_->totals().count));
    // The value is shown with two decimals and grouped thousands.
    main_->setStatusPanel(1, StockText::GoodsValue + GroupThousands(model_->totals().value.toPlainText(2))
                                 + StockText::Roubles);
}

void WarehouseTab::loadRow(int row)
{
    if (session_.LoadingFlag)
        return;
    filling_ = true;
    const auto done = qScopeGuard([this] { filling_ = false; });
    const int id = model_->idAt(row);
    GoodsEdit e;
    TTovarInfo t;
    try {
        // The panel is filled only if both reads succeed. Id 0, or goods that no longer load,
        // clears the panel and loaded_.
        if (id == 0 || !LoadGoodsEdit(db_, id, e) || !GoodsInfo(db_, id, t)) {
            loaded_ = {};
            form_->idLabel->clear();
            form_->itemNameEdit->clear();
            form_->itemNoteEdit->clear();
            form_->itemCategoryEdit->clear();
            form_->bonusEdit->clear();
            form_->itemStatusBox->setCurrentIndex(-1);
            return;
        }
    } catch (const DbError& err) {
        fail(err.text());
        return;
    }
    loaded_ = e;
    form_->idLabel->setText(QString::number(id));
    form_->itemNameEdit->setText(e.naim);
    // A status outside 0..2 shows no selection; apply then leaves the stored status unchanged.
    form_->itemStatusBox->setCurrentIndex(e.status >= 0 && e.status <= 2 ? e.status : -1);
    form_->itemCategoryEdit->setText(t.KategName);
    form_->bonusEdit->setText(CleanNumber(e.bonus.toPlainText(2), false));
    form_->itemNoteEdit->setText(e.dopinf);
    // The third panel lists reserving baskets only when the reserve is above zero and the hook is
    // set.
    if (main_ && main_->activeTab() == TabWarehouse)
        main_->setStatusPanel(2, t.rezerv > Amount() && reservingBaskets
                                     ? StockText::InReserve + reservingBaskets(id)
                                     : QString());
    form_->saleQtyEdit->setText(QStringLiteral("1"));
    if (goodsSelected)
        goodsSelected(id);
}

void WarehouseTab::sellSelected()
{
    if (loaded_.id == 0 || !sell)
        return;
    const int id = loaded_.id;
    // Rounds half-even to three decimals: "1.2345" becomes 1.234.
    const Amount quantity = ParseDecimal(form_->saleQtyEdit->text()).roundedHalfEven(3);
    form_->saleQtyEdit->setText(quantity.toText());
    // A negative payment index is treated as 0. A non-zero sale id means stock changed, so the row
    // is read again.
    if (sell(id, std::max(0, form_->saleKindBox->currentIndex()), form_->saleDateEdit->date(), quantity) != 0)
        refreshRow(id);
}

void WarehouseTab::setSaleKinds(const QStringList& names)
{
    form_->saleKindBox->clear();
    form_->saleKindBox->addItems(names);
}

void WarehouseTab::showGoods(int goodsId)
{
    // The goods id is searched as a code, which selects the warehouse it is on.
    form_->codeEdit->setText(QString::number(goodsId));
    search();
    if (main_)
        main_->tabs()->setCurrentIndex(TabWarehouse);
}

void WarehouseTab::apply(bool checks)
{
    if (loaded_.id == 0)
        return;
    // Starts from the loaded values. When the status box shows nothing, the stored status is kept.
    GoodsEdit edited = loaded_;
    edited.naim = form_->itemNameEdit->text();
    edited.dopinf = form_->itemNoteEdit->text();
    if (form_->itemStatusBox->currentIndex() >= 0)
        edited.status = form_->itemStatusBox->currentIndex();
    edited.bonus = ParseDecimal(form_->bonusEdit->text());
    try {
        // After a write, the row is refreshed and loaded_ is read again, so the next apply
        // compares against the stored values.
        if (ApplyGoodsEdit(db_, session_, ui_, loaded_, edited, checks) == ApplyResult::Written) {
            const int id = loaded_.id;
            refreshRow(id);
            LoadGoodsEdit(db_, id, loaded_);
        }
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void WarehouseTab::refreshRow(int goodsId)
{
    try {
        // An error is reported, and the status bar is updated either way.
        model_->refreshRow(goodsId);
    } catch (const DbError& e) {
        fail(e.text());
    }
    updateStatusBar();
}

void WarehouseTab::dropRow(int goodsId)
{
    // A negative result means the goods were not in the list.
    int row = model_->dropRow(goodsId);
    if (row < 0)
        return;
    // The next row moves into the dropped row's place. If the last row was dropped, the one before
    // it is chosen: with 5 rows, dropping row 4 leaves 4 and min(4, 3) = 3. An empty list clears
    // the panel.
    row = std::min(row, model_->rowCount() - 1);
    if (row >= 0)
        form_->list->setCurrentIndex(model_->index(row, 0));
    else
        loadRow(-1);
    updateStatusBar();
}

void WarehouseTab::toBasket(bool allowAll)
{
    // With "Всё" checked, every row of the current filter is read as one page of up to INT_MAX
    // rows and passed on, then "Всё" is unchecked. The context menu passes false, which skips this
    // branch.
    if (allowAll && form_->AllKorzina->isChecked()) {
        if (!addAllToBasket)
            return;
        try {
            addAllToBasket(WarehousePage(db_, model_->filter(), 0, std::numeric_limits<int>::max()));
        } catch (const DbError& e) {
            fail(e.text());
            return;
        }
        form_->AllKorzina->setChecked(false);
        return;
    }
    const Amount quantity = ParseDecimal(form_->basketQtyEdit->text());
    // A zero quantity, no loaded goods or no hook means nothing is added.
    if (quantity.isZero() || loaded_.id == 0 || !addToBasket)
        return;
    if (addToBasket(loaded_.id, quantity))
        ui_.notify(StockText::BasketTitle, StockText::AddedToBasket);
}

void WarehouseTab::showContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    QMenu* ops = menu.addMenu(StockText::MenuOperations);
    // Actions whose hook is unset are shown disabled. The slots also check loaded_.id, because the
    // menu may open over an empty panel.
    ops->addAction(StockText::MenuSell, this, &WarehouseTab::sellSelected)->setEnabled(bool(sell));
    ops->addAction(StockText::MenuToBasket, this, [this] { toBasket(false); })->setEnabled(bool(addToBasket));
    ops->addAction(StockText::MenuSerials, this, &WarehouseTab::showSerials);
    menu.addAction(StockText::MenuFindInWaybill, this, [this] {
            if (openWaybill && loaded_.id != 0)
                openWaybill(loaded_.id);
        })
        ->setEnabled(bool(openWaybill));
    menu.addAction(StockText::MenuFindInSold, this, [this] {
            if (findInSold && loaded_.id != 0)
                findInSold(loaded_.id);
        })
        ->setEnabled(bool(findInSold));
    menu.addAction(StockText::MenuOpenBasket, this, [this] {
            if (openReservingBasket && loaded_.id != 0)
                openReservingBasket(loaded_.id);
        })
        ->setEnabled(bool(openReservingBasket));
    menu.addAction(StockText::MenuOnlyThisWaybill, this, &WarehouseTab::onlyThisWaybill);
    menu.addSeparator();
    menu.addAction(StockText::MenuMove, this, &WarehouseTab::moveSelected);
    menu.addAction(StockText::MenuMoveAll, this, &WarehouseTab::moveAll);
    menu.addAction(StockText::MenuGroup, this, &WarehouseTab::groupSelected);
    menu.addAction(StockText::MenuGroupAll, this, &WarehouseTab::groupAll);
    menu.addSeparator();
    menu.addAction(StockText::MenuDropRow, this, [this] { dropRow(loaded_.id); });
    // exec blocks until the menu closes; pos is in viewport coordinates.
    menu.exec(form_->list->viewport()->mapToGlobal(pos));
}

void WarehouseTab::moveSelected()
{
    if (loaded_.id == 0 || !kategory_)
        return;
    const int id = loaded_.id;
    const int target = kategory_->choose(KategoryKind::Warehouses);
    // A target of 0 means the choice was cancelled.
    if (target == 0)
        return;
    try {
        MoveGoodsToWarehouse(db_, {id}, target);
        // A moved row no longer matches the warehouse filter, so it leaves the list.
        dropRow(id);
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void WarehouseTab::moveAll()
{
    if (!kategory_ || session_.LoadingFlag)
        return;
    const int target = kategory_->choose(KategoryKind::Warehouses);
    if (target == 0)
        return;
    try {
        // The ids come from the whole search result, not only the loaded pages. The search runs
        // again only when the move reports true.
        if (MoveAllToWarehouse(db_, ui_, WarehouseSearchIds(db_, model_->filter()), target))
            search();
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void WarehouseTab::groupSelected()
{
    if (loaded_.id == 0 || !kategory_ || session_.LoadingFlag)
        return;
    const int id = loaded_.id;
    const int target = kategory_->choose(KategoryKind::Categories);
    if (target == 0)
        return;
    try {
        AssignGoodsCategory(db_, {id}, target);
        // A new category keeps the row in the list, so it is refreshed, not dropped.
        refreshRow(id);
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void WarehouseTab::groupAll()
{
    if (!kategory_ || session_.LoadingFlag)
        return;
    const int target = kategory_->choose(KategoryKind::Categories);
    if (target == 0)
        return;
    try {
        if (AssignAllToCategory(db_, ui_, WarehouseSearchIds(db_, model_->filter()), target))
            search();
    } catch (const DbError& e) {
        fail(e.text());
    }
}

void WarehouseTab::onlyThisWaybill()
{
    // Only goods still in the list can give their waybill.
    const int row = model_->rowOfId(loaded_.id);
    if (row < 0)
        return;
    form_->waybillBox->setEditText(model_->rowAt(row).ttn);
    form_->nameEdit->clear();
    form_->codeEdit->clear();
    search();
}

void WarehouseTab::showWaybill(const QString& number, int warehouseId)
{
    {
        // With signals blocked, the warehouse change starts no search of its own and clears no
        // code; one search runs at the end. An unknown warehouse id leaves the selection
        // unchanged.
        const QSignalBlocker blockWarehouse(form_->warehouseBox);
        for (int i = 0; i < form_->warehouseBox->count(); ++i)
            if (PickListId(form_->warehouseBox->itemText(i)).toInt() == warehouseId)
                form_->warehouseBox->setCurrentIndex(i);
        const QSignalBlocker blockWaybill(form_->waybillBox);
        form_->waybillBox->setEditText(number);
    }
    form_->nameEdit->clear();
    form_->codeEdit->clear();
    search();
}

void WarehouseTab::showSerials()
{
    if (loaded_.id == 0 || !serials_)
        return;
    try {
        serials_->load(loaded_.id);
    } catch (const DbError& e) {
        fail(e.text());
        return;
    }
    // The main window is disabled while the serials window runs.
    if (main_)
        main_->setEnabled(false);
    serials_->run();
    if (main_)
        main_->setEnabled(true);
}

bool WarehouseTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Down in the name or code field moves to the first row of the list.
        if ((watched == form_->nameEdit || watched == form_->codeEdit) && key == Qt::Key_Down && model_->rowCount() > 0) {
            form_->list->setFocus();
            form_->list->setCurrentIndex(model_->index(0, 0));
            return true;
        }
        // Up and Down in the item name field move the current row, which loads that row into the
        // panel. The key is used up even at the first or last row.
        if (watched == form_->itemNameEdit && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            const int row = form_->list->currentIndex().row() + (key == Qt::Key_Up ? -1 : 1);
            if (row >= 0 && row < model_->rowCount())
                form_->list->setCurrentIndex(model_->index(row, 0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
