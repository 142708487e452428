/*
 * Checks that idle time is read from the desktop session over D-Bus and then merged with the
 * program's own idle count. PrivateBus runs a separate dbus-daemon so the test never touches the
 * real session bus. FakeIdleService replies to one interface and method with a fixed value and
 * counts how often it was asked. The first test registers services on a single connection one
 * after another and builds a fresh DesktopIdle after each step, so each check sees only the
 * services registered before it.
 */
#include "shell/desktop_idle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// A desktop service answering the idle question on a private bus.
class FakeIdleService : public QDBusVirtualObject {
public:
    // The interface and method are the only call this object answers, and the answer goes back as
    // the reply's sole argument.
    FakeIdleService(QString interface, QString method, QVariant answer)
        : interface_(std::move(interface)), method_(std::move(method)), answer_(std::move(answer))
    {
    }
    // Introspection data stays empty because handleMessage matches calls by interface and member
    // alone.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves any other call unhandled, so it is not counted and gets no reply
        // from this object.
        if (message.interface() != interface_ || message.member() != method_)
            return false;
        // Only matched calls are counted, which lets the test check that the screen saver was
        // asked exactly once.
        ++calls;
        connection.send(message.createReply(answer_));
        return true;
    }
    int calls = 0;

private:
    QString interface_, method_;
    QVariant answer_;
};

// A session bus of the test's own.
class PrivateBus {
public:
    PrivateBus()
    {
        // --print-address=1 writes the bus address to standard output. --nofork keeps the daemon
        // as this QProcess's own child, so kill() in the destructor ends it.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1")});
        // On a timeout address_ stays empty, and ok() then reports that the bus is not there.
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // The name must match the one used in connect(), so the connection is dropped before its
        // daemon is killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("torv-idle-test"));
        daemon_.kill();
        daemon_.waitForFinished(3000);
    }
    // Qt hands back the existing connection when the same name is used again, so every call shares
    // one connection.
    QDBusConnection connect() { return QDBusConnection::connectToBus(address_, QStringLiteral("torv-idle-test")); }
    bool ok() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QString address_;
};

TEST(DesktopIdle, IdleTimeComesFromTheDesktopSessionWhenItAnswers)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    QDBusConnection c = bus.connect();
    ASSERT_TRUE(c.isConnected());

    // Nobody answers: the program counts its own input.
    DesktopIdle nobody(c);
    // No service is registered yet, so there is no desktop answer at all.
    EXPECT_EQ(nobody.idleSeconds(), std::nullopt);

    // GNOME: milliseconds from the Mutter idle monitor.
    FakeIdleService mutter(QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"),
                           QVariant::fromValue(qulonglong(4600)));
    ASSERT_TRUE(c.registerVirtualObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &mutter));
    ASSERT_TRUE(c.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
    DesktopIdle gnome(c);
    // 4600 ms come back as 5 seconds, so the milliseconds are rounded; cutting them off would give
    // 4.
    EXPECT_EQ(gnome.idleSeconds(), 5);

    // The freedesktop screen saver (seconds) is asked first.
    FakeIdleService saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"),
                          QVariant::fromValue(uint(7)));
    ASSERT_TRUE(c.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver));
    ASSERT_TRUE(c.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    // Both services are now on the bus. The result 7 comes from the screen saver, and its single
    // call shows it was asked only once.
    DesktopIdle both(c);
    EXPECT_EQ(both.idleSeconds(), 7);
    EXPECT_EQ(saver.calls, 1);
}

TEST(DesktopIdle, TypingInAnotherProgramKeepsTheSessionAlive)
{
    struct Case {
        std::optional<int> desktop;
        int program;
        int counted;
    };
    // The counted value is the smaller of the two. For example, 3 against 900 gives 3, and 950
    // against 900 gives 900. A negative desktop answer such as -1 is not taken, so the program's
    // 40 is counted instead.
    const Case cases[] = {
        {3, 900, 3},              // typing in the office suite
        {std::nullopt, 900, 900}, // no desktop service: the program's own input
        {950, 900, 900},          // never more than the program's own
        {-1, 40, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionIdleSeconds(c.desktop, c.program), c.counted) << c.program;
}

} // namespace
