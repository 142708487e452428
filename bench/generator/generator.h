#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;

// Raised whenever the generated data change, so that stored benchmark databases made by
// an older generator are made again.
inline constexpr int GeneratorVersion = 1;

// How big the generated business is. Most counts are met exactly; the sale records are a
// target the day-by-day trade approaches (the stock decides what can be sold).
struct GeneratorScale {
    QString name;
    int years = 5;          // trade, waybills, statements, payroll
    int cashBookYears = 10; // the cashier's book reaches further back
    int counterparties = 20000;
    int waybills = 8000;
    int goodsLines = 100000;
    int saleRecords = 500000;
    int baskets = 40000;
    int basketLines = 200000;
    int orders = 10000;
    int works = 30000;
    int expenses = 5000;
    int statements = 50000;
    int employees = 20;
    int notes = 300;
    int serialNumbers = 20000;
    int discountCards = 2000;
    int services = 80;
    int categories = 40;
    int warehouses = 3;

    // "5y": five years of a small trading and service business.
    static GeneratorScale FiveYears();
    // "small": the same business in miniature, for the test suite.
    static GeneratorScale Small();
    // By name ("5y", "small"); nullopt for an unknown name.
    static std::optional<GeneratorScale> named(const QString& name);
};

struct GeneratorOptions {
    GeneratorScale scale = GeneratorScale::FiveYears();
    QDate lastDay;            // the business's "today": the last day that has data
    quint64 seed = 20240101;  // the same seed and scale give the same data
    // Told the table being written and how many rows it got.
    std::function<void(const QString& table, qint64 rows)> progress;
};

struct GeneratorReport {
    QMap<QString, qint64> rows; // rows written per table
    qint64 statements = 0;      // statements sent
};

// Fills a database that holds only the starting rows of a new database with a business
// of the given scale: counterparties, waybills and their goods with warehouse records,
// baskets and invoices, sales and write-offs, orders and works, expenses, bank statement
// lines with their payment links, the cashier's book, payroll, notes, serial numbers and
// discount cards. The data obey the program's rules (see GeneratedDataProblems).
// Each table is written in one transaction with multi-row inserts. Throws DbError, or
// std::runtime_error when the database already holds business data.
GeneratorReport GenerateBusiness(Database& db, const GeneratorOptions& options);

// The password of every generated employee (logins "user2", "user3", ...).
inline constexpr const char* GeneratedEmployeePassword = "bench-password";

// The rules the generated data keep beyond the program's own consistency check: stock
// and reserves never above what was received, stored totals of baskets, waybills and
// orders equal to their lines, payment links within their statement line and their
// document and in the right direction, paid marks that agree with the links, no sale
// before the purchase, the running sums of the cashier's book and the payroll figures.
// One text per broken rule; empty when all hold.
QStringList GeneratedDataProblems(Database& db);

// ---- The money rules the generated documents follow (the checks recompute with them) ----

// The cost of one basket line as the basket computes it: price × quantity rounded to
// cents, plus in the VAT layout price × quantity × rate / 100 rounded to cents.
Amount BasketLineCost(const Amount& price, const Amount& quantity, const Amount& rate, bool vatLayout);
// A waybill line with VAT: round(q·s) + round(q·s·n/100).
Amount WaybillLineCost(const Amount& quantity, const Amount& price, const Amount& vat);
// Retail unit price: s + round(s·n/100) + round(s·m/100).
Amount RetailPrice(const Amount& price, const Amount& vat, const Amount& markup);
// What one returned line takes off its waybill: price × quantity to cents (halves up),
// with VAT, to cents (halves up).
Amount ReturnLineValue(const Amount& price, const Amount& quantity, const Amount& vat);

// One month of pay from the typed values and the timesheet's hours and norm, at the
// default rates (income tax 13 %, pension 1 %, social fund 34 %).
struct PayrollFigures {
    Amount accrued;    // sick pay + salary for the hours + holiday pay
    Amount incomeTax;
    Amount pension;
    Amount socialFund;
    Amount toPay;
};
PayrollFigures ComputePayroll(const Amount& salary, int hours, int norm, const Amount& sick, const Amount& holiday,
                              const Amount& deductions, const Amount& withheld);
