/*
 * Tests how a notification reaches the user: the PopupFade state machine on its own, the
 * TPopupForm window with its display and fade timers, and NotificationCenter routing between a
 * desktop notification service and that popup. For the routing tests each test starts a private
 * dbus-daemon, and a fake service exported on it records every Notify and CloseNotification call,
 * so those tests run against a bus of their own.
 */
#include "shell/notifications.h"
#include "shell/popup_fade.h"
#include "shell/ui/notify.h"
#include "shell/ui/popup_form.h"
#include "print_qstring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using State = PopupFade::State;

TEST(PopupFadeTest, ShowsThenFadesInTwentyFourStepsAndRestartsOnNewNotification)
{
    PopupFade f;
    EXPECT_EQ(f.state(), State::Hidden);
    EXPECT_FALSE(f.fadeTick()); // nothing to fade while hidden
    f.displayElapsed();
    EXPECT_EQ(f.state(), State::Hidden);

    f.show();
    EXPECT_EQ(f.state(), State::Showing);
    EXPECT_EQ(f.alpha(), 255);
    EXPECT_FALSE(f.fadeTick()); // the display time runs first
    EXPECT_EQ(f.alpha(), 255);
    f.displayElapsed();
    EXPECT_EQ(f.state(), State::Fading);
    int steps = 0;
    // fadeTick returns true while the fade goes on, and the tick that ends it returns false and
    // hides, so the counted steps plus that last tick make 24.
    while (f.fadeTick())
        ++steps;
    EXPECT_EQ(steps + 1, 24);
    EXPECT_EQ(f.state(), State::Hidden);
    // Hiding restores full opacity for the next showing.
    EXPECT_EQ(f.alpha(), 255);

    // A notification during fading starts afresh, fully opaque.
    f.show();
    f.displayElapsed();
    for (int i = 0; i < 10; ++i)
        f.fadeTick();
    // Ten ticks take alpha from 255 to 155.
    EXPECT_EQ(f.alpha(), 155);
    f.show();
    EXPECT_EQ(f.state(), State::Showing);
    EXPECT_EQ(f.alpha(), 255);
    f.dismiss();
    EXPECT_EQ(f.state(), State::Hidden);
}

TEST(PopupFormTest, ShowsInTheCornerWithoutFocusAndHidesByItself)
{
    TPopupForm popup;
    popup.showNotification(QStringLiteral("Torv - информация"), QStringLiteral("База сохранена."));
    EXPECT_TRUE(popup.isVisible());
    // The popup opens at a fixed size, without taking focus and above other windows, its top-right
    // corner 25 pixels below the top of the primary screen's available area.
    EXPECT_EQ(popup.size(), QSize(287, 91));
    EXPECT_TRUE(popup.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(popup.geometry().topRight(), QPoint(area.right(), area.top() + 25));
    EXPECT_TRUE(popup.displayTimer().isActive());
    // The fade timer starts only once the 5000 ms display time has run out.
    EXPECT_EQ(popup.displayTimer().interval(), 5000);
    EXPECT_EQ(popup.fadeTimer().interval(), 50);
    EXPECT_FALSE(popup.fadeTimer().isActive());

    // A second notification replaces the texts and restarts the display time.
    popup.showNotification(QStringLiteral("Torv - Ошибка!"), QStringLiteral("Не удалось."));
    EXPECT_EQ(popup.title(), QStringLiteral("Torv - Ошибка!"));
    EXPECT_EQ(popup.text(), QStringLiteral("Не удалось."));
    EXPECT_EQ(popup.state(), State::Showing);

    // Short intervals let the whole display and fade finish inside the two-second waits; the popup
    // ends hidden, opaque again and with its fade timer stopped.
    popup.setIntervals(20, 2);
    popup.showNotification(QStringLiteral("Torv - информация"), QStringLiteral("Готово."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.state() == State::Fading; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.state() == State::Hidden; }, 2000));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.alpha(), 255);
    EXPECT_FALSE(popup.fadeTimer().isActive());
}

TEST(PopupFormTest, ClickHidesAtOnce)
{
    TPopupForm popup;
    popup.showNotification(QStringLiteral("Torv - информация"), QStringLiteral("Текст"));
    // A click on the text label hides the popup and stops its display timer.
    QTest::mouseClick(popup.findChild<QWidget*>(QStringLiteral("text")), Qt::LeftButton);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.state(), State::Hidden);
    EXPECT_FALSE(popup.displayTimer().isActive());
}

// A notification service living in the test process on a private bus.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<uint> replaces;
    QStringList summaries;
    QList<uint> closed;

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    // A replacement gets back the id it named and a fresh notification the next counter value, so
    // the first one is 41.
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        replaces << replacesId;
        summaries << summary + QStringLiteral(": ") + body;
        return replacesId != 0 ? replacesId : ++next_;
    }
    void CloseNotification(uint id) { closed << id; }

private:
    uint next_ = 40;
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // --print-address=1 makes the daemon write its bus address to standard output; the first
        // line read is that address, and the connection is named so TearDown can drop it.
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(process_.waitForStarted(5000));
        ASSERT_TRUE(process_.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(process_.readLine()).trimmed();
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("torv-notify-test")));
        ASSERT_TRUE(bus_->isConnected()) << address.toStdString();
    }
    void TearDown() override
    {
        // The connection object goes before the named connection is dropped, and only then is the
        // daemon killed.
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("torv-notify-test"));
        process_.kill();
        process_.waitForFinished(5000);
    }
    void startService()
    {
        // Registering the object at NotificationPath and then the service name is what puts a
        // service on this bus for NotificationServiceAnswers to find.
        ASSERT_TRUE(bus_->registerObject(NotificationPath, &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus_->registerService(NotificationService));
    }

    QProcess process_;
    std::unique_ptr<QDBusConnection> bus_;
    FakeNotificationService service;
};

TEST_F(PrivateBus, WithoutServiceNotificationsGoToThePopup)
{
    EXPECT_FALSE(NotificationServiceAnswers(*bus_, 500));
    // With no service the probe answers false within 500 ms, and a center built with false sends
    // everything to its own popup.
    NotificationCenter center(NotificationServiceAnswers(*bus_, 500), *bus_);
    EXPECT_FALSE(center.usesDesktopService());
    center.show(QStringLiteral("Torv - информация"), QStringLiteral("База сохранена."));
    EXPECT_EQ(center.lastRoute(), NotificationCenter::Route::Popup);
    EXPECT_TRUE(center.popup()->isVisible());
    EXPECT_EQ(center.popup()->text(), QStringLiteral("База сохранена."));
    center.hidePopup();
    EXPECT_FALSE(center.popup()->isVisible());
}

TEST_F(PrivateBus, ServiceShowsOneNotificationReplacedAndWithdrawnAtExit)
{
    startService();
    ASSERT_TRUE(NotificationServiceAnswers(*bus_, 2000));
    {
        // The center lives only inside this block: its first show gets id 41, the second replaces
        // 41 instead of adding a notification, and destroying the center closes 41.
        NotificationCenter center(true, *bus_);
        EXPECT_TRUE(center.usesDesktopService());
        center.show(QStringLiteral("Torv - информация"), QStringLiteral("Первое"));
        center.show(QStringLiteral("Torv - Ошибка!"), QStringLiteral("Второе"));
        EXPECT_EQ(center.lastRoute(), NotificationCenter::Route::Desktop);
    }
    EXPECT_EQ(service.replaces, (QList<uint>{0, 41}));
    EXPECT_EQ(service.summaries,
              (QStringList{QStringLiteral("Torv - информация: Первое"), QStringLiteral("Torv - Ошибка!: Второе")}));
    EXPECT_EQ(service.closed, QList<uint>{41});
}

TEST_F(PrivateBus, ServiceGoneLaterFallsBackToThePopup)
{
    startService();
    NotificationCenter center(true, *bus_);
    // The center was built believing the service answers; once the service leaves the bus, show
    // still falls back to the popup.
    bus_->unregisterService(NotificationService);
    bus_->unregisterObject(NotificationPath);
    center.show(QStringLiteral("Torv - информация"), QStringLiteral("Всё равно видно"));
    EXPECT_EQ(center.lastRoute(), NotificationCenter::Route::Popup);
    EXPECT_TRUE(center.popup()->isVisible());
}

} // namespace

#include "notifications_test.moc"
