/*
 * Talks to the desktop notification service over D-Bus with blocking calls.
 * NotificationServiceAnswers pings the service with GetCapabilities. DesktopNotifications keeps
 * the id the service returns, so each Notify replaces the notification on screen. withdraw, which
 * the destructor also runs, closes that notification.
 */
#include "shell/notifications.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 2000;

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(NotificationService, NotificationPath, kInterface, method);
}

} // namespace

bool NotificationServiceAnswers(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    const QDBusMessage reply = bus.call(call(QStringLiteral("GetCapabilities")), QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool NotificationServiceAnswers()
{
    return NotificationServiceAnswers(QDBusConnection::sessionBus());
}

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus) : bus_(bus)
{
}

DesktopNotifications::DesktopNotifications() : bus_(QDBusConnection::sessionBus())
{
}

DesktopNotifications::~DesktopNotifications()
{
    withdraw();
}

bool DesktopNotifications::show(const QString& title, const QString& text)
{
    if (!bus_.isConnected())
        return false;
    QDBusMessage m = call(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("torv"));
    // Notify's arguments in order: application name, id to replace (0 for a new one), icon,
    // summary, body, actions, hints, and expiry, where -1 leaves the timeout to the service.
    m << QStringLiteral("Torv") << id_ << QString() << title << text << QStringList() << hints << qint32(-1);
    const QDBusMessage reply = bus_.call(m, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    id_ = reply.arguments().constFirst().toUInt();
    return true;
}

void DesktopNotifications::withdraw()
{
    if (id_ == 0 || !bus_.isConnected())
        return;
    QDBusMessage m = call(QStringLiteral("CloseNotification"));
    m << id_;
    // The id is cleared before the call, so a close that fails or times out is not tried again.
    id_ = 0;
    bus_.call(m, QDBus::Block, kCallTimeoutMs);
}
