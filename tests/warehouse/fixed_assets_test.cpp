/*
 * Checks the fixed-asset depreciation rules, first as plain arithmetic and then as SQL figures
 * over goods rows written to a test database. An asset's value is its purchase price, plus VAT
 * when asked. It is written off in equal monthly shares rounded to kopecks, and the last month of
 * the term takes the remainder. The database tests compare MonthDepreciation month by month with
 * ShareOfMonth and check the quarter totals and the list shown to the user.
 */
#include "warehouse/fixed_assets.h"

#include "db/connection.h"
#include "support/db_fixture.h"

#include <QSqlQuery>

namespace {

// value() throws on text that does not parse, so a mistyped test amount stops the test.
Amount A(const char* text) { return Amount::parse(QString::fromUtf8(text)).value(); }

// Months since the month of `from` (negative before it).
int MonthIndex(const QDate& from, const QDate& month) { return (month.year() - from.year()) * 12 + month.month() - from.month(); }

} // namespace

TEST(FixedAssetArithmetic, ValueMonthlyShareAndTheLastMonth)
{
    EXPECT_EQ(AssetValue(A("1200"), A("20"), false), A("1200"));
    EXPECT_EQ(AssetValue(A("1200"), A("20"), true), A("1440"));
    // 10.05 plus 10% is 11.055, which rounds to 11.06.
    EXPECT_EQ(AssetValue(A("10.05"), A("10"), true), A("11.06")); // 1,005 rounds half up

    struct Case {
        const char* value;
        int term;
        const char* monthly;
        const char* last;
    } cases[] = {
        {"1200", 24, "50", "50"},
        {"1440", 24, "60", "60"},
        {"100.10", 4, "25.03", "25.01"},
        {"1000", 13, "76.92", "76.96"},
        {"0.10", 13, "0.01", "0"}, // the shares stop once the value is used up; nothing goes negative
        {"0.99", 2, "0.50", "0.49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + "/" + std::to_string(c.term));
        const Amount value = A(c.value);
        EXPECT_EQ(MonthlyShare(value, c.term), A(c.monthly));
        EXPECT_EQ(ShareOfMonth(value, c.term, c.term - 1), A(c.last));
        Amount sum;
        for (int i = 0; i < c.term; ++i) {
            EXPECT_FALSE(ShareOfMonth(value, c.term, i).isNegative());
            sum += ShareOfMonth(value, c.term, i);
        }
        // The shares of all months of the term add up to exactly the value.
        EXPECT_EQ(sum, value);
        // Month indexes outside 0 to term-1 book nothing.
        EXPECT_TRUE(ShareOfMonth(value, c.term, c.term).isZero());
        EXPECT_TRUE(ShareOfMonth(value, c.term, -1).isZero());
    }
    EXPECT_TRUE(MonthlyShare(A("100"), 0).isZero());
}

TEST(FixedAssetArithmetic, DatesAndQuarterMonths)
{
    EXPECT_EQ(AssetLastDate(QDate(2024, 1, 15), 13), QDate(2025, 1, 15));
    // The last date is term-1 months after entry into service; 31 January plus 13 months falls on
    // the last day of February.
    EXPECT_EQ(AssetLastDate(QDate(2024, 1, 31), 14), QDate(2025, 2, 28));
    const QList<QDate> q4 = QuarterMonthStarts(2024, 3);
    // The quarter number is 0-based. The list holds the three month starts plus the next quarter's
    // first day, which ends the last month.
    EXPECT_EQ(q4, (QList<QDate>{QDate(2024, 10, 1), QDate(2024, 11, 1), QDate(2024, 12, 1), QDate(2025, 1, 1)}));
    EXPECT_EQ(QuarterMonthStarts(2024, 0).front(), QDate(2024, 1, 1));
}

TEST(WriteOffRules, TermKindAndCode)
{
    struct TermCase {
        int typed;
        int term;
        WriteOffKind kind;
    } terms[] = {
        {0, 1, WriteOffKind::Consumables}, {1, 1, WriteOffKind::Consumables}, {2, 13, WriteOffKind::FixedAsset},
        {5, 13, WriteOffKind::FixedAsset}, {12, 13, WriteOffKind::FixedAsset}, {24, 24, WriteOffKind::FixedAsset},
        {1000, 999, WriteOffKind::FixedAsset},
    };
    for (const TermCase& c : terms) {
        SCOPED_TRACE(c.typed);
        const TermChoice t = ApplyTermRule(c.typed);
        EXPECT_EQ(t.term, c.term);
        EXPECT_EQ(t.kind, c.kind);
    }
    EXPECT_EQ(TermForKind(WriteOffKind::FixedAsset, 1), 13);
    EXPECT_EQ(TermForKind(WriteOffKind::FixedAsset, 24), 24);
    EXPECT_EQ(TermForKind(WriteOffKind::Consumables, 24), 1);
    EXPECT_EQ(TermForKind(WriteOffKind::Plain, 24), 24);

    EXPECT_TRUE(FixedAssetOffered(A("1")));
    EXPECT_FALSE(FixedAssetOffered(A("2")));
    EXPECT_FALSE(FixedAssetOffered(A("0.5")));

    struct CodeCase {
        const char* text;
        std::optional<int> code;
    } codes[] = {{"", 0}, {"123456", 123456}, {"007", 7}, {"12,5", std::nullopt}, {"1234567", std::nullopt},
                 {"-1", std::nullopt}, {"1e3", std::nullopt}};
    for (const CodeCase& c : codes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAssetCode(QString::fromUtf8(c.text)), c.code);
    }
}

class FixedAssetsDbTest : public DbTest {
protected:
    // A goods item of purchase price `stoim` and rate `nds`, put into service on `date` for `term` months.
    int asset(const char* stoim, const char* nds, const QDate& date, int term, int code = 0)
    {
        // Each asset gets its own waybill header, a goods row with quantity 1 pointing at it, and
        // a fixed-asset row keyed by the goods id, which is what this helper returns.
        const int w = int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn,date,id_klients) VALUES ('1',?,1)"), {date}));
        const int g = int(db().insert(QStringLiteral("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (?,'ОС',1,?,?,0,0)"),
                                      {w, QString::fromLatin1(stoim), QString::fromLatin1(nds)}));
        db().exec(QStringLiteral("INSERT INTO osn_sredstva (id_ttn,date_vvod,srok_mes,shifr) VALUES (?,?,?,?)"),
                  {g, date, term, code});
        return g;
    }
};

// The SQL month figure equals the C++ shares month by month, with and without VAT, over
// the whole term and the months around it.
TEST_F(FixedAssetsDbTest, MonthDepreciationMatchesTheArithmetic)
{
    struct Asset {
        const char* stoim;
        const char* nds;
        QDate date;
        int term;
    } assets[] = {
        {"1000", "0", QDate(2024, 1, 15), 13},
        {"100.10", "20", QDate(2024, 1, 31), 4},
        {"1200", "20", QDate(2024, 3, 1), 24},
        {"33.33", "10", QDate(2024, 1, 31), 14},
    };
    for (const Asset& a : assets)
        asset(a.stoim, a.nds, a.date, a.term);
    for (const bool noVat : {false, true}) {
        Amount total;
        // From December 2023 to April 2026, the months span before every term starts and after
        // every term ends.
        for (QDate m(2023, 12, 1); m <= QDate(2026, 4, 1); m = m.addMonths(1)) {
            Amount expected;
            for (const Asset& a : assets)
                expected += ShareOfMonth(AssetValue(A(a.stoim), A(a.nds), noVat), a.term, MonthIndex(a.date, m));
            SCOPED_TRACE(m.toString(QStringLiteral("MM.yyyy")).toStdString() + (noVat ? " vat" : " net"));
            EXPECT_EQ(MonthDepreciation(db(), m, m.addMonths(1), noVat), expected);
            total += expected;
        }
        Amount value;
        for (const Asset& a : assets)
            value += AssetValue(A(a.stoim), A(a.nds), noVat);
        // Over the whole span, the monthly figures add up to the total value, so no month is lost
        // or counted twice.
        EXPECT_EQ(total, value);
    }
}

TEST_F(FixedAssetsDbTest, TermMonthsOfOneAsset)
{
    asset("1000", "0", QDate(2024, 1, 15), 13);
    auto month = [&](int y, int m) { return MonthDepreciation(db(), QDate(y, m, 1), QDate(y, m, 1).addMonths(1), false); };
    EXPECT_TRUE(month(2023, 12).isZero());
    EXPECT_EQ(month(2024, 1), A("76.92"));
    EXPECT_EQ(month(2025, 1), A("76.96")); // the last month books the remainder
    EXPECT_TRUE(month(2025, 2).isZero());
    // The fourth quarter's December ends on 1 January.
    EXPECT_EQ(QuarterDepreciation(db(), 2024, 3, false), A("230.76"));
    // The asset's only month in the first quarter of 2025 is January, its last month, which takes
    // the 76.96 remainder.
    EXPECT_EQ(QuarterDepreciation(db(), 2025, 0, false), A("76.96"));
}

TEST_F(FixedAssetsDbTest, ListHidesAnAssetOnlyAfterItsLastMonth)
{
    const int g = asset("1200", "20", QDate(2024, 1, 15), 13, 4321);
    // This asset's term ended in 2023, so it appears only when all assets are asked for.
    asset("300", "0", QDate(2022, 1, 1), 13);
    auto ids = [&](bool all, const QDate& today) {
        QList<int> out;
        for (const FixedAssetRow& r : ReadFixedAssets(db(), all, false, today))
            out << r.goodsId;
        return out;
    };
    // The last date is 15.01.2025, and the asset stays listed through the end of that month.
    EXPECT_EQ(ids(false, QDate(2025, 1, 31)), QList<int>{g}); // last month: listed
    EXPECT_TRUE(ids(false, QDate(2025, 2, 1)).isEmpty());
    EXPECT_EQ(ids(true, QDate(2025, 2, 1)).size(), 2);

    // The third argument includes VAT, so the value is 1200 + 20% = 1440 and the amounts are shown
    // with a decimal comma.
    const FixedAssetRow r = ReadFixedAssets(db(), false, true, QDate(2024, 6, 1)).value(0);
    EXPECT_EQ(r.code, QStringLiteral("4321"));
    EXPECT_EQ(r.monthly, QStringLiteral("110,77")); // 1 440,00 / 13
    EXPECT_EQ(r.putIntoService, QStringLiteral("15.01.2024"));
    EXPECT_EQ(r.lastDate, QStringLiteral("15.01.2025"));
    // January 2025 is the thirteenth month, so it books 1440 - 12 * 110.77 = 110.76.
    EXPECT_EQ(QuarterDepreciation(db(), 2025, 0, true), A("1440") - A("110.77") * 12);
}
