#pragma once

#include "operations.h"

#include <vector>

// Selling and cancelling a 200-line basket, and a one-unit direct sale.
void AddSaleOperations(std::vector<BenchOperation>& ops);
