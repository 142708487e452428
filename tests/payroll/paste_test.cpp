#include "payroll/pay_year.h"

#include <gtest/gtest.h>

namespace {

TEST(PayPasteTest, ExtraLinesAreDroppedAndPastedMonthsRecomputed)
{
    PayYear y;
    y.employeeId = 1;
    y.year = 2024;
    FillYearDaysOff(y);
    // Three lines from November: December takes the second, the third is dropped.
    const QList<int> pay = PastePay(y, 11, ColOklad, QStringLiteral("1000\t10\t0\r\n2000\t0\t0\r\n3000\t0\t0\r\n"));
    EXPECT_EQ(pay, (QList<int>{11, 12}));
    EXPECT_EQ(y.months[11].oklad, Amount::fromInt(2000));
    EXPECT_EQ(y.months[10].bolnichn, Amount::fromInt(10));
    EXPECT_TRUE(y.months[0].oklad.isZero());

    // Timesheet: hours for two days of December; a refused cell stays as it was.
    const QList<int> days = PasteTimesheet(y, 12, 2, QStringLiteral("8\tx\t8,5\n8\n"));
    EXPECT_EQ(days, QList<int>{12});
    EXPECT_EQ(y.months[11].tabel[1], QStringLiteral("8"));
    EXPECT_EQ(y.months[11].tabel[2], QString());
    EXPECT_EQ(y.months[11].tabel[3], QStringLiteral("8,5"));
    EXPECT_EQ(y.months[11].tabel[TabelHoursField], QStringLiteral("16,5"));
    EXPECT_FALSE(y.months[11].summa.isZero());
    // Computed columns do not take typing.
    EXPECT_FALSE(SetPayCell(y, 1, ColSumma, QStringLiteral("5")));
    EXPECT_FALSE(SetPayCell(y, 1, ColOklad, QStringLiteral("5,001")));
    EXPECT_FALSE(SetDayCell(y, 2, 30, QStringLiteral("8")));
}

} // namespace
