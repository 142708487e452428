/*
 * Exercises the spreadsheet export from three sides: the cell types, formats and totals that
 * WriteExportSheet produces for each export spec, read back through ReadXlsx; the rules of the raw
 * XlsxWriter for streaming versus in-memory writing and for failing to finish; and the ExportList
 * command, which talks to the user through ScriptedInteraction and writes into the documents
 * folder under the program folder. Coordinates given as numbers are one-based row and column in
 * ReadXlsx but zero-based in XlsxWriter.
 */
#include "core/clock.h"
#include "core/session.h"
#include "documents/doc_texts.h"
#include "documents/documents.h"
#include "documents/export_list.h"
#include "documents/xlsx_writer.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using T = XlsxCell::Type;

// Unwraps the parse result without a check, so every literal passed here must parse.
Amount A(const char* text) { return *Amount::parse(QString::fromUtf8(text)); }

// Texts that a spreadsheet would turn into formulas, numbers or dates if typed.
const QStringList TrickyTexts = {
    QStringLiteral("=HYPERLINK(\"http://example.org\",\"x\")"), QStringLiteral("=1+1"), QStringLiteral("@SUM(A1)"),
    QStringLiteral("+375 29"), QStringLiteral("-5"), QStringLiteral("0012"), QStringLiteral("05.03"), QStringLiteral("1-2"),
};

TEST(XlsxExport, TextStaysTextAndNumbersAndDatesAreTyped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.xlsx"));
    QList<ExportRow> rows;
    for (const QString& t : TrickyTexts)
        rows << ExportRow{QDate(2024, 3, 5), t, QStringLiteral("Новая"), QStringLiteral("admin")};
    // The row has no date, a control character and a CRLF in the text, and quotes, a backslash and
    // XML-special characters in the author.
    rows << ExportRow{QDate(), QStringLiteral("a\u0001b\r\nc"), QString(), QStringLiteral("Иван \"Ъ\" \\ <&>")};
    WriteExportSheet(ExportSpecs::Notes(), rows, path);

    const XlsxSheet s = ReadXlsx(path);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    EXPECT_EQ(s.sheetName, QStringLiteral("Лист1"));
    // No formula element anywhere means none of the tricky texts became a formula.
    EXPECT_FALSE(s.hasFormulaElement);
    // Header: bold, dotted borders.
    EXPECT_EQ(s.cell("A1").value, QStringLiteral("Дата"));
    EXPECT_EQ(s.cell("D1").value, QStringLiteral("Создал"));
    EXPECT_TRUE(s.cell("B1").bold);
    EXPECT_EQ(s.cell("B1").borderStyle, QStringLiteral("dotted"));
    // Data starts at row 2 under the header, and column 2 is the text column.
    for (int i = 0; i < TrickyTexts.size(); ++i) {
        const XlsxCell c = s.cell(i + 2, 2);
        EXPECT_EQ(c.type, T::String) << i;
        EXPECT_EQ(c.value, TrickyTexts[i]);
        EXPECT_FALSE(c.bold);
        EXPECT_EQ(c.borderStyle, QStringLiteral("dotted"));
        // The date column holds a date serial with the date format.
        EXPECT_EQ(s.cell(i + 2, 1).type, T::Number);
        // 45356 is the spreadsheet day count for 2024-03-05, counted from 1899-12-30, so the cell
        // stays a real date and not text.
        EXPECT_EQ(s.cell(i + 2, 1).value, QStringLiteral("45356"));
        EXPECT_EQ(s.cell(i + 2, 1).numberFormat, QStringLiteral("dd.mm.yyyy"));
    }
    // There are 8 tricky rows in rows 2 to 9, so the extra row is row 10.
    const int last = int(TrickyTexts.size()) + 2;
    EXPECT_EQ(s.cell(last, 1).type, T::None) << "an empty date is blank";
    EXPECT_TRUE(s.cell(last, 1).border) << "blank but bordered";
    // The control character is dropped and CRLF becomes a single line feed.
    EXPECT_EQ(s.cell(last, 2).value, QStringLiteral("ab\nc"));
    EXPECT_EQ(s.cell(last, 4).value, QStringLiteral("Иван \"Ъ\" \\ <&>"));
    EXPECT_EQ(s.maxRow, last) << "no totals row";
}

TEST(XlsxExport, MoneyIsExactNumberWithNeutralFormatAndTotalsAreSums)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("price.xlsx"));
    // id, name, quantity, price; the last price is missing.
    const QList<ExportRow> rows = {
        {qint64(1), QStringLiteral("Кабель"), A("2"), A("1234.5")},
        {qint64(2), QStringLiteral("Скидка"), A("1"), A("-12,50")},
        {qint64(3), QStringLiteral("Ноль"), A("0"), A("0")},
        {qint64(4), QStringLiteral("Пусто"), A("1.5"), ExportValue()},
        {qint64(5), QStringLiteral("0.1"), A("3"), A("0.1")},
    };
    WriteExportSheet(ExportSpecs::PriceList(), rows, path);
    const XlsxSheet s = ReadXlsx(path);
    ASSERT_TRUE(s.ok);
    EXPECT_FALSE(s.hasFormulaElement);
    // "-12,50" was parsed with a decimal comma and comes back as -12.5. The missing price of row 5
    // is written as 0.
    const QStringList prices = {"1234.5", "-12.5", "0", "0", "0.1"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.cell(i + 2, 4).type, T::Number);
        EXPECT_EQ(s.cell(i + 2, 4).value, prices[i]) << i;
        EXPECT_EQ(s.cell(i + 2, 4).numberFormat, QStringLiteral("#,##0.00"));
        EXPECT_EQ(s.cell(i + 2, 1).type, T::Number);
    }
    EXPECT_EQ(s.cell("C5").value, QStringLiteral("1.5"));
    // B6 holds the name "0.1", which looks like a number and must stay a string.
    EXPECT_EQ(s.cell("B6").type, T::String) << "a name like a number stays a name";
    EXPECT_EQ(s.cell("A7").value, QStringLiteral("Итого:"));
    // The totals row comes right after the 5 data rows, in row 7, and counts them instead of
    // summing a column.
    EXPECT_EQ(s.cell("B7").value, QStringLiteral("5 единиц товара."));
    EXPECT_EQ(s.maxRow, 7);

    // Sums by hand: value column of a basket, quarters of the payroll statistics.
    const QString basket = dir.filePath(QStringLiteral("basket.xlsx"));
    QList<BasketExportLine> lines(3);
    lines[0] = {1, 10, QStringLiteral("Монитор"), QStringLiteral("SN1"), QStringLiteral("шт."), QStringLiteral("12"),
                A("1"), A("360.00"), A("10"), A("300.00"), A("8")};
    // The second line has no name, so it is left out and the remaining two lines fill rows 2 and
    // 3.
    lines[1] = {2, 0, QString(), {}, {}, {}, A("1"), A("999"), A("0"), A("999"), A("0")}; // no name: left out
    lines[2] = {3, 11, QStringLiteral("Мышь"), {}, QStringLiteral("шт."), {}, A("2"), A("24.01"), A("0.01"), A("20.01"), A("0")};
    WriteExportSheet(ExportSpecs::Basket(), BasketExportRows(lines, false), basket);
    const XlsxSheet b = ReadXlsx(basket);
    // Without VAT, the value column takes the fourth amount of a line, 300.00, instead of the
    // second, 360.00.
    EXPECT_EQ(b.cell("G2").value, QStringLiteral("300")) << "without VAT: the basket's snds decides";
    EXPECT_EQ(b.cell("H2").value, QStringLiteral("8"));
    EXPECT_EQ(b.cell("C4").value, QStringLiteral("Итого:"));
    // 300 + 20.01 = 320.01. The mouse adds its own value of 20.01 as it stands, not multiplied by
    // its quantity of 2.
    EXPECT_EQ(b.cell("G4").value, QStringLiteral("320.01"));
    EXPECT_EQ(b.maxRow, 4);
    WriteExportSheet(ExportSpecs::Basket(), BasketExportRows(lines, true), basket + QStringLiteral("2"));
    // With VAT the sum becomes 360 + 24.01 = 384.01.
    EXPECT_EQ(ReadXlsx(basket + QStringLiteral("2")).cell("G4").value, QStringLiteral("384.01"));

    const QString stat = dir.filePath(QStringLiteral("stat.xlsx"));
    QList<ExportRow> q;
    for (int i = 1; i <= 4; ++i)
        q << ExportRow{QString::number(i), A("1000.10"), A("130.01"), A("10.5"), ExportValue()};
    WriteExportSheet(ExportSpecs::PayrollStatistics(), q, stat);
    const XlsxSheet p = ReadXlsx(stat);
    EXPECT_EQ(p.cell("A6").value, QStringLiteral("Итого:"));
    // The totals land in row 6, after the header and four quarter rows. The sums are 4 × 1000.10 =
    // 4000.4, 4 × 130.01 = 520.04 and 4 × 10.5 = 42. The empty column totals to 0 and keeps the
    // money format.
    EXPECT_EQ(p.cell("B6").value, QStringLiteral("4000.4"));
    EXPECT_EQ(p.cell("C6").value, QStringLiteral("520.04"));
    EXPECT_EQ(p.cell("D6").value, QStringLiteral("42"));
    EXPECT_EQ(p.cell("E6").value, QStringLiteral("0"));
    EXPECT_EQ(p.cell("E6").numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(p.cell("B3").fontSize, 11);
}

TEST(XlsxWriter, StreamingRefusesOutOfOrderWritesAndFailuresLeaveNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xlsx"));
    {
        XlsxWriter x(path, XlsxWriter::Mode::Streaming);
        // XlsxWriter takes zero-based row and column, so (3, 0) is A4.
        x.string(3, 0, QStringLiteral("row 4"));
        // Streaming mode rejects a row before one already written.
        EXPECT_THROW(x.string(1, 0, QStringLiteral("row 2")), XlsxError);
        // Streaming mode rejects merges even on a later row.
        EXPECT_THROW(x.merge(4, 0, 4, 2, QStringLiteral("m")), XlsxError);
        // A later column in the current row is still accepted.
        x.string(3, 1, QStringLiteral("same row"));
        x.close();
    }
    const XlsxSheet s = ReadXlsx(path);
    EXPECT_EQ(s.cell("A4").value, QStringLiteral("row 4"));
    EXPECT_EQ(s.cell("B4").value, QStringLiteral("same row"));
    EXPECT_EQ(s.cell("A2").type, T::None);

    // In memory: merges and any order.
    const QString mem = dir.filePath(QStringLiteral("m.xlsx"));
    {
        // The default mode keeps the sheet in memory, so rows can come in any order and merges are
        // allowed.
        XlsxWriter x(mem);
        x.string(5, 0, QStringLiteral("b"));
        x.merge(0, 0, 0, 3, QStringLiteral("title"));
        x.close();
    }
    EXPECT_EQ(ReadXlsx(mem).merges, QStringList{QStringLiteral("A1:D1")});

    // A failure at close (the folder is gone): an error and no file.
    const QString gone = dir.filePath(QStringLiteral("missing/x.xlsx"));
    {
        XlsxWriter x(gone);
        x.string(0, 0, QStringLiteral("a"));
        // The folder named in the path does not exist, so writing fails only at close. The writer
        // must throw and leave no partial file.
        EXPECT_THROW(x.close(), XlsxError);
    }
    EXPECT_FALSE(QFile::exists(gone));
    // Abandoned half-way (an exception between rows): nothing stays.
    const QString half = dir.filePath(QStringLiteral("half.xlsx"));
    {
        XlsxWriter x(half, XlsxWriter::Mode::Streaming);
        x.string(0, 0, QStringLiteral("a"));
    }
    EXPECT_FALSE(QFile::exists(half));
}

class XlsxCommand : public DbTest {};

TEST_F(XlsxCommand, EmptyListUnwritableFolderAndOpening)
{
    QTemporaryDir home;
    ScriptedInteraction ui;
    FixedClock clock{QDateTime(QDate(2024, 5, 20), QTime(10, 30, 0))};
    Session session;
    session.CurrentUserName = QStringLiteral("seller");
    // The program folder ends with a slash because ExportList appends "documents" to it.
    DocumentContext ctx{db(), ui, clock, session, home.path() + QLatin1Char('/'), true, true};
    const QString docs = home.filePath(QStringLiteral("documents"));

    // An empty row list only notifies the user and returns no path.
    EXPECT_TRUE(ExportList(ctx, ExportSpecs::Notes(), {}).isEmpty());
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("notify: Torv - информация | ") + DocTexts::ListEmpty});
    // Passes if the documents folder was not created or is still empty.
    EXPECT_FALSE(QDir(docs).exists() && !QDir(docs).isEmpty());

    const QList<ExportRow> rows = {{QDate(2024, 1, 2), QStringLiteral("x"), QStringLiteral("Новая"), QStringLiteral("a")}};
    ui.log.clear();
    // Opening the finished file is made to fail, so the command must report that it cannot open
    // Excel but still return the written path.
    ui.opens = false;
    const QString file = ExportList(ctx, ExportSpecs::Notes(), rows);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.startsWith(docs)) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(ReadXlsx(file).ok);
    EXPECT_TRUE(ui.log.contains(QStringLiteral("notify: Torv - Ошибка! | ") + DocTexts::CannotOpenExcel)) << ui.log.join('|').toStdString();
    // Depth 0 means every wait indicator shown during the export was closed again.
    EXPECT_EQ(ui.waitDepth, 0);
    EXPECT_TRUE(ui.log.contains(QStringLiteral("wait: Ждите, идёт загрузка...")));
    // A second export of the same rows at the same fixed clock time must pick a new name and not
    // replace the first file.
    EXPECT_NE(ExportList(ctx, ExportSpecs::Notes(), rows), file) << "never written over";

    // documents/ cannot be written (here: a file stands in its place): a message, a log
    // line and no file.
    QTemporaryDir other;
    // A plain file named documents keeps the documents folder from being created.
    QFile blocker(other.filePath(QStringLiteral("documents")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ctx.programFolder = other.path() + QLatin1Char('/');
    ui.log.clear();
    EXPECT_TRUE(ExportList(ctx, ExportSpecs::Notes(), rows).isEmpty());
    ASSERT_FALSE(ui.log.isEmpty());
    EXPECT_TRUE(ui.log.last().startsWith(QStringLiteral("error: "))) << ui.log.join('|').toStdString();
    // Apart from the blocker, no file, hidden or not, may be left in the folder.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("documents")});
}

} // namespace
