#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// Writes many rows into one table with multi-row INSERT statements whose values are all
// bound parameters. Rows are collected and sent in groups; the caller owns the
// transaction around them and calls flush() at the end: rows still collected when the
// object goes away are not written. Throws DbError from a failing statement.
class BulkInsert {
public:
    // `rowsPerStatement` is lowered so that one statement never needs more placeholders
    // than the server accepts.
    // `suffix` follows every statement (" ON DUPLICATE KEY UPDATE id=id").
    BulkInsert(Database& db, const QString& table, const QStringList& columns, int rowsPerStatement = 1000,
               const QString& suffix = {});
    ~BulkInsert() = default;
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // One row, its values in the order of the columns.
    void add(const QVariantList& values);
    // Sends what is collected.
    void flush();
    qint64 rowsWritten() const { return written_; }

private:
    QString statementFor(int rows) const;

    Database& db_;
    QString head_;
    QString rowMarks_;
    QString suffix_;
    int columns_;
    int rowsPerStatement_;
    QVariantList pending_;
    int pendingRows_ = 0;
    QString fullStatement_;
    qint64 written_ = 0;
};
