/*
 * Builds small Word packages in memory and reads them back entry by entry for the document tests.
 * MakeDocx collects each XML part as a name and bytes pair, then has libzip write them into a
 * growable memory buffer and copies the finished archive out. The header part, its content-type
 * override, its relationship and the section reference are added only when a header is given.
 * UnzipAll opens any byte array as a read-only archive and returns every entry by name; when the
 * bytes are not a zip it records a test failure instead of throwing.
 */
#include "docx_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <vector>

namespace {
// Namespace declarations shared by the document and header roots, so test XML can use the w, r,
// wps, wp and a prefixes, as text boxes and drawings need, without declaring them.
const char* const Ns =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
}

QByteArray MakeDocx(const QString& body, const QString& header)
{
    // Parts are written to the archive in the order they are appended here, with the content types
    // part first.
    QList<QPair<QString, QByteArray>> entries;
    QString types = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>");
    // This override must match the word/header1.xml entry added below; both depend on the same
    // non-empty check.
    if (!header.isEmpty())
        types += QStringLiteral("<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>");
    types += QStringLiteral("</Types>");
    entries.append({QStringLiteral("[Content_Types].xml"), types.toUtf8()});
    entries.append({QStringLiteral("_rels/.rels"),
                    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>")});
    QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    QString sect;
    // rId7 joins the relationship, the headerReference and the header part. sect is placed after
    // the body content, so sectPr ends up as the last child of w:body.
    if (!header.isEmpty()) {
        rels += QStringLiteral("<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>");
        sect = QStringLiteral("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/></w:sectPr>");
        // The multi-argument arg replaces %1 and %2 in a single pass, so a '%' sequence inside
        // header text is not substituted again.
        entries.append({QStringLiteral("word/header1.xml"),
                        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:hdr %1>%2</w:hdr>").arg(QString::fromLatin1(Ns), header).toUtf8()});
    }
    rels += QStringLiteral("</Relationships>");
    entries.append({QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8()});
    // %1 takes Ns, %2 the caller's body and %3 the optional sectPr, all in one pass.
    entries.append({QStringLiteral("word/document.xml"),
                    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document %1><w:body>%2%3</w:body></w:document>")
                        .arg(QString::fromLatin1(Ns), body, sect)
                        .toUtf8()});

    zip_error_t error;
    zip_error_init(&error);
    // The buffer source starts empty and ZIP_TRUNCATE begins a new archive. zip_source_keep adds a
    // reference so src outlives zip_close and the written bytes can still be read from it.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    zip_source_keep(src);
    // keep holds a copy of each entry's bytes, so the pointers handed to zip_source_buffer without
    // ownership stay valid until zip_close writes them.
    std::vector<QByteArray> keep;
    keep.reserve(size_t(entries.size()));
    for (const auto& [name, data] : entries) {
        keep.push_back(data);
        zip_source_t* s = zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        zip_file_add(za, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
    }
    // zip_close writes the archive into src. The source is then reopened, its size is found by
    // seeking to the end, and after rewinding the whole archive is read into bytes.
    zip_close(za);
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    QByteArray bytes(qsizetype(size), '\0');
    zip_source_read(src, bytes.data(), zip_uint64_t(size));
    zip_source_close(src);
    // Drops the reference added by zip_source_keep.
    zip_source_free(src);
    return bytes;
}

QMap<QString, QByteArray> UnzipAll(const QByteArray& docx)
{
    QMap<QString, QByteArray> out;
    zip_error_t error;
    zip_error_init(&error);
    // The source wraps docx without taking ownership, so docx must stay alive while za is open.
    zip_source_t* src = zip_source_buffer_create(docx.constData(), zip_uint64_t(docx.size()), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    // A failed open leaves src with the caller, so it is freed here.
    if (!za) {
        ADD_FAILURE() << "not a zip";
        zip_source_free(src);
        return out;
    }
    // Each entry's stat supplies its name and uncompressed size, and exactly that many bytes are
    // read into a zero-filled array.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        QByteArray data(qsizetype(st.size), '\0');
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.insert(QString::fromUtf8(st.name), data);
    }
    // zip_discard closes without writing, and it also releases src, which za owns after a
    // successful open.
    zip_discard(za);
    return out;
}
