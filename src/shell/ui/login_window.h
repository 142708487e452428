#pragma once

#include "shell/login.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TLoginForm;
}

// The log-in window. ask() shows it modally and returns what was typed, or nothing
// when it was closed other than by "Войти".
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    std::optional<LoginInput> ask(const QString& login);
    // The password field back to its placeholder (end of session).
    void resetPassword();
    QString login() const;
    QString password() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TLoginForm> ui_;
};
