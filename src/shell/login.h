#pragma once

#include "core/session.h"
#include "db/connection.h"
#include "shell/texts.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Interaction;

// What the login window hands back.
struct LoginInput {
    QString login;
    QString password;
};

enum class LoginOutcome {
    Success,
    Cancelled,        // the window was closed other than by "Войти"
    ConnectFailed,
    BadCredentials,
    Dismissed,
    AdminNeedsManual, // automatic log-in attempted for an administrator: ask the person
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Cancelled;
    bool mustChangePassword = false; // the administrator still has the starting password
};

// One log-in attempt with the typed (or stored) credentials. Opens the connection
// when it is not open. On success fills the session's user values; otherwise the
// session is left logged out. Messages go through `ui`.
LoginResult LoginAttempt(Session& session, std::unique_ptr<Database>& connection, const DbSettings& settings,
                         const LoginInput& input, bool automatic, Interaction& ui);

// Stores a new password (as a hash) for a user.
void SetUserPassword(Database& db, int userId, const QString& password);

// Checks a new administrator password; an empty text means acceptable.
QString NewPasswordProblem(const QString& password);

// Up to three attempts. `ask` shows the login window (pre-filled with the last
// login) and returns nullopt when it was closed. With `automaticFirst` the stored
// credentials are tried first without showing the window. A failed attempt whose
// password is the placeholder "********" ends the loop at once.
struct LoginLoopResult {
    bool success = false;
    bool mustChangePassword = false;
    bool autoLoginSwitchedOff = false; // a wrong stored password turned auto-login off
};
LoginLoopResult LoginLoop(Session& session, std::unique_ptr<Database>& connection, const DbSettings& settings,
                          std::optional<LoginInput> automaticFirst,
                          const std::function<std::optional<LoginInput>(const QString& login)>& ask,
                          Interaction& ui);

// Re-reads the logged-in user's row: false when the user is gone, dismissed (and
// not an administrator) or changed group, so the session must end. Throws DbError
// when the connection is lost.
bool SessionStillValid(Database& db, const Session& session);

// Resets the user values of the session (end of session).
void ClearSessionUser(Session& session);

// Text of status-bar panel 3 while the idle countdown runs: "Выход через: MM:SS     ".
QString IdleCountdownText(int idleSeconds);
inline constexpr int kIdleLogoutSeconds = 900;
inline constexpr int kKeepAliveTicks = 120;

// The one-second timer of the main window, as decisions without widgets.
class SessionTimer {
public:
    struct Tick {
        bool runUpdateCheck = false;
        bool keepAlive = false;
        bool endSession = false;
        std::optional<QString> countdown; // text for the status bar, when shown
    };
    // The first tick of the run comes 5 s after the first log-in; later ticks each second.
    int intervalMs() const { return firstTickDone_ ? 1000 : 5000; }
    Tick tick(int idleSeconds, bool autoLogin, quint8& keepAliveTicks);
    // A new log-in in the same run does not repeat the update check.
    bool updateCheckDone() const { return firstTickDone_; }

private:
    bool firstTickDone_ = false;
};
