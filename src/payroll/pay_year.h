#pragma once

#include "core/amount.h"
#include "payroll/pay_calc.h"
#include "payroll/pay_rates.h"
#include "payroll/timesheet.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Database;
class Interaction;
struct Session;

// The day that identifies a pay month: the 20th.
QDate PayDate(int year, int month);

// Columns of the pay grid ("Расчётка").
enum PayColumn : int {
    ColOklad = 0,
    ColBolnichn,
    ColOtpysk,
    ColSumma,
    ColStandart,
    ColSocial,
    ColBase,
    ColNalog,
    ColPens,
    ColUderjano,
    ColToPay,
    PayColumnCount,
};
bool IsTypedPayColumn(int column);

// One month of one employee: what is typed, the stored or computed figures, the timesheet.
struct PayMonth {
    Amount oklad, bolnichn, otpysk, standartVichit, socialVichit, uderjano;
    Amount summa, nalog, pens, fszn;
    QStringList tabel = EmptyTabel();

    bool stored = false;     // a row existed when the year was loaded (or last saved)
    QString loadedState;     // the row as it was then; empty without a row
    bool edited = false;     // changed on this workstation since

    Amount base() const { return TaxBase(summa, standartVichit, socialVichit); }
    Amount toPay() const { return AmountToPay(summa, pens, nalog, uderjano); }
    Amount value(int column) const;
    // What a row of this month holds, to notice a change made elsewhere.
    QString state() const;
};

struct PayYear {
    int employeeId = 0;
    int year = 0;
    std::array<PayMonth, 12> months;
    DatedRates rates;
    PayRates fallback; // for a rate without any dated row
    PayRates ratesOf(int month) const { return rates.at(PayDate(year, month), fallback); }
};

// Reads the employee's twelve months as stored (a month without a row stays empty) and
// the dated rates. Throws DbError.
PayYear ReadPayYear(Database& db, int employeeId, int year, const PayRates& fallback = PayRates());
// "Открыть": the message "Сперва нужно выбрать сотрудника" without an employee; a
// failed read is shown and logged. nullopt when nothing was loaded.
std::optional<PayYear> LoadPayYear(Database& db, const Session& session, Interaction& ui, int employeeId, int year,
                                   const PayRates& fallback = PayRates());

// Recomputes a month's pay (1-12) from its inputs and timesheet with its own rates.
void RecalcPay(PayYear& y, int month);
// Recomputes a month's timesheet totals, then its pay.
void RecalcTimesheet(PayYear& y, int month);
// "Перерасчёт": every month, timesheet and pay, each marked edited.
void RecalcYear(PayYear& y);
// Marks the days off of the months not begun, recomputes and marks those months.
QList<int> FillYearDaysOff(PayYear& y);

// Typing into the grids. False (nothing changed) when the text is refused or the
// column is computed. An accepted change recomputes its own month only.
bool SetPayCell(PayYear& y, int month, int column, const QString& text);
bool SetDayCell(PayYear& y, int month, int day, const QString& text);
// Pasting tab-separated lines at (month 1-12, column); lines past December are dropped,
// refused cells are left as they were. Returns the months changed.
QList<int> PastePay(PayYear& y, int month, int column, const QString& text);
QList<int> PasteTimesheet(PayYear& y, int month, int day, const QString& text);

enum class SaveOutcome { Saved, NothingToSave, Refused, Stale, Failed };
// "Сохранить": the months edited since loading and those still without a row, in one
// transaction that locks the employee-year. A month changed elsewhere since loading
// refuses the whole save.
SaveOutcome SavePayYear(Database& db, const Session& session, Interaction& ui, PayYear& y);

// ---- The month summary and the statistics ----

struct MonthFigures {
    bool empty = true; // no pay row that month
    Amount pens, fszn, nalog, vidano, summa, strahovka;
    std::optional<Amount> gstrax; // the insurance rate, %
};

struct StatRow {
    Amount nachisleno, nalog, fsznPens, strahovka;
};

struct YearSummary {
    std::array<MonthFigures, 12> months;
    std::array<StatRow, 5> stats; // four quarters, then the year
};

// All employees of the year in one grouped query; the insurance of a month is its
// accrued pay less sick pay at the 'bgstrax' rate in force before its 20th.
YearSummary MonthSummary(Database& db, int year);

// The labels of the month summary, "0 р." for an empty month.
struct SummaryTexts {
    QString fszn, pensiya, summa, nalog, strahovanie, nachisleno, kVidache;
};
SummaryTexts MonthSummaryTexts(const MonthFigures& m);
QString RoublesText(const Amount& a);

// ---- Data for the documents and reports ----

// The timesheet sheet of a month: everyone with a salary that month.
struct TimesheetSheetRow {
    QString fio;
    QString doljnost;
    QStringList tabel; // 34 fields
};
QList<TimesheetSheetRow> TimesheetSheetRows(Database& db, int year, int month);

// The payroll statement: everyone with a pay row that month, dismissed or not.
struct StatementLine {
    int employeeId = 0;
    QString name;
    Amount toPay;
};
QList<StatementLine> PayrollStatement(Database& db, int year, int month);
// The personal account card: the employee's twelve months as stored.
inline PayYear AccountCard(Database& db, int employeeId, int year) { return ReadPayYear(db, employeeId, year); }
