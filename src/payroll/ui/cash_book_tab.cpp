/*
 * Shows and edits one day of the cash book. Loading fills a CashDay and draws the grid from it.
 * Each edit reads the typed cash, card, returned and banked amounts back into that CashDay. The
 * shared cash-book routines then compute the end readings, takings, accumulation and balance, and
 * only the computed cells are rewritten. A Busy guard holds busy_ during every fill, so the
 * signals it fires cannot start a reload or a nested recalculation. P_ and R_ carry the opening
 * figures from ResolveCashOpening into RecalcCashDay and into save.
 */
#include "payroll/ui/cash_book_tab.h"

#include "ui_cash_book_tab.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/server_clock.h"
#include "db/value_helpers.h"
#include "documents/documents.h"
#include "payroll/texts.h"
#include "shell/line_files.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// Grid column indices, in the same order as CashText::GridColumns.
enum Column { ColSection, ColStart, ColEnd, ColTakings, ColCash, ColCard };

// All amounts on screen use two decimals.
QString Shown(const Amount& a) { return a.toText(2); }

// Guards a refill or recomputation; the edit signals it causes do nothing meanwhile.
class Busy {
public:
    // Keeps the previous value, so a nested Busy (for example, in cellEdited while recalculate
    // runs) restores true rather than false on exit.
    explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Busy() { flag_ = was_; }

private:
    bool& flag_;
    bool was_;
};

} // namespace

CashBookTab::CashBookTab(Settings& settings, Session& session, Interaction& ui, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CashBookTab>()), settings_(settings), session_(session), interaction_(ui)
{
    ui_->setupUi(this);
    QTableWidget* g = ui_->grid;
    g->setColumnCount(int(CashText::GridColumns.size()));
    g->setHorizontalHeaderLabels(CashText::GridColumns);
    for (int c = 0; c < CashText::GridColumnWidths.size(); ++c)
        g->setColumnWidth(c, CashText::GridColumnWidths[c]);
    g->verticalHeader()->hide();
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid's key presses pass through eventFilter, so a paste can fill several cells at once.
    g->installEventFilter(this);
    // The local date is only a start value. afterLogin replaces it with the server's date.
    ui_->dateEdit->setDate(QDate::currentDate());
    // A date set inside a Busy scope loads nothing; the caller then chooses when to call loadDay.
    connect(ui_->dateEdit, &QDateEdit::dateChanged, this, [this] {
        if (!busy_)
            loadDay();
    });
    connect(ui_->lastButton, &QPushButton::clicked, this, &CashBookTab::goToLast);
    connect(ui_->rkoButton, &QPushButton::clicked, this, &CashBookTab::showCashOrders);
    connect(g, &QTableWidget::cellChanged, this, &CashBookTab::cellEdited);
    for (QLineEdit* e : {ui_->returnedEdit, ui_->bankedEdit}) {
        // textEdited fires only for typing, not for setText, so filling these fields does not
        // recompute.
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!busy_)
                recalculate();
        });
        // Reformats the number when the user leaves the field. Because setText does not emit
        // textEdited, this does not recompute either.
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(CleanNumber(e->text(), true)); });
    }
}

CashBookTab::~CashBookTab() = default;

void CashBookTab::afterLogin()
{
    // A new login makes the next empty opening ask for the initial accumulation again.
    askedInitial_ = false;
    if (Database* db = session_.DbConnection) {
        try {
            // Setting the date under Busy loads no day. If the server date cannot be read, the
            // error is ignored and the current date stays.
            Busy b(busy_);
            ui_->dateEdit->setDate(ServerClock(*db).today());
        } catch (const DbError&) {
        }
    }
}

QDate CashBookTab::date() const { return ui_->dateEdit->date(); }

void CashBookTab::setDate(const QDate& date) { ui_->dateEdit->setDate(date); }

void CashBookTab::loadDay()
{
    Database* db = session_.DbConnection;
    if (!db)
        return;
    try {
        // The sections come from the cash-section line file of the settings. If loading fails, the
        // error is logged and shown, and day_ keeps the previously loaded day.
        day_ = LoadCashDay(*db, date(), CashSectionNumbers(settings_.lines(LineFile::CashSections)));
    } catch (const DbError& e) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, CashText::OperationLoad, e.text());
        interaction_.error(CashText::ErrorTitle, e.text());
        return;
    }
    // A freshly loaded day may ask for the initial accumulation again.
    askedInitial_ = false;
    fillGrid();
    recalculate();
}

void CashBookTab::goToLast()
{
    Database* db = session_.DbConnection;
    if (!db)
        return;
    try {
        // An invalid date means there is no last record. Then the date stays, and loadDay below
        // reloads the current day.
        const QDate last = GoToLastCashDay(*db, ServerClock(*db));
        if (last.isValid()) {
            // The date is set quietly, so loadDay runs only once, after the try block.
            Busy b(busy_);
            setDate(last);
        }
    } catch (const DbError& e) {
        interaction_.error(CashText::ErrorTitle, e.text());
        return;
    }
    loadDay();
}

void CashBookTab::fillGrid()
{
    Busy b(busy_);
    QTableWidget* g = ui_->grid;
    g->setRowCount(int(day_.lines.size()));
    for (int r = 0; r < day_.lines.size(); ++r) {
        const CashDayLine& l = day_.lines[r];
        // End and takings start empty; recalculate fills them.
        const QString cells[] = {QString::number(l.section), Shown(l.start), QString(), QString(), Shown(l.cash),
                                 Shown(l.card)};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only the cash and card columns can be edited. The section, readings and takings are
            // display only.
            if (c != ColCash && c != ColCard)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c != ColSection)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    }
    ui_->returnedEdit->setText(Shown(day_.returned));
    ui_->bankedEdit->setText(Shown(day_.banked));
}

void CashBookTab::readInputs()
{
    // Bounded by both counts, so a grid and a CashDay of different lengths cannot index past
    // either one.
    for (int r = 0; r < day_.lines.size() && r < ui_->grid->rowCount(); ++r) {
        day_.lines[r].cash = ParseDecimal(cell(r, ColCash));
        day_.lines[r].card = ParseDecimal(cell(r, ColCard));
    }
    day_.returned = ParseDecimal(ui_->returnedEdit->text());
    day_.banked = ParseDecimal(ui_->bankedEdit->text());
}

void CashBookTab::recalculate()
{
    // Nothing is computed until a day has been loaded, or while a fill is under way.
    if (busy_ || !day_.date.isValid())
        return;
    Busy b(busy_);
    readInputs();
    // ResolveCashOpening may ask the user for the opening accumulation, using askedInitial_ so it
    // asks only once per loaded day. It fills P_ and R_; when it returns false, the shown figures
    // stay as they were.
    if (!ResolveCashOpening(day_, session_, interaction_, askedInitial_, P_, R_))
        return;
    const CashDayFigures f = RecalcCashDay(day_, P_, R_);
    // fillGrid creates every item, so item() is not null for rows within both counts.
    for (int r = 0; r < f.sections.size() && r < ui_->grid->rowCount(); ++r) {
        ui_->grid->item(r, ColEnd)->setText(Shown(f.sections[r].end));
        ui_->grid->item(r, ColTakings)->setText(Shown(f.sections[r].takings));
    }
    ui_->accumulationEdit->setText(Shown(f.accumulation));
    ui_->balanceEdit->setText(Shown(f.balance));
}

void CashBookTab::cellEdited(int row, int column)
{
    if (busy_)
        return;
    if (column == ColCash || column == ColCard) {
        // The cleaned text is written under Busy, so its own cellChanged does not come back into
        // this method.
        Busy b(busy_);
        ui_->grid->item(row, column)->setText(CleanNumber(cell(row, column), true));
    }
    recalculate();
}

void CashBookTab::save()
{
    Database* db = session_.DbConnection;
    if (!db || !day_.date.isValid())
        return;
    readInputs();
    CashSaveInput in;
    in.date = day_.date;
    for (const CashDayLine& l : std::as_const(day_.lines))
        in.lines.append({l.section, l.cash, l.card});
    in.returned = day_.returned;
    in.banked = day_.banked;
    // The initial accumulation is sent only for a day whose opening is Initial; any other day
    // sends zero.
    in.initialAccumulation = day_.opening == CashOpening::Initial ? P_ : Amount();
    ServerClock clock(*db);
    if (SaveCashDay(*db, session_, clock, interaction_, in) == CashSaveOutcome::Saved)
        loadDay();
}

void CashBookTab::exportToExcel()
{
    if (!runDocument)
        return;
    runDocument([&](DocumentContext& ctx) {
        const QDate today = ctx.clock.today();
        // The second argument is the current quarter, 0 to 3: May gives (5 - 1) / 3 = 1.
        const auto period = ctx.ui.choosePeriod(today.year(), (today.month() - 1) / 3);
        if (period)
            ExportCashBook(ctx, period->first, period->last);
    });
}

void CashBookTab::setListWindow(TFSpis* list)
{
    list_ = list;
    if (!list_)
        return;
    // Column 0 of each row holds the cash-order row id that showCashOrders writes. A missing or
    // non-positive id prints nothing.
    list_->setModeAction(CashText::RkoMode, [this](TFSpis& list, int row) {
        const int id = list.cell(row, 0).toInt();
        if (id > 0 && runDocument)
            runDocument([id](DocumentContext& ctx) { PrintCashOrder(ctx, id); });
    });
}

void CashBookTab::showCashOrders()
{
    if (!runDocument || !list_)
        return;
    runDocument([this](DocumentContext& ctx) {
        // Without an ensureOrderTemplate check, the list is built anyway; when the check is set
        // and fails, nothing is shown.
        if (ensureOrderTemplate && !ensureOrderTemplate(ctx))
            return;
        ctx.ui.notify(CashText::AttentionTitle, CashText::AskRkoYear);
        const QDate today = ctx.clock.today();
        const auto period = ctx.ui.choosePeriod(today.year(), (today.month() - 1) / 3);
        if (!period)
            return;
        const QList<CashOrderItem> items = CashOrderList(ctx.db, period->year);
        list_->clear();
        list_->setMode(CashText::RkoMode);
        for (const CashOrderItem& i : items)
            list_->addRow({QString::number(i.rowId), i.caption(), CashText::RkoKind});
        list_->show();
        list_->fitColumns();
        list_->raise();
    });
}

QString CashBookTab::cell(int row, int column) const
{
    const QTableWidgetItem* item = ui_->grid->item(row, column);
    // A missing item reads as empty text.
    return item ? item->text() : QString();
}

void CashBookTab::setCell(int row, int column, const QString& text)
{
    // Because busy_ is not set here, the change goes through cellEdited, which cleans the number
    // and recomputes the figures.
    if (QTableWidgetItem* item = ui_->grid->item(row, column))
        item->setText(text);
}

void CashBookTab::setReturned(const QString& text)
{
    // setText does not emit textEdited, so the recalculation is started explicitly.
    ui_->returnedEdit->setText(text);
    recalculate();
}

void CashBookTab::setBanked(const QString& text)
{
    ui_->bankedEdit->setText(text);
    recalculate();
}

QString CashBookTab::accumulationText() const { return ui_->accumulationEdit->text(); }

QString CashBookTab::balanceText() const { return ui_->balanceEdit->text(); }

void CashBookTab::paste(const QString& text)
{
    const QModelIndex at = ui_->grid->currentIndex();
    // The typed values are read first, so the paste merges with what is on screen rather than with
    // the last loaded day.
    readInputs();
    // Without a current cell, the paste starts at row 0 in the cash column. A result of 0 means
    // nothing was taken, and the grid is left untouched.
    if (PasteIntoCashDay(day_, at.isValid() ? at.row() : 0, at.isValid() ? at.column() : ColCash, text) == 0)
        return;
    {
        // All pasted cells are written quietly, followed by one recalculation, instead of one
        // recalculation per cell.
        Busy b(busy_);
        for (int r = 0; r < day_.lines.size(); ++r) {
            setCell(r, ColCash, Shown(day_.lines[r].cash));
            setCell(r, ColCard, Shown(day_.lines[r].card));
        }
    }
    recalculate();
}

bool CashBookTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        paste(QApplication::clipboard()->text());
        // The event is consumed, so the table does not also handle the paste itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
