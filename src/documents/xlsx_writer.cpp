/*
 * Wraps the libxlsxwriter C library behind XlsxWriter. The constructor creates a workbook with one
 * sheet. Each cell write goes through place(), which checks the position, and through check(),
 * which turns the library's error codes into XlsxError. close() writes the file. Formats are
 * deduplicated by value and addressed by their index in two parallel lists. In streaming mode the
 * library's constant_memory option is on, and place() refuses to go back up a row. The destructor
 * and a failed close() remove the file at the path.
 */
#include "documents/xlsx_writer.h"

#include <QFile>
#include <QList>
#include <xlsxwriter.h>

namespace {

// The constructor passes this to the library as UTF-8.
const QString Sheet = QStringLiteral("Лист1");

// Days since 1899-12-31 in the spreadsheet's 1900 system (which counts 29.02.1900).
double SerialDate(const QDate& d)
{
    // Counting from 1899-12-30 puts 1900-03-01 at 2 + 31 + 28 = 61.
    const qint64 days = QDate(1899, 12, 30).daysTo(d);
    return double(days);
}

} // namespace

struct XlsxWriter::Impl {
    QString path;
    // The encoded bytes stay in the Impl for the writer's whole life, and constData() of them is
    // what workbook_new_opt receives.
    QByteArray pathBytes;
    Mode mode;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    // formats[i] describes handles[i], and the int that format() returns is that shared index i.
    QList<XlsxFormat> formats;
    QList<lxw_format*> handles;
    // Starting at -1 lets the first streaming write land on row 0.
    int row = -1;      // the last row written (streaming)
    // The first placed cell sets this, in either mode. Only format() reads it, to refuse new
    // formats once streaming has begun.
    bool written = false;
    bool closed = false;
};

XlsxWriter::XlsxWriter(const QString& path, Mode mode) : d_(std::make_unique<Impl>())
{
    d_->path = path;
    // QFile::encodeName converts the path to the local 8-bit file-name encoding that the C library
    // expects.
    d_->pathBytes = QFile::encodeName(path);
    d_->mode = mode;
    lxw_workbook_options options{};
    options.constant_memory = mode == Mode::Streaming ? LXW_TRUE : LXW_FALSE;
    // Zip64 lifts the size limits of the plain zip format, so a large sheet can still be written.
    options.use_zip64 = LXW_TRUE;
    d_->book = workbook_new_opt(d_->pathBytes.constData(), &options);
    if (!d_->book)
        throw XlsxError(QStringLiteral("Не удалось создать книгу %1").arg(path));
    d_->sheet = workbook_add_worksheet(d_->book, Sheet.toUtf8().constData());
    if (!d_->sheet) {
        d_->closed = true;
        workbook_close(d_->book);
        QFile::remove(path);
        throw XlsxError(QStringLiteral("Не удалось создать лист книги %1").arg(path));
    }
}

XlsxWriter::~XlsxWriter()
{
    if (!d_->closed) {
        // The library writes what it has when freed; that partial file must not stay.
        workbook_close(d_->book);
        QFile::remove(d_->path);
    }
}

void XlsxWriter::check(int code, const char* what)
{
    if (code != LXW_NO_ERROR)
        throw XlsxError(QStringLiteral("Ошибка записи книги %1 (%2): %3")
                            .arg(d_->path, QString::fromLatin1(what),
                                 QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(code)))));
}

int XlsxWriter::format(const XlsxFormat& f)
{
    // Equality is the defaulted operator== over every field, so two calls with identical looks
    // return the same index.
    const qsizetype at = d_->formats.indexOf(f);
    if (at >= 0)
        return int(at);
    if (d_->mode == Mode::Streaming && d_->written)
        throw XlsxError(QStringLiteral("Новый формат после первой строки потоковой записи"));
    lxw_format* h = workbook_add_format(d_->book);
    if (!h)
        throw XlsxError(QStringLiteral("Не удалось создать формат ячейки"));
    format_set_font_name(h, f.font.toUtf8().constData());
    format_set_font_size(h, f.size);
    if (f.bold)
        format_set_bold(h);
    // General and Bottom set nothing and leave the library's default alignment.
    switch (f.align) {
    case XlsxFormat::Align::General: break;
    case XlsxFormat::Align::Left: format_set_align(h, LXW_ALIGN_LEFT); break;
    case XlsxFormat::Align::Center: format_set_align(h, LXW_ALIGN_CENTER); break;
    case XlsxFormat::Align::Right: format_set_align(h, LXW_ALIGN_RIGHT); break;
    }
    switch (f.valign) {
    case XlsxFormat::VAlign::Bottom: break;
    case XlsxFormat::VAlign::Center: format_set_align(h, LXW_ALIGN_VERTICAL_CENTER); break;
    case XlsxFormat::VAlign::Top: format_set_align(h, LXW_ALIGN_VERTICAL_TOP); break;
    }
    if (f.wrap)
        format_set_text_wrap(h);
    if (f.border == XlsxFormat::Border::Continuous)
        format_set_border(h, LXW_BORDER_THIN);
    else if (f.border == XlsxFormat::Border::Dotted)
        format_set_border(h, LXW_BORDER_DOTTED);
    if (!f.numberFormat.isEmpty())
        format_set_num_format(h, f.numberFormat.toUtf8().constData());
    // Both lists are appended together, so their sizes stay equal and the new index is size - 1.
    d_->formats << f;
    d_->handles << h;
    return int(d_->formats.size() - 1);
}

void XlsxWriter::place(int row, int col)
{
    if (row < 0 || col < 0)
        throw XlsxError(QStringLiteral("Неверная ячейка (%1, %2)").arg(row).arg(col));
    if (d_->mode == Mode::Streaming) {
        // An equal row is allowed, so one row can be filled in any column order. Example: after
        // row 5, a write to row 4 throws, and the message shows 5 after 6 because it is 1-based.
        if (row < d_->row)
            throw XlsxError(QStringLiteral("Строка %1 записана после строки %2: потоковая запись идёт только вниз")
                                .arg(row + 1)
                                .arg(d_->row + 1));
        d_->row = row;
    }
    d_->written = true;
}

QString XlsxWriter::CellText(const QString& text)
{
    // This pass only decides whether a rebuild is needed. Tab and LF are below 0x20 too, so text
    // that contains them takes the slow path, which keeps them.
    bool clean = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || c.isSurrogate() || u >= 0xFFFE) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // CR LF becomes LF because the CR is skipped, and a lone CR turns into LF. Example:
        // "a\r\nb\rc" gives "a\nb\nc".
        if (u == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            out += u'\n';
            continue;
        }
        if (u < 0x20 && u != u'\t' && u != u'\n')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        // A high surrogate followed by a low one is copied as a pair and i moves past both.
        // Unpaired halves are dropped.
        if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        out += c;
    }
    return out;
}

static lxw_format* Handle(const QList<lxw_format*>& handles, int fmt)
{
    // The default -1, or any index that format() never returned, yields nullptr, which gives the
    // cell no format.
    return fmt >= 0 && fmt < handles.size() ? handles.at(fmt) : nullptr;
}

void XlsxWriter::string(int row, int col, const QString& text, int fmt)
{
    place(row, col);
    const QString clean = CellText(text);
    // Text made only of dropped characters also ends up empty. Without a format no cell is
    // written, though place() has already advanced the streaming row.
    if (clean.isEmpty()) {
        if (Handle(d_->handles, fmt))
            check(worksheet_write_blank(d_->sheet, row, col, Handle(d_->handles, fmt)), "blank");
        return;
    }
    check(worksheet_write_string(d_->sheet, row, col, clean.toUtf8().constData(), Handle(d_->handles, fmt)), "string");
}

void XlsxWriter::number(int row, int col, const Amount& value, int fmt)
{
    // Both are exact integers in a double and the division rounds correctly: the result
    // is the double nearest to the decimal value (0.1 stays the double of "0.1").
    number(row, col, double(value.raw()) / double(Amount::Scale), fmt);
}

void XlsxWriter::number(int row, int col, double value, int fmt)
{
    place(row, col);
    check(worksheet_write_number(d_->sheet, row, col, value, Handle(d_->handles, fmt)), "number");
}

void XlsxWriter::integer(int row, int col, qint64 value, int fmt)
{
    number(row, col, double(value), fmt);
}

void XlsxWriter::date(int row, int col, const QDate& value, int fmt)
{
    // An invalid date still counts as placed, so streaming order is checked exactly as for a real
    // date.
    if (!value.isValid()) {
        place(row, col);
        if (Handle(d_->handles, fmt))
            check(worksheet_write_blank(d_->sheet, row, col, Handle(d_->handles, fmt)), "blank");
        return;
    }
    number(row, col, SerialDate(value), fmt);
}

void XlsxWriter::blank(int row, int col, int fmt)
{
    place(row, col);
    check(worksheet_write_blank(d_->sheet, row, col, Handle(d_->handles, fmt)), "blank");
}

void XlsxWriter::merge(int firstRow, int firstCol, int lastRow, int lastCol, const QString& text, int fmt)
{
    // This check comes before place(), so a refused merge leaves the streaming row unchanged.
    if (d_->mode == Mode::Streaming)
        throw XlsxError(QStringLiteral("Объединение ячеек недоступно при потоковой записи"));
    place(firstRow, firstCol);
    check(worksheet_merge_range(d_->sheet, firstRow, firstCol, lastRow, lastCol, CellText(text).toUtf8().constData(),
                                Handle(d_->handles, fmt)),
          "merge");
}

void XlsxWriter::columnWidth(int firstCol, int lastCol, double width, bool hidden)
{
    lxw_row_col_options options{};
    // No format is given for the column (nullptr); only width and hiding are set.
    options.hidden = hidden ? 1 : 0;
    check(worksheet_set_column_opt(d_->sheet, firstCol, lastCol, width, nullptr, &options), "column");
}

void XlsxWriter::rowHeight(int row, double height)
{
    // Rows at or below the current streaming row are still accepted.
    if (d_->mode == Mode::Streaming && row < d_->row)
        throw XlsxError(QStringLiteral("Высота строки %1 задана после её записи").arg(row + 1));
    check(worksheet_set_row(d_->sheet, row, height, nullptr), "row");
}

void XlsxWriter::zoom(int percent)
{
    worksheet_set_zoom(d_->sheet, uint16_t(percent));
}

void XlsxWriter::fitToPageWidth()
{
    worksheet_fit_to_pages(d_->sheet, 1, 0);
}

void XlsxWriter::close()
{
    if (d_->closed)
        throw XlsxError(QStringLiteral("Книга %1 уже закрыта").arg(d_->path));
    // The writer is marked closed before workbook_close, so the destructor never calls
    // workbook_close again, even when this call fails.
    d_->closed = true;
    const lxw_error rc = workbook_close(d_->book);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(d_->path);
        throw XlsxError(QStringLiteral("Не удалось записать книгу %1: %2")
                            .arg(d_->path, QString::fromUtf8(lxw_strerror(rc))));
    }
}
