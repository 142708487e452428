#pragma once

#include "operations.h"

// The waybill tab with a 500-line waybill: open it, save 500 new lines, save it unchanged,
// paste 500 rows of 12 cells.
BenchOperation WaybillEntryOpenOperation();
BenchOperation WaybillEntrySaveNewOperation();
BenchOperation WaybillEntrySaveUnchangedOperation();
BenchOperation WaybillEntryPasteOperation();
