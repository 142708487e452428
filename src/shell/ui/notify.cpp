/*
 * Sends each notification to the desktop notification service when one was set up and it accepts
 * the message, and otherwise to a popup window that is made on first use. One program-wide centre
 * is kept in a function-local guarded pointer. SetNotificationCenter installs it, or
 * CurrentNotificationCenter makes one on demand and parents it to the application object.
 * ShowNotification goes through CurrentNotificationCenter.
 */
#include "shell/ui/notify.h"

#include "shell/notifications.h"
#include "shell/ui/popup_form.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QPointer<NotificationCenter>& installed()
{
    // A QPointer reads null once the installed centre is deleted, so the next
    // CurrentNotificationCenter call makes a fresh one.
    static QPointer<NotificationCenter> center;
    return center;
}

} // namespace

NotificationCenter::NotificationCenter(bool useDesktopService, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
{
    if (useDesktopService)
        desktop_ = std::make_unique<DesktopNotifications>(bus);
}

NotificationCenter::~NotificationCenter()
{
    withdraw();
}

void NotificationCenter::show(const QString& title, const QString& text)
{
    // A false answer from the service falls through to the popup, and lastRoute_ records which of
    // the two paths took the message.
    if (desktop_ && desktop_->show(title, text)) {
        lastRoute_ = Route::Desktop;
        return;
    }
    // The service may have gone since start; the message still reaches the user.
    popup()->showNotification(title, text);
    lastRoute_ = Route::Popup;
}

TPopupForm* NotificationCenter::popup()
{
    // withdraw() destroys the popup, so the next show() after it builds a new window.
    if (!popup_)
        popup_ = std::make_unique<TPopupForm>();
    return popup_.get();
}

void NotificationCenter::hidePopup()
{
    if (popup_)
        popup_->dismiss();
}

void NotificationCenter::withdraw()
{
    if (desktop_)
        desktop_->withdraw();
    popup_.reset();
}

void SetNotificationCenter(NotificationCenter* center)
{
    installed() = center;
}

NotificationCenter* CurrentNotificationCenter()
{
    QPointer<NotificationCenter>& center = installed();
    // Without an application object nothing is made and null is returned, so ShowNotification then
    // does nothing.
    if (!center && QCoreApplication::instance()) {
        // The desktop service is asked about only here, once per centre made, and the application
        // object owns and deletes the centre.
        auto* made = new NotificationCenter(NotificationServiceAnswers(), QDBusConnection::sessionBus(),
                                            QCoreApplication::instance());
        // Windows must be gone before the application object is.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, made, &NotificationCenter::withdraw);
        center = made;
    }
    return center;
}

void ShowNotification(const QString& title, const QString& text)
{
    if (NotificationCenter* center = CurrentNotificationCenter())
        center->show(title, text);
}
