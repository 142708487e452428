#pragma once

#include "db/connection.h"

#include <QAbstractTableModel>
#include <QList>
#include <functional>

// A list read from the server a page at a time: the first page comes with the search, the
// next ones as the view scrolls. Subclasses read a page (readPage) and give the cells.
template <typename Row>
class PagedRowModel : public QAbstractTableModel {
public:
    static constexpr int FirstPageSize = 200;
    static constexpr int NextPageSize = 1000;

    using QAbstractTableModel::QAbstractTableModel;

    void setErrorHandler(std::function<void(const QString&)> handler) { onError_ = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && !complete_; }

    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid() || complete_)
            return;
        try {
            const QList<Row> page = readPage(int(rows_.size()), NextPageSize);
            complete_ = page.size() < NextPageSize;
            if (page.isEmpty())
                return;
            this->beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size() - 1));
            rows_ += page;
            this->endInsertRows();
        } catch (const DbError& e) {
            // Stop asking: the view would otherwise retry on every scroll.
            complete_ = true;
            if (onError_)
                onError_(e.text());
        }
    }

protected:
    // `limit` rows of the current search from row `offset`. Throws DbError.
    virtual QList<Row> readPage(int offset, int limit) = 0;

    QList<Row> rows_;
    bool complete_ = true;
    std::function<void(const QString&)> onError_;
};
