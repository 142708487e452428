/*
 * Sends many rows to one table in multi-row INSERTs whose values are all bound parameters. The
 * constructor builds the column list, one row's group of placeholders and the full-batch statement
 * once. add() appends each row's values to a flat list and flushes when a batch is full. flush()
 * uses the prebuilt text for a full batch or builds a shorter one for the last, partial batch.
 */
#include "db/bulk_insert.h"

#include "db/connection.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The server's limit for the placeholders of one prepared statement.
constexpr int kMaxPlaceholders = 65535;

} // namespace

BulkInsert::BulkInsert(Database& db, const QString& table, const QStringList& columns, int rowsPerStatement,
                       const QString& suffix)
    : db_(db), suffix_(suffix), columns_(int(columns.size()))
{
    if (columns.isEmpty())
        throw std::invalid_argument("BulkInsert without columns");
    // Example: 7 columns allow at most 65535/7 = 9362 rows per statement; a value of 0 or below
    // becomes 1.
    rowsPerStatement_ = std::clamp(rowsPerStatement, 1, kMaxPlaceholders / columns_);
    head_ = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u','));
    QStringList marks;
    for (int i = 0; i < columns_; ++i)
        marks << QStringLiteral("?");
    rowMarks_ = u'(' + marks.join(u',') + u')';
    pending_.reserve(rowsPerStatement_ * columns_);
    fullStatement_ = statementFor(rowsPerStatement_);
}

QString BulkInsert::statementFor(int rows) const
{
    QString sql = head_;
    sql.reserve(head_.size() + rows * (rowMarks_.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += u',';
        sql += rowMarks_;
    }
    return sql + suffix_;
}

void BulkInsert::add(const QVariantList& values)
{
    if (values.size() != columns_)
        throw std::invalid_argument("BulkInsert row with a wrong number of values");
    pending_ += values;
    if (++pendingRows_ == rowsPerStatement_)
        flush();
}

void BulkInsert::flush()
{
    if (pendingRows_ == 0)
        return;
    // If exec throws, the collected values and count are left in place, so the next flush sends
    // the same rows again; written_ grows only after a statement succeeds.
    db_.exec(pendingRows_ == rowsPerStatement_ ? fullStatement_ : statementFor(pendingRows_), pending_);
    written_ += pendingRows_;
    pending_.clear();
    pendingRows_ = 0;
}
