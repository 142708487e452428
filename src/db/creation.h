#pragma once

#include "db/connection.h"

#include <QString>
#include <optional>

class Interaction;
struct Session;

inline constexpr const char* kDefaultDatabaseName = "Torv";
inline constexpr const char* kProgramAccount = "TorvUser";

// A database name the program accepts: 1 to 64 latin letters, digits and '_'.
bool IsValidDatabaseName(const QString& name);
// An account name the program creates: 1 to 32 latin letters, digits and '_'.
bool IsValidAccountName(const QString& name);
// `name` as a quoted identifier: between backquotes, a backquote doubled.
QString QuoteIdentifier(const QString& name);

struct CreateDatabaseRequest {
    QString server;       // "host" or "host:port"
    QString database;     // empty: "Torv"
    QString rootUser = QStringLiteral("root");
    QString rootPassword; // used for this call only, never stored
    QString account = QString::fromLatin1(kProgramAccount);
    // The password of an account that already exists (torvctl: TORV_ACCOUNT_PASSWORD);
    // unset = asked, masked, when the account is there.
    std::optional<QString> accountPassword;
    int programBuild = 0;
    QString programFolder; // for the log
};

struct CreateDatabaseResult {
    bool created = false;
    // What the workstation stores as its SQL settings: server, database, the program's
    // account and its new random password.
    DbSettings settings;
    bool accountExisted = false; // its password was kept (and checked)
    QString error;               // why nothing was created
};

// Creates the database (utf8mb4), the program's account with a new random password (an
// existing account keeps its password, which is asked and checked first) for any host,
// for localhost and for the hosts of anonymous accounts, with rights on this database only, every table, index and starting row, and the program's
// own upgrade steps. Messages go through `ui`; the new password is shown once. On a
// failure after the database was made it is dropped again, so the creation can be
// repeated. The caller stores result.settings in the settings file.
CreateDatabaseResult CreateDatabase(const CreateDatabaseRequest& request, Interaction& ui);

// The administrator's "Удалить БАЗУ": does nothing unless AdminMode; asks the question;
// on "Ага" drops `databaseName`. True when the database is gone (the program then ends).
bool DropDatabase(Database& db, const QString& databaseName, const Session& session, Interaction& ui);

// A random password for a database account: letters and digits, as long as the
// password field of the "SQL" page takes.
QString RandomAccountPassword(int length = 20);
