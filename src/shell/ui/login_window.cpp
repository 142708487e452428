/*
 * Modal login dialog: ask() fills in a known login, runs exec() and returns the login and password
 * only when the dialog is accepted through the enter button. When the dialog is shown, focus goes
 * to the login field if it is empty and otherwise to the password. Releasing the mouse on the
 * password field selects all of its text.
 */
#include "shell/ui/login_window.h"

#include "ui_login_window.h"

#include <QMouseEvent>
#include <QTimer>

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TLoginForm>())
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui_->enterButton, &QPushButton::clicked, this, &QDialog::accept);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui_->password->installEventFilter(this);
}

TLoginForm::~TLoginForm() = default;

std::optional<LoginInput> TLoginForm::ask(const QString& login)
{
    if (!login.isEmpty())
        ui_->login->setText(login);
    // Closing or rejecting the dialog gives nullopt.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return LoginInput{ui_->login->text(), ui_->password->text()};
}

void TLoginForm::resetPassword()
{
    ui_->password->setText(LoginText::PasswordPlaceholder);
}

QString TLoginForm::login() const
{
    return ui_->login->text();
}

QString TLoginForm::password() const
{
    return ui_->password->text();
}

void TLoginForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero-delay timer sets focus once the window has actually been shown.
    QTimer::singleShot(0, this, [this] {
        if (ui_->login->text().isEmpty()) {
            ui_->login->setFocus();
        } else {
            // A known login: the password is what is missing.
            ui_->password->setFocus();
            ui_->password->selectAll();
        }
        ui_->login->selectAll();
    });
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->password && event->type() == QEvent::MouseButtonRelease) {
        ui_->password->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}
