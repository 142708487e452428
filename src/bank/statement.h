#pragma once

#include "core/amount.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One document of a client-bank statement, as read from the file.
struct TVipiski {
    int id = 0;
    quint8 type_op = 0;          // 1 = expense (money left the account), 2 = income
    std::optional<qint64> nom;   // document number; unset = not a line, never stored
    qint64 unp = 0;              // the other party's taxpayer number, 0 = none
    Amount summ;                 // always above 0
    QString kom;                 // purpose of payment
    QDate Mdate;                 // document date
};

// The client-bank kinds, numbered as stored in `vipiski.ibs` (list position + 1).
inline constexpr int StatementKindCount = 6;
// "*.txt", "*.out", "*.csv"
QString StatementKindMask(int kind);
// The caption of the check list on the options page.
QString StatementKindCaption(int kind);

// A line of a file that gave no statement line, and why.
struct StatementLineProblem {
    int line = 0; // 1-based line of the file
    QString reason;
};

// A document read from a file, with the line it starts on.
struct ParsedStatement {
    int line = 0;
    TVipiski record;
};

struct StatementParse {
    QList<ParsedStatement> records;
    QList<StatementLineProblem> problems;
};

// The text of a statement file: UTF-8 when it has a byte-order mark or is valid UTF-8,
// otherwise the kind's code page (CP866 for kinds 1 and 2, Windows-1251 for the others;
// kind 6 names its own in "Кодировка=").
QString DecodeStatementFile(const QByteArray& bytes, int kind);

// Whether the content has the shape of the kind at all (used to choose among kinds that
// share a file mask and to recognise a file given without a kind).
bool StatementContentFits(int kind, const QByteArray& bytes);
// The first kind (1..6) whose shape the content has; 0 for none.
int RecogniseStatementKind(const QByteArray& bytes);

// The parser of a kind: every document of the file, or the reason a document-like line
// was not taken. Pure: no database, no cut-off (the importer applies it).
StatementParse ParseStatements(int kind, const QByteArray& bytes);
StatementParse ParseStatementText(int kind, const QString& text);

// dd.mm.yyyy or dd/mm/yyyy (the first ten characters); an invalid QDate otherwise.
QDate ParseStatementDate(const QString& text);
// The taxpayer number in a field: the text after the last ":" when it is 9 digits
// ("UNP platelshchika:190000021"), otherwise 0.
qint64 UnpFromField(const QString& text);
