/*
 * Drives TorvShell from start to close against the test database, covering the login window,
 * automatic login, ending and timing out sessions, role-based commands and saving options on
 * close. ModalScript polls every 20 ms for the active modal widget and answers each newly seen one
 * with the next scripted step, or closes it once the steps run out. It records each window's title
 * and message text in seen. The fixture adds two users and sets loadOptions so the shell uses the
 * test database. Tests replace loadOptions, saveOptions and other hooks before calling start.
 */
#include "support/db_fixture.h"

#include "core/password.h"
#include "shell/ui/application.h"
#include "shell/ui/login_window.h"
#include "shell/ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

namespace {

// Answers modal windows as they appear: each step sees the active modal widget.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    // Polling works while start() blocks because a modal dialog runs its own event loop, and the
    // timer still fires inside it.
    explicit ModalScript(QList<Step> steps) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) {
                last_ = nullptr; // the same window may come back later
                return;
            }
            // A window that stays open is answered only once, not on every tick.
            if (w == last_)
                return;
            last_ = w;
            seen << w->windowTitle() + QStringLiteral(": ") + modalText(w);
            if (steps_.isEmpty())
                w->close();
            else
                steps_.takeFirst()(w);
            if (!w->isVisible())
                last_ = nullptr; // answered: the same window may come back later
        });
        timer_.start(20);
    }
    // Only message boxes have text; for any other dialog the seen entry ends with ": ".
    static QString modalText(QWidget* w)
    {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            return box->text();
        return {};
    }
    QStringList seen;

private:
    QList<Step> steps_;
    QTimer timer_;
    // A QPointer becomes null when its widget is deleted, so a deleted window is never taken for
    // the current one.
    QPointer<QWidget> last_;
};

// Expects exactly two line edits, the first for the login and the second for the password, then
// accepts the dialog directly. A failed ASSERT returns from this helper and leaves the dialog
// open.
void typeLogin(QWidget* w, const QString& login, const QString& password)
{
    auto edits = w->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    edits[0]->setText(login);
    edits[1]->setText(password);
    static_cast<QDialog*>(w)->accept();
}

class ShellWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped or failed database setup leaves the shell uncreated.
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("TORV_NO_EXIT_DELAY", "1");
        // Both added users are active (status 1) and share user group 2.
        db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,?,?,1)"),
                    {QStringLiteral("Продавец Петров"), QStringLiteral("seller"), HashPassword(QStringLiteral("pw2")), 2});
        db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,?,?,1)"),
                    {QStringLiteral("Кассир Сидорова"), QStringLiteral("cashier"), HashPassword(QStringLiteral("pw3")), 2});
        shell = std::make_unique<TorvShell>(dir.path() + u'/', false);
        shell->loadOptions = [this](ShellOptions& o) { o.db = settings(); };
    }
    void TearDown() override
    {
        // The shell and its windows go away before the database fixture tears down.
        shell.reset();
        DbTest::TearDown();
    }
    QTemporaryDir dir;
    std::unique_ptr<TorvShell> shell;
};

TEST_F(ShellWindowTest, AutoLoginOfASellerOpensTheMainWindowWithoutInput)
{
    shell->loadOptions = [this](ShellOptions& o) {
        o.db = settings();
        o.autoLogin = true;
        o.autoLoginUser = QStringLiteral("seller");
        o.autoLoginPassword = QStringLiteral("pw2");
    };
    // With no steps, any modal would be closed and recorded, so an empty seen list shows that no
    // dialog appeared.
    ModalScript script({});
    ASSERT_TRUE(shell->start());
    EXPECT_TRUE(script.seen.isEmpty()) << qPrintable(script.seen.join(u'|'));
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    EXPECT_TRUE(shell->mainWindow()->windowTitle().endsWith(QStringLiteral(" --> Работает пользователь: Продавец Петров")));
    EXPECT_FALSE(shell->mainWindow()->action(QStringLiteral("Пользователи"))->isEnabled());
}

TEST_F(ShellWindowTest, WrongStoredPasswordShowsTheMessageAndSwitchesAutoLoginOff)
{
    shell->loadOptions = [this](ShellOptions& o) {
        o.db = settings();
        o.autoLogin = true;
        o.autoLoginUser = QStringLiteral("seller");
        o.autoLoginPassword = QStringLiteral("old");
    };
    // The first modal is the bad-credentials message, which is closed; the second is the login
    // window.
    ModalScript script({[](QWidget* w) { w->close(); },
                        [](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); }});
    ASSERT_TRUE(shell->start());
    ASSERT_GE(script.seen.size(), 1);
    EXPECT_TRUE(script.seen.first().endsWith(LoginText::BadCredentials)) << qPrintable(script.seen.join(u'|'));
    EXPECT_FALSE(shell->options().autoLogin);
}

TEST_F(ShellWindowTest, EndingTheSessionAndLoggingInAsAnotherUserShowsOnlyTheNewName)
{
    ModalScript script({[](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); },
                        [](QWidget* w) { typeLogin(w, QStringLiteral("cashier"), QStringLiteral("pw3")); }});
    ASSERT_TRUE(shell->start());
    // The scripted second login runs inside trigger(), so the session already belongs to the
    // cashier when it returns.
    shell->mainWindow()->action(QStringLiteral("Завершить сеанс"))->trigger();
    EXPECT_EQ(shell->session().CurrentUserName, QStringLiteral("Кассир Сидорова"));
    const QString title = shell->mainWindow()->windowTitle();
    EXPECT_TRUE(title.endsWith(QStringLiteral(" --> Работает пользователь: Кассир Сидорова")));
    // A single "-->" shows the old user's name was replaced, not added to.
    EXPECT_EQ(title.count(QStringLiteral("-->")), 1);
}

TEST_F(ShellWindowTest, IdleTimeEndsTheSessionAndCountdownShows)
{
    ModalScript script({[](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); },
                        [](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); }});
    ASSERT_TRUE(shell->start());
    // Static so the override lambda, which captures nothing, can read it.
    static int idle = 0;
    shell->idleSecondsOverride = [] { return idle; };
    int updateChecks = 0;
    shell->runUpdateCheck = [&] { ++updateChecks; };
    shell->timerTick(); // first tick: the update check
    idle = 355;
    shell->timerTick();
    // At 355 idle seconds the panel shows 09:05, which is 545 seconds, so the session ends after
    // 900 idle seconds.
    EXPECT_EQ(shell->mainWindow()->statusPanel(3), QStringLiteral("Выход через: 09:05     "));
    idle = 900;
    shell->timerTick(); // logs out, and the script logs the seller in again
    EXPECT_EQ(script.seen.size(), 2);
    idle = 0;
    shell->timerTick();
    EXPECT_EQ(updateChecks, 1); // once per run, not per log-in
}

TEST_F(ShellWindowTest, ClosingTheLoginWindowEndsAfterOneAttempt)
{
    // Closing the login window makes start fail with no second login window.
    ModalScript script({[](QWidget* w) { w->close(); }});
    EXPECT_FALSE(shell->start());
    EXPECT_EQ(script.seen.size(), 1);
}

TEST_F(ShellWindowTest, AdministratorCommandsFollowTheRole)
{
    // Every command with a handler, as a seller and then as the administrator sees it.
    const QStringList adminOnly{QStringLiteral("Пользователи")};
    // Empty handlers make the admin-only commands count in enabledCommands.
    for (const QString& caption : adminOnly)
        shell->mainWindow()->setHandler(caption, [] {});
    auto enabledCommands = [&] {
        QStringList enabled;
        TForm1* m = shell->mainWindow();
        for (QAction* a : m->findChildren<QAction*>())
            if (!a->text().isEmpty() && m->hasHandler(a->text()) && a->isEnabled())
                enabled << a->text();
        // One caption may belong to several actions, so duplicates are removed before comparing.
        enabled.removeDuplicates();
        enabled.sort();
        return enabled;
    };
    // Gives user id 1 a known password so the script can log in as admin.
    db().exec(QStringLiteral("UPDATE users SET pass=? WHERE id=1"), {HashPassword(QStringLiteral("secret1"))});
    ModalScript script({[](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); },
                        [](QWidget* w) { typeLogin(w, QStringLiteral("admin"), QStringLiteral("secret1")); }});
    ASSERT_TRUE(shell->start());
    EXPECT_FALSE(shell->session().AdminMode);
    const QStringList seller = enabledCommands();
    // Ending the session shows the login window again, and the second step logs in as admin.
    shell->mainWindow()->action(QStringLiteral("Завершить сеанс"))->trigger();
    ASSERT_TRUE(shell->session().AdminMode);
    const QStringList admin = enabledCommands();
    for (const QString& caption : adminOnly) {
        EXPECT_FALSE(seller.contains(caption)) << caption.toStdString();
        EXPECT_TRUE(admin.contains(caption)) << caption.toStdString();
    }
    // The administrator has everything the seller has.
    for (const QString& caption : seller)
        EXPECT_TRUE(admin.contains(caption)) << caption.toStdString();
    EXPECT_TRUE(seller.contains(QStringLiteral("Выход")));
    TForm1* m = shell->mainWindow();
    for (int tab = 0; tab < MainTabCount; ++tab) {
        m->tabs()->setCurrentIndex(tab);
        EXPECT_TRUE(m->tabs()->isTabVisible(tab));
        // Commands whose subsystem has not attached a handler stay disabled.
        EXPECT_FALSE(m->action(QStringLiteral("Ценники"))->isEnabled());
    }
}

TEST_F(ShellWindowTest, NoAdministratorPasswordIsKeptForTheAutomaticLogIn)
{
    db().exec(QStringLiteral("UPDATE users SET pass=? WHERE id=1"), {HashPassword(QStringLiteral("secret1"))});
    // An older settings file holds the administrator's password.
    shell->loadOptions = [this](ShellOptions& o) {
        o.db = settings();
        o.autoLogin = true;
        o.autoLoginUser = QStringLiteral("admin");
        o.autoLoginPassword = QStringLiteral("secret1");
    };
    std::optional<ShellOptions> saved;
    shell->saveOptions = [&](const ShellOptions& o) { saved = o; };
    // The first modal is answered as a login window if it has two line edits, and closed
    // otherwise.
    ModalScript script({[](QWidget* w) {
                            if (w->findChildren<QLineEdit*>().size() == 2)
                                typeLogin(w, QStringLiteral("admin"), QStringLiteral("secret1"));
                            else
                                w->close();
                        },
                        [](QWidget* w) { typeLogin(w, QStringLiteral("admin"), QStringLiteral("secret1")); }});
    ASSERT_TRUE(shell->start());
    ASSERT_TRUE(shell->session().AdminMode);
    // "Авто-логин" ticked while the administrator works: only the login name is kept.
    shell->rememberAutoLoginPassword(QStringLiteral("secret1"));
    // Closing the main window hands the options to saveOptions.
    shell->mainWindow()->close();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->autoLoginUser, QStringLiteral("admin"));
    EXPECT_TRUE(saved->autoLoginPassword.isEmpty());
}

TEST_F(ShellWindowTest, ASellerKeepsTheAutomaticLogInAndTheWindowKeepsItsSize)
{
    shell->loadOptions = [this](ShellOptions& o) {
        o.db = settings();
        o.windowSize = QSize(900, 500);
        o.maximised = false;
    };
    std::optional<ShellOptions> saved;
    shell->saveOptions = [&](const ShellOptions& o) { saved = o; };
    ModalScript script({[](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); }});
    ASSERT_TRUE(shell->start());
    EXPECT_EQ(shell->mainWindow()->size(), QSize(900, 500));
    // options() returns the live options, so this turns automatic login on for the saved copy.
    shell->options().autoLogin = true;
    shell->rememberAutoLoginPassword(QStringLiteral("pw2"));
    shell->mainWindow()->resize(1000, 640);
    shell->mainWindow()->close();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->autoLoginPassword, QStringLiteral("pw2"));
    EXPECT_EQ(saved->windowSize, QSize(1000, 640));
    EXPECT_FALSE(saved->maximised);
}

TEST_F(ShellWindowTest, AServerThatIsDownIsNotAFirstRun)
{
    shell->loadOptions = [this](ShellOptions& o) {
        o.db = settings();
        // Port 1 is used to make the connection fail.
        o.db.server = QStringLiteral("127.0.0.1:1");
    };
    int firstRuns = 0;
    // Counts calls so the test can show the failed connection never leads to first-run setup.
    shell->firstRunSetup = [&] {
        ++firstRuns;
        return false;
    };
    ModalScript script({[](QWidget* w) {
        // "Выход"
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Выход"))
                b->click();
    }});
    EXPECT_FALSE(shell->start());
    EXPECT_EQ(firstRuns, 0);
    ASSERT_EQ(script.seen.size(), 1);
    // The message shown for the failed connection includes the server's reply text.
    EXPECT_TRUE(script.seen.first().contains(QStringLiteral("Ответ сервера: "))) << qPrintable(script.seen.first());
}

} // namespace
