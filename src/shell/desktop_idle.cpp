/*
 * Reads the desktop session's idle time over D-Bus, the freedesktop screen saver first and Mutter
 * second, and combines it with the program's own count. Each service has a timer started on a
 * failed call; while it has run under a minute that service is skipped without calling, and a
 * valid reply invalidates the timer again.
 */
#include "shell/desktop_idle.h"

#include <QDBusMessage>
#include <QDBusReply>

#include <climits>

namespace {

// Calls block for up to this long, so a silent screen saver, tried on two paths, can cost about
// 500 ms before it is left alone.
constexpr int kCallTimeoutMs = 250;
constexpr qint64 kRetryAfterMs = 60 * 1000;

bool leftAlone(const QElapsedTimer& down)
{
    return down.isValid() && down.elapsed() < kRetryAfterMs;
}

} // namespace

DesktopIdle::DesktopIdle(const QDBusConnection& bus) : bus_(bus) {}

std::optional<int> DesktopIdle::askScreenSaver()
{
    if (leftAlone(screenSaverDown_))
        return std::nullopt;
    // Only when both paths fail is the screen saver marked as down.
    for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QString::fromLatin1(path),
                                                           QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("GetSessionIdleTime"));
        const QDBusReply<uint> reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.isValid()) {
            screenSaverDown_.invalidate();
            // Clamped so a reply above INT_MAX does not turn negative in the int cast.
            return int(qMin<uint>(reply.value(), uint(INT_MAX)));
        }
    }
    screenSaverDown_.start();
    return std::nullopt;
}

std::optional<int> DesktopIdle::askMutter()
{
    if (leftAlone(mutterDown_))
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                                       QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                                       QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                                       QStringLiteral("GetIdletime"));
    const QDBusReply<qulonglong> reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        mutterDown_.start();
        return std::nullopt;
    }
    mutterDown_.invalidate();
    // Mutter answers in milliseconds; adding 500 rounds to the nearest second, e.g. 1499 ms gives
    // 1 and 1500 ms gives 2.
    return int(qMin<qulonglong>((reply.value() + 500) / 1000, qulonglong(INT_MAX)));
}

std::optional<int> DesktopIdle::idleSeconds()
{
    if (!bus_.isConnected())
        return std::nullopt;
    if (const auto s = askScreenSaver())
        return s;
    return askMutter();
}

int SessionIdleSeconds(std::optional<int> desktopSeconds, int programSeconds)
{
    if (!desktopSeconds || *desktopSeconds < 0)
        return programSeconds;
    return qMin(*desktopSeconds, programSeconds);
}
