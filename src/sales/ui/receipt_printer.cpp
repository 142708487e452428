/*
 * Paints a receipt's lines on a printer in a typewriter-style font, and starts a new page when the
 * next line would pass the page bottom. `PrintReceiptOnDefaultPrinter` picks the system default
 * printer in high resolution and fails when there is none or it is invalid.
 */
#include "sales/ui/receipt_printer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

bool RenderReceipt(QPrinter& printer, const QList<ReceiptLine>& lines, const QString& font, int fontSize)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // A size of zero or less falls back to 8 points.
    QFont normal(font, fontSize > 0 ? fontSize : 8);
    normal.setStyleHint(QFont::TypeWriter);
    QFont large = normal;
    // Example: 8 points times 1.2 is 9.6, which rounds to 10.
    large.setPointSize(int(std::lround(normal.pointSize() * 1.2)));
    large.setBold(true);
    const QRect page = painter.viewport();
    int y = 0;
    for (const ReceiptLine& l : lines) {
        painter.setFont(l.large ? large : normal);
        const QFontMetrics m(painter.font(), &printer);
        // Lines are measured in the printer's metrics. A line that does not fit starts a new page
        // and is drawn at the top of it, even if it is taller than the page.
        if (y + m.height() > page.height()) {
            if (!printer.newPage())
                return false;
            y = 0;
        }
        // `y` moves to the baseline before drawing, then past the descent and the leading to the
        // top of the next line.
        y += m.ascent();
        painter.drawText(0, y, l.text);
        y += m.descent() + m.leading();
    }
    // The result of `end()` also reports a painting failure.
    return painter.end();
}

bool PrintReceiptOnDefaultPrinter(const QList<ReceiptLine>& lines, const QString& font, int fontSize)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Чек"));
    return printer.isValid() && RenderReceipt(printer, lines, font, fontSize);
}
