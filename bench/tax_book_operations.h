#pragma once

#include "operations.h"

// The tax books of the latest year with waybills: the book of goods (read, fold, store) and
// the fourth quarter's tax with the book of goods (the "КУДиР" button).
BenchOperation TaxGoodsBookOperation();
BenchOperation TaxQuarterFourOperation();
