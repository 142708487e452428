#pragma once

#include "warehouse/waybill_pricing.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

// Columns of the waybill editor grid.
enum WaybillLineColumn : int {
    LineId,        // "Код": ttn.id, empty for a line not yet saved
    LineName,
    LineBarcode,
    LineSerial,
    LineQuantity,  // q
    LinePrice,     // s
    LineVat,       // n
    LineVatSum,    // computed V
    LineWithVat,   // computed C
    LineMarkup,    // m
    LineMarkupSum, // computed a
    LineRetail,    // computed p
    LineValue,     // computed round(q · p)
    LineColumnCount,
};

// A goods line as stored in `ttn`.
struct WaybillLine {
    int id = 0;
    QString naim;
    QString barcode;
    QString sn;
    Amount kolvo;
    Amount stoim;
    Amount nds;
    MarkupPercent roznNadb;
    Amount cena;

    bool operator==(const WaybillLine&) const = default;
};

// A cell whose text is not a number.
struct BadNumberCell {
    int row = 0;    // model row
    int column = 0;
    QString text;
    bool operator==(const BadNumberCell&) const = default;
};

// Name order of "Сортировка": character code by character code; a name that begins
// another is not less than it.
bool WaybillNameLess(const QString& a, const QString& b);
// "Сортировка" over grid rows: the rows with a name in that order (a name never passes one
// it ties with), then the rows without a name in their order.
void SortRowsByName(QList<QStringList>& rows, int nameColumn);

struct PricingDefaults {
    Amount vat = Amount::fromInt(20);
    MarkupPercent markup = MarkupPercent::fromRaw(30 * MarkupPercent::Scale);
    bool noVat = false;
};

// The editor grid without widgets: the cells as typed, priced live. Column 0 and the
// computed columns are never written by editing, pasting or clearing. A row is a line
// while its name is not empty.
class WaybillLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WaybillLinesModel(QObject* parent = nullptr);

    static bool isComputed(int column);
    static bool isNumeric(int column);
    static bool isEditable(int column) { return column != LineId && !isComputed(column); }

    void setDefaults(const PricingDefaults& d) { defaults_ = d; }
    const PricingDefaults& defaults() const { return defaults_; }

    // Replaces every row by the stored lines (at least one row) and recomputes; the lines
    // are kept as loaded, so that a save can tell what another workstation changed.
    void load(const QList<WaybillLine>& lines);
    void clearAll();
    const QHash<int, WaybillLine>& loadedLines() const { return loaded_; }
    // After a saved line was deleted from the database.
    void forgetLoaded(int id) { loaded_.remove(id); }

    QString cell(int row, int column) const { return rows_.at(row).at(column); }
    // Writes one cell as the user typed it (editable columns only) and recomputes, leaving
    // that cell empty if it was emptied.
    bool setCell(int row, int column, const QString& text);
    const QList<QStringList>& rowsCells() const { return rows_; }
    // Rows whose name is not empty, in grid order.
    QList<int> lineRows() const;
    bool rowHasContent(int row) const;

    // Pricing of every line; fills the default VAT and markup into empty cells (but the
    // skipped one), writes the computed cells and returns "Сумма с НДС".
    Amount recompute(int skipRow = -1, int skipColumn = -1);
    const PricingTotals& totals() const { return totals_; }
    Amount income() const { return FinalIncome(totals_, defaults_.noVat); }
    int lineCount() const { return int(lineRows().size()); }
    // What the line of `row` is priced from (unparsable cells read as 0).
    PricingInput input(int row) const;

    // Numeric cells of rows [first, last] that are not numbers (or are negative where
    // that makes no sense), in row order.
    QList<BadNumberCell> badNumbers(int first = 0, int last = -1) const;

    // "Вставить": clipboard text pasted at (row, column), from column 0 when a line has
    // as many cells as the grid; rows are added as needed. Recomputes once. Returns the
    // pasted cells that are not numbers.
    QList<BadNumberCell> paste(int row, int column, const QString& text);
    // "Копировать": the block as tab-separated text; a block of every column but the
    // first takes the first one too.
    QString copyText(int top, int left, int bottom, int right) const;
    // Delete key: clears the editable cells of the block, then recomputes.
    void clearBlock(int top, int left, int bottom, int right);
    // "Добавить стр.".
    void addRows(int count);
    // "Сортировка": the lines by name, character code by character code; a name that
    // begins another keeps its place relative to it. Empty rows stay at the end.
    void sortByName();
    // Takes a row out of the grid (the rows below move up); the grid keeps at least one row.
    void removeGridRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // After every recompute.
    void recomputed();

private:
    static QStringList emptyRow();
    void refreshAll();

    QList<QStringList> rows_;
    QHash<int, WaybillLine> loaded_;
    PricingDefaults defaults_;
    PricingTotals totals_;
};
