#pragma once

#include "operations.h"

// "Список ТТН за год": the register of the busiest year, as the window fills it.
BenchOperation WaybillYearOperation();
// "Удалить накладную (50 строк, без продаж)".
BenchOperation WaybillDeleteOperation();
