/*
 * Keeps the benchmark's database account usable from a root connection. It finds the account's
 * hosts in mysql.user, tests a stored password by opening a connection with it, and when that
 * login is refused, sets one new random password on every host of the account.
 */
#include "bench_account.h"

#include "db/creation.h"
#include "db/value_helpers.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

QStringList AccountHosts(Database& root, const QString& account)
{
    QStringList hosts;
    // An empty list means the account does not exist; both public functions stop there.
    QSqlQuery q = root.exec(QStringLiteral("SELECT Host FROM mysql.user WHERE User=?"), {account});
    while (q.next())
        hosts << q.value(0).toString();
    return hosts;
}

void SetPassword(Database& root, const QString& account, const QStringList& hosts, const QString& password)
{
    for (const QString& host : hosts)
        root.exec(QStringLiteral("ALTER USER %1@%2 IDENTIFIED BY %3")
                      .arg(QuoteIdentifier(account), SqlQuote(host), SqlQuote(password)));
    // Applied after all hosts are altered, so the new password holds for each of them.
    root.exec(QStringLiteral("FLUSH PRIVILEGES"));
}

} // namespace

bool IsAccessDenied(const DbError& e)
{
    // Matches either the native code or the message text.
    return e.nativeCode() == 1045 || e.text().contains(QLatin1String("Access denied"));
}

std::optional<QString> BenchAccountPassword(Database& root, const QString& server, const QString& account,
                                            const QString& storedPassword)
{
    const QStringList hosts = AccountHosts(root, account);
    if (hosts.isEmpty())
        return std::nullopt;
    if (!storedPassword.isEmpty()) {
        try {
            Database::open({server, QString(), account, storedPassword});
            return storedPassword;
        } catch (const DbError& e) {
            // Any other failure, such as an unreachable server, propagates instead of resetting
            // the password.
            if (!IsAccessDenied(e))
                throw;
        }
    }
    const QString password = RandomAccountPassword();
    SetPassword(root, account, hosts, password);
    return password;
}

bool RestoreBenchAccountPassword(Database& root, const DbSettings& settings)
{
    const QStringList hosts = AccountHosts(root, settings.user);
    if (hosts.isEmpty())
        return false;
    SetPassword(root, settings.user, hosts, settings.password);
    return true;
}
