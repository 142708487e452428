#pragma once

#include "db/connection.h"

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
