#pragma once

#include "operations.h"

// The benchmark rows of the Word documents.
std::vector<BenchOperation> DocumentOperations();
