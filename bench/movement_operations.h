#pragma once

#include "operations.h"

#include <vector>

// The movement tab (a year's list, its totals, all years' totals, one goods code) and the
// repair phase of "Проверить ошибки".
void AddMovementOperations(std::vector<BenchOperation>& ops);
// The repair phase of "Проверить ошибки" (placed after its find row).
std::vector<BenchOperation> MovementRepairOperations();
