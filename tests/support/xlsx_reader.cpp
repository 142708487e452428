/*
 * Reads the first worksheet of an .xlsx package back into plain values for tests to check. Using
 * libzip, it copies four entries into memory: the sheet, styles, shared strings and workbook. It
 * then parses them with pugixml. Styles are flattened into a list indexed by a cell's s attribute,
 * and shared strings into a list indexed by their position. Each c element of sheet1 becomes an
 * XlsxCell keyed by its r reference, and merge ranges are collected. ok is set only when the
 * package opens and sheet1 is present and parses; earlier returns leave an error text instead.
 */
#include "xlsx_reader.h"

#include <QMap>
#include <pugixml.hpp>
#include <zip.h>

namespace {

QByteArray Entry(zip_t* z, const char* name)
{
    zip_stat_t st;
    // The stat gives the uncompressed size, so the buffer is allocated once at full length.
    if (zip_stat(z, name, 0, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    QByteArray bytes(qsizetype(st.size), '\0');
    const zip_int64_t n = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    // A short read returns an empty array, the same as a missing entry.
    return n == zip_int64_t(st.size) ? bytes : QByteArray();
}

QString Text(const pugi::xml_node& n) { return QString::fromUtf8(n.text().get()); }

// All text of a shared or inline string (rich runs joined).
QString StringItem(const pugi::xml_node& si)
{
    QString s;
    // ".//t" takes every descendant t, so rich-text runs are joined into one string.
    for (const pugi::xpath_node& t : si.select_nodes(".//t"))
        s += QString::fromUtf8(t.node().text().get());
    return s;
}

const QMap<int, QString>& BuiltinFormats()
{
    // Only a few built-in format ids are listed; any other id not declared in numFmts comes out as
    // "?".
    static const QMap<int, QString> m = {{0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"},
                                         {14, "mm-dd-yy"}, {49, "@"}};
    return m;
}

} // namespace

QString CellRef(int row, int col)
{
    QString letters;
    // Bijective base 26, e.g. col 28: (27 % 26) gives 'B', then c = 1 gives 'A', so the result is
    // "AB"; col 26 gives "Z". Col 0 gives no letters.
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

XlsxCell XlsxSheet::cell(int row, int col) const { return cells.value(CellRef(row, col)); }

XlsxSheet ReadXlsx(const QString& path)
{
    XlsxSheet out;
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!z) {
        out.error = QStringLiteral("not a zip package");
        return out;
    }
    const QByteArray sheetXml = Entry(z, "xl/worksheets/sheet1.xml");
    const QByteArray stylesXml = Entry(z, "xl/styles.xml");
    const QByteArray stringsXml = Entry(z, "xl/sharedStrings.xml");
    const QByteArray bookXml = Entry(z, "xl/workbook.xml");
    zip_close(z);
    if (sheetXml.isEmpty()) {
        out.error = QStringLiteral("no sheet1");
        return out;
    }

    pugi::xml_document book;
    // A missing or unparsable workbook leaves sheetName empty without failing the read.
    if (book.load_buffer(bookXml.constData(), size_t(bookXml.size())))
        out.sheetName = QString::fromUtf8(book.select_node("//sheet").node().attribute("name").value());

    QStringList shared;
    pugi::xml_document sst;
    // The position in shared is the index that cells of type "s" store in their v element.
    if (!stringsXml.isEmpty() && sst.load_buffer(stringsXml.constData(), size_t(stringsXml.size())))
        for (pugi::xml_node si : sst.child("sst").children("si"))
            shared << StringItem(si);

    // Styles: cellXfs -> font, border, number format.
    struct Xf { QString numFmt; bool bold = false; QString border; double size = 0; QString font; };
    QList<Xf> xfs;
    pugi::xml_document styles;
    if (styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size()))) {
        pugi::xml_node ss = styles.child("styleSheet");
        QMap<int, QString> numFmts = BuiltinFormats();
        for (pugi::xml_node n : ss.child("numFmts").children("numFmt"))
            numFmts[n.attribute("numFmtId").as_int()] = QString::fromUtf8(n.attribute("formatCode").value());
        QList<pugi::xml_node> fonts, borders;
        for (pugi::xml_node n : ss.child("fonts").children("font"))
            fonts << n;
        for (pugi::xml_node n : ss.child("borders").children("border"))
            borders << n;
        for (pugi::xml_node n : ss.child("cellXfs").children("xf")) {
            Xf x;
            // A missing numFmtId reads as 0, so it maps to "General".
            x.numFmt = numFmts.value(n.attribute("numFmtId").as_int(), QStringLiteral("?"));
            const int fi = n.attribute("fontId").as_int();
            // A font index past the list leaves the Xf defaults of not bold, size 0 and no font
            // name.
            if (fi < fonts.size()) {
                x.bold = bool(fonts[fi].child("b"));
                x.size = fonts[fi].child("sz").attribute("val").as_double();
                x.font = QString::fromUtf8(fonts[fi].child("name").attribute("val").value());
            }
            const int bi = n.attribute("borderId").as_int();
            if (bi < borders.size())
                x.border = QString::fromUtf8(borders[bi].child("left").attribute("style").value());
            xfs << x;
        }
    }

    pugi::xml_document sheet;
    if (!sheet.load_buffer(sheetXml.constData(), size_t(sheetXml.size()))) {
        out.error = QStringLiteral("sheet1 is not XML");
        return out;
    }
    pugi::xml_node ws = sheet.child("worksheet");
    for (pugi::xml_node row : ws.child("sheetData").children("row")) {
        // maxRow comes from the rows' r attributes; rows without one count as 0.
        out.maxRow = qMax(out.maxRow, row.attribute("r").as_int());
        for (pugi::xml_node c : row.children("c")) {
            XlsxCell cell;
            const QString t = QString::fromUtf8(c.attribute("t").value());
            // The formula test comes first, so a cell with both f and a cached value is always
            // Formula.
            if (c.child("f")) {
                out.hasFormulaElement = true;
                cell.type = XlsxCell::Type::Formula;
                cell.value = Text(c.child("f"));
            } else if (t == u"s") {
                cell.type = XlsxCell::Type::String;
                // An index outside shared gives an empty string through QList::value.
                cell.value = shared.value(c.child("v").text().as_int());
            } else if (t == u"inlineStr") {
                cell.type = XlsxCell::Type::String;
                cell.value = StringItem(c.child("is"));
            } else if (t == u"str") {
                cell.type = XlsxCell::Type::String;
                cell.value = Text(c.child("v"));
            } else if (t == u"b") {
                cell.type = XlsxCell::Type::Boolean;
                cell.value = Text(c.child("v"));
            } else if (t == u"e") {
                cell.type = XlsxCell::Type::Error;
                cell.value = Text(c.child("v"));
            } else if (c.child("v")) {
                cell.type = XlsxCell::Type::Number;
                cell.value = Text(c.child("v"));
            }
            // A missing s attribute reads as 0, so the cell takes the first cellXfs entry.
            const int s = c.attribute("s").as_int();
            if (s < xfs.size()) {
                cell.numberFormat = xfs[s].numFmt;
                cell.bold = xfs[s].bold;
                cell.borderStyle = xfs[s].border;
                cell.border = !xfs[s].border.isEmpty();
                cell.fontSize = xfs[s].size;
                cell.font = xfs[s].font;
            }
            // Keyed by the r attribute as written; a later duplicate reference replaces the
            // earlier cell.
            out.cells.insert(QString::fromUtf8(c.attribute("r").value()), cell);
        }
    }
    for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell"))
        out.merges << QString::fromUtf8(m.attribute("ref").value());
    out.ok = true;
    return out;
}
