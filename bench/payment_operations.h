#pragma once

#include "operations.h"

#include <vector>

// The register "Платёжки" of the busiest year; the automatic invoice and order runs on a
// year of their own (2 000 open invoices against 50 000 incomes; 500 orders against
// 20 000 incomes of the last twelve months); one manual invoice payment after the pick.
std::vector<BenchOperation> PaymentOperations();
