#pragma once

#include "operations.h"

// "ПУ-3 за 4 квартал (все сотрудники)": the social-fund file of the last full year,
// written into the benchmark folder.
BenchOperation Pu3Operation();
