/*
 * Modal dialog that asks for a waybill's series, number and date, pre-filled from the given
 * values. It returns them with the series in capitals, or nothing on Cancel.
 */
#include "sales/ui/ttn_dialog.h"

#include "ui_ttn_dialog.h"

TTNkorz::TTNkorz(QWidget* parent) : QDialog(parent), form_(std::make_unique<Ui::TTNkorz>())
{
    form_->setupUi(this);
    // The series is written in capitals.
    connect(form_->series, &QLineEdit::editingFinished, this,
            [this] { form_->series->setText(form_->series->text().toUpper()); });
}

TTNkorz::~TTNkorz() = default;

std::optional<WaybillNumberInput> TTNkorz::ask(const WaybillNumberInput& initial)
{
    form_->series->setText(initial.series);
    form_->number->setText(initial.number);
    form_->date->setDate(initial.date);
    form_->series->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The series is uppercased again here because editingFinished may not have run on the last
    // edit before the dialog closed.
    return WaybillNumberInput{form_->series->text().toUpper(), form_->number->text(), form_->date->date()};
}
