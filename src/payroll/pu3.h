#pragma once

#include "core/amount.h"
#include "payroll/pay_calc.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class Clock;
class Database;
class Interaction;
class Settings;

// The social-fund quarterly file ("ПУ-3", format 1.7): a header, then per employee a
// personal record with the pay since January, one "НЧСЛ" line per month with a salary
// and one "СТАЖ" line per period of insured work found in the timesheet.

// ---- Periods of insured work ----

struct TimesheetDay {
    QDate date;
    QString code; // the day cell as stored: hours, a legend code or nothing
};

struct InsuredPeriod {
    QDate start;
    QDate end;
    bool operator==(const InsuredPeriod&) const = default;
};

// The periods of a calendar day list (consecutive days, empty code where no row).
// A period starts on the first day with hours above 0, or up to 7 "В" days before it;
// a day "О*", "Б", "К" or empty closes it, any other day extends it ("О" never starts
// one). Codes are compared without regard to case.
QList<InsuredPeriod> PeriodFinder(const QList<TimesheetDay>& days);

// The employer's contribution split into its pension and social parts: the pension
// part rounded half to even to kopecks, the social part the rest. `pensStrah` +
// `socStrah` must not be 0.
struct FsznSplit {
    Amount pension;
    Amount social;
};
FsznSplit SplitFszn(const Amount& fszn, const Amount& pensStrah, const Amount& socStrah);

// ---- What the file is built from ----

struct Pu3PayRow {
    int month = 0; // 1-12
    Amount oklad, summa, pens, fszn;
    QString tabel; // the stored timesheet text
};

struct Pu3Employee {
    int id = 0;
    bool known = false; // a users row exists
    QString name;
    QString lnom;
    QList<Pu3PayRow> rows; // the period's rows in month order
};

// The rates in force in a month: the figures for the split and the check, the texts as
// typed for the lines.
struct Pu3MonthRates {
    Amount fszn, pensStrah, socStrah;
    QString pensiyaText, pensStrahText, socStrahText;
};

struct Pu3Input {
    int year = 0;
    int quarter = 0; // 1-4
    QList<Pu3Employee> employees; // everyone with a pay row in the period, in id order
    std::array<Pu3MonthRates, 12> rates;
    qint64 unp = 0; // own requisites (counterparty 1)
    QString organiz;
    QString phone;
    QString unpf;    // the employer's number in the fund
    QString kodMmzp; // reason code of pay below the salary
    QDate today;
};

struct Pu3Result {
    QStringList problems; // nothing may be written while there is one
    QStringList leftOut;  // "name: months" of pay without a salary, not reported
    int employees = 0;    // N
    QString baseName;
    QStringList lines;
};

// "PU3_" + UNPF + "_" + UNP + "_" + year + "0" + quarter.
QString Pu3BaseName(const QString& unpf, qint64 unp, int year, int quarter);

// The pure builder: every problem of the input, or the lines of the file.
Pu3Result BuildPu3(const Pu3Input& in);

// ---- Reading and writing ----

struct Pu3Options {
    QString unpf;
    QString kodMmzp;
    PayRates fallback;         // rates that have no dated row
    QString pensiyaText = QStringLiteral("1");
    QString pensStrahText = QStringLiteral("28");
    QString socStrahText = QStringLiteral("6");
};
Pu3Options Pu3OptionsFromSettings(const Settings& settings);

// One read of the period's pay rows with their users rows, the dated rates and the own
// requisites. Throws DbError.
Pu3Input ReadPu3Input(Database& db, int year, int quarter, const Pu3Options& options, const QDate& today);

// The file's bytes: Windows-1251, every line ended by CR LF, no byte-order mark.
QByteArray Pu3FileBytes(const QStringList& lines);
// Writes atomically; an existing file stays as it was when anything fails. The error
// text, empty on success.
QString WritePu3File(const QString& path, const QStringList& lines);

// "ПУ-3": asks the quarter of `year` and where to save, checks, writes, reports.
// `proposedFolder` is where the save dialog opens. True when the file was written.
bool ExportPU3(Database& db, Interaction& ui, const Clock& clock, const Pu3Options& options, int year,
               const QString& proposedFolder);
