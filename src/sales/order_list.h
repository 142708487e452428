#pragma once

#include "core/amount.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

class Database;

// The filters of the orders sub-tab. A value of 0 (−1 for the status) switches a filter off.
struct OrderFilter {
    QString number;      // "Номер": a whole number other than 0 overrides every other filter
    int status = -1;     // position in "Статус" − 1 ("Все" gives −1)
    int clientId = 0;
    int clientType = 0;  // 0 "Все", 1 "Физлица", 2 "Юрлица"
    int quarter = 0;     // quarter of the payment date, 0: every
    int year = 0;
    bool allYears = false;
    QString phone;       // a part of the client's phone; empty: no phone condition
};

struct OrderRow {
    int id = 0;
    QDate date;
    QDate paidDate; // invalid: none
    int clientId = 0;
    QString client; // organization, or fio when empty
    int status = 0;
    Amount total;
    Amount paid;
    QString description;

    // Columns: number, date, payment date ("01.01.0001" when none), client, status name,
    // total, paid, description.
    QString text(int column) const;
};
inline constexpr int OrderColumns = 8;
QStringList OrderHeaders();

struct OrderListStatement {
    QString sql;
    QVariantList params;
};
OrderListStatement RefillOrdersStatement(const OrderFilter& f);
// RefillOrders: the listed orders, by date and number. Throws DbError.
QList<OrderRow> RefillOrders(Database& db, const OrderFilter& f);
// RefreshOrderRow: one order as the list shows it; nullopt when it is gone.
std::optional<OrderRow> RefreshOrderRow(Database& db, int id);

// The status line: "Записей: N", "Сумма: 1 234,00 р.", "Сумма долга: 34,00 р.".
struct OrderListTotals {
    QString count;
    QString sum;
    QString debt;
};
OrderListTotals OrderListTotalsText(const QList<OrderRow>& rows);

// The selected order's details for the status controls.
struct OrderDetails {
    int status = 0;
    int clientId = 0;
    QDate paidDate;   // invalid: none
    QString paidText; // "Оплачено: п/п №12 от 01.02.2024; " or "Не оплачено"
};
std::optional<OrderDetails> LoadOrderDetails(Database& db, int id);

// "Должники:": legal entities with works outside orders, as "id - organization".
struct Debtor {
    int id = 0;
    QString organization;
    QString text() const { return QString::number(id) + QStringLiteral(" - ") + organization; }
};
QList<Debtor> Debtors(Database& db);

struct LooseWork {
    int id = 0;
    QString name;
    int quantity = 0;
    Amount price;
    Amount sum;
    QString note;
    QDate date;
    QString user;
};
QList<LooseWork> LooseWorks(Database& db, int clientId);
// The client's orders a work can be added to ("Добавить в заказ №": status 0).
QList<int> OpenOrdersOf(Database& db, int clientId);
// "Сумма: 130,00р." of the ticked works.
QString TickedSumText(const Amount& sum);

// The orders list for the tab's QTableView.
class OrderListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<OrderRow> rows);
    const QList<OrderRow>& rows() const { return rows_; }
    int rowOf(int orderId) const;
    // Replaces (or, when nullopt, removes) the row of `orderId`.
    void updateRow(int orderId, const std::optional<OrderRow>& row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<OrderRow> rows_;
};
