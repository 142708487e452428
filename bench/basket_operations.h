#pragma once

#include "operations.h"

// The basket register of the busiest year, and opening a 2 000-line basket.
BenchOperation BasketYearOperation();
BenchOperation BasketOpenOperation();
