#pragma once

#include "db/connection.h"
#include "silent_interaction.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// What a timed operation works with: the benchmark database and its program folder.
struct OpContext {
    DbSettings settings;
    QString folder;        // the benchmark's data folder, ends with '/'
    QString programFolder; // the program folder the operations use (backup/ inside), ends with '/'
    std::unique_ptr<Database> db;
    SilentInteraction ui;

    // A fresh connection (after an operation that dropped the database under it).
    void reconnect();
};

// The outcome of one timed run.
struct OpRun {
    quint64 statements = 0; // statements the program sent
    int rows = -1;          // rows of the list it read; -1 when it reads no list
    // For a list: the one minimal query that reads the same rows, timed alone on a
    // connection of its own for comparison.
    QString comparisonSql;
    QString error;          // non-empty: the operation failed
};

// Runs `work` on the context's connection and counts the statements it sent.
OpRun Counted(OpContext& c, const std::function<void(OpRun&)>& work);

// A named operation of the harness. prepare runs once per measuring process and
// beforeEach before every run, neither timed; run is timed.
struct BenchOperation {
    QString key;   // command-line name
    QString title; // the table's text
    bool heavy = false;
    // Non-empty while the code the operation times is not written yet: the row is shown
    // as skipped with this text.
    QString missing;
    std::function<void(OpContext&)> prepare;
    std::function<void(OpContext&)> beforeEach;
    std::function<OpRun(OpContext&)> run;
};

// Every operation, in the order of the table. Later subsystems add theirs here.
std::vector<BenchOperation> BenchOperations();
