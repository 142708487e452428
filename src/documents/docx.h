#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>
#include <stdexcept>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

// A .docx that could not be read or written; the text is for the user.
class DocxError : public std::runtime_error {
public:
    explicit DocxError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

struct DocxFont {
    double size = 0;   // points; 0 keeps the cell's size
    QString name;      // empty keeps the font
    int bold = -1;     // -1 keeps, 0 off, 1 on
    QString alignment; // "left", "center", "right", "both"; empty keeps
};

class DocxDocument;

// One table of a document. Rows and cells count from 1; a cell is counted once
// whatever its gridSpan, as the word processor counts it.
class DocxTable {
public:
    int rowCount() const;
    int cellCount(int row) const;
    // Text of a cell; the paragraphs joined with "\n".
    QString cellText(int row, int column) const;
    // Replaces the cell's text (first paragraph and run formatting kept; a line break
    // starts a paragraph).
    void setCell(int row, int column, const QString& text);
    // Inserts `times` copies of the rows first..first+band-1 right after them
    // (formatting and texts as they are at the call).
    void repeatRows(int first, int band, int times);
    // Removes a row (a data row left without a line).
    void removeRow(int row);
    // Joins the cells first..last of a row into one: the spans add up, the texts follow
    // one another as paragraphs.
    void merge(int row, int first, int last);
    void setFont(int row, int column, const DocxFont& font);
    // An inline picture (PNG or JPEG) in the cell, scaled to `widthCm`.
    void addPicture(int row, int column, const QString& file, double widthCm);
    // The same from the picture's bytes; the same bytes given again share one media part.
    void addPictureData(int row, int column, const QByteArray& data, double widthCm, const QString& nameForMessages);

private:
    friend class DocxDocument;
    DocxTable(DocxDocument* doc, void* node) : doc_(doc), node_(node) {}
    void* rowNode(int row) const;
    void* cellNode(int row, int column) const;
    DocxDocument* doc_;
    void* node_; // pugi::xml_node_struct*
};

// Result of a tag pass.
struct TagReport {
    QStringList filled;   // tags that got a value (each once)
    QStringList unknown;  // {tags} found in the document without a value
};

// A Word document opened from a template. Only the parts it changes are parsed;
// every other part of the package is written back byte for byte.
class DocxDocument {
public:
    // Throws DocxError naming the file when it is missing or not a Word document.
    static DocxDocument open(const QString& path);
    static DocxDocument fromBytes(const QByteArray& bytes, const QString& nameForMessages);
    DocxDocument(DocxDocument&&) noexcept;
    DocxDocument& operator=(DocxDocument&&) noexcept;
    ~DocxDocument();

    // One pass over body, tables, text boxes, headers and footers. A tag is "{name}";
    // `values` maps the whole tag to its value. Values are literal: a value that looks
    // like a tag is not replaced again.
    TagReport replaceTags(const QMap<QString, QString>& values);
    // The {tags} the document holds (body, headers, footers), each once, in order.
    QStringList tags() const;

    int tableCount() const;
    // Table n (1-based, in document order, nested tables after their parent's cell).
    // Throws DocxError when the document has no such table.
    DocxTable table(int n);

    // The package as bytes; writing to disk is the caller's (see document_output.h).
    QByteArray save() const;

    // Texts of the body's paragraphs in order; table cells as "[t n r c] text" lines.
    QStringList bodyLines() const;
    const QString& name() const { return name_; }

private:
    friend class DocxTable;
    DocxDocument();
    struct Part;
    Part* part(const QString& name) const;
    QString addMedia(const QByteArray& data, const QString& extension);

    QString name_;
    QStringList order_;                     // entry names in package order
    QMap<QString, QByteArray> raw_;         // untouched bytes of every entry
    mutable QMap<QString, std::shared_ptr<Part>> parsed_; // parts parsed on demand
    QList<QPair<QString, QByteArray>> added_;
    QMap<QByteArray, QString> mediaIds_; // SHA-1 of an added picture -> its relationship id
    int nextPicture_ = 1;
    int drawings_ = 0;
    // Rows of each table looked at (pugi::xml_node_struct*), dropped when rows change.
    std::map<void*, std::vector<void*>> rows_;
};

// Drops the characters XML 1.0 cannot hold (controls other than TAB, LF, CR; U+FFFE,
// U+FFFF; unpaired surrogates).
QString XmlSafeText(const QString& text);
