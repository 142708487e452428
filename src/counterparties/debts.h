#pragma once

#include "core/amount.h"

#include <QList>
#include <QString>

class Clock;
class Database;

// What the counterparty and the business owe each other over all time: positive when the
// counterparty owes the business, negative when the business owes it or holds its advance.
// (goods sold + services on its orders + what the business paid it) − (its waybills + its
// expenses + what it paid). Payments count by what they settled: a statement line linked
// to another counterparty's document counts for that counterparty, in the linked amount.
Amount ClientBalance(Database& db, int clientId);

// One line of the debt report: the list's "id", "Наименование" and "Пояснение".
struct DebtLine {
    QString mark;
    QString name;
    QString note;
    bool operator==(const DebtLine&) const = default;
};

struct DebtReport {
    QString header; // the counterparty's name
    QList<DebtLine> lines;
    Amount debt;    // from the open invoices, orders, works and recent advances
    Amount balance; // ClientBalance
};

// The debt report of a counterparty (empty for id 0).
DebtReport ClientDebtReport(Database& db, const Clock& clock, int clientId);
