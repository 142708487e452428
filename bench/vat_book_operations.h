#pragma once

#include "operations.h"

#include <vector>

// The two parts of the NDS book for the last full year of the data.
std::vector<BenchOperation> VatBookOperations();
