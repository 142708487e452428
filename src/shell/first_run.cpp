/*
 * Handles the database connection at start-up. ConnectAtStart opens the configured database and
 * requires at least one user row; missing settings or an unknown database set firstRun instead,
 * and other failures loop on Retry, Settings or Quit. FirstRunSetup asks for server, database and
 * root password and creates the database through CreateDatabase.
 */
#include "shell/first_run.h"

#include "core/interaction.h"
#include "db/creation.h"
#include "db/texts.h"

FirstRunResult FirstRunSetup(const DbSettings& current, int programBuild, const QString& programFolder, Interaction& ui)
{
    FirstRunResult result;
    result.settings = current;
    // Declining leaves created false and the settings as they were.
    if (!ui.yesNo(StartText::FirstRunCaption, StartText::FirstRunQuestion))
        return result;
    // A blank stored server is offered as localhost; a cancelled answer keeps the current value
    // and setup goes on.
    auto a = ui.question(StartText::AskServer,
                         current.server.trimmed().isEmpty() ? QStringLiteral("localhost") : current.server, true);
    if (a.accepted)
        result.settings.server = a.input.trimmed();
    a = ui.question(StartText::AskDatabase, current.database, true);
    if (a.accepted)
        result.settings.database = a.input.trimmed();
    a = ui.secretQuestion(StartText::AskRootPassword);
    // Cancelling here stops before anything is created, but server or database typed so far stay
    // in result.settings.
    if (!a.accepted)
        return result;
    CreateDatabaseRequest request;
    request.server = result.settings.server;
    request.database = result.settings.database;
    request.rootPassword = a.input;
    request.programBuild = programBuild;
    request.programFolder = programFolder;
    const CreateDatabaseResult created = CreateDatabase(request, ui);
    if (created.created) {
        result.created = true;
        result.settings = created.settings;
        // Only after a successful creation are the settings replaced by those CreateDatabase
        // returned and admin proposed as login.
        result.loginName = QStringLiteral("admin");
    }
    return result;
}

namespace {

// The server's code for "Unknown database".
constexpr int kUnknownDatabase = 1049;

void AskConnectionSettings(DbSettings& s, Interaction& ui)
{
    auto a = ui.question(StartText::AskServer, s.server, true);
    // Each cancel stops asking; fields answered before it keep their new values.
    if (!a.accepted)
        return;
    s.server = a.input.trimmed();
    a = ui.question(StartText::AskDatabase, s.database, true);
    if (!a.accepted)
        return;
    s.database = a.input.trimmed();
    a = ui.question(StartText::AskUser, s.user, true);
    if (!a.accepted)
        return;
    s.user = a.input.trimmed();
    a = ui.secretQuestion(StartText::AskPassword);
    // An empty answer keeps the stored password.
    if (a.accepted && !a.input.isEmpty())
        s.password = a.input;
}

} // namespace

StartConnection ConnectAtStart(const DbSettings& settings, bool configured, Interaction& ui,
                               const std::function<void()>& beforeAsking)
{
    StartConnection r;
    r.settings = settings;
    bool asked = false;
    // beforeAsking runs at most once, before the first prompt or first-run signal, and not at all
    // when the connection works at once.
    auto ask = [&] {
        if (!asked && beforeAsking)
            beforeAsking();
        asked = true;
    };
    if (!configured || settings.server.trimmed().isEmpty() || settings.database.trimmed().isEmpty()) {
        r.firstRun = true;
        ask();
        return r;
    }
    for (;;) {
        QString reason;
        try {
            r.db = Database::open(r.settings);
            // An open database with no user row counts as a failure and is reported with
            // DbText::NoUsers.
            if (r.db->scalar(QStringLiteral("SELECT 1 FROM users LIMIT 1")).isValid())
                return r;
            reason = DbText::NoUsers;
        } catch (const DbError& e) {
            // An unknown database means setup is needed rather than a retry, so no error dialog is
            // shown.
            if (e.nativeCode() == kUnknownDatabase) {
                r.db.reset();
                r.firstRun = true;
                ask();
                return r;
            }
            reason = e.text();
        }
        r.db.reset();
        ask();
        const int choice = ui.choose(ShellText::CaptionError,
                                     StartText::ServerRefused(r.settings.server, r.settings.database, reason),
                                     {StartText::Retry, StartText::Settings, StartText::Quit});
        // Choice 0 retries with the same settings; 1 edits them and retries, marking
        // settingsChanged only if a field really differs; anything else returns with no database
        // open.
        if (choice == 0)
            continue;
        if (choice == 1) {
            const DbSettings before = r.settings;
            AskConnectionSettings(r.settings, ui);
            if (r.settings.server != before.server || r.settings.database != before.database
                || r.settings.user != before.user || r.settings.password != before.password)
                r.settingsChanged = true;
            continue;
        }
        return r;
    }
}
