#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

class DesktopNotifications;
class TPopupForm;

// Where the program's notifications go: the desktop's notification service when it
// answers, otherwise the program's own popup.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    enum class Route { None, Desktop, Popup };

    // `useDesktopService`: ask NotificationServiceAnswers() once at start.
    explicit NotificationCenter(bool useDesktopService, const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~NotificationCenter() override;

    void show(const QString& title, const QString& text);
    bool usesDesktopService() const { return desktop_ != nullptr; }
    Route lastRoute() const { return lastRoute_; }

    // The popup (made on first use).
    TPopupForm* popup();
    // Hides the popup at once (the main window was hidden).
    void hidePopup();
    // Takes the desktop notification off the screen and hides the popup (at exit).
    void withdraw();

private:
    std::unique_ptr<DesktopNotifications> desktop_;
    std::unique_ptr<TPopupForm> popup_;
    Route lastRoute_ = Route::None;
};

// The program-wide notification centre ShowNotification uses. Without one installed,
// the first notification makes one (asking the bus once).
void SetNotificationCenter(NotificationCenter* center);
NotificationCenter* CurrentNotificationCenter();

// Reports a finished or refused action without interrupting the user. Titles begin
// "Torv - " ("Torv - Ошибка!", "Torv - информация"...).
void ShowNotification(const QString& title, const QString& text);
