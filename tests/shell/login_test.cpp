/*
 * Tests logging in, keeping a session alive, and which commands each tab enables. LoginTest adds a
 * seller with a hashed password. LoginLoop and LoginAttempt fill the fixture's session and
 * connection, ui records messages, and asked records the login each prompt opens with. LoginLoop
 * tries the automatic input first, then asks for typed input until success, a closed window, three
 * failures or the placeholder password. SessionTimer decides on each tick whether to run the
 * update check, keep the session alive, show a countdown or end the session. ActivateTabState
 * gives the enabled commands and hidden tabs for a tab and role.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/password.h"
#include "shell/commands.h"
#include "shell/login.h"

namespace {

class LoginTest : public DbTest {
protected:
    // When the database fixture skipped or failed, no user can be added, so set-up stops here.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Status 1 makes the seller active; the dismissal test sets every status to 0.
        addUser(QStringLiteral("seller"), QStringLiteral("Продавец Петров"), HashPassword(QStringLiteral("pw2")), GroupSeller, 1);
    }
    int addUser(const QString& login, const QString& name, const QString& pass, int group, int status)
    {
        // The id returned by the insert is narrowed to int.
        return int(db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,?,?,?)"),
                               {name, login, pass, group, status}));
    }
    // The lambda pops one typed input per prompt from this by-value list. An empty list answers
    // nullopt, as if the window were closed.
    LoginLoopResult loop(std::optional<LoginInput> automatic, QList<std::optional<LoginInput>> typed)
    {
        return LoginLoop(session, connection, settings(), automatic,
                         [&](const QString& login) {
                             asked << login;
                             if (typed.isEmpty())
                                 return std::optional<LoginInput>();
                             return typed.takeFirst();
                         },
                         ui);
    }
    Session session;
    std::unique_ptr<Database> connection;
    ScriptedInteraction ui;
    QStringList asked;
};

TEST_F(LoginTest, AutomaticLoginOfASellerNeedsNoInput)
{
    // Correct automatic input logs the seller in with no prompt and no message.
    const auto r = loop(LoginInput{QStringLiteral("seller"), QStringLiteral("pw2")}, {});
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("Продавец Петров"));
    EXPECT_EQ(session.CurrentUserGroup, GroupSeller);
    EXPECT_FALSE(session.AdminMode);
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(LoginTest, WrongStoredPasswordSwitchesAutoLoginOffAndAsks)
{
    // A wrong stored password shows one message and then asks once, with "seller" already filled
    // in.
    const auto r = loop(LoginInput{QStringLiteral("seller"), QStringLiteral("old")},
                        {LoginInput{QStringLiteral("seller"), QStringLiteral("pw2")}});
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(r.autoLoginSwitchedOff);
    EXPECT_EQ(asked, QStringList{QStringLiteral("seller")});
    EXPECT_EQ(ui.messages(), QStringList{LoginText::BadCredentials});
}

TEST_F(LoginTest, AdministratorIsNeverLoggedInAutomatically)
{
    // An administrator is asked even when automatic input is given. Logging in with this password
    // then requires a password change.
    const auto r = loop(LoginInput{QStringLiteral("admin"), QStringLiteral("quelb")},
                        {LoginInput{QStringLiteral("admin"), QStringLiteral("quelb")}});
    EXPECT_EQ(asked, QStringList{QStringLiteral("admin")}); // the window comes pre-filled
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(r.mustChangePassword);
    EXPECT_TRUE(session.AdminMode);
}

TEST_F(LoginTest, LoopEndsAfterClosingOrThreeFailuresOrThePlaceholder)
{
    struct Case { QList<std::optional<LoginInput>> typed; int asks; };
    const LoginInput wrong{QStringLiteral("seller"), QStringLiteral("nope")};
    const LoginInput placeholder{QStringLiteral("seller"), LoginText::PasswordPlaceholder};
    // A fourth wrong input is never asked for, and after the placeholder the queued wrong input
    // stays unused.
    const Case cases[] = {
        {{std::nullopt}, 1},                       // window closed: one attempt
        {{wrong, wrong, wrong, wrong}, 3},         // three failures
        {{placeholder, wrong}, 1},                 // the placeholder password ends at once
    };
    for (const Case& c : cases) {
        asked.clear();
        const auto r = loop(std::nullopt, c.typed);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(asked.size(), c.asks);
        // No failed loop leaves a user id in the session.
        EXPECT_EQ(session.CurrentUserId, 0);
    }
}

TEST_F(LoginTest, DismissalLocksOutEveryoneButAnAdministrator)
{
    // This dismisses every user, the administrator included.
    db().exec(QStringLiteral("UPDATE users SET status=0"));
    LoginResult r = LoginAttempt(session, connection, settings(), {QStringLiteral("seller"), QStringLiteral("pw2")}, false, ui);
    EXPECT_EQ(r.outcome, LoginOutcome::Dismissed);
    EXPECT_EQ(session.CurrentUserId, 0);
    EXPECT_EQ(ui.messages(), QStringList{LoginText::Dismissed});
    r = LoginAttempt(session, connection, settings(), {QStringLiteral("admin"), QStringLiteral("quelb")}, false, ui);
    EXPECT_EQ(r.outcome, LoginOutcome::Success);
    // The administrator still logs in, as id 1, even though its status is 0.
    EXPECT_EQ(session.CurrentUserId, 1);
}

TEST_F(LoginTest, LegacyPlainPasswordIsReplacedByItsHash)
{
    // The plain stored password contains a quote and a backslash.
    addUser(QStringLiteral("old"), QStringLiteral("Старый"), QStringLiteral("Секрет 1'\\"), GroupSeller, 1);
    const LoginInput in{QStringLiteral("old"), QStringLiteral("Секрет 1'\\")};
    // Only the first letter's case differs, and the attempt fails, so the comparison is
    // case-sensitive.
    EXPECT_EQ(LoginAttempt(session, connection, settings(), {in.login, QStringLiteral("секрет 1'\\")}, false, ui).outcome,
              LoginOutcome::BadCredentials);
    EXPECT_EQ(LoginAttempt(session, connection, settings(), in, false, ui).outcome, LoginOutcome::Success);
    // After a successful login the plain text has been replaced by a hash.
    const QString stored = db().scalar(QStringLiteral("SELECT pass FROM users WHERE login='old'")).toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPasswordHash(stored, in.password));
    // The next login is then checked against the hash.
    EXPECT_EQ(LoginAttempt(session, connection, settings(), in, false, ui).outcome, LoginOutcome::Success);
}

TEST_F(LoginTest, UnreachableServerIsAFailedAttempt)
{
    DbSettings bad = settings();
    bad.server = QStringLiteral("127.0.0.1:1");
    // Connections to port 1 on the loopback address are refused.
    EXPECT_EQ(LoginAttempt(session, connection, bad, {QStringLiteral("admin"), QStringLiteral("quelb")}, false, ui).outcome,
              LoginOutcome::ConnectFailed);
    // The server's own reason comes with it.
    ASSERT_EQ(ui.messages().size(), 1);
    // The message is the failure text, then "\r", "Ответ сервера: " and the server's reason.
    EXPECT_TRUE(ui.messages().first().startsWith(LoginText::ConnectFailed + QStringLiteral("\rОтвет сервера: ")))
        << qPrintable(ui.messages().first());
    // The inserted part "\rОтвет сервера: " is 16 characters long, so the reason itself must be at
    // least 5 characters.
    EXPECT_GT(ui.messages().first().size(), LoginText::ConnectFailed.size() + 20);
    // A failed attempt leaves no connection behind.
    EXPECT_EQ(connection, nullptr);
}

TEST_F(LoginTest, KeepAliveNoticesDismissalAndGroupChange)
{
    ASSERT_EQ(LoginAttempt(session, connection, settings(), {QStringLiteral("seller"), QStringLiteral("pw2")}, false, ui).outcome,
              LoginOutcome::Success);
    EXPECT_TRUE(SessionStillValid(db(), session));
    db().exec(QStringLiteral("UPDATE users SET usergroup=3 WHERE login='seller'"));
    // A group change alone ends the session.
    EXPECT_FALSE(SessionStillValid(db(), session));
    db().exec(QStringLiteral("UPDATE users SET usergroup=2, status=0 WHERE login='seller'"));
    // Status 0 also ends it, even with a different group.
    EXPECT_FALSE(SessionStillValid(db(), session));
}

TEST(SessionTimerTest, CountdownKeepAliveAndOneUpdateCheckPerRun)
{
    // The countdown runs from 900 seconds. For example, 355 idle seconds leave 545, shown as
    // 09:05, and 899 leave 00:01. The text is padded with trailing blanks.
    EXPECT_EQ(IdleCountdownText(0), QStringLiteral("Выход через: 15:00     "));
    EXPECT_EQ(IdleCountdownText(355), QStringLiteral("Выход через: 09:05     "));
    EXPECT_EQ(IdleCountdownText(899), QStringLiteral("Выход через: 00:01     "));

    SessionTimer timer;
    quint8 ticks = 0;
    EXPECT_EQ(timer.intervalMs(), 5000);
    // The arguments are idle seconds, the auto-login flag, and the tick counter, which is passed
    // by reference.
    auto t = timer.tick(0, false, ticks);
    EXPECT_TRUE(t.runUpdateCheck);
    EXPECT_FALSE(t.countdown.has_value()); // no idle check on the first tick
    // After the first tick the interval drops from 5000 ms to 1000 ms.
    EXPECT_EQ(timer.intervalMs(), 1000);
    int updateChecks = 0;
    int keepAlives = 0;
    // Over 240 further ticks, with the counter reset after each keep-alive, exactly two
    // keep-alives happen and the update check does not run again.
    for (int i = 0; i < 240; ++i) {
        t = timer.tick(10, false, ticks);
        updateChecks += t.runUpdateCheck;
        if (t.keepAlive) {
            ++keepAlives;
            ticks = 0; // the caller resets after a successful keep-alive
        }
    }
    EXPECT_EQ(updateChecks, 0);
    EXPECT_EQ(keepAlives, 2);
    EXPECT_EQ(timer.tick(899, false, ticks).endSession, false);
    // 900 idle seconds, the end of the 15:00 countdown, ends the session; 899 does not.
    EXPECT_EQ(timer.tick(900, false, ticks).endSession, true);
    t = timer.tick(5000, true, ticks); // auto-login: no countdown and no logout
    EXPECT_FALSE(t.endSession);
    EXPECT_FALSE(t.countdown.has_value());
}

TEST(TabStateTest, EnabledCommandsPerTabAndRole)
{
    using C = Command;
    Session admin;
    admin.AdminMode = true;
    admin.CurrentUserGroup = GroupAdmin;
    Session seller;
    seller.CurrentUserGroup = GroupSeller;
    Session chief;
    chief.CurrentUserGroup = GroupChief;
    Session trainee;
    trainee.CurrentUserGroup = GroupTrainee;
    // All three are enabled for every role except the trainee, who keeps only BackupDatabase.
    const QSet<C> common = {C::PaymentOrders, C::Expenses, C::BackupDatabase};
    struct Case { int tab; const Session* s; bool noVat; QSet<C> expected; };
    // With no VAT, the basket loses only ExportEInvoice. Only the administrator gets Users and
    // RestoreDatabase.
    const Case cases[] = {
        {TabWaybill, &seller, false, common + QSet<C>{C::Save, C::Open, C::Markup, C::Fit, C::Sort, C::Recalculate}},
        {TabOptions, &seller, false, common},
        {TabRetail, &seller, false, common + QSet<C>{C::RetailRegister, C::Sort}},
        {TabWarehouse, &chief, false, common + QSet<C>{C::PriceTags, C::ToExcel, C::CategoriesWarehouses}},
        {TabBasket, &seller, false, common + QSet<C>{C::Save, C::Open, C::Sort, C::Recalculate, C::PriceTags, C::Warranty,
                                                     C::ToExcel, C::PrintTn2, C::PrintTtn1, C::InvoiceVat, C::ContractInvoice,
                                                     C::SupplyContract, C::ReceiptCopy, C::ExportEInvoice}},
        {TabBasket, &seller, true, common + QSet<C>{C::Save, C::Open, C::Sort, C::Recalculate, C::PriceTags, C::Warranty,
                                                    C::ToExcel, C::PrintTn2, C::PrintTtn1, C::InvoiceVat, C::ContractInvoice,
                                                    C::SupplyContract, C::ReceiptCopy}},
        {TabMovement, &seller, false, common + QSet<C>{C::WriteOffAct, C::ToExcel}},
        {TabNotes, &admin, false, common + QSet<C>{C::Save, C::ToExcel, C::Users, C::CategoriesWarehouses, C::RestoreDatabase}},
        {TabServices, &seller, true, common + QSet<C>{C::ToExcel}},
        {TabTaxBook, &seller, false, common},
        {TabCashBook, &seller, false, common + QSet<C>{C::Save, C::Recalculate, C::ToExcel}},
        {TabPayroll, &seller, false, common + QSet<C>{C::Save, C::Recalculate, C::AccountCard, C::Timesheet, C::PayrollSheet}},
        {TabOptions, &trainee, false, {C::BackupDatabase}},
        {TabWarehouse, &trainee, false, {C::BackupDatabase, C::PriceTags, C::ToExcel}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActivateTabState(c.tab, *c.s, c.noVat, false).enabled, c.expected) << "tab " << c.tab;
    // Setting the fourth argument to true enables PrintTn2 on the services tab.
    EXPECT_TRUE(ActivateTabState(TabServices, seller, false, true).enabled.contains(C::PrintTn2));
    // A trainee has five tabs hidden, while a seller has none.
    EXPECT_EQ(ActivateTabState(TabNotes, trainee, false, false).hiddenTabs,
              (QSet<int>{TabWaybill, TabRetail, TabMovement, TabTaxBook, TabPayroll}));
    EXPECT_TRUE(ActivateTabState(TabNotes, seller, false, false).hiddenTabs.isEmpty());
}

} // namespace
