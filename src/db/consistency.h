#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// One row the consistency check found: what the pick list shows for it.
struct ConsistencyFinding {
    int check = 0;       // 1..ConsistencyCheckCount, in the order the checks run
    qint64 id = 0;       // goods id, or statement id for the bank checks
    QString name;        // "Наименование"
    QString explanation; // "Пояснение"
    // What the repair is limited to: the goods id, the statement id, or for lost basket
    // lines the basket id (those lines have no key of their own).
    qint64 key = 0;
    QString unp;         // the statement's UNP (check 11)
    bool repaired = false;
    bool operator==(const ConsistencyFinding&) const = default;
};

inline constexpr int ConsistencyCheckCount = 11;

// Whether a check repairs what it finds (the others only report).
bool ConsistencyCheckRepairs(int check);

// The find phase of "Проверить ошибки": the checks over the warehouse tables and the bank
// statements, in their fixed order, read-only. Repairable findings announce what the repair
// would do ("... Будет удалено."). `progress` is told the number of each check as it finishes.
// A failing statement throws DbError.
QList<ConsistencyFinding> FindConsistencyFaults(Database& db, const std::function<void(int check)>& progress = {});

// What a repair deleted and changed, per table.
struct ConsistencyRepairResult {
    QMap<QString, int> deleted; // table -> rows
    QMap<QString, int> changed; // table -> rows
    QString restoreFile;        // SQL that puts the rows back; empty when none was written
    int repairedFindings = 0;
    int total() const;
    // "ttn: 1, sklad: 2" style lines for the message and the log.
    QStringList lines() const;
};

// The repair phase: every repairable finding of `findings` is repaired in one transaction.
// Each statement is limited to the findings' keys and carries its condition again, so what
// another workstation set right in the meantime is left alone (and not counted). Goods
// lines without a waybill take along what hangs on them (warehouse record, sale records and
// their materials, basket lines, serial numbers, fixed assets). With `backupFolder` set, the
// rows deleted or changed are first written as SQL that restores them into
// "проверка-<дата>-<время>.sql" (mode 0600) there. The findings repaired get their final
// texts and `repaired`. A failure rolls everything back, removes the file and throws DbError.
ConsistencyRepairResult RepairConsistencyFaults(Database& db, QList<ConsistencyFinding>& findings,
                                                const QString& backupFolder = {},
                                                const QDateTime& now = QDateTime::currentDateTime());

// Find, and with `repair` the repair phase without a restore file (tests, benchmarks).
QList<ConsistencyFinding> RunConsistencyChecks(Database& db, bool repair,
                                               const std::function<void(int check)>& progress = {});
