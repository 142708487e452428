/*
 * Three grids share one PayYear, year_, which the pay and timesheet models hold by reference; so
 * whenever year_ is replaced, both models must be reset. An accepted edit in either grid reports
 * its changed months through the models' edited hooks, and applyEdits passes those months to both
 * models so both grids repaint. The loading_ flag mutes the handlers of the employee, year, month
 * and page controls while the tab fills those controls itself. The ratesLoading_ flag keeps
 * loadRates, which copies the database rates in force into the settings, from having those
 * settings written back by rateOptionChanged.
 */
#include "payroll/ui/payroll_tab.h"

#include "shell/help_pages.h"

#include "ui_payroll_tab.h"

#include "db/server_clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "db/value_helpers.h"
#include "payroll/pay_rates.h"
#include "payroll/texts.h"
#include "payroll/ui/payroll_models.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/help_window.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTabWidget>

namespace {

QColor SettingColour(const Settings& s, SettingKey key, const QColor& fallback)
{
    // A negative result from BgrHexToRgb means the setting gave no usable colour, and the fallback
    // is used.
    const int rgb = BgrHexToRgb(s.colour(key));
    return rgb < 0 ? fallback : QColor::fromRgb(QRgb(rgb));
}

} // namespace

PayrollTab::PayrollTab(Settings& settings, Session& session, Interaction& ui, TForm1* main, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::PayrollTab>()), settings_(settings), session_(session),
      interaction_(ui), main_(main)
{
    ui_->setupUi(this);
    // The year is set before the models are built, because both models read year_.
    year_.year = QDate::currentDate().year();
    payModel_ = new PayGridModel(year_, this);
    tabelModel_ = new TimesheetModel(year_, this);
    statModel_ = new StatGridModel(this);
    tabelDelegate_ = new TimesheetDelegate(this);
    ui_->payGrid->setModel(payModel_);
    ui_->tabelGrid->setModel(tabelModel_);
    ui_->tabelGrid->setItemDelegate(tabelDelegate_);
    ui_->statGrid->setModel(statModel_);
    ui_->statNote->setText(PayText::StatNote);
    // Columns that have no entry in PayColumnWidths get 80 pixels.
    for (int c = 0; c < PayColumnCount; ++c)
        ui_->payGrid->setColumnWidth(c, PayText::PayColumnWidths.value(c, 80));
    for (int c = 0; c < TabelDayCount; ++c)
        ui_->tabelGrid->setColumnWidth(c, 30);
    ui_->tabelGrid->setColumnWidth(TabelHoursField, 80);
    ui_->tabelGrid->setColumnWidth(TabelNormField, 85);
    ui_->tabelGrid->setColumnWidth(TabelPresentField, 70);
    ui_->tabelGrid->setShowGrid(false);
    ui_->statGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (QTableView* v : {ui_->payGrid, ui_->tabelGrid}) {
        v->setSelectionMode(QAbstractItemView::ContiguousSelection);
        // The filter routes the Paste key in both grids to eventFilter and paste.
        v->installEventFilter(this);
        v->verticalHeader()->setDefaultSectionSize(22);
    }
    {
        // loading_ stays true for this block and reverts to its old value when g is destroyed.
        QScopedValueRollback<bool> g(loading_, true);
        ui_->monthBox->addItems(PayText::MonthNames());
        ui_->monthBox->setCurrentIndex(QDate::currentDate().month() - 1);
        ui_->yearBox->setValue(year_.year);
    }
    applyColours();

    // An edit in either grid refreshes the changed months in both models.
    payModel_->edited = [this](const QList<int>& months) { applyEdits(months); };
    tabelModel_->edited = [this](const QList<int>& months) { applyEdits(months); };
    connect(ui_->employeeBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            open();
    });
    connect(ui_->yearBox, &QSpinBox::valueChanged, this, [this] {
        if (!loading_)
            yearChanged();
    });
    connect(ui_->monthBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            refreshSummary();
    });
    connect(ui_->pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (!loading_)
            pageChanged(page);
    });
    connect(ui_->openButton, &QPushButton::clicked, this, [this] { open(); });
    connect(ui_->helpButton, &QPushButton::clicked, this, [this] { showHelp(); });
    connect(ui_->excelButton, &QPushButton::clicked, this, [this] {
        if (exportStatistics)
            exportStatistics(year());
    });
    connect(ui_->pu3Button, &QPushButton::clicked, this, [this] {
        if (exportPu3)
            exportPu3(year());
    });
    // The hooks are still empty here, so both export buttons start disabled; code that assigns a
    // hook later must call updateHooks again.
    updateHooks();
    // Every key goes to rateOptionChanged, which returns at once for keys that are not rates; the
    // returned id is kept for the destructor.
    listener_ = settings_.subscribe([this](SettingKey key) {
        if (key == SettingKey::TableColour || key == SettingKey::HeaderColour)
            applyColours();
        rateOptionChanged(key);
    });
}

PayrollTab::~PayrollTab()
{
    // The lambda captures this, so it has to be removed before the tab is gone.
    settings_.unsubscribe(listener_);
}

void PayrollTab::updateHooks()
{
    ui_->excelButton->setEnabled(bool(exportStatistics));
    ui_->pu3Button->setEnabled(bool(exportPu3));
}

void PayrollTab::applyColours()
{
    const QColor table = SettingColour(settings_, SettingKey::TableColour, QColor(0xEE, 0xEE, 0xEE));
    const QColor header = SettingColour(settings_, SettingKey::HeaderColour, QColor(0xDD, 0xDD, 0xDD));
    payModel_->setTableColour(table);
    tabelDelegate_->tableColour = table;
    // Checked header sections keep a fixed light blue, while the other sections take the header
    // colour as #rrggbb.
    const QString headerStyle = QStringLiteral("QHeaderView::section { background-color: %1; border: 1px solid silver; }"
                                               "QHeaderView::section:checked { background-color: rgb(166,202,240); }")
                                    .arg(header.name());
    for (QTableView* v : {ui_->payGrid, ui_->tabelGrid, ui_->statGrid}) {
        v->horizontalHeader()->setStyleSheet(headerStyle);
        v->verticalHeader()->setStyleSheet(headerStyle);
        v->horizontalHeader()->setHighlightSections(true);
        v->verticalHeader()->setHighlightSections(true);
        v->viewport()->update();
    }
}

QTableView* PayrollTab::payGrid() const
{
    return ui_->payGrid;
}

QTableView* PayrollTab::timesheetGrid() const
{
    return ui_->tabelGrid;
}

int PayrollTab::employeeId() const
{
    // The placeholder item carries id 0, so the placeholder yields 0.
    return int(ParseInteger(PickListId(ui_->employeeBox->currentText())));
}

int PayrollTab::year() const
{
    return ui_->yearBox->value();
}

int PayrollTab::month() const
{
    return ui_->monthBox->currentIndex() + 1;
}

void PayrollTab::chooseEmployee(int id)
{
    // The loop does not stop at a match: with duplicate ids the last one wins, and with no match
    // the current index stays as it was.
    for (int i = 0; i < ui_->employeeBox->count(); ++i)
        if (ParseInteger(PickListId(ui_->employeeBox->itemText(i))) == id)
            ui_->employeeBox->setCurrentIndex(i);
}

void PayrollTab::setYear(int year)
{
    ui_->yearBox->setValue(year);
}

void PayrollTab::setMonth(int month)
{
    ui_->monthBox->setCurrentIndex(month - 1);
}

void PayrollTab::showPage(int page)
{
    ui_->pages->setCurrentIndex(page);
}

QString PayrollTab::summaryText(int label) const
{
    const QLabel* labels[] = {ui_->fsznValue,     ui_->pensValue,    ui_->sumValue, ui_->taxValue,
                              ui_->insuranceValue, ui_->accruedValue, ui_->payValue};
    // An index outside 0..6 gives an empty string.
    return label >= 0 && label < 7 ? labels[label]->text() : QString();
}

void PayrollTab::fillEmployees()
{
    QScopedValueRollback<bool> g(loading_, true);
    // The current id is read before clear() so the same employee can be chosen again after the
    // refill; loading_ keeps clear and addItem from calling open.
    const int current = employeeId();
    ui_->employeeBox->clear();
    ui_->employeeBox->addItem(PickListItem(0, PayText::EmployeePlaceholder));
    // Without a connection only the placeholder remains.
    if (!session_.DbConnection)
        return;
    try {
        for (const PickItem& u : UserPickItems(*session_.DbConnection, settings_.boolValue(SettingKey::ShowDismissedUsers)))
            ui_->employeeBox->addItem(PickListItem(u.id, u.name));
    } catch (const DbError& e) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, PayText::OperationLoad, e.text());
    }
    chooseEmployee(current);
}

void PayrollTab::afterLogin()
{
    fillEmployees();
    loadRates();
    {
        QScopedValueRollback<bool> g(loading_, true);
        // The local date stands when there is no connection or the server clock fails.
        QDate today = QDate::currentDate();
        if (session_.DbConnection) {
            try {
                today = ServerClock(*session_.DbConnection).today();
            } catch (const DbError&) {
            }
        }
        ui_->yearBox->setValue(today.year());
        ui_->monthBox->setCurrentIndex(today.month() - 1);
    }
    // The grids start empty for the chosen year until open is called.
    year_ = PayYear();
    year_.year = year();
    payModel_->reset();
    tabelModel_->reset();
    payModel_->editable = tabelModel_->editable = true;
    refreshSummary();
}

void PayrollTab::open()
{
    if (!session_.DbConnection)
        return;
    // LoadPayYear returns nothing on failure; year_ then becomes an empty year with employeeId 0,
    // which makes recalculate and paste do nothing.
    const std::optional<PayYear> loaded =
        LoadPayYear(*session_.DbConnection, session_, interaction_, employeeId(), year(), RatesFromSettings(settings_));
    year_ = loaded ? *loaded : PayYear();
    year_.year = year();
    if (!loaded)
        year_.employeeId = 0;
    // If the timesheet page is showing, the days off are filled in at once, as pageChanged does.
    if (loaded && ui_->pages->currentIndex() == 1)
        applyEdits(FillYearDaysOff(year_));
    payModel_->reset();
    tabelModel_->reset();
}

void PayrollTab::save()
{
    if (!session_.DbConnection)
        return;
    // The pay grid and the summary refresh only when the outcome is Saved.
    if (SavePayYear(*session_.DbConnection, session_, interaction_, year_) == SaveOutcome::Saved) {
        payModel_->reset();
        refreshSummary();
    }
}

void PayrollTab::recalculate()
{
    if (year_.employeeId == 0)
        return;
    RecalcYear(year_);
    payModel_->reset();
    tabelModel_->reset();
}

void PayrollTab::refreshSummary()
{
    if (!session_.DbConnection)
        return;
    YearSummary s;
    // After a database error, s stays default-constructed, so the labels and the statistics show
    // an empty summary.
    try {
        s = MonthSummary(*session_.DbConnection, year());
    } catch (const DbError& e) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, PayText::OperationLoad, e.text());
        interaction_.error(PayText::ErrorCaption, e.text());
    }
    // month() is 1-12, hence the -1 for the index into months.
    const SummaryTexts t = MonthSummaryTexts(s.months[month() - 1]);
    ui_->fsznValue->setText(t.fszn);
    ui_->pensValue->setText(t.pensiya);
    ui_->sumValue->setText(t.summa);
    ui_->taxValue->setText(t.nalog);
    ui_->insuranceValue->setText(t.strahovanie);
    ui_->accruedValue->setText(t.nachisleno);
    ui_->payValue->setText(t.kVidache);
    statModel_->setSummary(s);
}

void PayrollTab::yearChanged()
{
    // With an employee chosen, the new year is loaded from the database; without one, the grids
    // are simply cleared.
    if (employeeId() != 0)
        open();
    else {
        year_ = PayYear();
        year_.year = year();
        payModel_->reset();
        tabelModel_->reset();
    }
    refreshSummary();
}

void PayrollTab::pageChanged(int page)
{
    // Page 1 is the timesheet and page 2 the statistics.
    if (page == 1 && year_.employeeId != 0)
        applyEdits(FillYearDaysOff(year_));
    if (page == 2)
        refreshSummary();
}

void PayrollTab::applyEdits(const QList<int>& months)
{
    payModel_->monthsChanged(months);
    tabelModel_->monthsChanged(months);
}

void PayrollTab::paste(QTableView* view)
{
    const QModelIndex at = view->currentIndex();
    if (!at.isValid() || year_.employeeId == 0)
        return;
    const QString text = QApplication::clipboard()->text();
    // Grid rows are months numbered from 1. Timesheet columns are days, so they also get +1, while
    // pay columns are passed unchanged.
    const QList<int> months = view == ui_->payGrid ? PastePay(year_, at.row() + 1, at.column(), text)
                                                   : PasteTimesheet(year_, at.row() + 1, at.column() + 1, text);
    applyEdits(months);
}

bool PayrollTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui_->payGrid || watched == ui_->tabelGrid)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            paste(static_cast<QTableView*>(watched));
            // Returning true consumes the key, so the view's own paste handling does not run.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PayrollTab::showHelp()
{
    // The help window is created once, on first use, as a child of the tab.
    if (!help_)
        help_ = new ThtmlForm(this);
    const QString folder = HelpFolder(session_.ProgramFolder);
    if (!help_->showPage(folder, QStringLiteral("payroll.html")))
        interaction_.information(PayText::Caption, PayText::NoHelp(folder + QStringLiteral("payroll.html")));
}

void PayrollTab::loadRates()
{
    if (!session_.DbConnection)
        return;
    Database& db = *session_.DbConnection;
    try {
        // EnsureRates runs first with the settings' values, then the dated rows are read.
        EnsureRates(db, RatesFromSettings(settings_));
        const QDate today = ServerClock(db).today();
        const DatedRates rates = LoadDatedRates(db);
        // With ratesLoading_ set, the setText calls below reach rateOptionChanged but return early
        // instead of writing the rates back.
        QScopedValueRollback<bool> g(ratesLoading_, true);
        // For each parameter, the last row in rows() order whose date is not after today wins. Its
        // text is used if it has one, else its value. When no row qualifies, the setting is left
        // unchanged.
        for (RateParam p : AllRateParams()) {
            QString text;
            for (const RateRow& r : rates.rows())
                if (r.param == RateParamName(p) && r.from <= today)
                    text = r.text.isEmpty() ? r.value.toText() : r.text;
            if (!text.isEmpty())
                settings_.setText(RateSettingKey(p), text);
        }
    } catch (const DbError& e) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, PayText::OperationRates, e.text());
    }
}

void PayrollTab::rateOptionChanged(SettingKey key)
{
    const std::optional<RateParam> p = RateParamOfSetting(key);
    // Only rate keys, changed by the user while logged in with a connection, are written to the
    // database.
    if (!p || ratesLoading_ || !session_.DbConnection || !session_.loggedIn())
        return;
    Database& db = *session_.DbConnection;
    try {
        // The new rate is stored as a row dated by RateChangeDate of the server's today.
        SetRate(db, *p, settings_.text(key), RateChangeDate(ServerClock(db).today()));
    } catch (const DbError& e) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, PayText::OperationRates, e.text());
        interaction_.error(PayText::ErrorCaption, e.text());
    } catch (const std::invalid_argument&) {
        // The options page refuses what is not a number before it gets here.
    }
}
