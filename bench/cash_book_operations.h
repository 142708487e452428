#pragma once

#include "operations.h"

// The cashier's book on the generator's ten-year book: loading a day, saving a changed day
// three years back (every later day moves), the spreadsheet of a year.
BenchOperation CashDayLoadOperation();
BenchOperation CashDaySaveOperation();
BenchOperation CashExportYearOperation();
