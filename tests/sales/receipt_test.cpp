/*
 * Checks how receipts are built, numbered and printed. BuildReceipt turns a recalculated basket
 * draft and ReceiptOptions into ReceiptLine values, which are compared as plain strings.
 * NextReceiptNumber is followed through Settings save and load cycles and across a change of day.
 * RenderReceipt writes a PDF that is read back with the external pdftotext tool, and the receipt
 * lines are searched for in order.
 */
#include "basket_fixture.h"

#include "print_qstring.h"
#include "sales/receipt.h"
#include "sales/ui/receipt_printer.h"
#include "shell/settings.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Joins each line's large flag and text into one string, with "**" marking a large line, so a
// single QStringList comparison checks both the wording and the size of every line.
QStringList Texts(const QList<ReceiptLine>& lines)
{
    QStringList out;
    for (const ReceiptLine& l : lines)
        out << (l.large ? QStringLiteral("**") : QString()) + l.text;
    return out;
}

// Header, footer, separator and price label are shared by every receipt case. Each test changes
// only the print flags, so the expected first and last lines stay the same.
ReceiptOptions Options()
{
    ReceiptOptions o;
    o.header = {QStringLiteral("  Магазин \"Ёлка\"")};
    o.footer = {QStringLiteral("Спасибо за покупку!")};
    o.separator = QStringLiteral("-----");
    o.priceLabel = QStringLiteral("Цена: ... ");
    return o;
}

// The goods row's price depends on the layout. In Vat the "10,00" is net, and the rate of 10
// inserted for goods id 7 lifts it to the same 11,00 that Plain is given directly. The fully empty
// last row adds nothing to any expected body. recalc runs before the draft is returned, so
// BuildReceipt sees totals that are already worked out.
BasketDraft Basket(BasketLayout layout, int percent)
{
    BasketDraft d;
    d.layout = layout;
    d.cardPercent = percent;
    d.rates.goods.insert(7, Amount::fromInt(10));
    d.rows = {Row("7", "Чайник", "2", layout == BasketLayout::Vat ? "10,00" : "11,00"), Row("", "Доставка", "1", "0,10"),
              Row("", "", "", "")};
    d.recalc();
    return d;
}

TEST(Receipt, Lines)
{
    const QDateTime at(QDate(2024, 4, 15), QTime(9, 5, 7));
    struct Case {
        const char* what;
        BasketLayout layout;
        int percent;
        bool id, rub, discount;
        QStringList body;
    };
    const QList<Case> cases = {
        {"plain with ID and р.", BasketLayout::Plain, 0, true, true, false,
         {"#7_Чайник", "Цена: ... 11,00 x 2 =22,00р.", "Доставка", "Цена: ... 0,10 x 1 =0,10р.", "-----",
          "**ИТОГ: 22 р. 10 к."}},
        {"plain, no ID, no р., card without the option", BasketLayout::Plain, 5, false, false, false,
         {"Чайник", "Цена: ... 11,00 x 2 =22,00", "Доставка", "Цена: ... 0,10 x 1 =0,10", "-----", "**ИТОГ: 22 р. 10 к."}},
        // 10,00 net at the goods' 10 % is 11,00; the free line gets the default 20 %: 0,12.
        // Discounts: 5 % of 22,00 = 1,10; of 0,12 = 0,006 -> 0,01.
        {"VAT layout with the discount", BasketLayout::Vat, 5, true, true, true,
         {"#7_Чайник", "Цена: ... 11,00 x 2 =22,00р.", "скидка: 1,10р. -> = 20,90р.", "Доставка",
          "Цена: ... 0,12 x 1 =0,12р.", "скидка: 0,01р. -> = 0,11р.", "-----", "**ИТОГ: 22 р. 12 к.",
          "**СО СКИДКОЙ: 21 р. 01 к."}},
    };
    for (const Case& c : cases) {
        ReceiptOptions o = Options();
        o.printGoodsId = c.id;
        o.roubleSuffix = c.rub;
        o.printDiscount = c.discount;
        const BasketDraft d = Basket(c.layout, c.percent);
        // Every case shares the same four opening lines: the header from the options, the tax
        // number passed in, and the time formatted day-first with seconds. Receipt number 12 comes
        // out as "№0012". The separator closes the block.
        const QStringList expected = QStringList{"  Магазин \"Ёлка\"", "УНП 190000001", "15.04.2024  09:05:07  №0012", "-----"} +
                                     c.body + QStringList{"Спасибо за покупку!"};
        // In the second case cardPercent is 5, yet no discount lines appear because printDiscount
        // is false. The discount only reaches the receipt when the option is on.
        EXPECT_EQ(Texts(BuildReceipt(d, o, "190000001", at, 12)), expected) << c.what;
    }
    // Numbers below four digits are zero-padded to four digits. Longer numbers are printed in full
    // and not cut.
    EXPECT_EQ(ReceiptNumberText(1), "0001");
    EXPECT_EQ(ReceiptNumberText(12345), "12345");
}

TEST(Receipt, NumberSurvivesARestartAndStartsAgainTheNextDay)
{
    // The settings file lives in a throwaway folder, and load and save are keyed by the date. The
    // counter must come back from the file, not from memory.
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QDate day(2024, 4, 15);
    {
        Settings s;
        s.load(folder, day);
        EXPECT_EQ(NextReceiptNumber(s, day), 1);
        EXPECT_EQ(NextReceiptNumber(s, day), 2);
        ASSERT_TRUE(s.save(folder, day));
    }
    {
        Settings s; // the program started again the same day
        s.load(folder, day);
        EXPECT_EQ(NextReceiptNumber(s, day), 3);
        ASSERT_TRUE(s.save(folder, day));
        // Still running past midnight: the next day starts at 1.
        EXPECT_EQ(NextReceiptNumber(s, day.addDays(1)), 1);
        ASSERT_TRUE(s.save(folder, day.addDays(1)));
    }
    Settings s;
    s.load(folder, day.addDays(1));
    EXPECT_EQ(NextReceiptNumber(s, day.addDays(1)), 2);
}

TEST(Receipt, PdfPrintShowsTheLinesInOrder)
{
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/чек.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ReceiptOptions o = Options();
    o.printDiscount = true;
    const QList<ReceiptLine> lines =
        BuildReceipt(Basket(BasketLayout::Vat, 5), o, "190000001", QDateTime(QDate(2024, 4, 15), QTime(9, 5)), 1);
    ASSERT_TRUE(RenderReceipt(printer, lines, "DejaVu Sans Mono", 8));
    QProcess p;
    // pdftotext has to be on the PATH. The "-" argument sends the text to standard output, and
    // "-layout" keeps each receipt line on its own line.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    // pdftotext keeps the order of the lines but not runs of blanks.
    const QRegularExpression blanks(" +");
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).replace(blanks, " ");
    // at is where the next search starts. Each found line moves it past the match, so a line
    // printed out of order is not found after the one before it and the EXPECT_GE fails.
    qsizetype at = 0;
    for (const ReceiptLine& l : lines) {
        const QString line = l.text.trimmed().replace(blanks, " ");
        // Blank-only receipt lines leave nothing to find after trimming and are skipped.
        if (line.isEmpty())
            continue;
        const qsizetype found = text.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString() << "\n" << text.toStdString();
        if (found >= 0)
            at = found + line.size();
    }
    // When the variable is set, the PDF is copied there so it can be looked at by hand. Otherwise
    // it goes away with the temporary folder.
    if (qEnvironmentVariableIsSet("TORV_RECEIPT_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TORV_RECEIPT_PDF"));
}

} // namespace
