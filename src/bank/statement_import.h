#pragma once

#include "bank/statement.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class Interaction;

// What became of one file.
struct StatementFileReport {
    enum class Outcome {
        Imported, // read; its counts below
        Skipped,  // listed but not read: its name is no date, or it fits no ticked kind
        Failed,   // could not be read, or the database refused it: nothing of it was stored
    };
    QString path;
    int kind = 0;
    Outcome outcome = Outcome::Imported;
    QString problem;                        // why it was skipped or failed
    int stored = 0;                         // new statement lines
    int duplicates = 0;                     // already in the database
    int older = 0;                          // dated up to the cut-off, not looked at
    QStringList commissions;                // commission lines made (their amounts)
    QList<StatementLineProblem> notStored;  // lines that were not stored, with the reason
};

struct StatementImportReport {
    QList<StatementFileReport> files;
    QString error; // the import could not run or stopped (missing folder, database)

    int stored() const;
    int lineProblems() const;
    bool anyFailed() const; // a failed file or the error
    // Something was not stored for a reason other than being there already.
    bool needsAttention() const;
    // The report as text lines, one per file and one per line not stored.
    QStringList textLines() const;
};

struct StatementImportOptions {
    QString folder;             // the export folder (a backslashed folder is accepted)
    QList<int> kinds;           // ticked kinds, in list order
    int recheckDays = 7;        // look-back days before the latest imported date
    QStringList commissionWords;
};

// Files of `kind` in `folder` whose date is after `since` (an invalid `since`: every file).
// Masks compare without regard to case. Kinds 1 and 2 take the date from the name
// (yyyymmdd, ddmmyyyy); a name that is no date is left out and put into `notDated`.
// Other kinds list every file. A missing folder gives nullopt and the message in `error`.
std::optional<QStringList> ListStatementFiles(const QString& folder, int kind, const QDate& since,
                                              QString* error = nullptr, QStringList* notDated = nullptr);
// The date a kind reads from a file name; invalid when the name is no date, 01.01.2222
// for kinds whose names carry none.
QDate StatementFileDate(int kind, const QString& fileName);

// Whether the database holds this line already (same kind, date, number, direction, УНП
// and amount). Throws DbError when the query fails.
bool IsDuplicateStatement(Database& db, const TVipiski& record, int kind);

// The bank's commission named in an income's purpose: when at least two of the words
// occur in it, the number after its last "-"; 0 when there is none.
Amount BankCommission(const QString& purpose, int kind, const QStringList& words);

// The latest date of the kind's imported lines dated up to the server's today, less
// `recheckDays`; invalid when the kind has none (everything is read).
QDate StatementCutOff(Database& db, int kind, int recheckDays);

// One file in one transaction: documents dated up to `since` are counted, not stored.
// A database failure leaves nothing of the file and is reported (outcome Failed).
StatementFileReport ImportStatementFile(Database& db, const QString& path, const QByteArray& bytes, int kind,
                                        const QDate& since, const QStringList& commissionWords);

// Every ticked kind from the export folder, with the wait window. A file several ticked
// kinds match is read once, by the first of them its content fits.
StatementImportReport ImportStatements(Database& db, const StatementImportOptions& options, Interaction& ui);

// Named files, read whole (no cut-off); `kind` 0 recognises each file's kind.
StatementImportReport ImportStatementFiles(Database& db, const QStringList& files, int kind,
                                           const QStringList& commissionWords, Interaction& ui);
