#pragma once

#include "core/session.h"
#include "db/connection.h"
#include "shell/login.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class IdleFilter;
class TTorvLoadForm;
class QtInteraction;
class TAboutForm;
class TForm1;
class TForm4;
class TLoginForm;
class TMDialog;
class ThtmlForm;

// What the shell needs from the workstation's settings. Loaded and saved by the
// settings subsystem; the shell only reads and changes these values.
struct ShellOptions {
    DbSettings db;
    bool autoLogin = false;        // "Авто-логин в прогамму"
    QString autoLoginUser;         // the login window's user name
    QString autoLoginPassword;     // kept for the automatic log-in
    QDate lastRunDate;
    int lastWarehouseId = 1;
    bool startWithWarehouse = false;
    bool noVat = false;            // "Работаем БЕЗ НДС"
    QString updateServer;          // empty: no update checks
    bool databaseConfigured = true; // the settings file names a server and a database
    QSize windowSize;              // the main window's client size; invalid = as designed
    bool maximised = false;        // "ВоВесьЭкран"
};

// One running program: start-up, the log-in loop, the session timer, ending the
// session and closing.
class TorvShell : public QObject {
    Q_OBJECT
public:
    explicit TorvShell(const QString& programFolder, bool portable, QObject* parent = nullptr);
    ~TorvShell() override;

    // Start-up up to the main window; false when the program should end now.
    bool start();

    Session& session() { return session_; }
    TForm1* mainWindow() const { return main_; }
    TLoginForm* loginWindow() const { return login_; }
    QtInteraction& interaction() { return *ui_; }
    ShellOptions& options() { return options_; }
    IdleFilter* idleFilter() const { return idle_; }

    // Hooks filled by the subsystems that own them.
    std::function<void(ShellOptions&)> loadOptions;
    std::function<void(const ShellOptions&)> saveOptions;
    std::function<bool()> firstRunSetup;      // no database: offer to create one
    std::function<bool(Database&)> upgradeSchema; // false: the program must end
    std::function<void()> runUpdateCheck;     // first timer tick of the run
    std::function<void()> afterLogin;         // notes, daily backup, statements...
    std::function<void()> sessionEnding;      // before the connection of the session closes
    std::function<void()> fillPickLists;
    // The connection settings were corrected at start: store them.
    std::function<void(const DbSettings&)> connectionSettingsChanged;
    // Controls of the subsystems that only an administrator may use (locked at every
    // end of session and at start) and the date pickers set to today at each log-in.
    std::function<void()> lockAdminControls;
    std::function<void()> resetDatePickers;
    // The services tab shows its orders sub-tab (commands such as "Печать ТН-2" follow it).
    std::function<bool()> ordersSubTabActive;

    void activateTab();
    // "Руководство пользователя": the manual's page of the active tab.
    void showManual();
    ThtmlForm* helpWindow() const { return help_; }
    // Leaves administrator mode and locks the administrator's controls.
    void LockAdminControls();
    void ResetDatePickers();
    void endSession(bool clearAutoLogin);
    // "Авто-логин" was ticked: keeps the log-in window's password for the automatic
    // log-in, except for an administrator, who is never logged in automatically and
    // whose password therefore never reaches the disk.
    void rememberAutoLoginPassword(const QString& password);
    // One tick of the session timer (public for tests).
    void timerTick();

    // Long operations (restore, backup, upgrade, denomination) run with the keep-alive
    // and the idle logout suspended: the timer's ticks pass them by, so the session and
    // its connection stay while the operation uses them. When the last pause ends the
    // session is checked once (from the event loop, unless the program is closing) and
    // idle time counts from then on.
    class SessionPause {
    public:
        explicit SessionPause(TorvShell& shell) : shell_(shell) { ++shell_.paused_; }
        ~SessionPause() { shell_.resumeSession(); }
        SessionPause(const SessionPause&) = delete;
        SessionPause& operator=(const SessionPause&) = delete;

    private:
        TorvShell& shell_;
    };
    bool sessionPaused() const { return paused_ > 0; }
    QTimer& timer() { return timer_; }
    int (*idleSecondsOverride)() = nullptr;
    // The desktop session's idle seconds (nothing when it does not say); set at start to
    // ask the session bus.
    std::function<std::optional<int>()> desktopIdleSeconds;

private:
    bool loginLoop();
    void resumeSession();
    void checkSessionOnce();
    void wireCommands();
    void closeProgram();
    void loginFailedEnd();

    Session session_;
    ShellOptions options_;
    std::unique_ptr<Database> connection_;
    SessionTimer sessionTimer_;
    QTimer timer_;
    bool portable_ = false;
    bool closing_ = false;
    int paused_ = 0;
    QElapsedTimer resumed_; // since the last pause ended

    TTorvLoadForm* splash_ = nullptr;
    TForm1* main_ = nullptr;
    TForm4* wait_ = nullptr;
    TMDialog* question_ = nullptr;
    TLoginForm* login_ = nullptr;
    TAboutForm* about_ = nullptr;
    ThtmlForm* help_ = nullptr;
    IdleFilter* idle_ = nullptr;
    std::unique_ptr<QtInteraction> ui_;
};
