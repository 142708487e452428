/*
 * Shows one waybill as a header (number, date, supplier, stated cost) above a grid of its lines,
 * which WaybillLinesModel prices as they are typed. Whenever the model emits recomputed, the
 * totals labels and the three status-bar panels are refreshed. openWaybill loads the header and
 * lines from the database and stores the id in the settings, and clearEditor empties everything. A
 * waybillId_ of 0 means no waybill is open, and it turns off the stated-cost autofill, the status
 * panels and the ">>" button. The tab reaches the windows around it only through the optional
 * std::function members its owner sets.
 */
#include "warehouse/ui/waybill_entry_tab.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "db/value_helpers.h"
#include "shell/settings.h"
#include "warehouse/ui/rascenka_form.h"
#include "warehouse/waybill_entry_texts.h"

#include "ui_waybill_entry_tab.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// The grid's colours: computed columns grey, odd rows white, even rows and the first
// column in the grid colours of the options.
class WaybillGridModel : public WaybillLinesModel {
public:
    using WaybillLinesModel::WaybillLinesModel;
    // Starting colours only; applySettings, which the constructor calls, replaces both from the
    // TableColour and HeaderColour options.
    QColor rowColour = QColor(0xEE, 0xF4, 0xFF);
    QColor firstColumnColour = QColor(0xD8, 0xE4, 0xF8);

    // Background is chosen in order: the LineId column first, then grey for computed columns, then
    // alternating rows. Numeric and computed columns are right-aligned, and every other role comes
    // from the base model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.isValid()) {
            if (index.column() == LineId)
                return firstColumnColour;
            if (isComputed(index.column()))
                return QColor(0xE0, 0xE0, 0xE0);
            // Row index 0 (the first row shown) is white, index 1 takes rowColour, index 2 is
            // white again, and so on.
            return index.row() % 2 == 0 ? QColor(Qt::white) : rowColour;
        }
        if (role == Qt::TextAlignmentRole && index.isValid() && (isNumeric(index.column()) || isComputed(index.column())))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return WaybillLinesModel::data(index, role);
    }
};

// The stored option goes through BgrHexToRgb before QColor reads it as a QRgb.
QColor settingColour(const Settings& s, SettingKey key)
{
    return QColor::fromRgb(QRgb(BgrHexToRgb(s.colour(key))));
}

// Totals and status panels show amounts with thousands grouped; quantity is the only total printed
// without grouping.
QString grouped(const Amount& a)
{
    return GroupThousands(a.toPlainText());
}

} // namespace

// The model is a child of the tab, so Qt deletes it with the tab; ui_ is deleted by hand in the
// destructor.
WaybillEntryTab::WaybillEntryTab(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                                 Settings& settings, QWidget* parent)
    : QWidget(parent), ui_(new Ui::WaybillEntryTab), db_(db), session_(session), clock_(serverClock),
      interaction_(ui), settings_(settings), model_(new WaybillGridModel(this)), fitForm_(new TRascenkaForm(ui, this))
{
    ui_->setupUi(this);
    // Hidden, but openWaybill still writes the id into it.
    ui_->idEdit->hide();
    ui_->linesView->setModel(model_);
    ui_->linesView->verticalHeader()->setDefaultSectionSize(20);
    ui_->linesView->horizontalHeader()->setDefaultSectionSize(90);
    ui_->linesView->setColumnWidth(LineId, 50);
    ui_->linesView->setColumnWidth(LineName, 280);
    ui_->linesView->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    // Both filters feed eventFilter: Delete on the grid clears cells, and a click on the number
    // selects it.
    ui_->linesView->installEventFilter(this);
    ui_->numberEdit->installEventFilter(this);

    // Each action hangs on the grid; WidgetShortcut makes Copy and Paste react only while the grid
    // has the focus. The Delete action gets no key, because the Delete key is taken in eventFilter
    // to clear cells rather than remove a line.
    auto addAction = [this](const QString& caption, const QKeySequence& key, void (WaybillEntryTab::*slot)()) {
        auto* a = new QAction(caption, ui_->linesView);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        ui_->linesView->addAction(a);
    };
    addAction(WaybillEntryText::Copy, QKeySequence::Copy, &WaybillEntryTab::copySelection);
    addAction(WaybillEntryText::Paste, QKeySequence::Paste, &WaybillEntryTab::pasteClipboard);
    addAction(WaybillEntryText::Delete, {}, &WaybillEntryTab::removeLine);

    connect(ui_->addRowsButton, &QPushButton::clicked, this, &WaybillEntryTab::addRows);
    // ">>" does nothing while no waybill is open or the owner set no hook.
    connect(ui_->warehouseButton, &QPushButton::clicked, this, [this] {
        if (showInWarehouse && waybillId_ != 0)
            showInWarehouse(number_, warehouseId());
    });
    connect(model_, &WaybillLinesModel::recomputed, this, &WaybillEntryTab::updateTotals);
    // Only these five options affect pricing or colours; every other key is ignored.
    settingsSubscription_ = settings_.subscribe([this](SettingKey key) {
        if (key == SettingKey::VatRate || key == SettingKey::RetailMarkup || key == SettingKey::NoVat
            || key == SettingKey::TableColour || key == SettingKey::HeaderColour)
            applySettings();
    });
    // Defaults are applied first so the first recompute uses the options' VAT and markup and the
    // empty grid shows zero totals.
    applySettings();
    model_->recompute();
}

WaybillEntryTab::~WaybillEntryTab()
{
    // The subscription callback captures this and touches ui_, so it is dropped before ui_ is
    // deleted.
    settings_.unsubscribe(settingsSubscription_);
    delete ui_;
}

QTableView* WaybillEntryTab::view() const
{
    return ui_->linesView;
}

WaybillEntryContext WaybillEntryTab::context()
{
    // Bundles the references that SaveWaybillEntry and DeleteWaybillLine take.
    return {db_, session_, clock_, interaction_};
}

void WaybillEntryTab::applySettings()
{
    PricingDefaults d;
    d.vat = settings_.rate(SettingKey::VatRate);
    d.markup = MarkupPercent::fromAmount(settings_.rate(SettingKey::RetailMarkup));
    d.noVat = settings_.boolValue(SettingKey::NoVat);
    model_->setDefaults(d);
    // The cast holds because the constructor always creates model_ as a WaybillGridModel.
    auto* grid = static_cast<WaybillGridModel*>(model_);
    grid->rowColour = settingColour(settings_, SettingKey::TableColour);
    grid->firstColumnColour = settingColour(settings_, SettingKey::HeaderColour);
    // The column headers get the same colour as the first column.
    ui_->linesView->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; }").arg(grid->firstColumnColour.name()));
    updateTotals();
    // Forces a repaint so the new row colours show without waiting for a data change.
    ui_->linesView->viewport()->update();
}

// Refills the box while keeping the chosen warehouse by its text; when that text is gone (or
// nothing was chosen) the first item is taken. On a database error the box keeps the items added
// before the failure.
void WaybillEntryTab::fillWarehouses()
{
    const QString current = ui_->warehouseBox->currentText();
    ui_->warehouseBox->clear();
    try {
        for (const PickItem& w : WarehousePickItems(db_))
            ui_->warehouseBox->addItem(PickListItem(w.id, w.name));
    } catch (const DbError& e) {
        interaction_.error(WaybillEntryText::TabCaption, e.text());
    }
    const int i = ui_->warehouseBox->findText(current);
    ui_->warehouseBox->setCurrentIndex(i >= 0 ? i : 0);
}

int WaybillEntryTab::warehouseId() const
{
    // Takes the id out of the item text; toInt gives 0 when the box is empty or the text holds no
    // number.
    return PickListId(ui_->warehouseBox->currentText()).toInt();
}

// All reads happen before anything is touched, so a database error leaves the editor as it was. If
// the waybill no longer exists, the editor is emptied. The stock value is read only for a waybill
// that exists.
void WaybillEntryTab::openWaybill(int id)
{
    std::optional<OpenedWaybill> w;
    Amount stock;
    try {
        w = ReadWaybillEntry(db_, id);
        if (w)
            stock = WaybillStockValue(db_, id);
    } catch (const DbError& e) {
        interaction_.error(WaybillEntryText::TabCaption, e.text());
        return;
    }
    if (!w) {
        clearEditor();
        return;
    }
    waybillId_ = id;
    number_ = w->header.number;
    stockValue_ = stock;
    const QString date = w->header.date.toString(QStringLiteral("dd.MM.yyyy"));
    ui_->idEdit->setText(QString::number(id));
    ui_->numberEdit->setText(number_);
    ui_->dateEdit->setText(date);
    ui_->supplierEdit->setText(w->header.supplier);
    ui_->statedCostEdit->setText(w->header.statedCost.toText(2));
    ui_->captionLabel->setText(WaybillEntryText::CaptionLine(number_, date));
    // The warehouse list is loaded lazily on the first open; after that the selector is simply
    // reset to its first item.
    if (ui_->warehouseBox->count() == 0)
        fillWarehouses();
    ui_->warehouseBox->setCurrentIndex(0);
    model_->load(w->lines);
    // MakeWaybillEntryTab reopens this id at the next session.
    settings_.setInt(SettingKey::LastWaybillId, id);
}

QString WaybillEntryTab::waybillNumber() const
{
    return ui_->numberEdit->text();
}

QDate WaybillEntryTab::waybillDate() const
{
    // Gives an invalid QDate when the text is not in dd.MM.yyyy, for example after clearEditor.
    return QDate::fromString(ui_->dateEdit->text(), QStringLiteral("dd.MM.yyyy"));
}

void WaybillEntryTab::clearEditor()
{
    waybillId_ = 0;
    number_.clear();
    stockValue_ = {};
    ui_->idEdit->clear();
    ui_->numberEdit->clear();
    ui_->dateEdit->clear();
    ui_->supplierEdit->clear();
    ui_->statedCostEdit->clear();
    ui_->captionLabel->clear();
    model_->clearAll();
}

void WaybillEntryTab::activated()
{
    // Recomputes only an open waybill; updateStatus returns on its own when none is open.
    if (waybillId_ != 0)
        model_->recompute();
    updateStatus();
}

void WaybillEntryTab::updateTotals()
{
    using namespace WaybillEntryText;
    // Each label is its caption followed by the number, so totalsTexts returns both together.
    const PricingTotals& t = model_->totals();
    ui_->quantityLabel->setText(TotalQuantity + t.quantity.toText());
    ui_->costLabel->setText(TotalCost + grouped(t.cost));
    ui_->withVatLabel->setText(TotalWithVat + grouped(t.withVat));
    ui_->vatInLabel->setText(TotalVatIn + grouped(t.vatIn));
    ui_->vatOutLabel->setText(TotalVatOut + grouped(t.vatOut));
    ui_->retailLabel->setText(TotalRetail + grouped(t.retail));
    ui_->incomeLabel->setText(TotalIncome + grouped(model_->income()));
    // When a waybill is open and the stated cost parses to zero, or the first line has no id, the
    // stated cost is overwritten with the total with VAT. For example, a stated cost of "0" with
    // lines totalling 1500 becomes 1500 with two decimals.
    if (waybillId_ != 0
        && (ParseDecimal(ui_->statedCostEdit->text()).isZero() || model_->cell(0, LineId).isEmpty()))
        ui_->statedCostEdit->setText(t.withVat.toText(2));
    updateStatus();
}

void WaybillEntryTab::updateStatus()
{
    // Skips when no status hook is set, no waybill is open, or the isActive hook (if set) reports
    // another tab in front.
    if (!setStatusPanel || waybillId_ == 0 || (isActive && !isActive()))
        return;
    setStatusPanel(0, WaybillEntryText::RecordsPanel(model_->lineCount()));
    setStatusPanel(1, WaybillEntryText::GoodsValuePanel(grouped(model_->totals().retail)));
    setStatusPanel(2, WaybillEntryText::StockValuePanel(grouped(stockValue_)));
}

QString WaybillEntryTab::statedCostText() const
{
    return ui_->statedCostEdit->text();
}

void WaybillEntryTab::setStatedCostText(const QString& text)
{
    ui_->statedCostEdit->setText(text);
}

QString WaybillEntryTab::captionText() const
{
    return ui_->captionLabel->text();
}

QStringList WaybillEntryTab::totalsTexts() const
{
    return {ui_->quantityLabel->text(), ui_->costLabel->text(),   ui_->withVatLabel->text(), ui_->vatInLabel->text(),
            ui_->vatOutLabel->text(),   ui_->retailLabel->text(), ui_->incomeLabel->text()};
}

int WaybillEntryTab::currentRow() const
{
    const QModelIndex i = ui_->linesView->currentIndex();
    // No current cell means row 0, so fit and removeLine then act on the first row.
    return i.isValid() ? i.row() : 0;
}

void WaybillEntryTab::save()
{
    // A cell being typed is committed when its editor loses the focus.
    if (QWidget* editor = QApplication::focusWidget(); editor && ui_->linesView->viewport()->isAncestorOf(editor))
        ui_->linesView->setFocus();
    // After a successful save the waybill is reopened, so the grid shows what was stored before
    // afterSave runs.
    const int id = waybillId_;
    if (SaveWaybillEntry(context(), id, warehouseId(), ui_->statedCostEdit->text(), *model_)) {
        openWaybill(id);
        if (afterSave)
            afterSave();
    }
}

void WaybillEntryTab::fit(const std::function<bool(TRascenkaForm&)>& run)
{
    const int row = currentRow();
    // Ignores a cursor past the last row or on a line without a name.
    if (row >= model_->rowCount() || model_->cell(row, LineName).trimmed().isEmpty())
        return;
    const PricingInput in = model_->input(row);
    // A purchase price that is not positive after RoundCurrency(in.s, -2) leaves nothing to fit
    // against.
    if (RoundCurrency(in.s, -2).raw() <= 0) {
        interaction_.notify(WaybillEntryText::ErrorNotifyTitle, WaybillEntryText::FitZeroPurchase);
        return;
    }
    const QString original = model_->cell(row, LineMarkup);
    fitForm_->prepare(model_->cell(row, LineName), in.s, in.n, ParseDecimal(model_->cell(row, LineRetail)));
    // While the pricing window is open, each preview markup is written into the row so the grid
    // shows its effect live.
    fitForm_->onPreview = [this, row](std::optional<MarkupPercent> p) {
        if (p)
            model_->setCell(row, LineMarkup, p->toText());
    };
    // A caller-supplied run replaces the modal exec, and its return value decides acceptance.
    const bool accepted = run ? run(*fitForm_) : fitForm_->exec() == QDialog::Accepted;
    // Cleared so the form cannot write into this row after the window closes.
    fitForm_->onPreview = nullptr;
    // The previewed markup is undone whichever way the window closed; only an accepted fit sets
    // the new value below.
    model_->setCell(row, LineMarkup, original);
    if (!accepted)
        return;
    const Amount wanted = fitForm_->wanted();
    if (wanted.isZero())
        return;
    // The markup is rejected when the wanted price is below the purchase price with VAT or
    // FitMarkup finds none.
    const std::optional<MarkupPercent> m = FitMarkup(in.s, in.n, wanted);
    if (wanted < fitForm_->purchaseWithVat() || !m) {
        interaction_.notify(WaybillEntryText::ErrorNotifyTitle, WaybillEntryText::FitBelowPurchase);
        return;
    }
    model_->setCell(row, LineMarkup, m->toText());
}

void WaybillEntryTab::recalculate()
{
    model_->recompute();
}

void WaybillEntryTab::sort()
{
    model_->sortByName();
}

void WaybillEntryTab::copySelection()
{
    const QItemSelection s = ui_->linesView->selectionModel()->selection();
    if (s.isEmpty())
        return;
    // Only the first selection range is copied, even if several are selected.
    const QItemSelectionRange r = s.first();
    QApplication::clipboard()->setText(model_->copyText(r.top(), r.left(), r.bottom(), r.right()));
}

void WaybillEntryTab::pasteClipboard()
{
    pasteText(QApplication::clipboard()->text());
}

void WaybillEntryTab::pasteText(const QString& text)
{
    const QModelIndex i = ui_->linesView->currentIndex();
    // Pasting starts at the current cell, or at the top-left cell when there is none.
    const QList<BadNumberCell> bad = model_->paste(i.isValid() ? i.row() : 0, i.isValid() ? i.column() : 0, text);
    if (bad.isEmpty())
        return;
    QStringList lines;
    QList<QStringList> rows;
    for (const BadNumberCell& b : bad) {
        const QString column = WaybillEntryText::Columns.value(b.column);
        // Rows are shown counting from 1.
        lines << WaybillEntryText::BadCell(b.row + 1, column, b.text);
        rows << QStringList{QString::number(b.row + 1), column, b.text};
    }
    // More than ten bad cells go to the list window when the hook is set; ten or fewer (or no
    // hook) go into one message. For example, eleven bad cells open the list, and ten are shown in
    // a message.
    if (lines.size() > 10 && showBadCells)
        showBadCells(rows);
    else
        interaction_.information(WaybillEntryText::PasteCaption, WaybillEntryText::BadNumbersHead + u'\n' + lines.join(u'\n'));
}

void WaybillEntryTab::clearSelection()
{
    const QItemSelection s = ui_->linesView->selectionModel()->selection();
    // Unlike copySelection, every selected range is cleared.
    for (const QItemSelectionRange& r : s)
        model_->clearBlock(r.top(), r.left(), r.bottom(), r.right());
}

void WaybillEntryTab::removeLine()
{
    // Removes the current row, or row 0 when there is none; DeleteWaybillLine receives the open
    // waybill's id with it.
    DeleteWaybillLine(context(), waybillId_, *model_, currentRow());
}

void WaybillEntryTab::addRows()
{
    // Appends as many empty rows as the spin box shows.
    model_->addRows(ui_->rowCountSpin->value());
}

bool WaybillEntryTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->linesView && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Keys reach the view itself only while no cell is being edited.
        clearSelection();
        // Consuming the key keeps the view from also handling Delete.
        return true;
    }
    // A click in the number field selects all of it, so typing replaces the whole number.
    if (watched == ui_->numberEdit && event->type() == QEvent::MouseButtonRelease)
        ui_->numberEdit->selectAll();
    return QWidget::eventFilter(watched, event);
}
