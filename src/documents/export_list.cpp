/*
 * Turns typed list rows into an xlsx sheet and stores it as a document. ExportSpecs gives each
 * list its columns, widths and totals row. The row builders turn window records into ExportRow
 * values in column order. WriteExportSheet streams those rows into a book. ExportList wraps that
 * with the empty-list check, the wait window, a temporary book copied into the documents folder,
 * logging and showing of write errors, and opening the result.
 */
#include "documents/export_list.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "documents/doc_texts.h"
#include "documents/document_output.h"
#include "documents/documents.h"
#include "documents/docx.h"
#include "documents/xlsx_writer.h"
#include "payroll/pay_year.h"
#include "payroll/texts.h"
#include "shell/notes.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString Total = QStringLiteral("Итого:");

// Amounts pass as they are and integers are converted; text, dates and empty cells count 0, so
// such a cell in a number column is written as 0 and adds nothing to the sums.
Amount NumberOf(const ExportValue& v)
{
    if (const Amount* a = std::get_if<Amount>(&v))
        return *a;
    if (const qint64* i = std::get_if<qint64>(&v))
        return Amount::fromInt(*i);
    return Amount();
}

} // namespace

void WriteExportSheet(const ExportSpec& sheet, const QList<ExportRow>& rows, const QString& path,
                      const std::function<void(int)>& progress)
{
    XlsxWriter x(path, XlsxWriter::Mode::Streaming);
    const int cols = int(sheet.columns.size());

    // Every format first: the streaming sheet takes none later.
    XlsxFormat head;
    head.size = sheet.headerSize;
    head.bold = true;
    head.align = XlsxFormat::Align::Center;
    head.valign = XlsxFormat::VAlign::Center;
    head.border = XlsxFormat::Border::Dotted;
    // One XlsxFormat is reused; the two header formats differ only in alignment.
    const int headFmt = x.format(head);
    head.align = XlsxFormat::Align::Right;
    const int headRightFmt = x.format(head);
    XlsxFormat body;
    body.size = sheet.bodySize;
    body.border = XlsxFormat::Border::Dotted;
    // Text, money and date body formats share size and border and differ only in number format,
    // each taken as the struct stands at that call.
    const int textFmt = x.format(body);
    body.numberFormat = XlsxMoneyFormat;
    const int moneyFmt = x.format(body);
    body.numberFormat = XlsxDateFormat;
    const int dateFmt = x.format(body);
    // Only Money and Date columns get a number format; Integer and Quantity cells use the text
    // format.
    auto fmtOf = [&](ExportKind k) {
        return k == ExportKind::Money ? moneyFmt : k == ExportKind::Date ? dateFmt : textFmt;
    };

    x.fitToPageWidth();
    for (int c = 0; c < cols; ++c)
        x.columnWidth(c, c, sheet.columns[c].width);
    for (int c = 0; c < cols; ++c)
        x.string(0, c, sheet.columns[c].header, sheet.columns[c].headerRight ? headRightFmt : headFmt);

    // One running sum per column, all starting at zero; only number-kind columns add to them.
    QList<Amount> sums(cols);
    // Row 0 holds the headers, so after each line `row` equals the number of lines written so far.
    int row = 1;
    for (const ExportRow& line : rows) {
        for (int c = 0; c < cols; ++c) {
            const ExportColumn& col = sheet.columns[c];
            // A line shorter than the column list reads its missing cells as empty: blank in text
            // and date columns, 0 in number columns.
            const ExportValue v = c < line.size() ? line[c] : ExportValue();
            switch (col.kind) {
            // A text column shows any kind of value as text: integers as digits, amounts through
            // toText, dates as dd.MM.yyyy.
            case ExportKind::Text:
                if (const QString* s = std::get_if<QString>(&v))
                    x.string(row, c, *s, textFmt);
                else if (const qint64* i = std::get_if<qint64>(&v))
                    x.string(row, c, QString::number(*i), textFmt);
                else if (const Amount* a = std::get_if<Amount>(&v))
                    x.string(row, c, a->toText(), textFmt);
                else if (const QDate* d = std::get_if<QDate>(&v))
                    x.string(row, c, d->toString(QStringLiteral("dd.MM.yyyy")), textFmt);
                else
                    x.blank(row, c, textFmt);
                break;
            case ExportKind::Date:
                // A date that arrives as text, such as a note date that did not parse, is written
                // as that text in the text format.
                if (const QDate* d = std::get_if<QDate>(&v))
                    x.date(row, c, *d, dateFmt);
                else if (const QString* s = std::get_if<QString>(&v))
                    x.string(row, c, *s, textFmt);
                else
                    x.blank(row, c, dateFmt);
                break;
            case ExportKind::Integer:
            case ExportKind::Quantity:
            // Every number cell is written, even an empty one (as 0), and is added to its column's
            // sum whether or not the totals row shows it.
            case ExportKind::Money: {
                const Amount a = NumberOf(v);
                sums[c] += a;
                x.number(row, c, a, fmtOf(col.kind));
                break;
            }
            }
        }
        if (progress && (row % 500 == 0))
            progress(row);
        ++row;
    }

    const ExportTotals& t = sheet.totals;
    // The totals row goes right under the last line, only when a label column is set. A column
    // that is both label and count shows the label; the count comes before the sums.
    if (t.labelColumn >= 0) {
        for (int c = 0; c < cols; ++c) {
            if (c == t.labelColumn)
                x.string(row, c, Total, textFmt);
            else if (c == t.countColumn)
                x.string(row, c, QString::number(rows.size()) + t.countSuffix, textFmt);
            else if (t.sumColumns.contains(c))
                x.number(row, c, sums[c], fmtOf(sheet.columns[c].kind));
            else
                x.blank(row, c, textFmt);
        }
    }
    // The book is closed before the last progress call, which reports every line as done.
    x.close();
    if (progress)
        progress(int(rows.size()));
}

QString ExportList(DocumentContext& ctx, const ExportSpec& sheet, const QList<ExportRow>& rows)
{
    // No lines: the user is told the list is empty, no file is made and the result is empty.
    if (rows.isEmpty()) {
        ctx.ui.notify(DocTexts::InfoTitle, DocTexts::ListEmpty);
        return {};
    }
    QString file;
    try {
        // The temporary folder and its book are removed when `temp` leaves scope, so the bytes are
        // read and handed on inside this block.
        QTemporaryDir temp;
        if (!temp.isValid())
            throw XlsxError(DocTexts::CannotWrite.arg(temp.path()));
        const QString path = temp.filePath(QStringLiteral("book.xlsx"));
        {
            WaitScope wait(ctx.ui, sheet.progressText, int(rows.size()));
            WriteExportSheet(sheet, rows, path, [&](int n) { wait.progress(n); });
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw XlsxError(DocTexts::CannotWrite.arg(path));
        // The document's file name comes from WriteNewDocument; that name is what this function
        // returns and opens.
        file = WriteNewDocument(ctx.programFolder, sheet.name, QString(), ctx.clock.now(), f.readAll(),
                                QStringLiteral("xlsx"));
    } catch (const XlsxError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, sheet.name, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    } catch (const DocxError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, sheet.name, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    }
    // Whether the sheet is opened depends on ctx.open; the file is returned either way.
    if (ctx.open)
        OpenProducedSheet(ctx.ui, file);
    return file;
}

namespace ExportSpecs {

namespace {
// Every column made here has a centred header; a spec sets headerRight afterwards where it wants
// it.
ExportColumn Col(const char* header, double width, ExportKind kind = ExportKind::Text)
{
    return ExportColumn{QString::fromUtf8(header), width, kind, false};
}
} // namespace

ExportSpec PriceList()
{
    ExportSpec s;
    s.name = QStringLiteral("price");
    s.progressText = QStringLiteral("Выгружаем прайс ...");
    s.columns = {Col("Код", 8, ExportKind::Integer), Col("Наименование", 100), Col("Кол-во", 6, ExportKind::Quantity),
                 Col("Стоимость", 15, ExportKind::Money)};
    // The code header is right-aligned. The totals row puts the label under the code and the line
    // count under the name, with no sums.
    s.columns[0].headerRight = true;
    s.totals.labelColumn = 0;
    s.totals.countColumn = 1;
    s.totals.countSuffix = QStringLiteral(" единиц товара.");
    return s;
}

ExportSpec Basket()
{
    ExportSpec s;
    s.name = QStringLiteral("korzina");
    s.columns = {Col("№", 5, ExportKind::Integer), Col("ID", 8, ExportKind::Integer), Col("Наименование", 60),
                 Col("Серийный №", 15), Col("Ед.изм.", 8), Col("Кол-во", 8, ExportKind::Quantity),
                 Col("Стоимость", 15, ExportKind::Money), Col("Скидка", 10, ExportKind::Money), Col("Гарантия", 10)};
    // The label goes under the name. Only the value column (index 6) is summed; discounts are not.
    s.totals.labelColumn = 2;
    s.totals.sumColumns = {6};
    return s;
}

ExportSpec Movement()
{
    ExportSpec s;
    s.name = QStringLiteral("dvijenie");
    s.columns = {Col("ID", 8, ExportKind::Integer), Col("ТТН", 10), Col("Наименование", 50),
                 Col("Кол-во", 6, ExportKind::Quantity), Col("Расчет", 12), Col("Дата", 12, ExportKind::Date),
                 Col("Стоимость", 12, ExportKind::Money), Col("Продавец", 25)};
    // The label goes in the ID column and only the value column (index 6) is summed.
    s.totals.labelColumn = 0;
    s.totals.sumColumns = {6};
    return s;
}

ExportSpec Notes()
{
    ExportSpec s;
    s.name = QStringLiteral("zametki");
    s.columns = {Col("Дата", 10, ExportKind::Date), Col("Заметка", 60), Col("Статус", 12), Col("Создал", 20)};
    // No totals row: labelColumn stays -1.
    return s;
}

ExportSpec Orders()
{
    ExportSpec s;
    s.name = QStringLiteral("zakazi");
    s.columns = {Col("Заказ №", 9, ExportKind::Integer), Col("Дата", 11, ExportKind::Date),
                 Col("Дата оплаты", 11, ExportKind::Date), Col("Клиент", 35), Col("Статус", 15),
                 Col("Стоимость", 12, ExportKind::Money), Col("Оплачено", 12, ExportKind::Money), Col("Описание", 50)};
    // No totals row, although the value and paid columns are money.
    return s;
}

ExportSpec WorkItems()
{
    ExportSpec s;
    s.name = QStringLiteral("raboty");
    s.columns = {Col("Дата", 11, ExportKind::Date), Col("Наименование услуги", 50), Col("Кол-во", 8, ExportKind::Quantity),
                 Col("Стоимость", 12, ExportKind::Money), Col("Сумма", 12, ExportKind::Money), Col("Примечание", 40)};
    return s;
}

ExportSpec PaymentsRegister()
{
    ExportSpec s;
    s.name = QStringLiteral("platejki");
    // "№" is a text column, so payment numbers are written exactly as handed in.
    s.columns = {Col("№", 10), Col("Дата", 11, ExportKind::Date), Col("Сумма", 12, ExportKind::Money),
                 Col("УНП/Плательщик/Получатель", 45), Col("Назначение", 60), Col("Банк", 25)};
    s.totals.labelColumn = 0;
    s.totals.countColumn = 1;
    s.totals.countSuffix = QStringLiteral(" штук.");
    return s;
}

ExportSpec FixedAssets()
{
    ExportSpec s;
    s.name = QStringLiteral("osn_sredstva");
    s.columns = {Col("№", 8, ExportKind::Integer), Col("ID", 8, ExportKind::Integer), Col("Шифр", 10),
                 Col("Наименование", 100), Col("Сумма", 12, ExportKind::Money), Col("Дата ввода", 13, ExportKind::Date),
                 Col("Дата вывода", 13, ExportKind::Date)};
    return s;
}

ExportSpec PayrollStatistics()
{
    ExportSpec s;
    s.name = QStringLiteral("statistika_zp");
    s.columns = {Col("Квартал", 11), Col("Начислено", 11, ExportKind::Money), Col("Налог", 11, ExportKind::Money),
                 Col("ФСЗН+Пенсия", 14, ExportKind::Money), Col("Страховка", 20, ExportKind::Money)};
    // 11-point text throughout. The totals row sums all four money columns over the quarters.
    s.headerSize = 11;
    s.bodySize = 11;
    s.totals.labelColumn = 0;
    s.totals.sumColumns = {1, 2, 3, 4};
    return s;
}

} // namespace ExportSpecs

QList<ExportRow> BasketExportRows(const QList<BasketExportLine>& lines, bool basketWithVat)
{
    QList<ExportRow> rows;
    for (const BasketExportLine& l : lines) {
        // Lines with a blank name are skipped, but `number` is kept from the grid rather than
        // renumbered.
        if (l.name.trimmed().isEmpty())
            continue;
        // The number is cast so that it lands in the qint64 alternative. basketWithVat picks one
        // of the two value/discount pairs.
        rows << ExportRow{qint64(l.number), l.id, l.name, l.serial, l.unit, l.quantity,
                          basketWithVat ? l.valueWithVat : l.valueNoVat,
                          basketWithVat ? l.discountWithVat : l.discountNoVat, l.warranty};
    }
    return rows;
}

QList<ExportRow> NotesExportRows(const QList<NoteRow>& notes)
{
    QList<ExportRow> rows;
    for (const NoteRow& n : notes) {
        // A date that does not parse as dd.MM.yyyy stays as its original text, and the Date column
        // writes it as text.
        const QDate d = QDate::fromString(n.date, QStringLiteral("dd.MM.yyyy"));
        rows << ExportRow{d.isValid() ? ExportValue(d) : ExportValue(n.date), n.text, n.statusName, n.author};
    }
    return rows;
}

QList<ExportRow> PayrollStatisticsRows(const YearSummary& summary)
{
    QList<ExportRow> rows;
    // Always four rows. A quarter name missing from PayText::StatRows becomes an empty string.
    for (int q = 0; q < 4; ++q) {
        const StatRow& r = summary.stats[size_t(q)];
        rows << ExportRow{PayText::StatRows.value(q), r.nachisleno, r.nalog, r.fsznPens, r.strahovka};
    }
    return rows;
}
