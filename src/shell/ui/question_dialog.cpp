#include "shell/ui/question_dialog.h"

#include "ui_question_dialog.h"

TMDialog::TMDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TMDialog>())
{
    ui_->setupUi(this);
    ui_->input->setVisible(false);
    connect(ui_->yesButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->noButton, &QPushButton::clicked, this, &QDialog::reject);
}

TMDialog::~TMDialog() = default;

void TMDialog::setMessage(const QString& text)
{
    ui_->message->setText(text);
}

void TMDialog::setInputVisible(bool visible)
{
    ui_->input->setVisible(visible);
}

void TMDialog::setInputMasked(bool masked)
{
    ui_->input->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void TMDialog::setInput(const QString& text, bool selected)
{
    ui_->input->setText(text);
    if (selected)
        ui_->input->selectAll();
    else
        ui_->input->deselect();
}

QString TMDialog::input() const
{
    return ui_->input->text();
}

void TMDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (ui_->input->isVisible())
        ui_->input->setFocus();
    else
        ui_->yesButton->setFocus();
}
