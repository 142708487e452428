/*
 * Shows a frameless, stay-on-top tool window with a bold message, a second label and an optional
 * progress bar while long work runs, and disables the main window meanwhile. Calls may nest:
 * begin() raises a depth counter and end() lowers it, and only the end() that brings it to zero
 * hides the window and re-enables the main window, so two begin() calls and one end() leave it
 * shown.
 */
#include "shell/ui/wait_window.h"

#include "shell/texts.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TForm4::TForm4(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), mainWindow_(mainWindow)
{
    setWindowTitle(ShellText::WaitCaption);
    setToolTip(ShellText::WaitHint);
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    QFont f = message_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    message_->setFont(f);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    gauge_ = new QProgressBar(this);
    layout->addWidget(message_);
    layout->addWidget(label_);
    layout->addWidget(gauge_);
    setStyleSheet(QStringLiteral("TForm4 { border: 2px solid #4a78b0; background: #f4f8ff; }"));
    setAttribute(Qt::WA_StyledBackground);
    resize(420, 120);
}

void TForm4::begin(const QString& message, int maximum)
{
    ++depth_;
    message_->setText(message);
    gauge_->setMaximum(maximum > 0 ? maximum : 0);
    gauge_->setValue(0);
    gauge_->setVisible(maximum > 0);
    if (mainWindow_ && mainWindow_->isVisible()) {
        mainWindow_->setEnabled(false);
        move(mainWindow_->geometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    // Lets queued paint and layout events run so the window appears during blocking work, while
    // clicks and keys stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm4::setProgress(int value)
{
    gauge_->setValue(value);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm4::setLabel(const QString& text)
{
    label_->setText(text);
}

void TForm4::end()
{
    if (depth_ > 0)
        --depth_;
    if (depth_ > 0)
        return;
    hide();
    message_->clear();
    label_->clear();
    gauge_->setTextVisible(true);
    if (mainWindow_)
        mainWindow_->setEnabled(true);
}

void TForm4::mouseDoubleClickEvent(QMouseEvent*)
{
    // Zeroing first makes end() hide at once whatever the nesting; a later end() from
    // still-running work finds zero and only hides again.
    depth_ = 0;
    end();
}
