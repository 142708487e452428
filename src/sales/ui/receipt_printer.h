#pragma once

#include "sales/receipt.h"

class QPrinter;

// Paints the receipt's lines top to bottom on `printer` in the receipt font (large lines
// bold at 1.2 times its size). False when the printer cannot be painted on.
bool RenderReceipt(QPrinter& printer, const QList<ReceiptLine>& lines, const QString& font, int fontSize);
// The receipt on the system's default printer. False when there is none or it fails.
bool PrintReceiptOnDefaultPrinter(const QList<ReceiptLine>& lines, const QString& font, int fontSize);
