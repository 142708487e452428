#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Makes (or finds already made) the benchmark database of a scale on the server and keeps
// its account in `folder`. The server's root password comes from the environment
// (TORV_BENCH_ROOT_PASSWORD), never from the command line. Returns the exit code.
int PrepareCommand(const QString& folder, const QString& server, const QString& scaleName, const QDate& lastDay);

// Runs one operation `repeat` times in this process and reports each run on stdout
// (the measuring process reads it). Returns the exit code.
int OperationCommand(const QString& folder, const QString& key, int repeat);

struct RunOptions {
    QString folder;
    int repeat = 5;
    int heavyRepeat = 3;
    QStringList only; // operation keys; empty = all
    QString output;   // markdown file for the table; empty = none
};

// Measures every operation, each in its own process, compares each list with its one
// minimal query timed alone and prints the table. Returns the exit code.
int RunCommand(const RunOptions& options);
