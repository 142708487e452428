/*
 * Checks credentials against the users table and fills the Session. LoginLoop drives up to three
 * LoginAttempt calls and shows the login window through `ask`. SessionStillValid re-checks a
 * running session, IdleCountdownText turns idle time into countdown text, and SessionTimer turns
 * each one-second tick into update-check, keep-alive and logout decisions. LoginAttempt may open
 * the connection and stores its raw pointer in the session, so the caller's unique_ptr must
 * outlive that use.
 */
#include "shell/login.h"

#include "db/texts.h"

#include "core/interaction.h"
#include "core/password.h"
#include "shell/texts.h"

#include <QSqlQuery>

namespace {

// The starting administrator password. Logging in with it sets mustChangePassword, and
// NewPasswordProblem refuses it as a new password.
const QString kStartingPassword = QStringLiteral("quelb");

} // namespace

void ClearSessionUser(Session& session)
{
    session.CurrentUserId = 0;
    session.CurrentUserGroup = GroupTrainee;
    session.AdminMode = false;
}

LoginResult LoginAttempt(Session& session, std::unique_ptr<Database>& connection, const DbSettings& settings,
                         const LoginInput& input, bool automatic, Interaction& ui)
{
    LoginResult result;
    // An open connection is reused. A failed open leaves `connection` null and reports the
    // server's reason.
    if (!connection || !connection->isOpen()) {
        try {
            connection = Database::open(settings);
        } catch (const DbError& e) {
            connection.reset();
            ui.error(ShellText::CaptionError, LoginText::ConnectFailed + DbText::ServerReason(e.text()));
            result.outcome = LoginOutcome::ConnectFailed;
            return result;
        }
    }
    Database& db = *connection;
    // Set before the credentials are checked, so the session points at the open connection even
    // when this attempt fails.
    session.DbConnection = connection.get();
    // The typed login is trimmed. When several rows share a login, the one with the lowest id is
    // used.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, name, pass, usergroup, status FROM users WHERE login=? ORDER BY id LIMIT 1"),
                          {input.login.trimmed()});
    if (!q.next()) {
        ui.error(ShellText::CaptionError, LoginText::BadCredentials);
        result.outcome = LoginOutcome::BadCredentials;
        return result;
    }
    const int id = q.value(0).toInt();
    const QString name = q.value(1).toString();
    const QString stored = q.value(2).toString();
    const int group = q.value(3).toInt();
    const QVariant status = q.value(4);

    bool matches = false;
    bool legacy = false;
    // A stored hash is verified. Any other value is compared exactly as plain text, and a null
    // stored value never matches.
    if (IsPasswordHash(stored)) {
        matches = VerifyPasswordHash(stored, input.password);
    } else {
        matches = !stored.isNull() && stored == input.password;
        legacy = matches;
    }
    if (!matches) {
        ui.error(ShellText::CaptionError, LoginText::BadCredentials);
        result.outcome = LoginOutcome::BadCredentials;
        return result;
    }
    // Checked after the password, so a wrong stored password is reported as such before an
    // administrator is sent to the window.
    if (automatic && group == GroupAdmin) {
        result.outcome = LoginOutcome::AdminNeedsManual;
        return result;
    }
    // Status 0 blocks only groups at or above GroupChief. A NULL status counts as active.
    if (!status.isNull() && status.toInt() == 0 && group >= GroupChief) {
        ui.error(ShellText::CaptionError, LoginText::Dismissed);
        result.outcome = LoginOutcome::Dismissed;
        return result;
    }
    if (legacy) {
        // A plain-text password from an older database: replaced by its hash now. The
        // condition on the old value keeps a change made meanwhile elsewhere.
        db.exec(QStringLiteral("UPDATE users SET pass=? WHERE id=? AND pass=?"), {HashPassword(input.password), id, stored});
    }
    // The session is filled only after every check has passed. Failed attempts leave the user
    // values as they were.
    session.CurrentUserId = id;
    session.CurrentUserName = name;
    session.CurrentUserGroup = group;
    session.AdminMode = group == GroupAdmin;
    result.outcome = LoginOutcome::Success;
    // True only for an administrator who typed the starting password exactly.
    result.mustChangePassword = group == GroupAdmin && input.password == kStartingPassword;
    return result;
}

void SetUserPassword(Database& db, int userId, const QString& password)
{
    db.exec(QStringLiteral("UPDATE users SET pass=? WHERE id=?"), {HashPassword(password), userId});
}

QString NewPasswordProblem(const QString& password)
{
    // Five characters, such as "abc12", are too short; six pass this check.
    if (password.size() < 6)
        return LoginText::NewPasswordTooShort;
    if (password == kStartingPassword)
        return LoginText::NewPasswordSame;
    return {};
}

LoginLoopResult LoginLoop(Session& session, std::unique_ptr<Database>& connection, const DbSettings& settings,
                          std::optional<LoginInput> automaticFirst,
                          const std::function<std::optional<LoginInput>(const QString& login)>& ask,
                          Interaction& ui)
{
    LoginLoopResult loop;
    QString lastLogin = automaticFirst ? automaticFirst->login : QString();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::optional<LoginInput> input;
        bool automatic = false;
        // The stored credentials are tried once. They are reset so that every later pass asks the
        // person.
        if (automaticFirst) {
            input = automaticFirst;
            automatic = true;
            automaticFirst.reset();
        } else {
            input = ask(lastLogin);
        }
        if (!input)
            return loop; // closed without "Войти"
        lastLogin = input->login;
        LoginResult r;
        try {
            r = LoginAttempt(session, connection, settings, *input, automatic, ui);
        } catch (const DbError& e) {
            connection.reset();
            ui.error(ShellText::CaptionError, e.text());
            r.outcome = LoginOutcome::ConnectFailed;
        }
        if (r.outcome == LoginOutcome::Success) {
            loop.success = true;
            loop.mustChangePassword = r.mustChangePassword;
            return loop;
        }
        if (r.outcome == LoginOutcome::AdminNeedsManual) {
            // After ++attempt the counter is back where it was, so the person still gets all three
            // attempts. A failed automatic attempt below is handled the same way.
            --attempt; // not a failure: the person is asked instead
            continue;
        }
        if (automatic) {
            loop.autoLoginSwitchedOff = true;
            --attempt;
            continue;
        }
        if (input->password == LoginText::PasswordPlaceholder)
            return loop;
    }
    return loop;
}

bool SessionStillValid(Database& db, const Session& session)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT usergroup, status FROM users WHERE id=?"), {session.CurrentUserId});
    // No row means the user was deleted.
    if (!q.next())
        return false;
    const int group = q.value(0).toInt();
    if (group != session.CurrentUserGroup)
        return false;
    const QVariant status = q.value(1);
    // The same dismissal rule as at log-in: status 0 ends the session only for groups at or above
    // GroupChief.
    if (!status.isNull() && status.toInt() == 0 && group >= GroupChief)
        return false;
    return true;
}

QString IdleCountdownText(int idleSeconds)
{
    // With idleSeconds 100, 800 s are left, giving "13:20". With 850, 50 s are left; "0:50" is
    // padded to "00:50".
    const int left = kIdleLogoutSeconds - idleSeconds;
    const int minutes = left / 60;
    const int seconds = left - 60 * minutes;
    QString text = QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
    text = text.rightJustified(5, u'0');
    return ShellText::IdleCountdown(text);
}

SessionTimer::Tick SessionTimer::tick(int idleSeconds, bool autoLogin, quint8& keepAliveTicks)
{
    Tick t;
    // The counter advances only after the first tick and stops at 255, so a quint8 cannot wrap.
    // Once it reaches kKeepAliveTicks, every tick asks for a keep-alive until the caller lowers
    // it.
    if (firstTickDone_) {
        if (keepAliveTicks < 255)
            ++keepAliveTicks;
    }
    if (keepAliveTicks >= kKeepAliveTicks)
        t.keepAlive = true;
    // The first tick only asks for the update check; no countdown or logout happens on it.
    if (!firstTickDone_) {
        firstTickDone_ = true;
        t.runUpdateCheck = true;
        return t;
    }
    // With auto-login, idle time never ends the session and no countdown is shown.
    if (!autoLogin) {
        if (idleSeconds < kIdleLogoutSeconds)
            t.countdown = IdleCountdownText(idleSeconds);
        else
            t.endSession = true;
    }
    return t;
}
