#pragma once

#include "db/connection.h"

#include <QString>
#include <optional>

// The account of the benchmark databases on the benchmark's own server. Only the
// benchmarks use it, so the root account may set its password whenever the stored one
// no longer works (another data folder made it, or its folder was removed).

// The password to give the database creation for `account`: none when the account does
// not exist yet (the creation makes it); the stored one when the server takes it;
// otherwise a new one, set by `root` on every host of the account.
std::optional<QString> BenchAccountPassword(Database& root, const QString& server, const QString& account,
                                            const QString& storedPassword);

// Sets `settings.password` again for `settings.user` on every host of that account, so
// a stored connection the server rejects works again. False when there is no such account.
bool RestoreBenchAccountPassword(Database& root, const DbSettings& settings);

// The error of a refused login (wrong password or unknown account).
bool IsAccessDenied(const DbError& e);
