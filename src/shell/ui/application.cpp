/*
 * Drives one run of the program: a painted splash, the start-up connection and schema upgrade, the
 * log-in loop, a session timer that keeps the connection alive and logs idle users out, and the
 * saving of options on close. Subsystems plug in through the std::function hooks, and each hook is
 * called only when it is set. endSession hides the main window and runs loginLoop again, and a
 * failed log-in goes through loginFailedEnd to closeProgram. SessionPause counts nested long
 * operations: while the count is above zero, timer ticks do nothing, and the last pause to end
 * queues a single session check.
 */
#include "shell/ui/application.h"

#include "core/log.h"
#include "shell/commands.h"
#include "shell/desktop_idle.h"
#include "shell/first_run.h"
#include "shell/ui/about_window.h"
#include "shell/help_pages.h"
#include "shell/ui/help_window.h"
#include "shell/ui/idle_filter.h"
#include "shell/ui/login_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_interaction.h"
#include "shell/ui/question_dialog.h"
#include "shell/ui/splash.h"
#include "shell/ui/wait_window.h"
#include "version.h"
#include "shell/texts.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolBar>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QSplashScreen>
#include <QTabWidget>
#include <QThread>

namespace {

// Paints the splash in code, so it needs no image file: a 420×200 filled pixmap with the program
// name large and the version line small below it.
QPixmap splashPicture()
{
    QPixmap pm(420, 200);
    pm.fill(QColor(0x2f, 0x5d, 0x8c));
    QPainter p(&pm);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(28);
    f.setBold(true);
    p.setFont(f);
    // Moving the rectangle's top by -30 raises the centred text by half that. With a height of 200
    // the name is centred at 85 rather than 100, and the +60 below puts the version line at 130.
    p.drawText(pm.rect().adjusted(0, -30, 0, 0), Qt::AlignCenter, ShellText::ProgramName);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter,
               ShellText::SplashLine(QString::fromLatin1(TORV_VERSION)));
    return pm;
}

} // namespace

TorvShell::TorvShell(const QString& programFolder, bool portable, QObject* parent) : QObject(parent), portable_(portable)
{
    session_.ProgramFolder = programFolder;
    session_.ProgramBuild = TORV_BUILD;
    session_.LastRunDate = QDate::currentDate();

    // The dialogs below are children of main_, so deleting main_ in the destructor also deletes
    // them.
    main_ = new TForm1();
    main_->setBaseCaption(ShellText::MainCaption(QString::fromLatin1(TORV_VERSION)));
    wait_ = new TForm4(main_);
    question_ = new TMDialog(main_);
    login_ = new TLoginForm(main_);
    about_ = new TAboutForm(main_);
    help_ = new ThtmlForm(main_);
    ui_ = std::make_unique<QtInteraction>(main_, question_, wait_);
    // Errors reported through the interaction layer go to the program's log under the current
    // user's name; plain notifications go to status panel 2.
    ui_->setErrorLogger([this](const QString& text) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, ShellText::LogError, text);
    });
    ui_->setNotifier([this](const QString& title, const QString& text) {
        main_->setStatusPanel(2, title + QStringLiteral(": ") + text);
    });
    idle_ = new IdleFilter(this);
    // Installed on the whole application, so input to any window counts as activity, not only
    // input to the main window.
    qApp->installEventFilter(idle_);
    // The shared_ptr keeps the DesktopIdle object alive for as long as the std::function holds a
    // copy of the lambda.
    desktopIdleSeconds = [desktop = std::make_shared<DesktopIdle>()] { return desktop->idleSeconds(); };

    // The interval is taken from sessionTimer_ here, and again after every tick, because the
    // session timer may ask for a different pace.
    timer_.setInterval(sessionTimer_.intervalMs());
    connect(&timer_, &QTimer::timeout, this, &TorvShell::timerTick);
    connect(main_, &TForm1::tabActivated, this, [this] { activateTab(); });
    connect(main_, &TForm1::closing, this, &TorvShell::closeProgram);
    wireCommands();
}

TorvShell::~TorvShell()
{
    timer_.stop();
    delete main_;
}

void TorvShell::wireCommands()
{
    main_->setHandler(QStringLiteral("Выход"), [this] { main_->close(); });
    // Does nothing while the main window is hidden. When it acts, it passes true, so ending the
    // session by hand also turns automatic log-in off.
    main_->setHandler(QStringLiteral("Завершить сеанс"), [this] {
        if (main_->isVisible())
            endSession(true);
    });
    main_->setHandler(QStringLiteral("Руководство пользователя"), [this] { showManual(); });
    main_->setHandler(QStringLiteral("Комбинации клавиш"), [this] { ui_->information(ShellText::ProgramName, ShellText::HotKeys); });
    main_->setHandler(QStringLiteral("О программе"), [this] {
        QString caption = main_->windowTitle();
        // The about window gets the caption without the part from " -->" onward, which is the part
        // that follows the window's base caption.
        const int user = caption.indexOf(QStringLiteral(" -->"));
        if (user >= 0)
            caption.truncate(user);
        about_->prepare(caption, options_.updateServer);
        about_->exec();
    });
    main_->setHandler(QStringLiteral("Панель"), [this] {
        // Tool-bar setup: which bars are shown.
        QMenu menu(main_);
        // Builds a menu with one checkable entry per tool bar. Toggling an entry shows or hides
        // its bar directly; the menu lives only while exec runs.
        for (QToolBar* bar : main_->findChildren<QToolBar*>()) {
            QAction* a = menu.addAction(bar->windowTitle());
            a->setCheckable(true);
            a->setChecked(bar->isVisible());
            connect(a, &QAction::toggled, bar, &QToolBar::setVisible);
        }
        menu.exec(QCursor::pos());
    });
    // The function-key commands only switch the main window's tab; the tab's state is then applied
    // through the tabActivated connection.
    main_->setHandler(QStringLiteral("F1"), [this] { main_->tabs()->setCurrentIndex(TabWarehouse); });
    main_->setHandler(QStringLiteral("F4"), [this] { main_->tabs()->setCurrentIndex(TabBasket); });
    main_->setHandler(QStringLiteral("F7"), [this] { main_->tabs()->setCurrentIndex(TabServices); });
}

// Runs in this order: splash, options, connection, schema upgrade, pick lists, log-in. Every false
// return means the program should end, and a failed log-in has already closed the program through
// loginFailedEnd.
bool TorvShell::start()
{
    splash_ = new TTorvLoadForm(splashPicture());
    splash_->show();
    // Lets the splash paint before the blocking connection work below starts.
    qApp->processEvents();

    if (loadOptions)
        loadOptions(options_);
    // The main window as it was left: its size, and maximised when it was.
    if (options_.windowSize.isValid() && !options_.windowSize.isEmpty())
        main_->resize(options_.windowSize);
    // Sets or clears only the maximised bit, so the other window-state flags are kept.
    main_->setWindowState(options_.maximised ? (main_->windowState() | Qt::WindowMaximized)
                                             : (main_->windowState() & ~Qt::WindowMaximized));
    session_.LastRunDate = options_.lastRunDate.isValid() ? options_.lastRunDate : QDate::currentDate();
    session_.LastWarehouseId = options_.lastWarehouseId;
    session_.AutoLoginPassword = options_.autoLoginPassword;
    session_.CurrentUserId = 0;
    session_.KeepAliveTicks = 0;
    session_.InitialAccumulation = Amount();

    // ConnectAtStart receives a callback that hides the splash, for when it needs to show its own
    // windows. Corrected settings are copied into the options and passed to the
    // connectionSettingsChanged hook.
    StartConnection c = ConnectAtStart(options_.db, options_.databaseConfigured, *ui_, [this] { splash_->hide(); });
    if (c.settingsChanged) {
        options_.db = c.settings;
        if (connectionSettingsChanged)
            connectionSettingsChanged(c.settings);
    }
    // Without a database, the first-run setup is offered only when ConnectAtStart reports a first
    // run; in either case start returns false.
    if (!c.db) {
        splash_->hide();
        if (c.firstRun && firstRunSetup)
            firstRunSetup();
        return false;
    }
    connection_ = std::move(c.db);
    session_.DbConnection = connection_.get();
    splash_->hide();
    session_.LoadingFlag = true;
    ResetDatePickers();
    session_.VeryImportantShown = false;
    LockAdminControls();
    {
        // The pause spans only the upgrade. An early return still ends it through the destructor,
        // and the session check that resumeSession queues skips itself because nobody is logged in
        // yet.
        SessionPause pause(*this);
        if (upgradeSchema && !upgradeSchema(*connection_))
            return false;
    }
    if (fillPickLists)
        fillPickLists();
    session_.LoadingFlag = false;
    if (!loginLoop()) {
        loginFailedEnd();
        return false;
    }
    return true;
}

// Runs the log-in until it succeeds, is abandoned, or fails. On success it shows the main window
// and starts the session timer.
bool TorvShell::loginLoop()
{
    std::optional<LoginInput> automatic;
    // Automatic log-in is tried only when the option is on and both a user name and a remembered
    // password are known.
    if (options_.autoLogin && !session_.AutoLoginPassword.isEmpty() && !options_.autoLoginUser.isEmpty())
        automatic = LoginInput{options_.autoLoginUser, session_.AutoLoginPassword};
    const LoginLoopResult r = LoginLoop(session_, connection_, options_.db, automatic,
                                        [this](const QString& login) {
                                            // The log-in window is filled with the login passed by
                                            // LoginLoop, or with the remembered user when that
                                            // login is empty.
                                            return login_->ask(login.isEmpty() ? options_.autoLoginUser : login);
                                        },
                                        *ui_);
    if (r.autoLoginSwitchedOff)
        options_.autoLogin = false;
    if (!r.success) {
        // After a failure, the user name typed in the log-in window is kept for next time; an
        // empty one leaves the remembered name as it was.
        if (automatic || !login_->login().isEmpty())
            options_.autoLoginUser = login_->login().isEmpty() ? options_.autoLoginUser : login_->login();
        return false;
    }
    options_.autoLoginUser = login_->login().isEmpty() ? options_.autoLoginUser : login_->login();
    if (r.mustChangePassword) {
        // Asks until a new password passes NewPasswordProblem and is stored. Cancelling, or a
        // database error while storing it, clears the session user and fails the log-in.
        for (;;) {
            const auto a = ui_->secretQuestion(LoginText::NewPasswordQuestion);
            if (!a.accepted) {
                ClearSessionUser(session_);
                return false;
            }
            const QString problem = NewPasswordProblem(a.input);
            if (!problem.isEmpty()) {
                ui_->information(ShellText::CaptionAttention, problem);
                continue;
            }
            try {
                SetUserPassword(*connection_, session_.CurrentUserId, a.input);
            } catch (const DbError& e) {
                ui_->error(ShellText::CaptionError, e.text());
                ClearSessionUser(session_);
                return false;
            }
            break;
        }
    }
    session_.DbConnection = connection_.get();
    ResetDatePickers();
    main_->setUserCaption(session_.CurrentUserName);
    main_->show();
    idle_->touch();
    // Invalidating resumed_ lifts the idle clamp in timerTick, so idle time from before this
    // session is not capped.
    resumed_.invalidate();
    session_.KeepAliveTicks = 0;
    // After the update check has run, the interval chosen by the last tick is kept.
    if (!sessionTimer_.updateCheckDone())
        timer_.setInterval(sessionTimer_.intervalMs());
    timer_.start();
    if (afterLogin)
        afterLogin();
    // The warehouse tab is forced only when afterLogin has left VeryImportantShown false.
    if (options_.startWithWarehouse && !session_.VeryImportantShown)
        main_->tabs()->setCurrentIndex(TabWarehouse);
    activateTab();
    // The rollback command is enabled only when a handler is installed and an "old_torv" file
    // exists. The path joins ProgramFolder without a separator, so the folder is expected to end
    // with one.
    if (QAction* rollback = main_->action(QStringLiteral("Откатить обновление программы")))
        rollback->setEnabled(main_->hasHandler(rollback->text())
                             && QFile::exists(session_.ProgramFolder + QStringLiteral("old_torv")));
    return true;
}

void TorvShell::LockAdminControls()
{
    session_.AdminMode = false;
    if (lockAdminControls)
        lockAdminControls();
    // Reapplies the tab state, so controls that depend on AdminMode follow the change at once.
    activateTab();
}

void TorvShell::ResetDatePickers()
{
    if (resetDatePickers)
        resetDatePickers();
}

void TorvShell::activateTab()
{
    // An unset ordersSubTabActive hook counts as the orders sub-tab not being shown.
    main_->applyTabState(ActivateTabState(main_->activeTab(), session_, options_.noVat,
                                          ordersSubTabActive && ordersSubTabActive()));
}

void TorvShell::resumeSession()
{
    // Nested pauses decrement the count; only the outermost pause restarts the resume clock and
    // schedules the check.
    if (--paused_ > 0)
        return;
    resumed_.restart();
    // Queued, so the check runs from the event loop after the long operation's caller has
    // returned, not inside the pause's destructor.
    QMetaObject::invokeMethod(this, [this] { checkSessionOnce(); }, Qt::QueuedConnection);
}

void TorvShell::checkSessionOnce()
{
    // Skipped while closing, when another pause has begun in the meantime, or when there is no
    // logged-in session with a connection.
    if (closing_ || paused_ > 0 || !session_.loggedIn() || !session_.DbConnection)
        return;
    bool ok = false;
    try {
        session_.DbConnection->keepAlive();
        // A DbError leaves ok false. The session then ends with auto-login kept, because the user
        // did nothing to end it.
        ok = SessionStillValid(*session_.DbConnection, session_);
    } catch (const DbError& e) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, ShellText::LogConnection, e.text());
    }
    session_.KeepAliveTicks = 0;
    if (!ok)
        endSession(false);
}

void TorvShell::timerTick()
{
    if (paused_ > 0)
        return;
    // A test override replaces all idle measuring. Otherwise the desktop's idle time, or nullopt
    // when that hook is unset, is combined with the application-wide filter's count.
    int idle = idleSecondsOverride ? idleSecondsOverride()
                                   : SessionIdleSeconds(desktopIdleSeconds ? desktopIdleSeconds() : std::nullopt,
                                                        idle_->idleSeconds());
    // The time a long operation took is not the person's idle time.
    if (resumed_.isValid())
        idle = int(qMin<qint64>(idle, resumed_.elapsed() / 1000));
    // Because of the clamp above, a user idle for 900 s whose backup ended 120 s ago counts as
    // idle for only 120 s.
    const SessionTimer::Tick t = sessionTimer_.tick(idle, options_.autoLogin, session_.KeepAliveTicks);
    timer_.setInterval(sessionTimer_.intervalMs());
    if (t.keepAlive) {
        bool ok = false;
        try {
            // A missing connection is turned into a DbError, so it is logged and ends the session
            // exactly as a failed keep-alive does.
            if (!session_.DbConnection)
                throw DbError(ShellText::NoConnection);
            session_.DbConnection->keepAlive();
            ok = SessionStillValid(*session_.DbConnection, session_);
        } catch (const DbError& e) {
            AppendLog(session_.ProgramFolder, session_.CurrentUserName, ShellText::LogConnection, e.text());
        }
        if (!ok) {
            timer_.stop();
            endSession(false);
            return;
        }
        session_.KeepAliveTicks = 0;
    }
    // The timer is stopped while the update check runs, so no tick arrives during its dialogs.
    // This tick then ends without a countdown or a logout.
    if (t.runUpdateCheck) {
        timer_.stop();
        if (runUpdateCheck)
            runUpdateCheck();
        timer_.start();
        return;
    }
    if (t.countdown)
        main_->setStatusPanel(3, *t.countdown);
    // An idle logout passes true, so automatic log-in is switched off and the next log-in asks for
    // credentials.
    if (t.endSession)
        endSession(true);
}

// clearAutoLogin is true when the user or the idle timeout ended the session, and false when the
// connection or session was lost.
void TorvShell::endSession(bool clearAutoLogin)
{
    timer_.stop();
    main_->clearUserCaption();
    LockAdminControls();
    if (options_.autoLogin && clearAutoLogin)
        options_.autoLogin = false;
    login_->resetPassword();
    // Runs before the connection is released, so subsystems can still use the database while they
    // close their part of the session.
    if (sessionEnding)
        sessionEnding();
    ClearSessionUser(session_);
    connection_.reset();
    session_.DbConnection = nullptr;
    main_->setStatusPanel(3, QString());
    main_->hide();
    // Blocks in the log-in window. If no one logs in again, the program is closed and the event
    // loop is left with code 0.
    if (!loginLoop()) {
        loginFailedEnd();
        qApp->exit(0);
    }
}

// An administrator's password is replaced by an empty one, both in the session and in the options
// that get saved.
void TorvShell::rememberAutoLoginPassword(const QString& password)
{
    const bool admin = session_.loggedIn() && session_.CurrentUserGroup == GroupAdmin;
    session_.AutoLoginPassword = admin ? QString() : password;
    options_.autoLoginPassword = session_.AutoLoginPassword;
}

void TorvShell::loginFailedEnd()
{
    if (!session_.RestartPending) {
        ui_->notify(LoginText::FailedTitle, LoginText::FailedText);
        // The failure notice stays on screen for about 7 s while events keep being handled, in
        // slices of up to 100 ms with 50 ms sleeps. The wait is skipped when TORV_NO_EXIT_DELAY is
        // set or a restart is pending.
        if (!qEnvironmentVariableIsSet("TORV_NO_EXIT_DELAY")) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 7000) {
                qApp->processEvents(QEventLoop::AllEvents, 100);
                QThread::msleep(50);
            }
        }
    }
    closeProgram();
}

void TorvShell::closeProgram()
{
    // Guarded by closing_, because this can run both from loginFailedEnd and from the main
    // window's closing signal.
    if (closing_)
        return;
    closing_ = true;
    timer_.stop();
    session_.LoadingFlag = true;
    options_.lastRunDate = QDate::currentDate();
    options_.maximised = main_->isMaximized();
    // When the window is maximised, its normal geometry is saved, so the next unmaximised start
    // gets the earlier size and not the screen size.
    options_.windowSize = main_->isMaximized() ? main_->normalGeometry().size() : main_->size();
    if (session_.loggedIn() && session_.CurrentUserGroup == GroupAdmin)
        session_.AutoLoginPassword.clear();
    options_.autoLoginPassword = session_.AutoLoginPassword;
    if (saveOptions)
        saveOptions(options_);
    // sessionEnding is called only for a logged-in session, and before the connection is released.
    if (sessionEnding && session_.loggedIn())
        sessionEnding();
    connection_.reset();
    session_.DbConnection = nullptr;
}

void TorvShell::showManual()
{
    const QString folder = HelpFolder(session_.ProgramFolder);
    // Tries the active tab's page first and then the index page. Only when both are missing is the
    // user told where the manual was looked for.
    if (help_->showPage(folder, HelpPageOfTab(main_->activeTab())) || help_->showPage(folder, HelpIndexPage))
        return;
    ui_->information(ShellText::HelpCaption, ShellText::NoManual(folder));
}
