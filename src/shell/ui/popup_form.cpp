/*
 * Shows a borderless notification window in the top-right corner of the primary screen without
 * taking focus. showNotification sets the texts, resets the PopupFade state and starts the
 * single-shot display timer. When that timer expires and the fade state is Fading, the repeating
 * fade timer applies each step's opacity until the fade reports it has ended. dismiss then stops
 * both timers and hides the window. A mouse click dismisses it at once.
 */
#include "shell/ui/popup_form.h"

#include "ui_popup_form.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace {

const QColor kCream(0xFF, 0xFB, 0xE0);
const QColor kBorder(0xC8, 0xB8, 0x8A);
constexpr int kTopGap = 25; // below the top of the work area

} // namespace

TPopupForm::TPopupForm(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TPopupForm>())
{
    ui_->setupUi(this);
    // The tooltip and no-focus flags let the popup appear over other windows without taking focus
    // from the main window.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // place() uses this fixed width to put the right edge at the work area's edge.
    setFixedSize(287, 91);
    ui_->picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(40, 40));

    // The display timer fires once and hands over to the repeating fade timer.
    display_.setSingleShot(true);
    display_.setInterval(PopupFade::DisplayMs);
    fadeTimer_.setInterval(PopupFade::FadeStepMs);
    connect(&display_, &QTimer::timeout, this, &TPopupForm::displayElapsed);
    connect(&fadeTimer_, &QTimer::timeout, this, &TPopupForm::fadeTick);
    place();
}

TPopupForm::~TPopupForm() = default;

QString TPopupForm::title() const
{
    return ui_->title->text();
}

QString TPopupForm::text() const
{
    return ui_->text->text();
}

void TPopupForm::setIntervals(int displayMs, int fadeStepMs)
{
    display_.setInterval(displayMs);
    fadeTimer_.setInterval(fadeStepMs);
}

void TPopupForm::showNotification(const QString& title, const QString& text)
{
    ui_->title->setText(title);
    ui_->text->setText(text);
    display_.stop();
    fadeTimer_.stop();
    fade_.show();
    // The window opacity is set from fade_ only when it differs, so a faded window becomes opaque
    // again.
    if (windowOpacity() != fade_.opacity())
        setWindowOpacity(fade_.opacity());
    // The position is worked out on every show, so a changed work area is followed.
    place();
    show();
    raise();
    display_.start();
    update();
}

void TPopupForm::dismiss()
{
    display_.stop();
    fadeTimer_.stop();
    fade_.dismiss();
    hide(); // opaque again at the next notification
}

void TPopupForm::displayElapsed()
{
    fade_.displayElapsed();
    if (fade_.state() == PopupFade::State::Fading)
        fadeTimer_.start();
}

void TPopupForm::fadeTick()
{
    // A false answer from fadeTick means the fade is over, and the window is then hidden.
    if (fade_.fadeTick()) {
        setWindowOpacity(fade_.opacity());
        return;
    }
    dismiss();
}

void TPopupForm::place()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // right() is inclusive, hence +1. For an area with x from 0 to 1919 and a width of 287, x =
    // 1919 − 287 + 1 = 1633, so the window spans 1633 to 1919.
    const QPoint target(area.right() - width() + 1, area.top() + kTopGap);
    if (pos() != target)
        move(target);
}

void TPopupForm::mousePressEvent(QMouseEvent* event)
{
    dismiss();
    event->accept();
}

void TPopupForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kCream);
    p.setPen(kBorder);
    // The outline is drawn one pixel in from the right and bottom so it stays inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
