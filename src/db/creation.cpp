/*
 * Creates the program's MySQL database and its account through an administrator connection, and
 * drops a database for an administrator. CreateDatabase checks the names and connects as root to
 * the mysql system database. It then reads the hosts the account and anonymous accounts already
 * have, settles the password, creates the database, and creates the users and grants per host.
 * Finally it reconnects as the account to build the schema. Once the database exists, any later
 * failure drops it again. Identifiers are checked and backquoted because they go into SQL text
 * rather than bound parameters.
 */
#include "db/creation.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/password.h"
#include "core/session.h"
#include "db/schema.h"
#include "db/texts.h"
#include "db/upgrade.h"
#include "core/rights.h"
#include "db/value_helpers.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QRegularExpression>

namespace {

const QString kCreateOperation = DbText::LogCreate;

// Rejects empty names, names longer than maxLength UTF-16 units, and any character outside the
// anchored class; "my-db" fails on the hyphen, and a 33-character account name fails on length.
bool MatchesIdentifier(const QString& name, int maxLength)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return !name.isEmpty() && name.size() <= maxLength && re.match(name).hasMatch();
}

} // namespace

bool IsValidDatabaseName(const QString& name)
{
    return MatchesIdentifier(name, 64);
}

bool IsValidAccountName(const QString& name)
{
    return MatchesIdentifier(name, 32);
}

// Doubles each backquote before wrapping, so a`b becomes `a``b`; names that passed the checks
// above contain none and come out simply wrapped.
QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'`', QStringLiteral("``"));
    return u'`' + quoted + u'`';
}

QString RandomAccountPassword(int length)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    password.reserve(length);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        password += alphabet.at(int(random->bounded(quint32(alphabet.size()))));
    return password;
}

CreateDatabaseResult CreateDatabase(const CreateDatabaseRequest& request, Interaction& ui)
{
    CreateDatabaseResult result;
    // A database field of only blanks falls back to the default name; both branches trim.
    const QString name = request.database.trimmed().isEmpty() ? QString::fromLatin1(kDefaultDatabaseName)
                                                                : request.database.trimmed();
    const QString account = request.account.trimmed();
    // Records the text in result, shows it, logs it without a user name, and returns a copy of
    // result for the caller to return.
    auto refuse = [&](const QString& text) {
        result.error = text;
        ui.error(DbText::CaptionError, text);
        AppendLog(request.programFolder, {}, kCreateOperation, text);
        return result;
    };
    if (!IsValidDatabaseName(name))
        return refuse(DbText::BadDatabaseName(name));
    if (!IsValidAccountName(account))
        return refuse(DbText::BadAccountName(account));

    std::unique_ptr<Database> root;
    try {
        root = Database::open({request.server, QStringLiteral("mysql"), request.rootUser, request.rootPassword});
    } catch (const DbError& e) {
        AppendLog(request.programFolder, {}, kCreateOperation, e.text());
        result.error = e.text();
        ui.error(DbText::CaptionError, DbText::RootConnectFailed + DbText::ServerReason(e.text()));
        return result;
    }

    // The hosts the account already has, and those of anonymous accounts: an anonymous
    // account of a host is matched before `account`@'%' for connections from that host.
    QStringList accountHosts, anonymousHosts;
    try {
        // Anonymous accounts have an empty User, so each row lands in one of the two lists by that
        // test.
        QSqlQuery q = root->exec(QStringLiteral("SELECT User, Host FROM mysql.user WHERE User=? OR User=''"), {account});
        while (q.next())
            (q.value(0).toString().isEmpty() ? anonymousHosts : accountHosts) << q.value(1).toString();
    } catch (const DbError&) {
        // An administrator account that may not read the account list: an existing
        // account then makes CREATE USER fail, and the creation is undone.
        accountHosts.clear();
        anonymousHosts.clear();
    }
    // Grants always go to % and localhost, plus each anonymous host not already listed, compared
    // case-insensitively; anonymous hosts pc1 and LOCALHOST give %, localhost, pc1.
    QStringList hosts{QStringLiteral("%"), QStringLiteral("localhost")};
    for (const QString& h : std::as_const(anonymousHosts))
        if (!hosts.contains(h, Qt::CaseInsensitive))
            hosts << h;

    // An existing account keeps its password: other workstations use it. The password is
    // asked and checked by connecting before anything is made.
    QString password;
    if (!accountHosts.isEmpty()) {
        result.accountExisted = true;
        if (request.accountPassword) {
            password = *request.accountPassword;
        } else {
            const Interaction::Answer a = ui.secretQuestion(DbText::AskAccountPassword(account, request.server));
            if (!a.accepted)
                return refuse(DbText::AccountPasswordNeeded(account));
            password = a.input;
        }
        try {
            // Connects with no database only to prove the password; the returned connection is
            // discarded at once.
            Database::open({request.server, QString(), account, password});
        } catch (const DbError& e) {
            return refuse(DbText::AccountPasswordWrong(account, e.text()));
        }
    } else {
        // Letters and digits only.
        password = RandomAccountPassword();
    }

    try {
        // Fails when the database exists: an existing database is never touched.
        root->exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci")
                       .arg(QuoteIdentifier(name)));
    } catch (const DbError& e) {
        return refuse(e.text());
    }

    // From here on a failure removes the database again, so the creation can be repeated.
    auto undo = [&](const QString& serverText) {
        try {
            root->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuoteIdentifier(name)));
        } catch (const DbError&) {
        }
        return refuse(DbText::CreationUndone(name, serverText));
    };

    try {
        for (const QString& host : std::as_const(hosts)) {
            const QString who = QuoteIdentifier(account) + u'@' + SqlQuote(host);
            // CREATE USER runs only for hosts where the account is missing, with the same password
            // everywhere; GRANT runs for every host, so an account that exists only at % gets new
            // localhost and anonymous-host entries.
            if (!accountHosts.contains(host, Qt::CaseInsensitive))
                root->exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(who, SqlQuote(password)));
            root->exec(QStringLiteral("GRANT ALL PRIVILEGES ON %1.* TO %2").arg(QuoteIdentifier(name), who));
        }
        root->exec(QStringLiteral("FLUSH PRIVILEGES"));
    } catch (const DbError& e) {
        return undo(e.text());
    }

    const DbSettings settings{request.server, name, account, password};
    std::unique_ptr<Database> db;
    try {
        // Opening the connection as the account itself proves the new user and grants work before
        // any table is made.
        db = Database::open(settings);
    } catch (const DbError& e) {
        AppendLog(request.programFolder, {}, kCreateOperation, e.text());
        ui.error(DbText::CaptionError, DbText::ConnectFailed(name) + DbText::ServerReason(e.text()));
        // Drops directly instead of calling undo, since the error was already shown and undo would
        // show a second message.
        try {
            root->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuoteIdentifier(name)));
        } catch (const DbError&) {
        }
        result.error = e.text();
        return result;
    }
    try {
        // Tables, indexes and seed rows come first, then the upgrade steps, and only then is the
        // level stamped, so a failure anywhere leaves no stamp and the database is dropped.
        CreateSchema(*db, request.programBuild, HashPassword(QString::fromLatin1(kStartingAdminPassword)));
        ApplyOwnUpgradeSteps(*db, request.programFolder);
        StampSchemaLevel(*db, LastKnownUpgradeStep(), request.programBuild);
    } catch (const DbError& e) {
        db.reset();
        return undo(e.text());
    }
    db.reset();

    result.created = true;
    result.settings = settings;
    ui.information(DbText::CaptionInfo, DbText::Created);
    // A new random password is shown only here, once; a kept password is never echoed.
    if (!result.accountExisted)
        ui.information(DbText::CaptionInfo, DbText::AccountPassword(account, password));
    return result;
}

bool DropDatabase(Database& db, const QString& databaseName, const Session& session, Interaction& ui)
{
    // Non-administrators get false with no message.
    if (!IsAdmin(session))
        return false;
    const QString name = databaseName.trimmed();
    if (!IsValidDatabaseName(name)) {
        ui.error(DbText::CaptionError, DbText::BadDatabaseName(name));
        return false;
    }
    if (!ui.question(DbText::DropQuestion).accepted)
        return false;
    try {
        // There is no IF EXISTS: a missing database raises the server error, which is logged and
        // shown.
        db.exec(QStringLiteral("DROP DATABASE %1").arg(QuoteIdentifier(name)));
    } catch (const DbError& e) {
        AppendLog(session.ProgramFolder, session.CurrentUserName, DbText::LogDrop, e.text());
        ui.error(DbText::CaptionError, e.text());
        return false;
    }
    ui.information(DbText::CaptionInfo, DbText::Goodbye);
    return true;
}
