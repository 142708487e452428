/*
 * Holds two pieces: a dialog that shows a year's four stored paid-tax amounts and saves the first
 * three, and the tab that keeps the year and quarter, runs the tax books into its text box, and
 * opens that dialog, the help and an optional fixed-assets action. A DbError is written to the log
 * with the program folder and user name and then shown as an error. The tab's actions read the
 * connection from the Session and do nothing when there is none.
 */
#include "documents/ui/tax_book_tab.h"

#include "ui_tax_book_tab.h"
#include "ui_taxes_paid_window.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/server_clock.h"
#include "documents/tax_books.h"
#include "documents/tax_texts.h"
#include "shell/settings.h"

#include <QPushButton>

// ---------------------------------------------------------------- taxes paid

TaxesPaidWindow::TaxesPaidWindow(Database& db, Interaction& ui, const Session& session, int year, QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), session_(session), year_(year), form_(std::make_unique<Ui::TaxesPaidWindow>())
{
    form_->setupUi(this);
    // The year is appended to the designed caption after a space.
    form_->caption->setText(form_->caption->text() + u' ' + QString::number(year));
    connect(form_->buttons, &QDialogButtonBox::accepted, this, &TaxesPaidWindow::accept);
    connect(form_->buttons, &QDialogButtonBox::rejected, this, &TaxesPaidWindow::reject);
}

TaxesPaidWindow::~TaxesPaidWindow() = default;

void TaxesPaidWindow::fail(const QString& text)
{
    // The entry is labelled with the window title, then the same text is shown.
    AppendLog(session_.ProgramFolder, session_.CurrentUserName, windowTitle(), text);
    ui_.error(TaxTexts::ErrorTitle, text);
}

bool TaxesPaidWindow::load()
{
    std::optional<QuarterAmounts> taxes;
    try {
        taxes = LoadPaidTaxes(db_, year_);
    } catch (const DbError& e) {
        fail(e.text());
        return false;
    }
    // No stored row for the year is not an error: it is shown as information, and returning false
    // tells the caller not to open the window.
    if (!taxes) {
        ui_.information(TaxTexts::InfoTitle, TaxTexts::PaidNoRows.arg(year_));
        return false;
    }
    QLineEdit* edits[] = {form_->edit1, form_->edit2, form_->edit3, form_->edit4};
    for (int k = 0; k < 4; ++k)
        edits[k]->setText((*taxes)[k].toGroupedText(2));
    return true;
}

void TaxesPaidWindow::accept()
{
    try {
        // Only the three editable values are sent; a non-empty result is a refused value, and
        // returning keeps the dialog open.
        const QString problem =
            SavePaidTaxes(db_, year_, {form_->edit1->text(), form_->edit2->text(), form_->edit3->text()});
        if (!problem.isEmpty()) {
            ui_.error(TaxTexts::ErrorTitle, problem); // a typing slip: shown, not logged
            return;
        }
    } catch (const DbError& e) {
        fail(e.text());
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- the tab

TaxBookTab::TaxBookTab(Settings& settings, Session& session, Interaction& ui, QWidget* parent)
    : QWidget(parent), settings_(settings), session_(session), ui_(ui), form_(std::make_unique<Ui::TaxBookTab>())
{
    form_->setupUi(this);
    Ui::TaxBookTab* f = form_.get();
    f->yearSpin->setValue(QDate::currentDate().year());
    // The month is mapped to a 0-based quarter index: May gives (5 - 1) / 3 = 1, the second
    // quarter.
    f->quarterCombo->setCurrentIndex((QDate::currentDate().month() - 1) / 3);
    // Read before the connection is made, so setting the initial state does not write it back;
    // each toggle is then saved at once.
    f->BezPensii->setChecked(settings_.boolValue(SettingKey::KudirWithoutPension));
    connect(f->BezPensii, &QCheckBox::toggled, this,
            [this](bool on) { settings_.setBool(SettingKey::KudirWithoutPension, on); });
    // The books whose sheets the program does not make yet.
    for (QWidget* w : std::initializer_list<QWidget*>{f->BitBtn16, f->BitBtn2, f->BitBtn19, f->BitBtn20, f->BitBtn5,
                                                      f->PokazKYDIR, f->OnlyFizLicNDS2}) {
        w->setEnabled(false);
        w->setToolTip(TaxTexts::NotAvailableYet);
    }
    // Stays disabled until setFixedAssetsAction supplies an action.
    f->BitBtn21->setEnabled(false);
    connect(f->BitBtn18, &QPushButton::clicked, this, &TaxBookTab::computeBooks);
    connect(f->SpeedButton26, &QToolButton::clicked, this, &TaxBookTab::showTaxesPaid);
    connect(f->SpeedButton22, &QToolButton::clicked, this, &TaxBookTab::showHelp);
    connect(f->RadioButton2, &QRadioButton::clicked, this, &TaxBookTab::bookInDevelopment);
    connect(f->BitBtn21, &QPushButton::clicked, this, [this] {
        // quarter() is 1-based, while the action expects a 0-based index.
        if (openFixedAssets)
            openFixedAssets(year(), quarter() - 1);
    });
}

TaxBookTab::~TaxBookTab() = default;

void TaxBookTab::setFixedAssetsAction(std::function<void(int year, int quarterIndex)> action)
{
    openFixedAssets = std::move(action);
    // Passing an empty function disables the button again.
    form_->BitBtn21->setEnabled(bool(openFixedAssets));
}

void TaxBookTab::afterLogin()
{
    if (Database* db = session_.DbConnection) {
        try {
            // The server's date decides the period; if it cannot be read, the DbError is ignored
            // and the period shown is kept.
            const QDate today = ServerClock(*db).today();
            // November gives (11 - 1) / 3 + 1 = 4.
            setPeriod(today.year(), (today.month() - 1) / 3 + 1);
        } catch (const DbError&) {
        }
    }
    form_->BezPensii->setChecked(settings_.boolValue(SettingKey::KudirWithoutPension));
}

int TaxBookTab::year() const { return form_->yearSpin->value(); }
int TaxBookTab::quarter() const { return form_->quarterCombo->currentIndex() + 1; }

void TaxBookTab::setPeriod(int year, int quarter)
{
    form_->yearSpin->setValue(year);
    // The quarter given here is 1-based, as returned by quarter().
    form_->quarterCombo->setCurrentIndex(quarter - 1);
}

QString TaxBookTab::text() const { return form_->textBox->toPlainText(); }

void TaxBookTab::computeBooks()
{
    Database* db = session_.DbConnection;
    if (!db)
        return;
    // Cleared first, so a failed run leaves the box empty rather than showing the previous result.
    form_->textBox->clear();
    try {
        ServerClock clock(*db);
        const TaxRun run = RunTaxBooks(*db, ui_, clock, year(), quarter(), TaxOptionsOf(settings_), true);
        form_->textBox->setPlainText(run.tax.textBox.join(u'\n'));
    } catch (const DbError& e) {
        // The log entry is labelled with the button's text.
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, form_->BitBtn18->text(), e.text());
        ui_.error(TaxTexts::ErrorTitle, e.text());
    }
}

void TaxBookTab::showTaxesPaid()
{
    Database* db = session_.DbConnection;
    if (!db)
        return;
    TaxesPaidWindow w(*db, ui_, session_, year(), this);
    // The dialog lives on the stack and is shown only when load found the year's taxes.
    if (w.load())
        w.exec();
}

void TaxBookTab::showHelp()
{
    ui_.information(TaxTexts::InfoTitle,
                    TaxHelpText(settings_.text(SettingKey::FsznRate), settings_.text(SettingKey::PensionRate)));
}

void TaxBookTab::bookInDevelopment()
{
    ui_.information(TaxTexts::InfoTitle, TaxTexts::BookInDevelopment);
    // The click is undone by checking the first radio button again.
    form_->RadioButton1->setChecked(true);
}
