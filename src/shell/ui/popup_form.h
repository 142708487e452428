#pragma once

#include "shell/popup_fade.h"

#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class TPopupForm;
}

// The program's own notification: a small window in the top-right corner of the
// screen that shows a title and a text without taking the focus, stays for a while
// and fades out by itself. A click on it hides it at once.
class TPopupForm : public QWidget {
    Q_OBJECT
public:
    explicit TPopupForm(QWidget* parent = nullptr);
    ~TPopupForm() override;

    // Shows (or replaces) the notification and starts its display time afresh.
    void showNotification(const QString& title, const QString& text);
    // Hides it at once (a click, or the main window going away).
    void dismiss();

    PopupFade::State state() const { return fade_.state(); }
    int alpha() const { return fade_.alpha(); }
    QString title() const;
    QString text() const;
    const QTimer& displayTimer() const { return display_; }
    const QTimer& fadeTimer() const { return fadeTimer_; }
    // Shorter times for tests.
    void setIntervals(int displayMs, int fadeStepMs);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void displayElapsed();
    void fadeTick();

    std::unique_ptr<Ui::TPopupForm> ui_;
    PopupFade fade_;
    QTimer display_;
    QTimer fadeTimer_;
};
