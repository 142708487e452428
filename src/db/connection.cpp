/*
 * Wraps one Qt MySQL connection per Database object, each registered under its own name. open()
 * splits the server text into host and port, connects, then sets utf8mb4 and a strict sql_mode.
 * Every statement goes through run(): it executes directly without parameters or prepares and
 * binds them in order, and turns any failure into a DbError. Transaction rolls back unless
 * committed, and RunInTransaction repeats the whole work on retryable errors. Helpers turn query
 * values into Amount.
 */
#include "db/connection.h"

#include "db/texts.h"

#include <QStringDecoder>
#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

namespace {

// Atomic, so connections opened on different threads still get distinct names; Qt keys connections
// by name, and a repeated name would displace one already open.
QAtomicInteger<quint64> connectionCounter;

// Applied to every new connection. NO_BACKSLASH_ESCAPES makes a backslash in a string literal an
// ordinary character.
const char* const kSqlMode =
    "SET SESSION sql_mode='STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'";

// The server writes its messages in UTF-8, but the driver decodes those of prepared statements
// as Latin-1, so a duplicate key on a Cyrillic name came out as mojibake. Such text is turned
// back into its bytes and read as UTF-8; text that already holds wider characters, or bytes
// that are not UTF-8, stays as it is.
QString RepairLatin1Decoding(const QString& text)
{
    // A character above 0xFF cannot come from Latin-1 decoding, so such text is returned
    // untouched. Pure ASCII such as "Duplicate entry" turns into the same bytes and decodes back
    // to itself.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return text;
    const QByteArray raw = text.toLatin1();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(raw);
    // The stateless decoder flags any byte sequence that is not valid UTF-8, and then the original
    // text is kept.
    return utf8.hasError() ? text : decoded;
}

DbError errorFrom(const QSqlError& e, const QString& statement)
{
    // Falls back from the server text to the driver text to the combined text. A code that is not
    // a number becomes 0.
    QString text = RepairLatin1Decoding(e.databaseText());
    if (text.isEmpty())
        text = e.driverText();
    if (text.isEmpty())
        text = e.text();
    return DbError(text, statement, e.nativeErrorCode().toInt());
}

} // namespace

DbError::DbError(const QString& serverText, const QString& statement, int nativeCode)
    : std::runtime_error(serverText.toStdString()), text_(serverText), statement_(statement), code_(nativeCode)
{
}

bool DbError::isConnectionLost() const
{
    // Native codes for which the connection counts as lost.
    switch (code_) {
    case 1053: // server shutdown in progress
    case 1927: // connection killed
    case 2002:
    case 2003:
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2055:
    case 4031: // disconnected by the server for inactivity
        return true;
    default:
        return false;
    }
}

bool DbError::isRetryable() const
{
    // Only these two codes let RunInTransaction repeat the work.
    return code_ == 1213 || code_ == 1205;
}

void SplitServer(const QString& server, QString& host, int& port)
{
    const QString s = server.trimmed();
    port = 0;
    // Bracketed form: "[::1]:3307" gives host "::1" and port 3307.
    if (s.startsWith(u'[')) {
        const int close = s.indexOf(u']');
        host = s.mid(1, close - 1);
        if (close >= 0 && s.mid(close + 1).startsWith(u':'))
            port = s.mid(close + 2).toInt();
        return;
    }
    const int colon = s.lastIndexOf(u':');
    // A single colon after the first character with a numeric tail splits: "db:3306" gives "db"
    // and 3306. "fe80::1" has two colons and "db:x" has no number, so the whole text becomes the
    // host with port 0.
    if (colon > 0 && s.indexOf(u':') == colon) {
        bool ok = false;
        const int p = s.mid(colon + 1).toInt(&ok);
        if (ok) {
            host = s.left(colon);
            port = p;
            return;
        }
    }
    host = s;
}

std::unique_ptr<Database> Database::open(const DbSettings& settings, int connectTimeoutSeconds)
{
    std::unique_ptr<Database> d(new Database());
    d->settings_ = settings;
    d->name_ = QStringLiteral("torv-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    d->db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), d->name_);
    if (!d->db_.isValid())
        throw DbError(DbText::NoDriver);
    QString host;
    int port = 0;
    SplitServer(settings.server, host, port);
    // An empty host becomes localhost, and a port of 0 leaves the driver's default.
    d->db_.setHostName(host.isEmpty() ? QStringLiteral("localhost") : host);
    if (port > 0)
        d->db_.setPort(port);
    d->db_.setDatabaseName(settings.database);
    d->db_.setUserName(settings.user);
    d->db_.setPassword(settings.password);
    d->db_.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(connectTimeoutSeconds));
    if (!d->db_.open())
        throw errorFrom(d->db_.lastError(), {});
    // If either statement throws, the unique_ptr destroys the object, and the destructor closes
    // and unregisters the connection.
    d->exec(QStringLiteral("SET NAMES utf8mb4"));
    d->exec(QString::fromLatin1(kSqlMode));
    return d;
}

Database::~Database()
{
    // A transaction still open is rolled back before closing.
    if (db_.isValid()) {
        if (inTransaction_)
            db_.rollback();
        db_.close();
    }
    // The handle is emptied before removeDatabase, because Qt expects no copy of the connection to
    // be in use when it is removed.
    db_ = QSqlDatabase();
    if (!name_.isEmpty())
        QSqlDatabase::removeDatabase(name_);
}

bool Database::isOpen() const
{
    return db_.isValid() && db_.isOpen();
}

QSqlQuery Database::run(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // HighPrecision returns decimals as text rather than double, which AmountValue then reads
    // through Amount::fromDecimalText.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    ++statements_;
    bool ok = false;
    // Only statements with parameters are prepared; the server messages of these are the ones
    // repaired from Latin-1.
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        if (!q.prepare(sql))
            throw errorFrom(q.lastError(), sql);
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        ok = q.exec();
    }
    if (!ok)
        throw errorFrom(q.lastError(), sql);
    return q;
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& params)
{
    return run(sql, params);
}

qint64 Database::insert(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(sql, params);
    const QVariant id = q.lastInsertId();
    // A statement that made no new id fails instead of returning 0.
    if (!id.isValid())
        throw DbError(DbText::NoNewId, sql);
    return id.toLongLong();
}

int Database::execute(const QString& sql, const QVariantList& params)
{
    return run(sql, params).numRowsAffected();
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(sql, params);
    if (q.next())
        return q.value(0);
    // No row gives an invalid QVariant, which ConnectDatabase uses to detect an empty users table.
    return {};
}

void Database::keepAlive()
{
    scalar(QStringLiteral("SELECT 1"));
}

void Database::begin()
{
    run(QStringLiteral("START TRANSACTION"), {});
    // The flag is set only after START TRANSACTION succeeds.
    inTransaction_ = true;
}

void Database::commit()
{
    run(QStringLiteral("COMMIT"), {});
    inTransaction_ = false;
}

void Database::rollback()
{
    // The flag is cleared before the statement, so a failing ROLLBACK does not leave the
    // destructor trying again.
    inTransaction_ = false;
    run(QStringLiteral("ROLLBACK"), {});
}

Transaction::Transaction(Database& db, Isolation isolation) : db_(db)
{
    // Without GLOBAL or SESSION the level holds for the next transaction only.
    if (isolation == Isolation::ReadCommitted)
        db_.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    db_.begin();
}

Transaction::~Transaction()
{
    // done_ is set only after commit returns, so a throwing COMMIT still leads to a rollback
    // attempt here.
    if (!done_) {
        try {
            db_.rollback();
        } catch (const DbError&) {
            // The connection is gone; the server rolls the transaction back itself.
        }
    }
}

void Transaction::commit()
{
    db_.commit();
    done_ = true;
}

void RunInTransaction(Database& db, const std::function<void()>& work, int attempts)
{
    RunInTransaction(db, Isolation::Default, work, attempts);
}

void RunInTransaction(Database& db, Isolation isolation, const std::function<void()>& work, int attempts)
{
    // Each attempt opens a new Transaction, so the work must be safe to run again. With attempts =
    // 3, the first two retryable failures wait 20 ms and 40 ms and the third is rethrown. Other
    // exceptions leave at once, after the Transaction destructor rolls back.
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction t(db, isolation);
            work();
            t.commit();
            return;
        } catch (const DbError& e) {
            if (!e.isRetryable() || attempt >= attempts)
                throw;
            QThread::msleep(20 * attempt);
        }
    }
}

Amount AmountValue(const QVariant& value)
{
    // Null or invalid gives the default Amount.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Amount::fromInt(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Amount::fromDouble(value.toDouble());
    default:
        // Any other type, including HighPrecision decimal text, is parsed as decimal text.
        return Amount::fromDecimalText(value.toString());
    }
}

Amount AmountValue(const QSqlQuery& query, int column)
{
    return AmountValue(query.value(column));
}

Amount AmountValue(const QSqlQuery& query, const QString& column)
{
    return AmountValue(query.value(column));
}

QString KopecksOf(const QString& column)
{
    // The SQL turns a money column into whole kopecks; KopecksValue reads that integer back,
    // counting Amount::Scale/100 raw units per kopeck.
    return QStringLiteral("CAST(%1*100 AS SIGNED)").arg(column);
}

Amount KopecksValue(const QSqlQuery& query, int column)
{
    return Amount::fromRaw(query.value(column).toLongLong() * (Amount::Scale / 100));
}

std::unique_ptr<Database> ConnectDatabase(const DbSettings& settings, QString* error)
{
    try {
        auto db = Database::open(settings);
        // A connection whose database holds no row in users fails with NoUsers. A failing query
        // instead raises a DbError, whose text is returned through the catch.
        if (!db->scalar(QStringLiteral("SELECT 1 FROM users LIMIT 1")).isValid()) {
            if (error)
                *error = DbText::NoUsers;
            return nullptr;
        }
        return db;
    } catch (const DbError& e) {
        // The error pointer may be null, and then only nullptr tells the caller that the
        // connection failed.
        if (error)
            *error = e.text();
        return nullptr;
    }
}
