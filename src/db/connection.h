#pragma once

#include "core/amount.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

// The four fields of the "SQL" options page.
struct DbSettings {
    QString server;   // "host" or "host:port"
    QString database;
    QString user;
    QString password;
};

// A failed statement or connection. what() is the server's text (UTF-8).
class DbError : public std::runtime_error {
public:
    DbError(const QString& serverText, const QString& statement = {}, int nativeCode = 0);
    QString text() const { return text_; }
    QString statement() const { return statement_; }
    int nativeCode() const { return code_; }
    // Lost connection or server gone (2006, 2013, 2002, 2003...).
    bool isConnectionLost() const;
    // Deadlock or lock wait timeout: the transaction may be retried.
    bool isRetryable() const;

private:
    QString text_;
    QString statement_;
    int code_ = 0;
};

// The program's one connection. Every statement is one exec; values reach SQL
// only as bound parameters. Errors throw DbError carrying the server's text.
class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens a connection, pins the session (utf8mb4, sql_mode). Throws DbError.
    static std::unique_ptr<Database> open(const DbSettings& settings, int connectTimeoutSeconds = 10);

    const DbSettings& settings() const { return settings_; }
    bool isOpen() const;

    // Runs one statement with positional (?) parameters. Returns the active query
    // (forward-only, DECIMAL values as exact text) to read rows from.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // Runs an INSERT and returns the new row's id.
    qint64 insert(const QString& sql, const QVariantList& params = {});
    // Rows changed by the statement.
    int execute(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // SELECT 1; throws DbError when the server is gone.
    void keepAlive();

    // Statements sent on this connection since it was opened (benchmarks read it).
    quint64 statementCount() const { return statements_; }

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }

    QSqlDatabase& handle() { return db_; }
    QString connectionName() const { return name_; }

private:
    Database() = default;
    QSqlQuery run(const QString& sql, const QVariantList& params);

    DbSettings settings_;
    QSqlDatabase db_;
    QString name_;
    quint64 statements_ = 0;
    bool inTransaction_ = false;
};

// How a transaction sees other workstations' commits. ReadCommitted: every statement
// reads what is committed when it runs, so a read after `SELECT ... FOR UPDATE` sees the
// rows the lock waited for (REPEATABLE READ would keep the snapshot of the first read).
enum class Isolation { Default, ReadCommitted };

// Rolls back unless committed. Nested guards on one connection are not supported.
class Transaction {
public:
    explicit Transaction(Database& db, Isolation isolation = Isolation::Default);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

// Runs `work` inside one transaction, retrying a few times when the server picks
// it as a deadlock victim or a lock wait times out. Other errors propagate.
void RunInTransaction(Database& db, const std::function<void()>& work, int attempts = 3);
// The same with the transaction's isolation chosen.
void RunInTransaction(Database& db, Isolation isolation, const std::function<void()>& work, int attempts = 3);

// DECIMAL (or any number) value read exactly into Amount; NULL gives 0.
Amount AmountValue(const QVariant& value);
// The same for one column of the current row.
Amount AmountValue(const QSqlQuery& query, int column);
Amount AmountValue(const QSqlQuery& query, const QString& column);
// A DECIMAL column of two decimals as a whole number of kopecks ("CAST(<column>*100 AS
// SIGNED)"), read back by KopecksValue: exact like the decimal text, and far cheaper for
// the driver when a list reads thousands of amounts.
QString KopecksOf(const QString& column);
Amount KopecksValue(const QSqlQuery& query, int column);

// Splits "host" / "host:port" / "[v6]:port"; port 0 when absent.
void SplitServer(const QString& server, QString& host, int& port);

// Opens the connection from the settings, checks that the `users` table has at least one
// row; returns nullptr (and the server's text in *error) on any failure.
std::unique_ptr<Database> ConnectDatabase(const DbSettings& settings, QString* error = nullptr);
