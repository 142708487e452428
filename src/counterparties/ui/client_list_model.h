#pragma once

#include "counterparties/client_search.h"

#include <QAbstractTableModel>
#include <QList>
#include <functional>

class Database;

// The register's list, read from the server a page at a time: a search shows its first
// rows at once and the view asks for more as it scrolls.
class ClientListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The first page is what a search shows at once; scrolling fetches larger pages, so
    // that reaching the end of a long list takes few round trips.
    static constexpr int FirstPageSize = 200;
    static constexpr int NextPageSize = 1000;

    explicit ClientListModel(Database& db, QObject* parent = nullptr);

    // Runs the search and loads its first page. Throws DbError; the list is then empty.
    void search(const ClientSearchQuery& query);
    const ClientSearchQuery& query() const { return query_; }
    // The row of counterparty `id`, loading the pages up to it; -1 when it is not listed.
    int rowOfId(int id);
    // The same among the rows already loaded, without asking the server.
    int loadedRowOfId(int id) const;
    int idAt(int row) const;
    const ClientListRow& rowAt(int row) const { return rows_.at(row); }

    // Where a page that fails to load while scrolling reports the server's text.
    void setErrorHandler(std::function<void(const QString&)> handler) { onError_ = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // Appends up to `count` rows; throws DbError.
    void load(int count);

    Database& db_;
    ClientSearchQuery query_;
    QList<ClientListRow> rows_;
    bool complete_ = true;
    std::function<void(const QString&)> onError_;
};
