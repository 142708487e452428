/*
 * A dialog for choosing a period: picking a year or quarter refills the first and last dates
 * through QuarterPeriod, which the user may then edit, and a detailed or brief choice can be
 * shown. ask() prepares the window for a caller, runs it modally and returns the choice; hideEvent
 * clears the caller's options afterwards.
 */
#include "documents/ui/period_window.h"

#include "documents/period.h"
#include "ui_period_window.h"

#include <QPushButton>

TFormPeriod::TFormPeriod(QWidget* parent) : QDialog(parent), ui_(new Ui::TFormPeriod)
{
    ui_->setupUi(this);
    ui_->detailed->hide();
    ui_->brief->hide();
    // Any change of year or quarter overwrites both dates, discarding dates typed by hand.
    connect(ui_->year, &QSpinBox::valueChanged, this, [this] { applyQuarter(); });
    connect(ui_->quarter, &QComboBox::currentIndexChanged, this, [this] { applyQuarter(); });
    // Only the first date moves, to the start of the year shown.
    connect(ui_->yearStart, &QPushButton::clicked, this, [this] { ui_->first->setDate(YearStart(ui_->year->value())); });
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    applyQuarter();
}

TFormPeriod::~TFormPeriod() { delete ui_; }

void TFormPeriod::applyQuarter()
{
    const PeriodDates p = QuarterPeriod(ui_->year->value(), ui_->quarter->currentIndex());
    ui_->first->setDate(p.first);
    ui_->last->setDate(p.last);
}

void TFormPeriod::prepare(int year, int quarter, bool withKind, bool lockYear)
{
    ui_->year->setValue(year);
    // An out-of-range quarter is clamped: 5 becomes 3, -1 becomes 0.
    ui_->quarter->setCurrentIndex(qBound(0, quarter, 3));
    // Called explicitly because setting an unchanged year or quarter emits no signal, which would
    // leave edited dates in place.
    applyQuarter();
    ui_->detailed->setVisible(withKind);
    ui_->brief->setVisible(withKind);
    ui_->detailed->setChecked(true);
    ui_->year->setEnabled(!lockYear);
}

TFormPeriod::Choice TFormPeriod::choice() const
{
    return {ui_->first->date(), ui_->last->date(), ui_->year->value(), ui_->quarter->currentIndex(),
            !ui_->brief->isVisible() || ui_->detailed->isChecked()};
}

std::optional<TFormPeriod::Choice> TFormPeriod::ask(int year, int quarter, bool withKind, bool lockYear)
{
    prepare(year, quarter, withKind, lockYear);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return choice();
}

void TFormPeriod::hideEvent(QHideEvent* event)
{
    // The choices belong to the caller that asked for them.
    QDialog::hideEvent(event);
    // The kind choice is hidden and the year unlocked again, so the next caller starts from the
    // defaults.
    ui_->detailed->hide();
    ui_->brief->hide();
    ui_->year->setEnabled(true);
}
