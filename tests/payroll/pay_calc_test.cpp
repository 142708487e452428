#include "payroll/pay_calc.h"
#include "payroll/timesheet.h"

#include <gtest/gtest.h>

namespace {

Amount A(const char* text)
{
    return Amount::fromDecimalText(QString::fromLatin1(text));
}

TEST(PayCalcTest, FiguresOfAMonth)
{
    struct Case {
        const char* name;
        PayInputs in;
        const char* salaryPart;
        const char* summa;
        const char* base;
        const char* nalog;
        const char* pens;
        const char* fszn;
        const char* toPay;
    };
    const Case cases[] = {
        // 1000 for half the norm, sick pay 100, deductions 50.
        {"example", {A("1000"), A("100"), A("0"), A("50"), A("0"), A("0"), A("84"), A("168")},
         "500.00", "600.00", "550.00", "71.50", "5.00", "204.00", "523.50"},
        // Deductions above the accrued pay: no base, no tax; the pension still counts.
        {"deductions above accrued", {A("1000"), A("0"), A("0"), A("700"), A("400"), A("10"), A("84"), A("168")},
         "500.00", "500.00", "0.00", "0.00", "5.00", "170.00", "485.00"},
        // A norm of 0: no salary part, no division.
        {"norm 0", {A("1000"), A("20"), A("30"), A("0"), A("0"), A("0"), A("40"), A("0")},
         "0.00", "50.00", "50.00", "6.50", "0.30", "17.00", "43.20"},
        // Pension 1 % of 267,50 is 2,675: half away from zero.
        {"pension half up", {A("267.50"), A("0"), A("0"), A("0"), A("0"), A("0"), A("8"), A("8")},
         "267.50", "267.50", "267.50", "34.78", "2.68", "90.95", "230.04"},
        // The social fund 34 % of 0,25 is 0,085: half to the even kopeck.
        {"fszn half even", {A("0.25"), A("0"), A("0"), A("0"), A("0"), A("0"), A("1"), A("1")},
         "0.25", "0.25", "0.25", "0.03", "0.00", "0.08", "0.22"},
        // 1000 × 7 / 3 = 2333,3333...: the salary part is rounded once, on the exact value.
        {"exact quotient", {A("1000"), A("0"), A("0"), A("0"), A("0"), A("0"), A("7"), A("3")},
         "2333.33", "2333.33", "2333.33", "303.33", "23.33", "793.33", "2006.67"},
        // 0,1249999...: rounding the quotient to four places first would give 0,13.
        {"no double rounding", {A("0.01"), A("0"), A("0"), A("0"), A("0"), A("0"), A("12.4999"), A("1")},
         "0.12", "0.12", "0.12", "0.02", "0.00", "0.04", "0.10"},
    };
    for (const Case& c : cases) {
        const PayFigures f = PayCalc(c.in, PayRates());
        EXPECT_EQ(f.salaryPart.toPlainText(2), QLatin1String(c.salaryPart)) << c.name;
        EXPECT_EQ(f.summa.toPlainText(2), QLatin1String(c.summa)) << c.name;
        EXPECT_EQ(f.base.toPlainText(2), QLatin1String(c.base)) << c.name;
        EXPECT_EQ(f.nalog.toPlainText(2), QLatin1String(c.nalog)) << c.name;
        EXPECT_EQ(f.pens.toPlainText(2), QLatin1String(c.pens)) << c.name;
        EXPECT_EQ(f.fszn.toPlainText(2), QLatin1String(c.fszn)) << c.name;
        EXPECT_EQ(f.toPay.toPlainText(2), QLatin1String(c.toPay)) << c.name;
    }
}

QStringList Month(std::initializer_list<std::pair<int, const char*>> cells)
{
    QStringList t = EmptyTabel();
    for (const auto& [day, text] : cells)
        t[day - 1] = QString::fromUtf8(text);
    return t;
}

TEST(TimesheetTest, HoursNormAndDaysPresent)
{
    const QStringList sundaysOff = Month({{4, "В"}, {11, "В"}, {18, "В"}, {25, "В"}});
    const QStringList weekendsOff = Month({{3, "в"}, {4, "В"}, {10, "в"}, {11, "В"}, {17, "в"}, {18, "В"}, {24, "в"}, {25, "В"}});
    QList<QStringList> january{EmptyTabel()};
    FillDaysOff(2024, january);
    QStringList mixed = Month({{1, "8,5"}, {2, "8.25"}, {3, "О*"}, {4, "0"}, {5, "б"}, {6, "в"}, {7, "К"}, {8, "24"}});
    mixed[30] = QStringLiteral("8"); // day 31 of a 30-day month is dropped

    struct Case {
        const char* name;
        int year, month;
        QStringList cells;
        const char* hours;
        const char* norm;
        int present;
    };
    const Case cases[] = {
        // February 2024 has 29 days: 21 weekdays, four Saturdays at 5 hours.
        {"leap February, Sundays off", 2024, 2, sundaysOff, "0", "188", 0},
        {"leap February, weekends off", 2024, 2, weekendsOff, "0", "168", 0},
        // 1 and 7 January and the Sundays: 22 weekdays and four Saturdays.
        {"January after filling", 2024, 1, january.at(0), "0", "196", 0},
        // April 2024: the 6th (Saturday) is a day off; 22 weekdays, three Saturdays, four Sundays at 0.
        {"codes and decimals", 2024, 4, mixed, "40.75", "191", 3},
    };
    for (Case c : cases) {
        const TimesheetTotals t = TimesheetCalc(c.year, c.month, c.cells, PayRates());
        EXPECT_EQ(t.hours.toPlainText(2), A(c.hours).toPlainText(2)) << c.name;
        EXPECT_EQ(t.norm.toPlainText(2), A(c.norm).toPlainText(2)) << c.name;
        EXPECT_EQ(t.daysPresent, c.present) << c.name;
        EXPECT_EQ(c.cells.value(TabelNormField), A(c.norm).toText()) << c.name;
        EXPECT_EQ(c.cells.value(TabelPresentField), QString::number(c.present)) << c.name;
        for (int day = QDate(c.year, c.month, 1).daysInMonth() + 1; day <= 31; ++day)
            EXPECT_TRUE(c.cells.at(day - 1).isEmpty()) << c.name << " day " << day;
    }
}

TEST(TimesheetTest, FillingLeavesBegunMonthsAlone)
{
    QList<QStringList> months;
    for (int m = 0; m < 12; ++m)
        months << EmptyTabel();
    months[2][0] = QStringLiteral("8");     // March begun on the 1st
    months[5][1] = QStringLiteral("8");     // June begun on the 2nd only: still begun
    const QList<int> filled = FillDaysOff(2024, months);
    EXPECT_EQ(filled, (QList<int>{1, 2, 4, 5, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(months[2][7], QString()); // 8 March untouched in a begun month
    EXPECT_EQ(months[5][1], QStringLiteral("8"));
    EXPECT_EQ(months[4][0], QStringLiteral("В")); // 1 May
    EXPECT_EQ(months[6][2], QStringLiteral("В")); // 3 July
    EXPECT_EQ(months[10][6], QStringLiteral("В")); // 7 November
    EXPECT_EQ(months[0][5], QString());            // a Saturday is not filled
    // Filling again changes nothing.
    const QList<QStringList> again = months;
    EXPECT_TRUE(FillDaysOff(2024, months).isEmpty());
    EXPECT_EQ(months, again);
}

TEST(TimesheetTest, CellsAndTheStoredForm)
{
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused
    };
    const Case cases[] = {
        {"8", "8"},   {"8,5", "8,5"}, {"8.25", "8,25"}, {" 24 ", "24"}, {"0", "0"},     {"", ""},
        {"в", "в"},   {"В", "В"},     {"о*", "о*"},     {"Б", "Б"},     {"к", "к"},     {"О", "О"},
        {"24,01", nullptr}, {"25", nullptr}, {"-1", nullptr}, {"8,125", nullptr}, {"8|", nullptr}, {"|", nullptr},
        {"X", nullptr}, {"ВВ", nullptr}, {"8,5,1", nullptr}, {"1e1", nullptr}, {"'", nullptr}, {"#", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> r = NormalizeDayCell(QString::fromUtf8(c.typed));
        if (c.stored) {
            ASSERT_TRUE(r.has_value()) << c.typed;
            EXPECT_EQ(*r, QString::fromUtf8(c.stored)) << c.typed;
        } else {
            EXPECT_FALSE(r.has_value()) << c.typed;
        }
    }

    QStringList cells = EmptyTabel();
    cells[0] = QStringLiteral("8,5");
    cells[5] = QStringLiteral("О*");
    cells[30] = QStringLiteral("в");
    cells[TabelHoursField] = QStringLiteral("8,5");
    cells[TabelNormField] = QStringLiteral("168");
    cells[TabelPresentField] = QStringLiteral("1");
    const QString text = EncodeTabel(cells);
    EXPECT_EQ(text.count(u'|'), 34);
    EXPECT_TRUE(text.startsWith(QStringLiteral("8,5|||||О*|")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("|в|8,5|168|1|")));
    EXPECT_EQ(DecodeTabel(text), cells);
    // Old or short texts: missing fields are empty.
    EXPECT_EQ(DecodeTabel(QString()), EmptyTabel());
    EXPECT_EQ(DecodeTabel(QStringLiteral("8|8")).mid(0, 3), (QStringList{QStringLiteral("8"), QStringLiteral("8"), QString()}));
}

} // namespace
