#pragma once

#include <QDBusConnection>
#include <QString>

// The desktop's notification service (org.freedesktop.Notifications).
inline const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
inline const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");

// Whether a notification service is reachable on `bus` and answers within the timeout.
// Services are often started on demand, so the question is asked rather than the
// bus's list of names looked up.
bool NotificationServiceAnswers(const QDBusConnection& bus, int timeoutMs = 1500);
bool NotificationServiceAnswers();

// The program's one notification on the desktop: each new one replaces the one
// before, and the last is withdrawn when the object goes (at exit).
class DesktopNotifications {
public:
    explicit DesktopNotifications(const QDBusConnection& bus);
    DesktopNotifications();
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // False when the service did not take the notification.
    bool show(const QString& title, const QString& text);
    // Takes the notification off the screen.
    void withdraw();
    // The service's id of the notification on screen; 0 when none.
    uint currentId() const { return id_; }

private:
    QDBusConnection bus_;
    uint id_ = 0;
};
