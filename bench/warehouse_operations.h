#pragma once

#include "operations.h"

// The warehouse tab: the searches, the code lookup and the moves.
void AddWarehouseOperations(std::vector<BenchOperation>& ops);
