#include "shell/ui/question_dialog.h"

#include "ui_question_dialog.h"

#include <QApplication>
#include <QMetaObject>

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
    QWidget* target = ui_->input->isVisibleTo(this) ? static_cast<QWidget*>(ui_->input) : ui_->yesButton;
    target->setFocus(Qt::PopupFocusReason);
    // The dialog may open while another window of the program is still active (the
    // login window, the wait window): it takes the keyboard itself, once it is shown,
    // so that what is typed at once lands in the field.
    QMetaObject::invokeMethod(this, [this, target] {
        if (!isVisible())
            return;
        raise();
        activateWindow();
        // The window system grants the activation later; the keyboard is needed now.
        QApplication::setActiveWindow(this);
        target->setFocus(Qt::PopupFocusReason);
    }, Qt::QueuedConnection);
}
