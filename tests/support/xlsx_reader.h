#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What a produced workbook holds in its first sheet, read back from the package.
struct XlsxCell {
    enum class Type { None, String, Number, Boolean, Error, Formula };
    Type type = Type::None;   // a cell with a formula is Formula, whatever its cached value
    QString value;            // the text, or the number as written ("-12.5")
    QString numberFormat;     // "General" when the style sets none
    bool bold = false;
    bool border = false;      // any border line
    QString borderStyle;      // "dotted", "thin" …
    double fontSize = 0;
    QString font;
};

struct XlsxSheet {
    bool ok = false;
    QString error;
    QString sheetName;
    QMap<QString, XlsxCell> cells; // by reference, "A1"
    QStringList merges;            // "A1:B2"
    bool hasFormulaElement = false;
    int maxRow = 0;                // 1-based

    XlsxCell cell(const QString& ref) const { return cells.value(ref); }
    XlsxCell cell(int row, int col) const; // 1-based
};

XlsxSheet ReadXlsx(const QString& path);
QString CellRef(int row, int col); // 1-based: (1, 1) -> "A1"
