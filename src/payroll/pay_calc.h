#pragma once

#include "core/amount.h"

// The rates one pay month is computed with (percent, hours per day).
struct PayRates {
    Amount nalogFizich = Amount::fromInt(13);  // income tax of persons, %
    Amount pensiya = Amount::fromInt(1);       // pension withheld, %
    Amount fszn = Amount::fromInt(34);         // employer's social fund, %
    Amount pensStrah = Amount::fromInt(28);    // pension insurance, % (social-fund file)
    Amount socStrah = Amount::fromInt(6);      // social insurance, % (social-fund file)
    Amount normaBudni = Amount::fromInt(8);    // hours per weekday
    Amount normaSubbota = Amount::fromInt(5);  // hours per Saturday
    Amount normaVoskres = Amount::fromInt(0);  // hours per Sunday
    Amount nalogYrid = Amount::fromInt(16);    // income tax of companies, % (tax books)
    bool operator==(const PayRates&) const = default;
};

// What is typed for a month, and the timesheet's hours and norm.
struct PayInputs {
    Amount oklad;           // monthly salary, full time
    Amount bolnichn;        // sick pay
    Amount otpysk;          // holiday pay
    Amount standartVichit;  // standard tax deductions
    Amount socialVichit;    // social tax deductions
    Amount uderjano;        // other amounts withheld
    Amount hours;           // hours worked (timesheet)
    Amount norm;            // norm of hours (timesheet)
};

struct PayFigures {
    Amount salaryPart;  // salary for the hours worked
    Amount summa;       // "Начислено"
    Amount base;        // "Налоговая база", never negative
    Amount nalog;       // "Подох.Налог"
    Amount pens;        // "Пенс.Налог"
    Amount fszn;        // employer's social-fund contribution
    Amount toPay;       // "К выплате"
    bool operator==(const PayFigures&) const = default;
};

// The one pay formula. Salary part, income tax and pension are rounded half away from
// zero, the social fund half to even, each on the exact product (no intermediate
// rounding). A norm of 0 gives no salary part.
PayFigures PayCalc(const PayInputs& in, const PayRates& rates);

// The base on screen and the amount to pay, from stored figures.
Amount TaxBase(const Amount& summa, const Amount& standartVichit, const Amount& socialVichit);
Amount AmountToPay(const Amount& summa, const Amount& pens, const Amount& nalog, const Amount& uderjano);

// a × b / c rounded to `decimals` places exactly; c must not be 0.
Amount MulDivHalfUp(const Amount& a, const Amount& b, const Amount& c, int decimals);
Amount MulDivHalfEven(const Amount& a, const Amount& b, const Amount& c, int decimals);
