#pragma once

#include <QList>
#include <QString>
#include <functional>

class Database;

// One row the consistency check found: what the pick list shows for it.
struct ConsistencyFinding {
    int check = 0;       // 1..ConsistencyCheckCount, in the order the checks run
    qint64 id = 0;       // goods id, or statement id for the bank checks
    QString name;        // "Наименование"
    QString explanation; // "Пояснение"
    bool operator==(const ConsistencyFinding&) const = default;
};

inline constexpr int ConsistencyCheckCount = 11;

// Whether a check repairs what it finds (the others only report).
bool ConsistencyCheckRepairs(int check);

// The checks of "Проверить ошибки" over the warehouse tables and the bank statements,
// in their fixed order. With `repair` each repairable finding is repaired at once
// (orphan goods lines, warehouse records and sale records deleted, stock statuses that
// contradict the remaining quantity set right, basket lines of missing baskets deleted,
// statements attached to the legal entity whose UNP they carry); without it nothing is
// written, so the check can vouch for data it must not touch. `progress` is told the
// number of each check as it finishes. A failing statement throws DbError; repairs
// already made stay.
QList<ConsistencyFinding> RunConsistencyChecks(Database& db, bool repair,
                                               const std::function<void(int check)>& progress = {});
