#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <variant>

struct DocumentContext;
struct NoteRow;
struct YearSummary;

// One cell of a list line as the list holds it (never the shown text parsed back).
// Nothing (monostate) is an empty cell; in a number column it counts 0.
using ExportValue = std::variant<std::monostate, QString, qint64, Amount, QDate>;
using ExportRow = QList<ExportValue>;

enum class ExportKind { Text, Integer, Quantity, Money, Date };

struct ExportColumn {
    QString header;
    double width = 12;
    ExportKind kind = ExportKind::Text;
    bool headerRight = false; // the header cell right-aligned instead of centred
};

// The row after the last line.
struct ExportTotals {
    int labelColumn = -1;        // "Итого:" (0-based); -1: no totals row
    int countColumn = -1;        // the line count + countSuffix
    QString countSuffix;
    QList<int> sumColumns;       // exact sums of these columns
};

struct ExportSpec {
    QString name;                // the file's name stem in documents/
    QString progressText = QStringLiteral("Ждите, идёт загрузка...");
    QList<ExportColumn> columns;
    double headerSize = 10;
    double bodySize = 10;
    ExportTotals totals;
};

// Writes the sheet to `path` (streaming); throws XlsxError. `progress` gets the lines written.
void WriteExportSheet(const ExportSpec& sheet, const QList<ExportRow>& rows, const QString& path,
                      const std::function<void(int)>& progress = {});

// The whole command: "Список пуст" for no lines, the wait window, the file under a unique
// name in documents/ and the office suite. Returns the file, or empty after saying why.
QString ExportList(DocumentContext& ctx, const ExportSpec& sheet, const QList<ExportRow>& rows);

// The list exports. Each list hands its typed lines in the columns' order.
namespace ExportSpecs {
ExportSpec PriceList();        // id, name, quantity, price
ExportSpec Basket();           // №, id, name, serial, unit, quantity, value, discount, warranty
ExportSpec Movement();         // id, waybill, name, quantity, settlement, date, value, seller
ExportSpec Notes();            // date, text, status, author
ExportSpec Orders();           // order, date, payment date, client, status, value, paid, description
ExportSpec WorkItems();        // date, service, quantity, price, sum, note
ExportSpec PaymentsRegister(); // №, date, sum, payer, purpose, bank
ExportSpec FixedAssets();      // №, id, code, name, sum, in service, out of service
ExportSpec PayrollStatistics(); // quarter, accrued, tax, social, insurance
} // namespace ExportSpecs

// The basket grid holds value and discount with and without VAT; the basket's own
// `snds` decides which pair is exported.
struct BasketExportLine {
    int number = 0;
    qint64 id = 0;
    QString name, serial, unit, warranty;
    Amount quantity;
    Amount valueWithVat, discountWithVat, valueNoVat, discountNoVat;
};
QList<ExportRow> BasketExportRows(const QList<BasketExportLine>& lines, bool basketWithVat);

// The notes list: date, text, status, author.
QList<ExportRow> NotesExportRows(const QList<NoteRow>& notes);
// The four quarters of the payroll statistics grid.
QList<ExportRow> PayrollStatisticsRows(const YearSummary& summary);
