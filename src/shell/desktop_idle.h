#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <optional>

// How long the person has not touched anything in the desktop session (not only this
// program), asked over D-Bus: the freedesktop screen saver's GetSessionIdleTime, then
// GNOME's Mutter idle monitor. A service that does not answer is left alone for a
// minute, so the one-second timer never waits on it again and again.
class DesktopIdle {
public:
    explicit DesktopIdle(const QDBusConnection& bus = QDBusConnection::sessionBus());
    // Whole seconds, or nothing when no service answers.
    std::optional<int> idleSeconds();

private:
    std::optional<int> askScreenSaver();
    std::optional<int> askMutter();

    QDBusConnection bus_;
    QElapsedTimer screenSaverDown_; // running while that service is left alone
    QElapsedTimer mutterDown_;
};

// The idle time the logout counts: the desktop session's when it answers (input in any
// program counts), but never more than the program's own (its input is the session's
// too, and a service that answers in other units must not log anybody out early).
int SessionIdleSeconds(std::optional<int> desktopSeconds, int programSeconds);
