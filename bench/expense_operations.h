#pragma once

#include "operations.h"

#include <vector>

// The expenses of the busiest year, their re-sort by a header click, and the fixed-assets
// list with its quarter sum.
std::vector<BenchOperation> ExpenseOperations();
