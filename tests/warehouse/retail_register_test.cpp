#include "documents/documents.h"
#include "warehouse/retail_register.h"
#include "warehouse/waybill_lines_model.h"

#include <gtest/gtest.h>

namespace {

QStringList EditorRow(const QString& name, const QString& q, const QString& rate, const QString& retail)
{
    QStringList r(LineColumnCount);
    r[LineName] = name;
    r[LineSerial] = name.isEmpty() ? QString() : QStringLiteral("SN-") + name;
    r[LineQuantity] = q;
    r[LinePrice] = QStringLiteral("7,00");
    r[LineVat] = rate;
    r[LineVatSum] = QStringLiteral("4,20");
    r[LineMarkup] = QStringLiteral("15");
    r[LineMarkupSum] = QStringLiteral("1,05");
    r[LineRetail] = retail;
    r[LineValue] = QStringLiteral("29,97");
    return r;
}

TEST(RetailRegister, OutgoingVatByItsFormula)
{
    struct Case {
        QString q, rate, retail;
        bool noVat;
        QString expected;
    };
    const Case cases[] = {
        {"3", "20", "9,99", false, "5,00"},     // 4,995: the tie goes to the even kopeck
        {"3", "20", "9,99", true, "Без НДС"},
        {"1", "-100", "10", false, ""},          // no such rate: no division by zero
        {"1", "-150", "10", false, ""},
        {"2", "10", "11,00", false, "2,00"},
        {"", "", "", false, "0,00"},             // an empty editor row is a row of the register too
        {"1,5", "20", "abc", false, "0,00"},
    };
    for (const Case& c : cases) {
        const auto rows = FillRetailPriceRegister({EditorRow(QStringLiteral("Товар"), c.q, c.rate, c.retail)},
                                                  QStringLiteral("ТН 123"), c.noVat);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1][RrcVatOut].toStdString(), c.expected.toStdString()) << c.q.toStdString() << " " << c.rate.toStdString();
    }
}

TEST(RetailRegister, RowsFromTheEditorSortedAndNumbered)
{
    const QList<QStringList> editor = {EditorRow(QStringLiteral("Шило"), "1", "20", "5"),
                                       EditorRow(QStringLiteral("Абажур"), "2", "10", "8"), EditorRow({}, {}, {}, {}),
                                       EditorRow(QStringLiteral("Аба"), "3", "0", "1")};
    QList<QStringList> rows = FillRetailPriceRegister(editor, QStringLiteral("ТН 123"), false);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].mid(0, RrcColumnCount), RetailRegisterCaptions());
    EXPECT_EQ(rows[1][RrcNumber], QStringLiteral("1"));
    EXPECT_EQ(rows[1][RrcWaybill], QStringLiteral("ТН 123"));
    EXPECT_EQ(rows[1][RrcSerial], QStringLiteral("SN-Шило"));
    EXPECT_EQ(rows[1][RrcVatPaid], QStringLiteral("4,20"));
    EXPECT_EQ(rows[1][RrcMarkup], QStringLiteral("15"));
    EXPECT_EQ(rows[1][RrcValue], QStringLiteral("29,97"));
    EXPECT_EQ(rows[3][RrcNumber], QStringLiteral("3")); // the empty row keeps its number, as the grid does
    EXPECT_EQ(rows[4][RrcNumber], QStringLiteral("4"));

    SortRetailRegister(rows);
    QStringList names, numbers;
    for (const QStringList& r : rows.mid(1)) {
        names << r[RrcName];
        numbers << r[RrcNumber];
    }
    // "Аба" begins "Абажур" and ties with it: it keeps its place after it, as in the editor.
    EXPECT_EQ(names, (QStringList{"Абажур", "Аба", "Шило", ""}));
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", ""}));

    // The printed register: each line keeps its own rate after the sort.
    const QList<PriceRegisterLine> lines = RetailRegisterLines(rows);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].vatRate, QStringLiteral("10"));
    EXPECT_EQ(lines[1].vatRate, QStringLiteral("0"));
    EXPECT_EQ(lines[2].vatRate, QStringLiteral("20"));
    EXPECT_EQ(lines[0].retail, QStringLiteral("8"));
}

} // namespace
