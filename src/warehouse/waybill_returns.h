#pragma once

#include "core/amount.h"

#include <QString>

class Database;

// The returns of a waybill: its goods standing in baskets of the waybill's own supplier
// (goods given back to the supplier), valued with VAT, whatever the basket's status.
// Each goods line's value is rounded to kopecks on its own, then the lines are summed.
// Every reader of the figure takes it from here, so the register, the payments and the
// consistency check agree to the kopeck.

// The value of one goods line's baskets rows (aggregate over `korzina`).
QString WaybillReturnLineValue();

// A scalar expression over the row of the outer `ttnsp`: the returns, 0 when none.
// For statements that read few waybills.
QString WaybillReturnsExpression();

// A derived table of (idsp, vozvrat) for the waybills that satisfy `ttnspCondition` (a
// condition on `ttnsp`); waybills without returns have no row. For lists: one grouped
// pass instead of a sub-select per waybill.
QString WaybillReturnsGrouped(const QString& ttnspCondition);

// The returns of one waybill; 0 for a missing one. Throws DbError.
Amount WaybillReturns(Database& db, int waybillId);
