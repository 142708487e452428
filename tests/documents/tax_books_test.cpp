/*
 * Checks the tax-book chain against a database seeded with known data: `LoadTaxInputs` reads a
 * year, `CalcGoodsBook` folds the goods book from it, and `CalcTax` turns both into quarterly
 * taxes, book rows and the declaration text. `StoreTax` and `StoreGoodsBook` write the `nalogi`
 * and `kn_tov` rows, and `RunTaxBooks`, `CtlTaxBooks` and the tab drive the same chain from the
 * program, the command line and the window. The fixture's hand year carries expected figures
 * traced by arithmetic, and `ExpectInvariants` cross-checks any computed year, generated ones
 * included. Other cases cover storing races, refused writes, typed paid taxes and the upgrade that
 * removes duplicate quarter rows.
 */
#include "app/ctl_tax_books.h"
#include "core/clock.h"
#include "core/session.h"
#include "db/server_clock.h"
#include "db/upgrade.h"
#include "db/value_helpers.h"
#include "documents/tax_books.h"
#include "documents/tax_texts.h"
#include "documents/ui/tax_book_tab.h"
#include "shell/settings.h"
#include "generator/generator.h"
#include "warehouse/fixed_assets.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QScopeGuard>
#include <QThread>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <thread>

namespace {

// Expected figures are built from decimal text, so a value such as 6013.20 compares exactly, with
// no binary floating-point error.
Amount A(const char* text) { return Amount::fromDecimalText(QString::fromLatin1(text)); }

// The fixture adds helpers that seed rows, read back the stored quarter rows of a year, and move
// the server session's clock for the steps that depend on the date.
class TaxBooksTest : public DbTest {
protected:
    // The seed SQL holds Cyrillic text, so it is converted from UTF-8 rather than Latin-1.
    void exec(const char* sql, const QVariantList& params = {}) { db().exec(QString::fromUtf8(sql), params); }

    // A year the hand figures below were worked out for: goods of 2023 still in stock with
    // the 2023 book stored, the 2024 waybills (two numbered "б/н" on one day), sales in
    // the first and second quarters, a plain write-off, a return to the supplier,
    // consumables, an asset in service from November 2023 to January 2025, statement lines
    // linked to waybills and expenses and not, an expense paid by hand, non-operating
    // income, a legal entity's paid order (and a private person's and a status 4 order,
    // which are no income), pay rows, and a dated tax rate from October.
    void makeHandYear()
    {
        // Clients 5 and 6 share `type_client` 2 and client 7 has 1 with an empty organization; the
        // orders below refer to 6 and 7.
        exec("INSERT INTO klients (id, type_client, fio, organization) VALUES "
             "(5, 2, 'Поставщик', 'ООО \"Поставщик\"'), (6, 2, 'Юрлицо', 'ОДО Юр'), (7, 1, 'Частник', '')");
        // Waybills 1 and 2 are dated 2023 and so reach 2024 only through carry-over and stock; 4
        // and 5 share the number and the day, which the February rows below must keep apart.
        exec("INSERT INTO ttnsp (id, ttn, date, stoim, id_klients) VALUES (1, '0001', '2023-11-10', 0, 5), "
             "(2, '0002', '2023-06-01', 0, 5), (3, '0003', '2024-01-15', 0, 5), (4, 'б/н', '2024-02-01', 0, 5), "
             "(5, 'б/н', '2024-02-01', 0, 5)");
        exec("INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES "
             "(1, 1, 'g1', 10, 10.00, 20, 0, 15.00), (2, 1, 'g2', 100, 0.25, 10, 0, 0.15), "
             "(3, 1, 'g3', 100, 0.10, 20, 0, 0.15), (9, 2, 'Станок', 1, 1000.00, 20, 0, 1500.00), "
             "(4, 3, 'g4', 5, 100.00, 20, 0, 150.00), (5, 3, 'g5', 100, 0.25, 10, 0, 0.15), "
             "(6, 3, 'g6', 100, 0.10, 20, 0, 0.15), (7, 4, 'g7', 2, 50.00, 20, 0, 80.00), "
             "(8, 5, 'g8', 1, 20.00, 20, 0, 30.00)");
        exec("INSERT INTO prodal (id, id_ttn, kol, dateprod, typeprod) VALUES "
             "(1, 1, 4, '2023-12-01', 0), (2, 1, 2, '2024-02-10', 0), (3, 1, 1, '2024-05-05', 5), "
             "(4, 2, 10, '2024-05-10', 0), (5, 3, 10, '2024-05-10', 0), (6, 5, 10, '2024-05-10', 0), "
             "(7, 6, 10, '2024-05-10', 0), (8, 4, 2, '2024-02-20', 0), (9, 4, 1, '2024-04-10', 5), "
             "(10, 7, 1, '2024-03-01', 5), (11, 7, 1, '2024-06-01', 1), (12, 9, 1, '2025-01-15', 5)");
        exec("INSERT INTO materialy (id_prodal) VALUES (9)");
        // 15 months from November 2023 end in January 2025, so every 2024 quarter carries three
        // months: 1000.00 / 15 × 3 = 200.01 for the payer, and 1200.00 / 15 × 3 = 240.00 for the
        // non-payer.
        exec("INSERT INTO osn_sredstva (id_ttn, date_vvod, srok_mes) VALUES (9, '2023-11-15', 15)");
        // The 2023 book stored here gives the expected carry-over of 60 as its paid sum less its
        // expense: 100 − 40.
        exec("INSERT INTO kn_tov (god, kvartal, oplata, dohod, rashod) VALUES (2023, 1, 0, 0, 0), (2023, 2, 0, 0, 0), "
             "(2023, 3, 0, 0, 0), (2023, 4, 100, 70, 40)");
        // Row 6 has status 0 and is left out. The 40000.00 of row 7 is part of Q2 income: 71.97 of
        // goods income + 40000.00 + 200.00 of order 1 gives the payer's 40271.97, and 86.00 +
        // 40000.00 + 200.00 gives the non-payer's 40286.00.
        exec("INSERT INTO vipiski (id, id_klients, status, nomer, date, summa, komment, type) VALUES "
             "(1, 5, 1, 11, '2024-01-20', 300.00, 'за товар', 1), (2, 5, 1, 12, '2024-02-02', 120.00, 'б/н 1', 1), "
             "(3, 5, 1, 13, '2024-02-03', 24.00, 'б/н 2', 1), (4, 5, 1, 14, '2024-02-15', 50.00, 'аренда', 1), "
             "(5, 5, 1, 15, '2024-03-05', 80.00, 'по счёту', 1), (6, 5, 0, 16, '2024-03-06', 999.00, 'не учитывать', 1), "
             "(7, 6, 2, 17, '2024-04-15', 40000.00, 'штраф', 2), (8, 6, 1, 18, '2024-04-16', 500.00, 'оплата', 2)");
        // Statement rows 1 to 3 are tied to waybills here, so `ExpectInvariants` requires that
        // none of them appear among the outgoing payments.
        exec("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) VALUES (3, 1, 300.00), (4, 2, 120.00), (5, 3, 24.00)");
        // Expense 1 gets its statement link below; expense 2 has none and is paid on 2024-05-20.
        // Its 30.00 is part of Q2 expenses: 57.00 + 100.00 + 990.00 + 200.01 + 47.46 + 30.00 =
        // 1424.47.
        exec("INSERT INTO rashodi (id, nom, date, dateoplati, summa, nds, id_klients, status, dopinf) VALUES "
             "(1, 'E1', '2024-03-05', '2024-03-05', 80.00, 20, 5, 1, 'связь'), "
             "(2, 'E2', '2024-05-18', '2024-05-20', 30.00, 0, 5, 1, 'вручную')");
        exec("INSERT INTO rashodi_pay (id_rashodi, id_vipiski, summa) VALUES (1, 5, 80.00)");
        // Only order 1 is a status 3 order of client 6; it is the 200.00 found in Q2 income.
        exec("INSERT INTO zakazi (id, datezak, stoim, dateoplati, id_klients, id_users, status) VALUES "
             "(1, '2024-06-01', 200.00, '2024-06-10', 6, 1, 3), (2, '2024-06-01', 70.00, '2024-06-11', 7, 1, 3), "
             "(3, '2024-06-01', 90.00, '2024-06-12', 6, 1, 4)");
        exec("INSERT INTO rabota (id_zak, id_klients, naim, kolvo, stoim, nds, date) VALUES "
             "(1, 6, 'работа', 1, 200.00, 20, '2024-06-01')");
        // The first pay row is dated 2023 and falls outside the year; the other two give the
        // 990.00 of payroll expected in Q1 and Q2.
        exec("INSERT INTO zarplata (id_users, date_zp, summa, pens, nalog) VALUES (1, '2023-12-31', 900, 9, 100), "
             "(1, '2024-01-31', 1000, 10, 120), (1, '2024-04-30', 1000, 10, 120)");
        // Two dated rates start on 1 October 2024 and 1 January 2025; 2024's last quarter is taxed
        // at the 18 % that is in force on its last day.
        exec("INSERT INTO settings (param, value, value2, sdate) VALUES ('NalogYrid', '18', 18, '2024-10-01'), "
             "('NalogYrid', '25', 25, '2025-01-01')");
    }

    // Only `noVat` is set; every other option keeps its default, so both runs of a case differ in
    // that flag alone.
    TaxOptions options(bool noVat) const
    {
        TaxOptions o;
        o.noVat = noVat;
        return o;
    }

    // Each `kvartal` k fills slot k − 1, and quarters without a row stay zero, so a year with no
    // rows equals `QuarterAmounts{}`.
    QuarterAmounts storedTaxes(int year)
    {
        QuarterAmounts t{};
        QSqlQuery q = db().exec(QStringLiteral("SELECT kvartal, nalog FROM nalogi WHERE god=?"), {year});
        while (q.next())
            t[q.value(0).toInt() - 1] = AmountValue(q.value(1));
        return t;
    }
    // The table name is spliced into the SQL text and the year is bound; callers pass only literal
    // table names.
    int rows(const char* table, int year)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE god=?").arg(QString::fromLatin1(table)), {year})
            .toInt();
    }
    void setServerDate(const char* day)
    {
        // Fixing the session timestamp makes the server report that day at 10:00 to `ServerClock`;
        // `TaxSequence` sets it back to `DEFAULT` when it ends.
        db().exec(QStringLiteral("SET timestamp=UNIX_TIMESTAMP(?)"), {QString::fromLatin1(day) + QStringLiteral(" 10:00:00")});
    }
};

// The invariants every computed year keeps, whatever its data.
void ExpectInvariants(Database& db, const TaxInputs& in, const GoodsBook& g, const TaxResult& t)
{
    // Failures inside are tagged with the year, because the generated test calls this for several
    // years in a row.
    SCOPED_TRACE(in.year);
    // The book's totals add up the rows they cover; quarter totals are what the tax uses.
    Amount m4, m6, m9, q4, q6, q9;
    // `quarter` counts year-total rows; each one closes a quarter's block, so it also indexes the
    // quarter whose totals are being checked.
    int quarter = 0;
    for (const KudirRow& r : t.book) {
        switch (r.kind) {
        // Entry rows and quarter-end rows both add to the running month sums, which the month
        // total row must then equal.
        case KudirRowKind::Entry:
        case KudirRowKind::QuarterEnd:
            m4 += r.col4, m6 += r.col6, m9 += r.col9;
            break;
        case KudirRowKind::MonthTotal:
            EXPECT_EQ(r.col4, m4) << r.date.toStdString();
            EXPECT_EQ(r.col6, m6) << r.date.toStdString();
            EXPECT_EQ(r.col9, m9) << r.date.toStdString();
            // Income is split across columns 4 and 6, so their sum is checked against the two
            // month arrays together, while column 9 holds expenses alone.
            EXPECT_EQ(r.col4 + r.col6, t.monthI[r.month - 1] + t.monthD[r.month - 1]) << r.date.toStdString();
            EXPECT_EQ(r.col9, t.monthE[r.month - 1]) << r.date.toStdString();
            // Month sums roll into the quarter sums and are then reset, so each month total covers
            // only its own rows.
            q4 += m4, q6 += m6, q9 += m9;
            m4 = m6 = m9 = Amount();
            break;
        case KudirRowKind::QuarterTotal:
            EXPECT_EQ(r.col4, q4);
            EXPECT_EQ(r.col6, q6);
            EXPECT_EQ(r.col9, q9);
            EXPECT_EQ(r.col4 + r.col6, t.quarters[quarter].income);
            EXPECT_EQ(r.col9, t.quarters[quarter].expenses);
            q4 = q6 = q9 = Amount();
            break;
        // The year total after quarter k is cumulative over quarters 0..k. It must also equal the
        // result's totals when k is the chosen quarter (`t.quarter` counts from 1).
        case KudirRowKind::YearTotal: {
            Amount inc, exp;
            for (int k = 0; k <= quarter; ++k)
                inc += t.quarters[k].income, exp += t.quarters[k].expenses;
            EXPECT_EQ(r.col4 + r.col6, inc);
            EXPECT_EQ(r.col9, exp);
            if (quarter + 1 == t.quarter) {
                EXPECT_EQ(inc, t.income);
                EXPECT_EQ(exp, t.expenses);
            }
            ++quarter;
            break;
        }
        }
    }
    // One year-total row per quarter, four in all, whatever quarter was chosen.
    EXPECT_EQ(quarter, 4);

    // Listed outgoing lines are linked to nothing; every paid expense of the year is listed once.
    for (const LedgerInput& p : in.outgoingPayments)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM ttn_pay WHERE id_vipiski=?)+"
                                           "(SELECT COUNT(*) FROM rashodi_pay WHERE id_vipiski=?)"),
                            {p.id, p.id})
                      .toInt(),
                  0)
            << p.id;
    // The expense check goes by `dateoplati` and not by `date`. Sorting the listed ids makes the
    // order they were loaded in irrelevant, and comparing whole lists also fails on an expense
    // that is listed twice.
    QList<int> listed;
    for (const LedgerInput& e : in.paidExpenses)
        listed << e.id;
    QList<int> paid;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id FROM rashodi WHERE status=1 AND dateoplati>=? AND dateoplati<? ORDER BY id"),
                          {QDate(in.year, 1, 1), QDate(in.year + 1, 1, 1)});
    while (q.next())
        paid << q.value(0).toInt();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, paid);

    // The goods book: sums of its lines; quantities that balance and never go below zero.
    QuarterAmounts dohod{}, rashod{}, oplata{};
    // The carry-over from the previous year counts as paid in the first quarter only.
    oplata[0] = g.carryOver;
    for (const GoodsBookLine& l : g.lines) {
        Amount stock = l.openingQty;
        for (int k = 0; k < 4; ++k) {
            const GoodsQuarter& gq = l.quarters[k];
            dohod[k] += gq.income;
            rashod[k] += gq.expense;
            // A written-off value is taken off what was paid in the same quarter.
            oplata[k] += gq.paid - gq.writtenOffValue;
            // Stock runs on from the opening quantity through all four quarters, so each closing
            // quantity has to continue the previous one and may not drop below zero.
            stock = stock + gq.receivedQty - gq.soldQty - gq.writtenOffQty;
            EXPECT_EQ(gq.closingQty, stock) << l.goodsId;
            EXPECT_GE(gq.closingQty, Amount()) << l.goodsId;
        }
    }
    EXPECT_EQ(g.dohod, dohod);
    EXPECT_EQ(g.rashod, rashod);
    EXPECT_EQ(g.oplata, oplata);

    // Depreciation folded in memory is what the fixed-assets window's query gives.
    for (int k = 0; k < 4; ++k) {
        const TaxQuarter& tq = t.quarters[k];
        // The window's SQL can come out negative; the in-memory figure is compared with it clamped
        // at zero.
        const Amount sql = QuarterDepreciation(db, in.year, k, in.options.noVat);
        EXPECT_EQ(tq.depreciation[0] + tq.depreciation[1] + tq.depreciation[2], sql > Amount() ? sql : Amount()) << k;
    }

    // The declaration's lines agree with the quarters.
    const Amount zero;
    EXPECT_TRUE(t.textBox.contains(TaxTexts::Line4.arg(GroupThousands(std::max(t.income - t.expenses, zero).toText()))));
    EXPECT_TRUE(t.textBox.contains(TaxTexts::Line9.arg(GroupThousands(t.quarters[t.quarter - 1].tax.toText()))));
}

TEST_F(TaxBooksTest, HandComputedYear)
{
    makeHandYear();
    // One row of quarter arrays per `noVat` value; the goods-book figures and the tax figures are
    // checked separately.
    struct Expected {
        bool noVat;
        QuarterAmounts oplata, dohod, rashod;
        QuarterAmounts goods, consumables, payroll, depreciation, nds, income, expenses, tax;
    };
    // Q1 expenses of the payer are 220.00 + 990.00 + 200.01 + the 80.00 expense + the 50.00
    // statement = 1540.01. Q2 tax is cumulative profit at 16 %: (275.00 + 40271.97 − 1540.01 −
    // 1424.47) × 0.16 = 37582.49 × 0.16 ≈ 6013.20. Q4 is taxed at 18 %: (40546.97 − 3364.50) ×
    // 0.18 ≈ 6692.84, less 6013.20 = 679.64.
    const Expected cases[] = {
        {false,
         {A("454.00"), A("-110.00"), A("0"), A("0")},
         {A("275.00"), A("71.97"), A("0"), A("0")},
         {A("220.00"), A("57.00"), A("0"), A("0")},
         {A("220.00"), A("57.00"), A("0"), A("0")},
         {A("0"), A("100.00"), A("0"), A("0")},
         {A("990.00"), A("990.00"), A("0"), A("0")},
         {A("200.01"), A("200.01"), A("200.01"), A("200.01")},
         {A("0"), A("47.46"), A("0"), A("0")},
         {A("275.00"), A("40271.97"), A("0"), A("0")},
         {A("1540.01"), A("1424.47"), A("200.01"), A("200.01")},
         {A("0"), A("6013.20"), A("0"), A("679.64")}},
        {true,
         {A("444.00"), A("-132.00"), A("0"), A("0")},
         {A("330.00"), A("86.00"), A("0"), A("0")},
         {A("264.00"), A("67.90"), A("0"), A("0")},
         {A("264.00"), A("48.00"), A("0"), A("0")},
         {A("0"), A("120.00"), A("0"), A("0")},
         {A("990.00"), A("990.00"), A("0"), A("0")},
         {A("240.00"), A("240.00"), A("240.00"), A("240.00")},
         {A("0"), A("0"), A("0"), A("0")},
         {A("330.00"), A("40286.00"), A("0"), A("0")},
         {A("1624.00"), A("1428.00"), A("240.00"), A("240.00")},
         {A("0"), A("6010.24"), A("0"), A("664.88")}},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.noVat ? "non-payer" : "payer");
        const TaxInputs in = LoadTaxInputs(db(), 2024, options(e.noVat));
        const GoodsBook g = CalcGoodsBook(in);
        EXPECT_EQ(g.carryOver, A("60"));
        EXPECT_EQ(g.oplata, e.oplata);
        EXPECT_EQ(g.dohod, e.dohod);
        EXPECT_EQ(g.rashod, e.rashod);
        // No stored rows are passed, so every quarter is computed; the January 2025 date comes
        // after the whole year.
        const TaxResult t = CalcTax(in, g, {}, 4, QDate(2025, 1, 10));
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k + 1);
            const TaxQuarter& q = t.quarters[k];
            EXPECT_EQ(q.goods, e.goods[k]);
            EXPECT_EQ(q.consumables, e.consumables[k]);
            EXPECT_EQ(q.payroll, e.payroll[k]);
            EXPECT_EQ(q.depreciation[0] + q.depreciation[1] + q.depreciation[2], e.depreciation[k]);
            EXPECT_EQ(q.nds, e.nds[k]);
            EXPECT_EQ(q.income, e.income[k]);
            EXPECT_EQ(q.expenses, e.expenses[k]);
            EXPECT_EQ(q.tax, e.tax[k]);
        }
        ExpectInvariants(db(), in, g, t);
        // Each quarter's tax is the cumulative tax less what earlier quarters took. Their sum must
        // therefore equal the largest cumulative tax: for the payer, 0 + 6013.20 + 0 + 679.64 =
        // 6692.84.
        Amount sum, best;
        for (const TaxQuarter& q : t.quarters)
            sum += q.tax, best = std::max(best, q.cumulativeTax);
        EXPECT_EQ(sum, best);
    }

    // The second quarter's text box of the payer, and the book's rows of February.
    const TaxInputs in = LoadTaxInputs(db(), 2024, options(false));
    const GoodsBook g = CalcGoodsBook(in);
    // Quarter 2 on 1 July: the text box shows that quarter's own figures first, then cumulative
    // declaration lines such as 275.00 + 40271.97 = 40546.97 and 1540.01 + 1424.47 = 2964.48.
    const TaxResult t = CalcTax(in, g, {}, 2, QDate(2024, 7, 1));
    EXPECT_EQ(t.textBox, (QStringList{
                             QStringLiteral("Доходы за квартал: 40 271,97 руб."),
                             QStringLiteral("Расходы за квартал: 1 424,47 руб."),
                             QStringLiteral("НДС к оплате за квартал: 47,46 руб."),
                             QString(),
                             QStringLiteral(">>Декларация<<"),
                             QStringLiteral("Раздел I -> строка 1 -> 40 546,97 руб."),
                             QStringLiteral("Раздел I -> строка 3.4 -> 2 964,48 руб."),
                             QStringLiteral("Раздел I -> строка 4 -> 37 582,49 руб."),
                             QStringLiteral("Раздел I -> строка 9 -> 6 013,20 руб. к оплате!"),
                             QStringLiteral("-----------"),
                             QStringLiteral("Раздел II -> строка 2 и строка 3 -> 340,00 руб."),
                             QStringLiteral("Раздел II -> строка 5 -> 2 000,00 руб."),
                         }));
    // Each February row is flattened into date, document, content and column 9 with two decimals,
    // so the whole month is compared in one go.
    QStringList february;
    for (const KudirRow& r : t.book)
        if (r.month == 2)
            february << r.date + u'|' + r.document + u'|' + r.content + u'|' + r.col9.toText(2);
    // Only statement 14 shows up in February; statements 12 and 13, tied to the two 'б/н'
    // waybills, produce no rows of their own in that month.
    EXPECT_EQ(february, (QStringList{QStringLiteral("15.02.2024|п/п №14 от 15.02.2024|аренда|50,00"),
                                     QStringLiteral("Итого за февраль месяц|||50,00")}));
    ExpectInvariants(db(), in, g, t);
}

TEST_F(TaxBooksTest, GeneratedBusinessKeepsTheInvariants)
{
    // The business is generated up to 17 May 2024, so 2024 is part-filled while 2022 and 2023 are
    // whole years.
    GeneratorOptions o;
    o.scale = GeneratorScale::Small();
    o.lastDay = QDate(2024, 5, 17);
    GenerateBusiness(db(), o);
    // A fixed date after all three years keeps the result independent of when the test runs.
    FixedClock clock(QDateTime(QDate(2025, 2, 1), QTime(9, 0)));
    // Years go in rising order within each flag, so each year's stored goods book is already there
    // when the next year loads its carry-over.
    for (const bool noVat : {false, true})
        for (int year = 2022; year <= 2024; ++year) {
            SCOPED_TRACE(noVat);
            TaxInputs in = LoadTaxInputs(db(), year, options(noVat));
            const GoodsBook g = CalcGoodsBook(in);
            StoreGoodsBook(db(), g); // the next year carries this one over
            const TaxResult t = CalcTax(in, g, {}, 4, clock.today());
            ExpectInvariants(db(), in, g, t);
            Amount sum, best;
            for (const TaxQuarter& q : t.quarters)
                sum += q.tax, best = std::max(best, q.cumulativeTax);
            EXPECT_EQ(sum, best);
        }
}

// The per-record NDS figures folded in memory are the server's ROUND arithmetic.
TEST_F(TaxBooksTest, NdsFiguresAgreeWithTheServer)
{
    // The cases include quantities with fractions, a negative quantity, a tiny quantity and a zero
    // rate. The casts keep the price and the rate to two decimals and the quantity to three, so
    // every value here is taken as written.
    const char* const cases[][3] = {
        {"0.15", "10", "20"}, {"0.15", "10", "10"}, {"80.00", "1", "20"},   {"150.00", "2", "20"},
        {"10.01", "0.333", "10"}, {"0.05", "1.5", "20"}, {"999.99", "7.125", "20"}, {"3.35", "0.001", "10"},
        {"12.34", "-1", "20"}, {"0.01", "1", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const QVariantList p{QString::fromLatin1(c[0]), QString::fromLatin1(c[1]), QString::fromLatin1(c[2])};
        // The tax included in the gross price × quantity is taken out and rounded, the net unit
        // price is rounded, and tax on it is applied again. For 0.15, 10, 20: 1.50 includes 0.25;
        // (1.50 − 0.25) / 10 = 0.125 rounds to 0.13; 0.13 × 10 × 20 / 100 = 0.26.
        const Amount server = AmountValue(db().scalar(
            QStringLiteral("SELECT ROUND(ROUND((c*k-ROUND((c*k)*n/(100+n),2))/k,2)*k*n/100,2) FROM (SELECT CAST(? AS "
                           "DECIMAL(10,2)) AS c, CAST(? AS DECIMAL(7,3)) AS k, CAST(? AS DECIMAL(4,2)) AS n) x"),
            p));
        EXPECT_EQ(SaleOutputNds(A(c[0]), A(c[1]), A(c[2])), server);
        // Input tax is the simple rounded rate on price × quantity: for 0.15, 10, 20 that is 0.30.
        const Amount input = AmountValue(db().scalar(
            QStringLiteral("SELECT ROUND((s*k)*n/100,2) FROM (SELECT CAST(? AS DECIMAL(10,2)) AS s, CAST(? AS DECIMAL(7,3)) "
                           "AS k, CAST(? AS DECIMAL(4,2)) AS n) x"),
            p));
        EXPECT_EQ(WaybillLineInputNds(A(c[0]), A(c[1]), A(c[2])), input);
    }
}

// Quarter after quarter, as the accountant computes them, with the server's date.
TEST_F(TaxBooksTest, TaxSequence)
{
    makeHandYear();
    // The clock reads the date from the database, which is why each step moves the server's
    // timestamp rather than a local clock.
    ServerClock clock(db());
    // The guard restores the real server time even when an expectation inside the loop fails.
    const auto back = qScopeGuard([&] { db().exec(QStringLiteral("SET timestamp=DEFAULT")); });
    struct Step {
        const char* today;
        int quarter;
        const char* before; // a change made before the step (the taxes-paid window, by hand)
        QuarterAmounts stored;
    };
    const Step steps[] = {
        // Q1 is a loss: 0; the four rows appear.
        {"2024-04-05", 1, nullptr, {A("0"), A("0"), A("0"), A("0")}},
        // Q2 a profit: the cumulative tax less Q1's 0.
        {"2024-05-10", 2, nullptr, {A("0"), A("6013.20"), A("0"), A("0")}},
        // Q1 typed as 100 is kept and taken off Q2.
        {"2024-07-20", 2, "UPDATE nalogi SET nalog=100 WHERE god=2024 AND kvartal=1", {A("100"), A("5913.20"), A("0"), A("0")}},
        // A stored 0 for Q2 is computed afresh and, on 20 July, written.
        {"2024-07-20", 3, "UPDATE nalogi SET nalog=0 WHERE god=2024 AND kvartal=2", {A("100"), A("5913.20"), A("0"), A("0")}},
        // On 21 July it is computed for the sum but no longer written.
        {"2024-07-21", 3, "UPDATE nalogi SET nalog=0 WHERE god=2024 AND kvartal=2", {A("100"), A("0"), A("0"), A("0")}},
        // Quarter 4 is always written, at the rate of its last day (18 % from October):
        // 6692.84 less 100 and the recomputed 5913.20 of Q2.
        {"2025-03-01", 4, nullptr, {A("100"), A("0"), A("0"), A("679.64")}},
    };
    // The steps run in order against the same rows, so each one starts from what the one before
    // stored.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.today);
        if (s.before)
            db().execute(QString::fromLatin1(s.before));
        setServerDate(s.today);
        ScriptedInteraction ui;
        RunTaxBooks(db(), ui, clock, 2024, s.quarter, options(false), true);
        EXPECT_EQ(storedTaxes(2024), s.stored);
        // Every run updates the existing rows; it never adds a second set for the year.
        EXPECT_EQ(rows("nalogi", 2024), 4);
        EXPECT_EQ(rows("kn_tov", 2024), 4);
    }
}

TEST_F(TaxBooksTest, RulesOfTheStoredQuarters)
{
    makeHandYear();
    const TaxInputs in = LoadTaxInputs(db(), 2024, options(false));
    const GoodsBook g = CalcGoodsBook(in);
    // A stored 0 is computed afresh; a stored value is kept; Q is always recomputed.
    const QList<StoredTaxRow> stored{{1, A("0")}, {2, A("1.00")}, {3, A("0")}, {4, A("7")}};
    // Quarter 3 on 20 October: cumulative profit through Q3 is 40546.97 − 3164.49 = 37382.48, and
    // 16 % of it is about 5981.20.
    const TaxResult t = CalcTax(in, g, stored, 3, QDate(2024, 10, 20));
    EXPECT_EQ(t.quarters[1].tax, A("1.00"));
    EXPECT_EQ(t.quarters[2].tax, A("5980.20")); // the cumulative 5981.20 less 0 and 1.00
    EXPECT_EQ(t.quarters[3].tax, A("7"));   // not computed, not written
    EXPECT_FALSE(t.quarters[3].writable);
    EXPECT_TRUE(t.quarters[2].writable);    // before 21 October
    EXPECT_FALSE(t.quarters[1].writable);   // after 21 July
    // Fewer than four rows count as none.
    const TaxResult fresh = CalcTax(in, g, {{2, A("1.00")}}, 2, QDate(2024, 7, 1));
    EXPECT_EQ(fresh.quarters[1].tax, A("6013.20"));
}

TEST_F(TaxBooksTest, TwoWorkstationsComputingOneYear)
{
    makeHandYear();
    // Two separate connections are needed so that the uncommitted rows of one are invisible to,
    // and locked against, the other.
    std::unique_ptr<Database> other = openSecondConnection();
    FixedClock clock(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
    const TaxInputs a = LoadTaxInputs(db(), 2024, options(false));
    const GoodsBook goods = CalcGoodsBook(a);
    // The other workstation is in the middle of storing the same fresh year: its rows are
    // written, not yet committed. This one stores meanwhile from a thread of its own and
    // must wait, then update those rows rather than add four more.
    other->begin();
    other->exec(QStringLiteral("INSERT INTO kn_tov (god,kvartal,oplata,dohod,rashod) VALUES (2024,1,0,0,0),(2024,2,0,0,0),"
                               "(2024,3,0,0,0),(2024,4,0,0,0)"));
    other->exec(QStringLiteral("INSERT INTO nalogi (god,kvartal,nalog) VALUES (2024,1,0),(2024,2,0),(2024,3,0),(2024,4,0)"));
    QString threadError;
    // Exceptions in the thread are caught and carried back as text, so a failure shows up in the
    // expectation below instead of ending the test run.
    std::thread racer([&] {
        try {
            std::unique_ptr<Database> third = Database::open(settings());
            StoreTax(*third, a, goods, 2, clock);
        } catch (const std::exception& e) {
            threadError = QString::fromUtf8(e.what());
        }
    });
    // The pause lets the thread reach its store while the other transaction still holds the rows.
    QThread::msleep(300);
    other->commit();
    racer.join();
    EXPECT_EQ(threadError, QString());
    EXPECT_EQ(rows("nalogi", 2024), 4);
    EXPECT_EQ(rows("kn_tov", 2024), 4);
    EXPECT_EQ(storedTaxes(2024)[1], A("6013.20"));
    // 454.00 is the payer's first-quarter goods-book paid sum from the hand year, so the waiting
    // store did write its own figures.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT oplata FROM kn_tov WHERE god=2024 AND kvartal=1")).toString(),
              QStringLiteral("454.00"));

    // A value typed on a third workstation between the read and the store survives.
    const TaxInputs c = LoadTaxInputs(db(), 2024, options(false));
    // An empty error string means the save succeeded; "1 234,56" is accepted with space grouping
    // and a decimal comma.
    EXPECT_EQ(SavePaidTaxes(*other, 2024, {QStringLiteral("1 234,56"), QStringLiteral("6013.20"), QStringLiteral("0")}),
              QString());
    const TaxResult r = StoreTax(db(), c, CalcGoodsBook(c), 2, clock);
    EXPECT_EQ(storedTaxes(2024)[0], A("1234.56"));
    // 6013.20 − 1234.56 = 4778.64.
    EXPECT_EQ(r.quarters[1].tax, A("4778.64")); // the chosen quarter less the typed first
}

TEST_F(TaxBooksTest, RefusedRowLeavesBothTablesAsTheyWere)
{
    makeHandYear();
    FixedClock clock(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
    const TaxInputs in = LoadTaxInputs(db(), 2024, options(false));
    const GoodsBook g = CalcGoodsBook(in);
    // Storing quarter 1 first creates the four rows in both tables, so the later store has rows to
    // update.
    StoreTax(db(), in, g, 1, clock);
    const QuarterAmounts before = storedTaxes(2024);
    const QVariant oplata = db().scalar(QStringLiteral("SELECT GROUP_CONCAT(oplata ORDER BY kvartal) FROM kn_tov WHERE god=2024"));
    // The trigger refuses only an update of the Q2 row in `nalogi`, so the store fails partway
    // through its writes.
    db().exec(QStringLiteral("CREATE TRIGGER refuse_q2 BEFORE UPDATE ON nalogi FOR EACH ROW "
                             "BEGIN IF NEW.kvartal=2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'; END IF; END"));
    const auto drop = qScopeGuard([&] { db().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_q2")); });
    // Every `oplata` is set to 1 so that a partial write to `kn_tov` would show up as a
    // difference.
    db().execute(QStringLiteral("UPDATE kn_tov SET oplata=1 WHERE god=2024"));
    const QVariant changed = db().scalar(QStringLiteral("SELECT GROUP_CONCAT(oplata ORDER BY kvartal) FROM kn_tov WHERE god=2024"));
    EXPECT_THROW(StoreTax(db(), in, g, 2, clock), DbError);
    EXPECT_EQ(storedTaxes(2024), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GROUP_CONCAT(oplata ORDER BY kvartal) FROM kn_tov WHERE god=2024")), changed);
    // This proves the change to 1 really altered the values; otherwise the equality above would
    // prove nothing.
    EXPECT_NE(changed, oplata);
}

TEST_F(TaxBooksTest, EmptyYearGetsZerosInFourRows)
{
    FixedClock clock(QDateTime(QDate(2030, 2, 1), QTime(9, 0)));
    ScriptedInteraction ui;
    // Nothing is seeded for 2030 or the year before it, and no answers are scripted.
    const TaxRun run = RunTaxBooks(db(), ui, clock, 2030, 1, options(false), true);
    EXPECT_EQ(storedTaxes(2030), (QuarterAmounts{}));
    EXPECT_EQ(rows("nalogi", 2030), 4);
    EXPECT_EQ(rows("kn_tov", 2030), 4);
    // The sum over all three columns is zero only if every seeded value is zero.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(oplata)+SUM(dohod)+SUM(rashod) FROM kn_tov WHERE god=2030")).toInt(), 0);
    EXPECT_TRUE(run.tax.textBox.contains(QStringLiteral("Раздел I -> строка 9 -> 0,00 руб. к оплате!")));
    EXPECT_TRUE(run.tax.textBox.contains(QStringLiteral("НДС к оплате за квартал: 0,00 руб.")));
    EXPECT_TRUE(ui.allAnswersUsed());
}

TEST_F(TaxBooksTest, TaxesPaidInput)
{
    // Without the four `nalogi` rows of the year there is nothing to edit, so the load yields no
    // value.
    EXPECT_FALSE(LoadPaidTaxes(db(), 2024)); // no rows: the window does not open
    db().exec(QStringLiteral("INSERT INTO nalogi (god, kvartal, nalog) VALUES (2024,1,1),(2024,2,2),(2024,3,3),(2024,4,4)"));
    struct Case {
        std::array<const char*, 3> typed;
        bool ok;
        QuarterAmounts stored;
    };
    // The cases run in order against the same rows. A rejected case (letters, a negative value, an
    // empty field) leaves the whole set as the first case stored, and Q4 is never touched by the
    // three typed values.
    const Case cases[] = {
        {{"1 234,56", "0.5", "7"}, true, {A("1234.56"), A("0.50"), A("7"), A("4")}},
        {{"10", "abc", "7"}, false, {A("1234.56"), A("0.50"), A("7"), A("4")}},
        {{"10", "20", "-1"}, false, {A("1234.56"), A("0.50"), A("7"), A("4")}},
        {{"", "20", "30"}, false, {A("1234.56"), A("0.50"), A("7"), A("4")}},
        {{"1\u00a0000", "0", "0,005"}, true, {A("1000"), A("0"), A("0.01"), A("4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed[0]);
        const QString error = SavePaidTaxes(
            db(), 2024, {QString::fromUtf8(c.typed[0]), QString::fromUtf8(c.typed[1]), QString::fromUtf8(c.typed[2])});
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        EXPECT_EQ(storedTaxes(2024), c.stored);
        EXPECT_EQ(*LoadPaidTaxes(db(), 2024), c.stored);
    }
}

TEST_F(TaxBooksTest, CarryOverQuestion)
{
    makeHandYear();
    // Deleting every `kn_tov` row leaves 2023 with waybills but no stored book, which is what
    // brings up the question.
    db().execute(QStringLiteral("DELETE FROM kn_tov")); // 2023 has waybills but no book
    // 500 paid for the first 2023 waybill, 40 of its cost sold in 2023: 460 carries over.
    db().execute(QStringLiteral("INSERT INTO vipiski (id, id_klients, status, nomer, date, summa, komment, type) "
                                "VALUES (20, 5, 1, 20, '2023-11-20', 500.00, '', 1)"));
    db().execute(QStringLiteral("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) VALUES (1, 20, 500.00)"));
    FixedClock clock(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
    // "No" must come first: it stores nothing for 2023, so the question comes again, while "yes"
    // stores the 2023 book for good.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        ScriptedInteraction ui;
        ui.answerYesNo(yes);
        const TaxRun run = RunTaxBooks(db(), ui, clock, 2024, 2, options(false), true);
        ASSERT_TRUE(ui.allAnswersUsed());
        EXPECT_TRUE(ui.messages().contains(
            QStringLiteral("Книга товаров за 2023 год не рассчитана, перенос остатка будет 0. Рассчитать сначала 2023 год?")));
        EXPECT_EQ(run.goods.carryOver, yes ? A("460") : Amount());
        EXPECT_EQ(rows("kn_tov", 2023), yes ? 4 : 0);
        if (yes) {
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(rashod) FROM kn_tov WHERE god=2023")).toString(),
                      QStringLiteral("40.00"));
        }
    }
    // Once 2023 has its book, nothing is asked.
    ScriptedInteraction ui;
    RunTaxBooks(db(), ui, clock, 2024, 2, options(false), true);
    // With the 2023 book stored, no yes/no prompt appears in the interaction log.
    EXPECT_FALSE(ui.log.join(u'\n').contains(QStringLiteral("yesno")));
}

TEST_F(TaxBooksTest, CommandLine)
{
    makeHandYear();
    QTemporaryDir folder; // default options: not an NDS payer
    auto run = [&](const QStringList& args, QString& text) {
        text.clear();
        QString errors;
        QTextStream out(&text), err(&errors);
        const int rc = CtlTaxBooks(db(), args, folder.path(), out, err);
        out.flush();
        return rc;
    };
    QString text;
    // Quarter 5 is out of range and yields exit code 2.
    EXPECT_EQ(run({QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--quarter"), QStringLiteral("5")}, text), 2);
    // Without `--store` the run only prints; the non-payer figures 40286.00, 1428.00 and 6010.24
    // from the hand year appear, and no rows are written.
    EXPECT_EQ(run({QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--quarter"), QStringLiteral("2")}, text), 0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Доходы за квартал: 40 286,00 руб.\nРасходы за квартал: 1 428,00 руб.\n\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Раздел I -> строка 9 -> 6 010,24 руб. к оплате!\n")));
    EXPECT_EQ(rows("nalogi", 2024) + rows("kn_tov", 2024), 0);
    EXPECT_EQ(run({QStringLiteral("--store"), QStringLiteral("--year"), QStringLiteral("2024"), QStringLiteral("--quarter"),
                   QStringLiteral("2")},
                  text),
              0);
    // With `--store`, four rows are written in each of the two tables.
    EXPECT_EQ(rows("nalogi", 2024) + rows("kn_tov", 2024), 8);
}

// The tab and the taxes-paid window over the hand-computed year.
TEST_F(TaxBooksTest, TabAndTaxesPaidWindow)
{
    makeHandYear();
    Settings settings;
    settings.setBool(SettingKey::NoVat, false);
    Session session;
    session.DbConnection = &db();
    ScriptedInteraction ui;
    TaxBookTab tab(settings, session, ui);
    auto button = [&](const char* name) { return tab.findChild<QPushButton*>(QString::fromLatin1(name)); };
    // Each of these buttons is disabled and carries the same tooltip.
    for (const char* name : {"BitBtn16", "BitBtn2", "BitBtn19", "BitBtn20", "BitBtn5"}) {
        ASSERT_TRUE(button(name)) << name;
        EXPECT_FALSE(button(name)->isEnabled());
        EXPECT_EQ(button(name)->toolTip(), TaxTexts::NotAvailableYet);
    }
    EXPECT_FALSE(button("BitBtn21")->isEnabled()); // until the program gives it the fixed-assets window
    // Clicking the second radio button leaves the first one checked, and the interaction reports
    // that the book is still in development.
    tab.findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
    EXPECT_TRUE(tab.findChild<QRadioButton*>(QStringLiteral("RadioButton1"))->isChecked());
    EXPECT_EQ(ui.messages().value(0), TaxTexts::BookInDevelopment);

    tab.setPeriod(2024, 2);
    {
        TaxesPaidWindow w(db(), ui, session, 2024);
        EXPECT_FALSE(w.load()); // nothing computed yet: the window does not open
    }
    // Computing the period also stores the rows, which is why the taxes-paid window can load
    // afterwards.
    button("BitBtn18")->click();
    EXPECT_TRUE(tab.text().contains(QStringLiteral("Раздел I -> строка 9 -> 6 013,20 руб. к оплате!"))) << tab.text().toStdString();
    EXPECT_TRUE(tab.text().startsWith(QStringLiteral("Доходы за квартал: 40 271,97 руб.")));

    TaxesPaidWindow w(db(), ui, session, 2024);
    ASSERT_TRUE(w.load());
    auto edit = [&](int k) { return w.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(k)); };
    // Stored amounts are shown with a space between thousands and a decimal comma.
    EXPECT_EQ(edit(2)->text(), QStringLiteral("6 013,20"));
    EXPECT_TRUE(edit(4)->isReadOnly());
    // Text that does not parse keeps the dialog from being accepted and leaves the stored Q1 as it
    // was.
    edit(1)->setText(QStringLiteral("abc"));
    w.accept();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(storedTaxes(2024)[1], A("6013.20"));
    edit(1)->setText(QStringLiteral("1 234,56"));
    w.accept();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(storedTaxes(2024)[0], A("1234.56"));

    tab.showHelp();
    EXPECT_TRUE(ui.messages().last().startsWith(
        QStringLiteral("Если в организации происходит оплата в ФСЗН одной платёжкой 34% + 1%(Пенсия),\n")));

    // Pictures for a person to look at, when TORV_SCREENSHOT_DIR is set (under Xvfb).
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Events are processed a few times so the widget is laid out and painted before it is grabbed.
    auto save = [&](QWidget& widget, const char* name) {
        widget.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name))));
    };
    tab.resize(1000, 520);
    save(tab, "tax_book_tab.png");
    // The window is loaded again so that the picture shows what is now stored.
    ASSERT_TRUE(w.load());
    save(w, "taxes_paid.png");
}

TEST_F(TaxBooksTest, UpgradeKeepsTheLatestRowOfAQuarter)
{
    // Dropping the unique indexes lets the duplicate quarter rows below be inserted at all.
    db().exec(QStringLiteral("ALTER TABLE kn_tov DROP INDEX uq_god_kvartal"));
    db().exec(QStringLiteral("ALTER TABLE nalogi DROP INDEX uq_god_kvartal"));
    db().exec(QStringLiteral("INSERT INTO kn_tov (id, god, kvartal, oplata, dohod, rashod) VALUES (1, 2024, 1, 1, 2, 3), "
                             "(2, 2024, 1, 4, 5, 6), (3, 2024, 2, 7, 8, 9)"));
    db().exec(QStringLiteral("INSERT INTO nalogi (id, god, kvartal, nalog) VALUES (1, 2024, 3, 10), (2, 2024, 3, 20), "
                             "(3, 2024, 3, 30), (4, 2023, 3, 40)"));
    QStringList notices;
    // Of each duplicate (year, quarter) group, only the row with the highest id is kept: `kn_tov`
    // 2 over 1, and `nalogi` 3 over 1 and 2. The 2023 row 4 differs in year and stays.
    ApplyOwnUpgradeSteps(db(), QString(), &notices);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM kn_tov")).toString(), QStringLiteral("2,3"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM nalogi")).toString(), QStringLiteral("3,4"));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("Удалена повторная строка kn_tov id 1 (2024 год, 1 квартал: 1,00 / 2,00 / 3,00)."),
                                    QStringLiteral("Удалена повторная строка nalogi id 1 (2024 год, 3 квартал: 10,00)."),
                                    QStringLiteral("Удалена повторная строка nalogi id 2 (2024 год, 3 квартал: 20,00).")}));
    // The unique index on year and quarter is back, so a second 2024 Q3 row is refused.
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO nalogi (god, kvartal) VALUES (2024, 3)")), DbError);
}

} // namespace
