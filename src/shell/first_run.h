#pragma once

#include "db/connection.h"
#include "shell/texts.h"

#include <functional>
#include <memory>

class Interaction;

// What the first-run questions leave for the settings file.
struct FirstRunResult {
    bool created = false;
    DbSettings settings;    // server and name as answered; account and password when created
    QString loginName;      // "admin" after a creation
};

// No database could be opened: offers to create one. Asks for the server, the database
// name and the root password (never stored), then creates the database. The program ends
// afterwards in every case; the caller saves `settings` when they changed.
FirstRunResult FirstRunSetup(const DbSettings& current, int programBuild, const QString& programFolder, Interaction& ui);

// The connection at start. A server that is down or refuses is not a first run: its
// reason is shown with "Повторить", "Настройки подключения" (server, database, account
// and password asked again) and "Выход". The first-run questions are due only when no
// database is configured or the server answers that the database does not exist.
struct StartConnection {
    std::unique_ptr<Database> db; // open, or null
    bool firstRun = false;        // offer the first-run questions (db is null)
    bool settingsChanged = false; // `settings` were edited: the caller stores them
    DbSettings settings;
};
// `beforeAsking` runs once before the first message (the splash goes away).
StartConnection ConnectAtStart(const DbSettings& settings, bool configured, Interaction& ui,
                               const std::function<void()>& beforeAsking = {});
