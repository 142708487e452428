/*
 * Tests DocxDocument and DocxTable on templates built with MakeDocx and the small P, R and Table
 * XML helpers. They cover tag discovery and replacement across split runs and nested content,
 * literal value insertion, repeated and merged table rows, fonts, pictures, byte-for-byte copying
 * of untouched parts, and error messages. Most checks go through Reopened, so every result is
 * saved and parsed again. Raw XML checks accept both the "<x />" and the "<x/>" spelling of empty
 * elements.
 */
#include "docx_fixture.h"

#include "documents/docx.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// P wraps runs in a paragraph. R builds one run with optional rPr content and a space-preserving
// w:t. Both insert their text as raw XML without escaping.
QString P(const QString& runs) { return QStringLiteral("<w:p>") + runs + QStringLiteral("</w:p>"); }
QString R(const QString& text, const QString& props = {})
{
    // A single two-argument arg, so a '%1' inside text is not substituted.
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(props.isEmpty() ? QString() : QStringLiteral("<w:rPr>%1</w:rPr>").arg(props), text);
}

// Saves, reopens, and returns the body's lines, so every check also proves the
// written package is well-formed.
QStringList Reopened(const DocxDocument& doc)
{
    return DocxDocument::fromBytes(doc.save(), QStringLiteral("out")).bodyLines();
}

TEST(Docx, TagSplitAcrossRunsProofingAndBookmarkTakesFirstRunFormatting)
{
    // The tag is split into "{doc_" in a bold run, "da" in a plain run and "te}" in an italic run,
    // with proofing marks and a bookmark between them, yet it must be found as one tag.
    const QString body = P(R(QStringLiteral("Дата: {doc_"), QStringLiteral("<w:b/>"))
                           + QStringLiteral("<w:proofErr w:type=\"spellStart\"/>") + R(QStringLiteral("da"))
                           + QStringLiteral("<w:proofErr w:type=\"spellEnd\"/><w:bookmarkStart w:id=\"0\" w:name=\"m\"/>")
                           + R(QStringLiteral("te} конец"), QStringLiteral("<w:i/>"))
                           + QStringLiteral("<w:bookmarkEnd w:id=\"0\"/>"));
    DocxDocument doc = DocxDocument::fromBytes(MakeDocx(body), QStringLiteral("t"));
    EXPECT_EQ(doc.tags(), QStringList{QStringLiteral("{doc_date}")});
    const TagReport report = doc.replaceTags({{QStringLiteral("{doc_date}"), QStringLiteral("«5» Января 2024 г.")}});
    EXPECT_EQ(report.filled, QStringList{QStringLiteral("{doc_date}")});
    EXPECT_EQ(Reopened(doc), QStringList{QStringLiteral("Дата: «5» Января 2024 г. конец")});
    // The whole value sits in the bold run.
    const QByteArray xml = UnzipAll(doc.save()).value(QStringLiteral("word/document.xml"));
    // The remaining " конец" stays in the italic run, while everything up to the end of the value
    // is written into the first, bold run.
    EXPECT_TRUE(xml.contains("<w:b /></w:rPr><w:t xml:space=\"preserve\">Дата: «5» Января 2024 г.</w:t>")
                || xml.contains("<w:b/></w:rPr><w:t xml:space=\"preserve\">Дата: «5» Января 2024 г.</w:t>"))
        << xml.toStdString();
}

TEST(Docx, TagsInHyperlinkCellHeaderAndTextBoxButNotInDeletionsOrFieldCodes)
{
    // The tag is split between a hyperlink and a tracked insertion, which both count. Deleted text
    // and instrText between the fldChar begin and end must be left alone. A table cell and a text
    // box inside a drawing are also searched, and the header part is searched too.
    const QString body =
        P(QStringLiteral("<w:hyperlink r:id=\"x\">") + R(QStringLiteral("{klient_")) + QStringLiteral("</w:hyperlink>")
          + QStringLiteral("<w:ins w:id=\"1\" w:author=\"a\">") + R(QStringLiteral("org}")) + QStringLiteral("</w:ins>"))
        + P(QStringLiteral("<w:del w:id=\"2\" w:author=\"a\"><w:r><w:delText>{klient_org}</w:delText></w:r></w:del>")
            + QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>{klient_org}</w:instrText></w:r>")
            + QStringLiteral("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") + R(QStringLiteral("-")))
        + QStringLiteral("<w:tbl><w:tr><w:tc>") + P(R(QStringLiteral("Cell {klient_org}"))) + QStringLiteral("</w:tc></w:tr></w:tbl>")
        + P(R(QStringLiteral("Box:")) + QStringLiteral("<w:r><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>")
            + P(R(QStringLiteral("{klient_org}"))) + QStringLiteral("</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>"));
    DocxDocument doc = DocxDocument::fromBytes(MakeDocx(body, P(R(QStringLiteral("Шапка {klient_org}")))), QStringLiteral("t"));
    doc.replaceTags({{QStringLiteral("{klient_org}"), QStringLiteral("ООО Ромашка")}});
    const QMap<QString, QByteArray> parts = UnzipAll(doc.save());
    EXPECT_TRUE(QString::fromUtf8(parts.value(QStringLiteral("word/header1.xml"))).contains(QStringLiteral("Шапка ООО Ромашка")));
    const QString xml = QString::fromUtf8(parts.value(QStringLiteral("word/document.xml")));
    EXPECT_EQ(xml.count(QStringLiteral("ООО Ромашка")), 3) << xml.toStdString(); // hyperlink+insertion, cell, text box
    EXPECT_EQ(xml.count(QStringLiteral("{klient_org}")), 2);                       // the deletion and the field code
    EXPECT_EQ(Reopened(doc).at(0), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(Reopened(doc).at(2), QStringLiteral("[t1 r1 c1] Cell ООО Ромашка"));
}

TEST(Docx, ValuesAreLiteralEscapedAndShaped)
{
    // value is the replacement; lines is the expected reopened body.
    struct Case {
        QString value;
        QStringList lines;
    };
    // These cases show that values go in literally: XML characters come back unchanged, a
    // tag-shaped value is not expanded again, leading spaces and tabs survive, and \r, \n and \r\n
    // each start a new line (\r\n counts once). The controls 0x01 and 0x0b, the noncharacter
    // 0xFFFF and a lone surrogate 0xD800 are dropped, and an empty value simply removes the tag.
    const QList<Case> cases = {
        {QStringLiteral("A&B <1> \"q\""), {QStringLiteral("[A&B <1> \"q\"]")}},
        {QStringLiteral("{doc_date}"), {QStringLiteral("[{doc_date}]")}},
        {QStringLiteral("   три пробела"), {QStringLiteral("[   три пробела]")}},
        {QStringLiteral("a\tb"), {QStringLiteral("[a\tb]")}},
        {QStringLiteral("- a\r\t- b"), {QStringLiteral("[- a"), QStringLiteral("\t- b]")}},
        {QStringLiteral("x\r\ny\nz"), {QStringLiteral("[x"), QStringLiteral("y"), QStringLiteral("z]")}},
        {QStringLiteral("bad") + QChar(0x01) + QChar(0x0b) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("chars"),
         {QStringLiteral("[badchars]")}},
        {QString(), {QStringLiteral("[]")}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh document because replaceTags changes it.
        DocxDocument doc = DocxDocument::fromBytes(MakeDocx(P(R(QStringLiteral("[{doc_nomer}]")))), QStringLiteral("t"));
        // {doc_date} maps to "NO", so any second pass over inserted text would show up in the
        // "{doc_date}" case.
        doc.replaceTags({{QStringLiteral("{doc_nomer}"), c.value}, {QStringLiteral("{doc_date}"), QStringLiteral("NO")}});
        EXPECT_EQ(Reopened(doc), c.lines) << c.value.toStdString();
    }
}

TEST(Docx, UnknownTagsAreReportedAndLeft)
{
    // {a} occurs twice and is replaced at both places; {b} is absent from the map and is reported
    // once in unknown, left in the text and still listed by tags().
    DocxDocument doc = DocxDocument::fromBytes(MakeDocx(P(R(QStringLiteral("{a} {b} {a}")))), QStringLiteral("t"));
    const TagReport report = doc.replaceTags({{QStringLiteral("{a}"), QStringLiteral("1")}});
    EXPECT_EQ(report.unknown, QStringList{QStringLiteral("{b}")});
    EXPECT_EQ(Reopened(doc), QStringList{QStringLiteral("1 {b} 1")});
    EXPECT_EQ(doc.tags(), QStringList{QStringLiteral("{b}")});
}

// Builds rows by cells with 1000-wide grid columns. Every paragraph mark carries size 16, and only
// row 1 holds text. For example, Table(3, 2) gives a header row "h1", "h2" followed by two empty
// rows.
QString Table(int rows, int cells)
{
    QString t = QStringLiteral("<w:tbl><w:tblGrid>");
    for (int c = 0; c < cells; ++c)
        t += QStringLiteral("<w:gridCol w:w=\"1000\"/>");
    t += QStringLiteral("</w:tblGrid>");
    for (int r = 1; r <= rows; ++r) {
        t += QStringLiteral("<w:tr>");
        for (int c = 1; c <= cells; ++c)
            t += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:rPr><w:sz w:val=\"16\"/></w:rPr></w:pPr>%1</w:p></w:tc>")
                     .arg(r == 1 ? R(QStringLiteral("h%1").arg(c)) : QString());
        t += QStringLiteral("</w:tr>");
    }
    return t + QStringLiteral("</w:tbl>");
}

TEST(Docx, RepeatedDataRowKeepsItsFormattingAndTotalsStayLast)
{
    DocxDocument doc = DocxDocument::fromBytes(MakeDocx(Table(3, 2)), QStringLiteral("t"));
    DocxTable t = doc.table(1);
    // Adds 299 copies of row 2, so the three rows become 302: the header, data rows 2 to 301, and
    // the old row 3 last as the totals row.
    t.repeatRows(2, 1, 299);
    for (int i = 0; i < 300; ++i)
        t.setCell(2 + i, 1, QString::number(i + 1));
    t.setCell(302, 1, QStringLiteral("ИТОГО"));
    const QStringList lines = Reopened(doc);
    EXPECT_EQ(t.rowCount(), 302);
    EXPECT_EQ(lines.at(2), QStringLiteral("[t1 r2 c1] 1"));
    EXPECT_EQ(lines.at(2 + 299 * 2), QStringLiteral("[t1 r301 c1] 300"));
    EXPECT_EQ(lines.last(), QStringLiteral("[t1 r302 c2] "));
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("[t1 r302 c1] ИТОГО"));
    // The empty cell's paragraph-mark size went to the written run.
    const QByteArray xml = UnzipAll(doc.save()).value(QStringLiteral("word/document.xml"));
    // Writing into an empty cell copies its paragraph-mark properties (size 16) onto the new run.
    EXPECT_TRUE(xml.contains("<w:r><w:rPr><w:sz w:val=\"16\" /></w:rPr><w:t xml:space=\"preserve\">300</w:t>")
                || xml.contains("<w:r><w:rPr><w:sz w:val=\"16\"/></w:rPr><w:t xml:space=\"preserve\">300</w:t>"));
}

TEST(Docx, MergeCountsCellsAsTheWordProcessorDoesAndFontAndPicture)
{
    DocxDocument doc = DocxDocument::fromBytes(MakeDocx(Table(2, 5)), QStringLiteral("t"));
    DocxTable t = doc.table(1);
    t.setCell(2, 1, QStringLiteral("ИТОГО за 1 квартал"));
    t.setCell(2, 5, QStringLiteral("10,00"));
    // Joins cells 1 through 4 of row 2. Cells are counted by cell element, not by grid column, so
    // the old fifth cell becomes cell 2 and the row has two cells.
    t.merge(2, 1, 4);
    EXPECT_EQ(t.cellCount(2), 2);
    EXPECT_EQ(t.cellText(2, 2), QStringLiteral("10,00")); // the fifth cell is now the second
    t.merge(2, 1, 2);
    // Merging the spanned cell with the last one joins their texts with a newline and gives a
    // total span of 5 grid columns.
    EXPECT_EQ(t.cellText(2, 1), QStringLiteral("ИТОГО за 1 квартал\n10,00"));
    t.setFont(1, 1, DocxFont{12, QStringLiteral("Arial"), 1, QStringLiteral("center")});

    QTemporaryDir dir;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(image.save(png));
    // The 40 by 20 pixel image at width 2.0 becomes cx 720000 EMU, at 360000 per centimetre; the
    // height keeps the 2:1 ratio, giving cy 360000.
    t.addPicture(1, 2, png, 2.0);

    const QMap<QString, QByteArray> parts = UnzipAll(doc.save());
    const QByteArray xml = parts.value(QStringLiteral("word/document.xml"));
    EXPECT_TRUE(xml.contains("w:gridSpan w:val=\"5\""));
    EXPECT_TRUE(xml.contains("w:ascii=\"Arial\""));
    EXPECT_TRUE(xml.contains("<w:jc w:val=\"center\""));
    EXPECT_TRUE(xml.contains("cx=\"720000\" cy=\"360000\""));
    // The picture adds a media part, a png default in the content types and a relationship to it.
    EXPECT_TRUE(parts.contains(QStringLiteral("word/media/image1.png")));
    EXPECT_TRUE(parts.value(QStringLiteral("[Content_Types].xml")).contains("Extension=\"png\""));
    EXPECT_TRUE(parts.value(QStringLiteral("word/_rels/document.xml.rels")).contains("media/image1.png"));
}

TEST(Docx, UntouchedPartsAreCopiedAsTheyAre)
{
    const QByteArray source = MakeDocx(P(R(QStringLiteral("{x}"))), P(R(QStringLiteral("no tags"))));
    DocxDocument doc = DocxDocument::fromBytes(source, QStringLiteral("t"));
    doc.replaceTags({{QStringLiteral("{x}"), QStringLiteral("1")}});
    const auto before = UnzipAll(source);
    const auto after = UnzipAll(doc.save());
    // QMap keys come back sorted, so this shows both archives hold the same entry names. Only
    // word/document.xml may differ, and the header without tags must match byte for byte.
    EXPECT_EQ(before.keys(), after.keys());
    for (const QString& name : before.keys()) {
        if (name != QStringLiteral("word/document.xml")) {
            EXPECT_EQ(before.value(name), after.value(name)) << name.toStdString();
        }
    }
}

TEST(Docx, BrokenTemplatesAndMissingTablesAreNamed)
{
    try {
        // Each DocxError must name the template it was loading: the given name for bytes that are
        // not a zip, and the file name for a path that does not exist.
        DocxDocument::fromBytes(QByteArrayLiteral("not a zip"), QStringLiteral("shab/x.docx"));
        FAIL();
    } catch (const DocxError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("shab/x.docx")));
    }
    try {
        DocxDocument::open(QStringLiteral("/nonexistent/shab/y.docx"));
        FAIL();
    } catch (const DocxError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("y.docx")));
    }
    DocxDocument doc = DocxDocument::fromBytes(MakeDocx(P(R(QStringLiteral("x")))), QStringLiteral("z.docx"));
    // A document without tables throws when table 1 is requested.
    EXPECT_THROW(doc.table(1), DocxError);
}

} // namespace
