#pragma once

#include "operations.h"

#include <vector>

// The orders list (all years, the busiest year, a phone part), opening the largest order,
// the service catalogue search and the legal entities with loose works.
std::vector<BenchOperation> OrderOperations();
