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

namespace {

// Answers modal windows as they appear: each step sees the active modal widget.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(QList<Step> steps) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) {
                last_ = nullptr; // the same window may come back later
                return;
            }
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
    QPointer<QWidget> last_;
};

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
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("TORV_NO_EXIT_DELAY", "1");
        db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,?,?,1)"),
                    {QStringLiteral("Продавец Петров"), QStringLiteral("seller"), HashPassword(QStringLiteral("pw2")), 2});
        db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,?,?,1)"),
                    {QStringLiteral("Кассир Сидорова"), QStringLiteral("cashier"), HashPassword(QStringLiteral("pw3")), 2});
        shell = std::make_unique<TorvShell>(dir.path() + u'/', false);
        shell->loadOptions = [this](ShellOptions& o) { o.db = settings(); };
    }
    void TearDown() override
    {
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
    shell->mainWindow()->action(QStringLiteral("Завершить сеанс"))->trigger();
    EXPECT_EQ(shell->session().CurrentUserName, QStringLiteral("Кассир Сидорова"));
    const QString title = shell->mainWindow()->windowTitle();
    EXPECT_TRUE(title.endsWith(QStringLiteral(" --> Работает пользователь: Кассир Сидорова")));
    EXPECT_EQ(title.count(QStringLiteral("-->")), 1);
}

TEST_F(ShellWindowTest, IdleTimeEndsTheSessionAndCountdownShows)
{
    ModalScript script({[](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); },
                        [](QWidget* w) { typeLogin(w, QStringLiteral("seller"), QStringLiteral("pw2")); }});
    ASSERT_TRUE(shell->start());
    static int idle = 0;
    shell->idleSecondsOverride = [] { return idle; };
    int updateChecks = 0;
    shell->runUpdateCheck = [&] { ++updateChecks; };
    shell->timerTick(); // first tick: the update check
    idle = 355;
    shell->timerTick();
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
    ModalScript script({[](QWidget* w) { w->close(); }});
    EXPECT_FALSE(shell->start());
    EXPECT_EQ(script.seen.size(), 1);
}

TEST_F(ShellWindowTest, AdministratorCommandsFollowTheRole)
{
    db().exec(QStringLiteral("UPDATE users SET pass=? WHERE id=1"), {HashPassword(QStringLiteral("secret1"))});
    ModalScript script({[](QWidget* w) { typeLogin(w, QStringLiteral("admin"), QStringLiteral("secret1")); }});
    ASSERT_TRUE(shell->start());
    EXPECT_TRUE(shell->session().AdminMode);
    TForm1* m = shell->mainWindow();
    for (int tab = 0; tab < MainTabCount; ++tab) {
        m->tabs()->setCurrentIndex(tab);
        EXPECT_TRUE(m->tabs()->isTabVisible(tab));
        // Commands whose subsystem has not attached a handler stay disabled.
        EXPECT_FALSE(m->action(QStringLiteral("Ценники"))->isEnabled());
    }
    EXPECT_TRUE(m->action(QStringLiteral("Выход"))->isEnabled());
}

} // namespace
