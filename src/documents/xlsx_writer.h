#pragma once

#include "core/amount.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// A failed spreadsheet write: the text says what went wrong.
class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// The look of a cell. Equal formats share one entry of the workbook.
struct XlsxFormat {
    enum class Border { None, Continuous, Dotted };
    enum class Align { General, Left, Center, Right };
    enum class VAlign { Bottom, Center, Top };
    QString font = QStringLiteral("Tahoma");
    double size = 10;
    bool bold = false;
    Align align = Align::General;
    VAlign valign = VAlign::Bottom;
    bool wrap = false;
    Border border = Border::None;
    QString numberFormat; // empty: General

    bool operator==(const XlsxFormat&) const = default;
};

// The money code: neutral in the file, shown "1 234,56" under a Russian locale.
inline const QString XlsxMoneyFormat = QStringLiteral("#,##0.00");
inline const QString XlsxDateFormat = QStringLiteral("dd.mm.yyyy");

// One workbook with the sheet "Лист1", written to `path` by close(). The only code that
// talks to the spreadsheet library. Rows and columns are 0-based.
//
// Streaming keeps one row in memory: rows must come in order and every format must be
// made (format()) before the first cell; a write above the current row throws instead of
// being lost. Merges need the in-memory mode.
class XlsxWriter {
public:
    enum class Mode { InMemory, Streaming };
    XlsxWriter(const QString& path, Mode mode = Mode::InMemory);
    ~XlsxWriter(); // without close(): the half-written file is removed
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // A format handle for the cell writes (made once per distinct look).
    int format(const XlsxFormat& f);

    // Text is always a string cell: never a formula, number or date. Control characters
    // XML cannot hold are dropped and CR LF becomes LF.
    void string(int row, int col, const QString& text, int fmt = -1);
    void number(int row, int col, const Amount& value, int fmt = -1);
    void number(int row, int col, double value, int fmt = -1);
    void integer(int row, int col, qint64 value, int fmt = -1);
    // A date cell; blank (with its format, so borders show) when the date is null.
    void date(int row, int col, const QDate& value, int fmt = -1);
    void blank(int row, int col, int fmt);
    void merge(int firstRow, int firstCol, int lastRow, int lastCol, const QString& text, int fmt = -1);

    void columnWidth(int firstCol, int lastCol, double width, bool hidden = false);
    void rowHeight(int row, double height);
    void zoom(int percent);
    // Printed one page wide (as many pages down as needed).
    void fitToPageWidth();

    // Writes the file; throws XlsxError (and leaves no file) when it cannot.
    void close();

    // Text as it goes into a cell.
    static QString CellText(const QString& text);

private:
    struct Impl;
    void check(int code, const char* what);
    void place(int row, int col);
    std::unique_ptr<Impl> d_;
};
