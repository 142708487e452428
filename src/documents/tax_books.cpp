/*
 * Computes the year's book of goods, the book of income and expenses, and the quarter tax from the
 * database. LoadTaxInputs reads every figure of a year in one read-only transaction into
 * TaxInputs, CalcGoodsBook folds the goods lines into per-quarter sums, and CalcTax builds the
 * book rows and the cumulative tax from both. StoreTax repeats CalcTax with the year's nalogi rows
 * locked and then writes the goods rows and quarter taxes. RunTaxBooks chains these steps, first
 * offering to compute a previous year that has no stored book so that its unsold value carries
 * over. Amounts are fixed-point values in ten-thousandths, and the rounding helpers work in
 * 128-bit integers.
 */
#include "documents/tax_books.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/tax_texts.h"
#include "payroll/pay_rates.h"
#include "shell/settings.h"
#include "warehouse/fixed_assets.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Holds the products of two or three raws, which are far wider than 64 bits.
__extension__ typedef __int128 i128;

// Every date text in the book rows uses this format, and CalcTax parses row dates back with it to
// sort them.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

QDate YearStart(int year) { return QDate(year, 1, 1); }

// Turns a 1-based month into a zero-based quarter: months 1 to 3 give 0 and months 10 to 12 give
// 3.
int QuarterIndexOfMonth(int month) { return (month - 1) / 3; }

// num / den rounded to kopecks, exactly: half away from zero or half to even.
Amount Kopecks(i128 num, i128 den, bool halfUp)
{
    // A negative denominator moves its sign to the numerator, so the remainder test below always
    // compares against a positive den.
    if (den < 0)
        num = -num, den = -den;
    // The magnitude is rounded and the sign put back afterwards, so a half goes away from zero for
    // negative values too.
    const bool negative = num < 0;
    const i128 a = negative ? -num : num;
    i128 q = a / den;
    const i128 twice = 2 * (a % den);
    // Doubling the remainder avoids a fraction. Above half always rounds up. Exactly half rounds
    // up when halfUp is set, and otherwise only when q is odd. Example: 5/2 gives q=2 and
    // twice=2=den, so 3 half up and 2 half to even. For 7/2 both give 4.
    if (twice > den || (twice == den && (halfUp || (q % 2) != 0)))
        ++q;
    const i128 kop = negative ? -q : q;
    // The quotient counts kopecks, and one kopeck is 100 raw.
    return Amount::fromRaw(std::int64_t(kop * 100));
}

// a × b to kopecks (raws are ten-thousandths: the product is in 10^-8).
Amount ProductKopecks(const Amount& a, const Amount& b, bool halfUp)
{
    // The raw product is in 10^-8; dividing by 10^6 leaves kopecks. Example: 2 × 1.255 has raws
    // 20000 and 12550, product 251000000, giving 251 kopecks, which is 2.51.
    return Kopecks(i128(a.raw()) * b.raw(), i128(1000000), halfUp);
}

// a × b / c to kopecks.
Amount RatioKopecks(const Amount& a, const Amount& b, const Amount& c, bool halfUp)
{
    // A zero divisor gives zero rather than a division.
    if (c.isZero())
        return {};
    // The product in 10^-8 is divided by c in 10^-4 times 100, which leaves kopecks. Example: 1.00
    // × 20 / 120 is 2×10^9 / 1.2×10^8 = 16.67, rounded to 17 kopecks.
    return Kopecks(i128(a.raw()) * b.raw(), i128(c.raw()) * 100, halfUp);
}

// Rounds num/den to the nearest integer with halves away from zero, since (2a+b)/(2b) is floor(a/b
// + 1/2). Example: 5/2 gives 12/4 = 3, and 7/2 gives 16/4 = 4.
i128 HalfUpDivide(i128 num, i128 den)
{
    const bool negative = (num < 0) != (den < 0);
    const i128 a = num < 0 ? -num : num;
    const i128 b = den < 0 ? -den : den;
    const i128 q = (2 * a + b) / (2 * b);
    return negative ? -q : q;
}

// Amount text with thousands grouped, as the text box prints it.
QString Money(const Amount& a) { return GroupThousands(a.toText()); }

// Takes a month from 1 to 12. The lowercase names go into the month-total and depreciation texts
// of the book.
QString MonthName(int month)
{
    static const char* const names[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return QString::fromUtf8(names[month - 1]);
}

// The query must select id, date, number, text and amount as its first five columns. A sixth
// column, the client id, is read only when withClient is set.
QList<LedgerInput> ReadLedger(Database& db, const QString& sql, const QVariantList& params, bool withClient = false)
{
    QList<LedgerInput> rows;
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
        LedgerInput r;
        r.id = q.value(0).toInt();
        r.date = q.value(1).toDate();
        r.number = q.value(2).toString();
        r.text = q.value(3).toString();
        r.amount = AmountValue(q.value(4));
        if (withClient)
            r.clientId = q.value(5).toInt();
        rows.append(r);
    }
    return rows;
}

// Sums read grouped by month into a 12-month array.
void ReadMonthly(Database& db, const QString& sql, const QVariantList& params, MonthAmounts& into)
{
    // Each row is a month and a sum. Sums are added to what `into` already holds, so several
    // queries can feed one array. A month outside 1 to 12, such as one from a NULL date, is
    // skipped.
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
        const int m = q.value(0).toInt();
        if (m >= 1 && m <= 12)
            into[m - 1] += AmountValue(q.value(1));
    }
}

} // namespace

// Raws are ten-thousandths; every step rounds half away from zero to kopecks, as the
// server's ROUND does.
Amount SaleOutputNds(const Amount& cena, const Amount& kol, const Amount& nds)
{
    // A zero quantity returns zero, which also keeps the unit-price division below from dividing
    // by zero.
    if (kol.isZero())
        return {};
    const i128 gross = i128(cena.raw()) * kol.raw(); // 10^-8
    // NDS contained in the gross value, gross × rate / (100 + rate), comes out in kopecks. The
    // scale factors reduce to 10^14 over 10^12 times 100.
    const i128 vatIn = HalfUpDivide(gross * nds.raw() * 100, i128(100000000) * (1000000 + nds.raw()));
    // The net value goes back to 10^-8 by multiplying kopecks by 10^6.
    const i128 net = gross - vatIn * 1000000;                      // 10^-8
    // Net unit price in kopecks. Output NDS is then charged on unit × quantity, so the result can
    // differ from vatIn by the unit rounding. Example: cena 12.00, kol 1, nds 20 gives vatIn 200,
    // net 10.00, unit 1000, and out 200 kopecks, which is 2.00.
    const i128 unit = HalfUpDivide(net, i128(kol.raw()) * 100);    // kopecks
    const i128 out = HalfUpDivide(unit * kol.raw() * nds.raw(), i128(10000000000LL));
    return Amount::fromRaw(std::int64_t(out * 100));
}

// stoim × kolvo × nds / 100 rounded half away from zero to kopecks. Example: 10.00 × 3 × 20 gives
// 6×10^14 / 10^12 = 600 kopecks, which is 6.00.
Amount WaybillLineInputNds(const Amount& stoim, const Amount& kolvo, const Amount& nds)
{
    const i128 kop = HalfUpDivide(i128(stoim.raw()) * kolvo.raw() * nds.raw(), i128(1000000000000LL));
    return Amount::fromRaw(std::int64_t(kop * 100));
}

// ---------------------------------------------------------------- reading

TaxOptions TaxOptionsOf(const Settings& settings)
{
    TaxOptions o;
    o.noVat = settings.boolValue(SettingKey::NoVat);
    o.withoutPension = settings.boolValue(SettingKey::KudirWithoutPension);
    // This rate is the fallback in LoadTaxInputs for a quarter end that has no dated rate.
    o.defaultRate = RatesFromSettings(settings).nalogYrid;
    return o;
}

// Every range is half-open, from 1 January of `year` up to but not including 1 January of the next
// year.
TaxInputs LoadTaxInputs(Database& db, int year, const TaxOptions& options)
{
    TaxInputs in;
    in.year = year;
    in.options = options;
    const QDate from = YearStart(year);
    const QDate to = YearStart(year + 1);
    const QDate prevFrom = YearStart(year - 1);

    // One snapshot for every figure: another workstation's sale or payment committed while
    // the books are read lands either wholly in them or not at all.
    db.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    Transaction tx(db); // the snapshot is taken by the first read below

    {
        // The previous year's kn_tov rows. Their count tells GoodsWithCarryOver whether that book
        // was ever stored, and CalcGoodsBook carries their oplata less rashod into this year.
        QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*), IFNULL(SUM(oplata),0), IFNULL(SUM(rashod),0) "
                                             "FROM kn_tov WHERE god=?"),
                              {year - 1});
        if (q.next()) {
            in.previousBookRows = q.value(0).toInt();
            in.previousOplata = AmountValue(q.value(1));
            in.previousRashod = AmountValue(q.value(2));
        }
        // Previous-year waybills together with a missing stored book trigger the carry-over
        // question.
        in.previousYearHasWaybills =
            db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM ttnsp WHERE date>=? AND date<?)"), {prevFrom, from})
                .toInt() != 0;
    }

    // Goods lines: those of earlier years still in stock on 1 January, then the year's.
    QHash<int, GoodsLineInput*> byId;
    // Both goods queries select their columns in this order. The tenth column is the quantity sold
    // before the year, and the year's query selects 0 for it.
    auto readLine = [](const QSqlQuery& q) {
        GoodsLineInput l;
        l.goodsId = q.value(0).toInt();
        l.waybillId = q.value(1).toInt();
        l.waybillNumber = q.value(2).toString();
        l.waybillDate = q.value(3).toDate();
        l.name = q.value(4).toString();
        l.quantity = AmountValue(q.value(5));
        l.stoim = AmountValue(q.value(6));
        l.cena = AmountValue(q.value(7));
        l.nds = AmountValue(q.value(8));
        l.soldBefore = AmountValue(q.value(9));
        return l;
    };
    {
        // Still in stock on 1 January: sold before the year less than received (the sum per
        // line comes from the index on goods, date and quantity alone).
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT ttn.id, ttnsp.id, ttnsp.ttn, ttnsp.date, ttn.naim, ttn.kolvo, ttn.stoim, ttn.cena, "
                           "ttn.nds, p.kol FROM (SELECT ttn.id, (SELECT IFNULL(SUM(prodal.kol),0) FROM prodal "
                           "WHERE prodal.id_ttn=ttn.id AND prodal.dateprod<?) AS kol FROM ttn JOIN ttnsp ON ttn.idsp=ttnsp.id "
                           "WHERE ttnsp.date<?) p JOIN ttn ON ttn.id=p.id JOIN ttnsp ON ttn.idsp=ttnsp.id "
                           "WHERE ttn.kolvo>p.kol ORDER BY ttnsp.date, ttnsp.id, ttn.id"),
            {from, from});
        while (q.next())
            in.earlierLines.append(readLine(q));
    }
    {
        // Sorting by waybill date, waybill id and line id keeps a waybill's lines together.
        // CalcGoodsBook needs that to give the waybill's payments to its first line only.
        QSqlQuery q = db.exec(QStringLiteral("SELECT ttn.id, ttnsp.id, ttnsp.ttn, ttnsp.date, ttn.naim, ttn.kolvo, "
                                             "ttn.stoim, ttn.cena, ttn.nds, 0 FROM ttn JOIN ttnsp ON ttn.idsp=ttnsp.id "
                                             "WHERE ttnsp.date>=? AND ttnsp.date<? ORDER BY ttnsp.date, ttnsp.id, ttn.id"),
                              {from, to});
        while (q.next())
            in.yearLines.append(readLine(q));
    }
    // Pointers are taken only after both lists are filled, because appending to a QList can move
    // its items. Neither list grows after this, so the pointers stay valid while the records are
    // read.
    for (GoodsLineInput& l : in.earlierLines)
        byId.insert(l.goodsId, &l);
    for (GoodsLineInput& l : in.yearLines)
        byId.insert(l.goodsId, &l);
    {
        // Records of the year by line, kind, month and quantity: the quantities of the book of
        // goods, and the output NDS, which is rounded per record.
        QSqlQuery q = db.exec(QStringLiteral("SELECT id_ttn, typeprod=5, MONTH(dateprod), kol, COUNT(*) FROM prodal "
                                             "WHERE dateprod>=? AND dateprod<? GROUP BY id_ttn, typeprod=5, MONTH(dateprod), kol"),
                              {from, to});
        // Each group stands for `count` records of the same quantity. SaleOutputNds times count
        // therefore equals rounding every record alone, with far fewer rows returned.
        while (q.next()) {
            GoodsLineInput* l = byId.value(q.value(0).toInt());
            const int m = q.value(2).toInt();
            if (!l || m < 1 || m > 12)
                continue; // a record of a line sold out before the year: it cannot be in stock
            const bool writeOff = q.value(1).toInt() != 0;
            const Amount kol = AmountValue(q.value(3));
            const qint64 count = q.value(4).toLongLong();
            (writeOff ? l->writtenOff : l->sold)[m - 1] += kol * count;
            if (!writeOff && !options.noVat) // a write-off (kind 5) is no sale: no output NDS
                in.ndsOutGoods[m - 1] += SaleOutputNds(l->cena, kol, l->nds) * count;
        }
    }
    {
        // Payments are summed per waybill of the year, chosen by the waybill's date, not the
        // payment's.
        QSqlQuery q = db.exec(QStringLiteral("SELECT ttn_pay.id_ttnsp, SUM(ttn_pay.summa) FROM ttn_pay "
                                             "JOIN ttnsp ON ttnsp.id=ttn_pay.id_ttnsp WHERE ttnsp.date>=? AND ttnsp.date<? "
                                             "GROUP BY ttn_pay.id_ttnsp"),
                              {from, to});
        while (q.next())
            in.waybillPayments.append({q.value(0).toInt(), AmountValue(q.value(1))});
    }

    // The book of income and expenses.
    in.outgoingPayments = ReadLedger(
        db,
        QStringLiteral("SELECT v.id, v.date, v.nomer, v.komment, v.summa FROM vipiski v WHERE v.type=1 AND v.status=1 "
                       "AND v.date>=? AND v.date<? AND NOT EXISTS(SELECT 1 FROM ttn_pay WHERE ttn_pay.id_vipiski=v.id) "
                       "AND NOT EXISTS(SELECT 1 FROM rashodi_pay WHERE rashodi_pay.id_vipiski=v.id) ORDER BY v.date, v.id"),
        {from, to});
    // The outgoing statements above skip those tied to a waybill or expense payment. Expenses
    // enter here instead, by their dateoplati.
    in.paidExpenses = ReadLedger(db,
                                 QStringLiteral("SELECT id, dateoplati, nom, dopinf, summa FROM rashodi WHERE status=1 "
                                                "AND dateoplati>=? AND dateoplati<? ORDER BY dateoplati, id"),
                                 {from, to});
    // Incoming statements of the year, filtered on type and status as the query states.
    in.incomePayments = ReadLedger(db,
                                   QStringLiteral("SELECT id, date, nomer, komment, summa FROM vipiski WHERE type=2 "
                                                  "AND status=2 AND date>=? AND date<? ORDER BY date, id"),
                                   {from, to});
    // Paid orders carry empty number and text columns. The client id comes sixth, so withClient is
    // set.
    in.paidOrders = ReadLedger(db,
                               QStringLiteral("SELECT zakazi.id, zakazi.dateoplati, '', '', zakazi.stoim, klients.id "
                                              "FROM zakazi JOIN klients ON zakazi.id_klients=klients.id "
                                              "WHERE zakazi.status=3 AND klients.type_client=2 AND zakazi.dateoplati>=? "
                                              "AND zakazi.dateoplati<? ORDER BY zakazi.dateoplati, zakazi.id"),
                               {from, to}, true);

    // With noVat, a consumable is valued at stoim with its NDS added; otherwise at stoim alone.
    // The server rounds each record to kopecks before summing.
    const QString lineValue = options.noVat ? QStringLiteral("ROUND(((ttn.stoim*ttn.nds/100)+ttn.stoim)*prodal.kol,2)")
                                            : QStringLiteral("ROUND(ttn.stoim*prodal.kol,2)");
    ReadMonthly(db,
                QStringLiteral("SELECT MONTH(prodal.dateprod), SUM(%1) FROM materialy JOIN prodal ON materialy.id_prodal=prodal.id "
                               "JOIN ttn ON prodal.id_ttn=ttn.id WHERE prodal.dateprod>=? AND prodal.dateprod<? "
                               "GROUP BY MONTH(prodal.dateprod)")
                    .arg(lineValue),
                {from, to}, in.consumables);

    {
        // Starts at 1 December of the year before because CalcTax's withheld-tax window reaches
        // into that month. The book's payroll uses only dates in the year.
        QSqlQuery q = db.exec(QStringLiteral("SELECT date_zp, SUM(summa), SUM(pens), SUM(nalog) FROM zarplata "
                                             "WHERE date_zp>=? AND date_zp<? GROUP BY date_zp ORDER BY date_zp"),
                              {QDate(year - 1, 12, 1), to});
        while (q.next())
            in.pay.append({q.value(0).toDate(), AmountValue(q.value(1)), AmountValue(q.value(2)), AmountValue(q.value(3))});
    }
    {
        // Assets whose last month, put into service plus srok_mes − 1 months, is on or after 1
        // January, and that were put into service before the year ends: every asset that may
        // depreciate in some month of the year.
        QSqlQuery q = db.exec(QStringLiteral("SELECT osn_sredstva.id, ttn.stoim, ttn.nds, osn_sredstva.date_vvod, "
                                             "osn_sredstva.srok_mes FROM ttn JOIN osn_sredstva ON ttn.id=osn_sredstva.id_ttn "
                                             "WHERE (osn_sredstva.date_vvod + INTERVAL osn_sredstva.srok_mes-1 MONTH)>=? "
                                             "AND osn_sredstva.date_vvod<? ORDER BY osn_sredstva.id"),
                              {from, to});
        while (q.next())
            in.assets.append({q.value(0).toInt(), AmountValue(q.value(1)), AmountValue(q.value(2)), q.value(3).toDate(),
                              q.value(4).toInt()});
    }

    // For a business without NDS the four NDS arrays are left as they are.
    if (!options.noVat) {
        // Input NDS is booked in the month of the waybill date, rounded per line.
        for (const GoodsLineInput& l : in.yearLines) // input NDS of the year's waybills
            in.ndsInWaybills[l.waybillDate.month() - 1] += WaybillLineInputNds(l.stoim, l.quantity, l.nds);
        // Output NDS of orders is the part contained in each rabota value, rounded per row and
        // booked by order date.
        ReadMonthly(db,
                    QStringLiteral("SELECT MONTH(zakazi.datezak), SUM(ROUND((rabota.stoim*rabota.kolvo)*rabota.nds/"
                                   "(100+rabota.nds),2)) FROM zakazi JOIN rabota ON zakazi.id=rabota.id_zak "
                                   "WHERE zakazi.datezak>=? AND zakazi.datezak<? GROUP BY MONTH(zakazi.datezak)"),
                    {from, to}, in.ndsOutOrders);
        // Input NDS of expenses is the part contained in summa, rounded per row and booked by the
        // expense date.
        ReadMonthly(db,
                    QStringLiteral("SELECT MONTH(date), SUM(ROUND(summa*nds/(100+nds),2)) FROM rashodi "
                                   "WHERE date>=? AND date<? GROUP BY MONTH(date)"),
                    {from, to}, in.ndsInExpenses);
    }

    // The rate in force at each quarter's end: an old year keeps the rate it had.
    const DatedRates rates = LoadDatedRates(db);
    PayRates fallback;
    fallback.nalogYrid = options.defaultRate;
    // Each quarter's last day: for q=0, 1 March plus one month is 1 April, less one day is 31
    // March. The fallback is used where no dated rate applies.
    for (int q = 0; q < 4; ++q)
        in.rates[q] = rates.at(QDate(year, 3 * q + 3, 1).addMonths(1).addDays(-1), fallback).nalogYrid;

    {
        // Read inside the same snapshot; RunTaxBooks uses these when nothing is stored.
        QSqlQuery q = db.exec(QStringLiteral("SELECT kvartal, nalog FROM nalogi WHERE god=? ORDER BY kvartal, id"), {year});
        while (q.next())
            in.storedTaxes.append({q.value(0).toInt(), AmountValue(q.value(1))});
    }
    // Ends the read-only transaction. Nothing was written, so the commit only releases the
    // snapshot.
    tx.commit();
    return in;
}

// ---------------------------------------------------------------- the book of goods

GoodsBook CalcGoodsBook(const TaxInputs& in)
{
    GoodsBook b;
    b.year = in.year;
    // Only a positive excess of the previous year's oplata over its rashod carries over, and it
    // opens the first quarter's oplata.
    if (in.previousRashod < in.previousOplata)
        b.carryOver = in.previousOplata - in.previousRashod;
    b.oplata[0] = b.carryOver;

    QHash<int, Amount> payments;
    for (const auto& [waybill, sum] : in.waybillPayments)
        payments[waybill] += sum;

    // `lastWaybill` is the caller's marker of the previous year line's waybill, so it must keep
    // its value across calls in list order.
    auto fold = [&](const GoodsLineInput& l, bool earlier, int& lastWaybill) {
        GoodsBookLine o;
        o.goodsId = l.goodsId;
        o.waybillId = l.waybillId;
        o.waybillNumber = l.waybillNumber;
        o.waybillDate = l.waybillDate;
        o.name = l.name;
        o.earlier = earlier;
        Amount s = l.stoim;
        Amount c = l.cena;
        const Amount r = l.nds;
        // Earlier years' lines half to even, the year's half away from zero, as the books
        // were always kept.
        const bool halfUp = !earlier;
        // Without NDS, the purchase value s is raised by its NDS. A payer's retail c is instead
        // reduced by the NDS inside it. Example at 20: c 12.00 loses 2.00 to become 10.00, and s
        // 10.00 gains 2.00 to become 12.00.
        if (in.options.noVat)
            s = s + RatioKopecks(s, r, Amount::fromInt(100), halfUp);
        else
            c = c - RatioKopecks(c, r, r + Amount::fromInt(100), halfUp);
        o.price = s;
        o.retail = c;

        Amount stock;
        // An earlier line opens with what remained on 1 January, valued at the purchase value.
        if (earlier) {
            o.openingQty = l.quantity - l.soldBefore;
            o.openingValue = ProductKopecks(o.openingQty, s, false);
            stock = o.openingQty;
        }
        // Earlier lines get −1, so no quarter shows them as received.
        const int receivedQuarter = earlier ? -1 : QuarterIndexOfMonth(l.waybillDate.month());
        for (int q = 0; q < 4; ++q) {
            GoodsQuarter& gq = o.quarters[q];
            if (q == receivedQuarter) {
                gq.receivedQty = l.quantity;
                gq.receivedValue = ProductKopecks(l.quantity, s, false);
                stock += l.quantity;
                // The first line of each waybill carries the waybill's payments.
                if (l.waybillId != lastWaybill) {
                    gq.paid = payments.value(l.waybillId);
                    b.oplata[q] += gq.paid;
                }
            }
            Amount spisano, prodano;
            for (int m = 3 * q; m < 3 * q + 3; ++m) {
                spisano += l.writtenOff[m];
                prodano += l.sold[m];
            }
            // Written-off goods reduce the quarter's oplata by their purchase value.
            if (!spisano.isZero()) {
                gq.writtenOffQty = spisano;
                gq.writtenOffValue = ProductKopecks(spisano, s, false);
                b.oplata[q] -= gq.writtenOffValue;
            }
            // A sale gives income at the retail value and expense at the purchase value of the
            // same quantity.
            if (!prodano.isZero()) {
                gq.soldQty = prodano;
                gq.income = ProductKopecks(prodano, c, false);
                gq.expense = ProductKopecks(prodano, s, false);
                b.dohod[q] += gq.income;
                b.rashod[q] += gq.expense;
            }
            // The closing stock of one quarter is where the next starts. It is valued at s, half
            // to even like every ProductKopecks call here.
            stock = stock - spisano - prodano;
            gq.closingQty = stock;
            gq.closingValue = ProductKopecks(stock, s, false);
        }
        if (!earlier)
            lastWaybill = l.waybillId;
        b.lines.append(o);
    };
    // Earlier lines never record receipts, so this marker is never read or changed.
    int none = -1;
    for (const GoodsLineInput& l : in.earlierLines)
        fold(l, true, none);
    int lastWaybill = -1;
    for (const GoodsLineInput& l : in.yearLines)
        fold(l, false, lastWaybill);
    return b;
}

// ---------------------------------------------------------------- the tax

TaxResult CalcTax(const TaxInputs& in, const GoodsBook& goods, const QList<StoredTaxRow>& stored, int quarter,
                  const QDate& today)
{
    TaxResult t;
    t.year = in.year;
    // Quarters outside 1 to 4 are pinned to the nearest end.
    t.quarter = std::clamp(quarter, 1, 4);
    const int Q = t.quarter;
    const bool payer = !in.options.noVat;

    QuarterAmounts tax{};
    // Stored taxes are used only when all four rows exist; otherwise every quarter up to Q is
    // computed.
    if (stored.size() == 4)
        for (const StoredTaxRow& r : stored)
            if (r.quarter >= 1 && r.quarter <= 4)
                tax[r.quarter - 1] = r.tax;
    tax[Q - 1] = Amount(); // the chosen quarter is always computed afresh

    // Entries of the book, month by month.
    std::array<QList<KudirRow>, 12> entries;
    // Entries dated outside the year, or with an invalid date, are left out of the book.
    auto add = [&](const LedgerInput& r, KudirRow row) {
        const int m = r.date.month();
        if (r.date.year() != in.year || m < 1)
            return;
        row.month = m;
        row.date = r.date.toString(DateFormat);
        entries[m - 1].append(row);
    };
    // Income payments go to col6 and monthI, paid orders to col4 and monthD, and both expense
    // kinds to col9 and monthE.
    for (const LedgerInput& r : in.incomePayments) {
        KudirRow row;
        row.document = TaxTexts::PaymentDocument.arg(r.number, r.date.toString(DateFormat));
        row.content = r.text;
        row.col6 = r.amount;
        add(r, row);
        t.monthI[r.date.month() - 1] += r.amount;
    }
    for (const LedgerInput& r : in.paidOrders) {
        KudirRow row;
        row.document = TaxTexts::OrderDocument.arg(r.clientId).arg(r.id);
        row.content = TaxTexts::OrderContent;
        row.col4 = r.amount;
        add(r, row);
        t.monthD[r.date.month() - 1] += r.amount;
    }
    for (const LedgerInput& r : in.outgoingPayments) {
        KudirRow row;
        row.document = TaxTexts::PaymentDocument.arg(r.number, r.date.toString(DateFormat));
        row.content = r.text;
        row.col9 = r.amount;
        add(r, row);
        t.monthE[r.date.month() - 1] += r.amount;
    }
    for (const LedgerInput& r : in.paidExpenses) {
        KudirRow row;
        row.document = TaxTexts::ExpenseDocument.arg(r.number);
        row.content = r.text;
        row.col9 = r.amount;
        add(r, row);
        t.monthE[r.date.month() - 1] += r.amount;
    }
    // A stable sort by date keeps the fill order within a day: income, then orders, outgoing
    // payments and expenses.
    for (QList<KudirRow>& list : entries)
        std::stable_sort(list.begin(), list.end(), [](const KudirRow& a, const KudirRow& b) {
            return QDate::fromString(a.date, DateFormat) < QDate::fromString(b.date, DateFormat);
        });

    // Quarter-end components.
    Amount cumOplata, cumRashod, goodsBefore;
    for (int q = 0; q < 4; ++q) {
        TaxQuarter& tq = t.quarters[q];
        const int last = 3 * q + 2; // index of the quarter's last month
        cumOplata += goods.oplata[q];
        cumRashod += goods.rashod[q];
        tq.goodsIncome = goods.dohod[q];
        // Goods count as an expense only as far as they are both paid and sold, cumulatively since
        // January, less what earlier quarters already took. Example: Q1 oplata 100 and rashod 60
        // give 60. Q2 oplata 0 and rashod 70 give min(100, 130) − 60 = 40.
        tq.goods = std::min(cumOplata, cumRashod) - goodsBefore;
        goodsBefore += tq.goods;
        t.monthD[last] += tq.goodsIncome;
        t.monthE[last] += tq.goods;

        Amount items;
        for (int m = 3 * q; m < 3 * q + 3; ++m)
            items += in.consumables[m];
        // Consumables, payroll and depreciation enter only when positive, and are booked in the
        // quarter's last month.
        if (items > Amount()) {
            tq.consumables = items;
            t.monthE[last] += items;
        }

        Amount pay;
        for (const PayInput& p : in.pay)
            if (p.date.year() == in.year && QuarterIndexOfMonth(p.date.month()) == q)
                pay += in.options.withoutPension ? p.summa - p.pens : p.summa;
        if (pay > Amount()) {
            tq.payroll = pay;
            t.monthE[last] += pay;
        }

        Amount depreciation;
        for (int k = 0; k < 3; ++k) {
            const QDate monthStart(in.year, 3 * q + k + 1, 1);
            Amount month;
            for (const FixedAssetInput& a : in.assets) {
                // Months since the month of putting into service, 0 for that month itself.
                // Example: November of the year before, seen from February, gives 1×12 + 2 − 11 =
                // 3.
                const int index = (monthStart.year() - a.putIntoService.year()) * 12 + monthStart.month() -
                                  a.putIntoService.month();
                month += ShareOfMonth(AssetValue(a.stoim, a.nds, in.options.noVat), a.termMonths, index);
            }
            tq.depreciation[k] = month;
            depreciation += month;
        }
        if (depreciation > Amount())
            t.monthE[last] += depreciation;
        else
            tq.depreciation = {};

        if (payer) {
            Amount n;
            for (int m = 3 * q; m < 3 * q + 3; ++m)
                n += in.ndsOutGoods[m] - in.ndsInWaybills[m] + in.ndsOutOrders[m] - in.ndsInExpenses[m];
            // Output less input NDS for the quarter, never below zero, counted as an expense.
            tq.nds = std::max(n, Amount());
            t.monthE[last] += tq.nds;
        }
        tq.rate = in.rates[q];
        for (int m = 3 * q; m < 3 * q + 3; ++m) {
            // Quarter income includes the goods income added to its last month above.
            tq.income += t.monthI[m] + t.monthD[m];
            tq.expenses += t.monthE[m];
        }
    }

    // The tax, cumulative since January.
    Amount income, expenses;
    for (int q = 0; q < Q; ++q) {
        TaxQuarter& tq = t.quarters[q];
        income += tq.income;
        expenses += tq.expenses;
        tq.cumulativeIncome = income;
        tq.cumulativeExpenses = expenses;
        // rate × (cumulative income − expenses) / 100, rounded half up.
        tq.cumulativeTax = RatioKopecks(tq.rate, income - expenses, Amount::fromInt(100), true);
        // A quarter with a zero tax, whether missing, chosen or stored as zero, takes the
        // cumulative tax less the earlier quarters' taxes, never below zero. Example: a cumulative
        // tax of 500.00 after earlier taxes of 300.00 gives 200.00.
        if (tax[q].isZero()) {
            Amount before;
            for (int p = 0; p < q; ++p)
                before += tax[p];
            tax[q] = std::max(tq.cumulativeTax - before, Amount());
        }
        tq.computed = true;
    }
    for (int q = 0; q < 4; ++q) {
        TaxQuarter& tq = t.quarters[q];
        tq.tax = tax[q];
        // A quarter's tax stays as declared once the 21st of the following month has come.
        const QDate deadline = QDate(in.year, 3 * q + 1, 21).addMonths(3);
        tq.writable = tq.computed && (q == 3 || today < deadline);
    }
    t.income = income;
    t.expenses = expenses;

    // The book: entries, the quarter-end rows in the quarter's last month, the totals.
    QString lastDate;
    Amount y4, y6, y9;
    for (int q = 0; q < 4; ++q) {
        Amount q4, q6, q9;
        for (int m = 3 * q; m < 3 * q + 3; ++m) {
            // The month's entries are copied so the quarter-end rows can be appended without
            // changing `entries`.
            QList<KudirRow> rows = entries[m];
            for (const KudirRow& r : rows)
                lastDate = r.date;
            if (m == 3 * q + 2) {
                const TaxQuarter& tq = t.quarters[q];
                const QString qn = QString::number(q + 1);
                auto quarterRow = [&](const QString& book, const QString& content, Amount c4, Amount c9) {
                    KudirRow r;
                    r.kind = KudirRowKind::QuarterEnd;
                    r.month = m + 1;
                    r.date = lastDate;
                    r.document = book;
                    r.content = content;
                    r.col4 = c4;
                    r.col9 = c9;
                    rows.append(r);
                };
                // The goods row is written every quarter, even at zero. The other rows appear only
                // when positive, and the NDS row appears for every payer.
                quarterRow(TaxTexts::GoodsBookName, TaxTexts::GoodsBookContent.arg(qn), tq.goodsIncome, tq.goods);
                if (tq.consumables > Amount())
                    quarterRow(TaxTexts::ItemsBookName, TaxTexts::ItemsBookContent.arg(qn), {}, tq.consumables);
                if (tq.payroll > Amount())
                    quarterRow(TaxTexts::PayCards + (in.options.withoutPension ? TaxTexts::PayCardsWithoutPension : QString()),
                               TaxTexts::PayContent.arg(qn), {}, tq.payroll);
                for (int k = 0; k < 3; ++k)
                    if (tq.depreciation[k] > Amount())
                        quarterRow(TaxTexts::AssetsBookName, TaxTexts::AssetsContent.arg(MonthName(3 * q + k + 1)), {},
                                   tq.depreciation[k]);
                if (payer)
                    quarterRow(TaxTexts::NdsBookName, TaxTexts::NdsContent.arg(qn), {}, tq.nds);
            }
            Amount m4, m6, m9;
            for (const KudirRow& r : rows) {
                m4 += r.col4;
                m6 += r.col6;
                m9 += r.col9;
            }
            t.book += rows;
            KudirRow total;
            total.kind = KudirRowKind::MonthTotal;
            total.month = m + 1;
            total.date = TaxTexts::MonthTotal.arg(MonthName(m + 1));
            total.col4 = m4;
            total.col6 = m6;
            total.col9 = m9;
            t.book.append(total);
            q4 += m4;
            q6 += m6;
            q9 += m9;
        }
        y4 += q4;
        y6 += q6;
        y9 += q9;
        KudirRow qt;
        qt.kind = KudirRowKind::QuarterTotal;
        qt.month = 3 * q + 3;
        qt.date = TaxTexts::QuarterTotal.arg(q + 1);
        qt.col4 = q4;
        qt.col6 = q6;
        qt.col9 = q9;
        t.book.append(qt);
        // After each quarter total comes a year-to-date total of the running column sums.
        KudirRow yt = qt;
        yt.kind = KudirRowKind::YearTotal;
        yt.date = TaxTexts::YearTotal;
        yt.col4 = y4;
        yt.col6 = y6;
        yt.col9 = y9;
        t.book.append(yt);
    }

    // Pay: the income tax withheld from 1 December of the year before (exclusive) to the
    // 20th of the quarter's second month, and the pay accrued since January.
    const QDate withheldTo(in.year, 3 * Q - 1, 20);
    for (const PayInput& p : in.pay) {
        // Strictly after 1 December, so a row dated 1 December of the year before is not counted.
        if (p.date > QDate(in.year - 1, 12, 1) && p.date <= withheldTo)
            t.withheldIncomeTax += p.nalog;
        if (p.date.year() == in.year && QuarterIndexOfMonth(p.date.month()) < Q)
            t.accruedPay += p.summa;
    }

    const TaxQuarter& tq = t.quarters[Q - 1];
    t.textBox << TaxTexts::QuarterIncome.arg(Money(tq.income)) << TaxTexts::QuarterExpenses.arg(Money(tq.expenses));
    if (payer)
        t.textBox << TaxTexts::QuarterNds.arg(Money(tq.nds));
    const Amount zero;
    // Negative cumulative income, expenses or profit are printed as zero in the declaration lines.
    t.textBox << QString() << TaxTexts::Declaration << TaxTexts::Line1.arg(Money(std::max(income, zero)))
              << TaxTexts::Line34.arg(Money(std::max(expenses, zero)))
              << TaxTexts::Line4.arg(Money(std::max(income - expenses, zero))) << TaxTexts::Line9.arg(Money(tq.tax))
              << TaxTexts::Separator << TaxTexts::Line23.arg(Money(t.withheldIncomeTax))
              << TaxTexts::Line5.arg(Money(t.accruedPay));
    return t;
}

// ---------------------------------------------------------------- stores

namespace {

// One row per quarter. A row that clashes on a key is updated in place, so a rerun overwrites the
// year's figures.
void UpsertGoodsRows(Database& db, const GoodsBook& goods)
{
    for (int q = 0; q < 4; ++q)
        db.exec(QStringLiteral("INSERT INTO kn_tov (god,kvartal,oplata,dohod,rashod) VALUES (?,?,?,?,?) "
                               "ON DUPLICATE KEY UPDATE oplata=VALUES(oplata), dohod=VALUES(dohod), rashod=VALUES(rashod)"),
                {goods.year, q + 1, goods.oplata[q].toPlainText(2), goods.dohod[q].toPlainText(2),
                 goods.rashod[q].toPlainText(2)});
}

} // namespace

void StoreGoodsBook(Database& db, const GoodsBook& goods)
{
    // The goods rows go into a transaction of their own.
    RunInTransaction(db, [&] { UpsertGoodsRows(db, goods); });
}

TaxResult StoreTax(Database& db, const TaxInputs& in, const GoodsBook& goods, int quarter, const Clock& serverClock)
{
    TaxResult result;
    // Read committed: the stored taxes read under the lock are the latest committed ones.
    RunInTransaction(db, Isolation::ReadCommitted, [&] {
        UpsertGoodsRows(db, goods);
        QList<StoredTaxRow> stored;
        // FOR UPDATE locks the year's nalogi rows until commit, so the taxes CalcTax builds on
        // cannot change before they are written.
        QSqlQuery q = db.exec(QStringLiteral("SELECT kvartal, nalog FROM nalogi WHERE god=? ORDER BY kvartal, id FOR UPDATE"),
                              {in.year});
        QList<int> present;
        while (q.next()) {
            stored.append({q.value(0).toInt(), AmountValue(q.value(1))});
            present << q.value(0).toInt();
        }
        const QDate today = serverClock.today();
        result = CalcTax(in, goods, stored, quarter, today);
        const bool complete = stored.size() == 4;
        for (int k = 0; k < 4; ++k) {
            const TaxQuarter& tq = result.quarters[k];
            // With fewer than four rows, every quarter is inserted or overwritten. Otherwise only
            // the quarters CalcTax marks writable are updated.
            if (!complete || !present.contains(k + 1))
                db.exec(QStringLiteral("INSERT INTO nalogi (god,kvartal,nalog) VALUES (?,?,?) "
                                       "ON DUPLICATE KEY UPDATE nalog=VALUES(nalog)"),
                        {in.year, k + 1, tq.tax.toPlainText(2)});
            else if (tq.writable)
                db.exec(QStringLiteral("UPDATE nalogi SET nalog=? WHERE god=? AND kvartal=?"),
                        {tq.tax.toPlainText(2), in.year, k + 1});
        }
    });
    return result;
}

namespace {

struct GoodsStep {
    TaxInputs in;
    GoodsBook goods;
};

// The year's inputs and book of goods; a previous year with waybills but no book is offered
// to be computed first (and stored with `store`), so that its unsold value carries over.
GoodsStep GoodsWithCarryOver(Database& db, Interaction& ui, int year, const TaxOptions& options, bool store)
{
    GoodsStep step;
    {
        WaitScope wait(ui, TaxTexts::GoodsProgress);
        step.in = LoadTaxInputs(db, year, options);
    }
    if (step.in.previousBookRows == 0 && step.in.previousYearHasWaybills &&
        ui.yesNo(TaxTexts::QuestionTitle, TaxTexts::CarryOverQuestion.arg(year - 1))) {
        const GoodsStep previous = GoodsWithCarryOver(db, ui, year - 1, options, store);
        // Without `store`, the previous year's book is used only in memory.
        if (store)
            StoreGoodsBook(db, previous.goods);
        Amount oplata, rashod;
        for (int q = 0; q < 4; ++q) {
            oplata += previous.goods.oplata[q];
            rashod += previous.goods.rashod[q];
        }
        step.in.previousBookRows = 4;
        step.in.previousOplata = oplata;
        step.in.previousRashod = rashod;
    }
    step.goods = CalcGoodsBook(step.in);
    return step;
}

} // namespace

TaxRun RunTaxBooks(Database& db, Interaction& ui, const Clock& serverClock, int year, int quarter,
                   const TaxOptions& options, bool store)
{
    GoodsStep step = GoodsWithCarryOver(db, ui, year, options, store);
    TaxRun run;
    run.goods = std::move(step.goods);
    WaitScope wait(ui, TaxTexts::TaxProgress);
    // Storing reads the taxes under lock. Otherwise the taxes from the input snapshot are used,
    // with today taken from the server clock.
    if (store)
        run.tax = StoreTax(db, step.in, run.goods, quarter, serverClock);
    else
        run.tax = CalcTax(step.in, run.goods, step.in.storedTaxes, quarter, serverClock.today());
    return run;
}

// ---------------------------------------------------------------- the taxes-paid window

std::optional<QuarterAmounts> LoadPaidTaxes(Database& db, int year)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT kvartal, nalog FROM nalogi WHERE god=? ORDER BY kvartal, id"), {year});
    QuarterAmounts values{};
    int rows = 0;
    while (q.next()) {
        ++rows;
        const int k = q.value(0).toInt();
        if (k >= 1 && k <= 4)
            values[k - 1] = AmountValue(q.value(1));
    }
    // Any row count other than four, even when extra rows carry quarters outside 1 to 4, is
    // reported as no complete set.
    if (rows != 4)
        return std::nullopt;
    return values;
}

QString SavePaidTaxes(Database& db, int year, const std::array<QString, 3>& typed)
{
    std::array<Amount, 3> values;
    for (int k = 0; k < 3; ++k) {
        const std::optional<Amount> a = Amount::parse(typed[k].trimmed());
        // Rejects text that does not parse or is empty after trimming. Returns the message text on
        // failure and an empty string on success.
        if (!a || typed[k].trimmed().isEmpty())
            return TaxTexts::PaidNotAmount.arg(k + 1).arg(typed[k]);
        if (a->isNegative())
            return TaxTexts::PaidNegative.arg(k + 1);
        values[k] = RoundHalfUp(*a, -2);
    }
    // UPDATE only changes existing rows: a quarter without a nalogi row gains none. All three
    // updates run in one transaction.
    RunInTransaction(db, [&] {
        for (int k = 0; k < 3; ++k)
            db.exec(QStringLiteral("UPDATE nalogi SET nalog=? WHERE god=? AND kvartal=?"),
                    {values[k].toPlainText(2), year, k + 1});
    });
    return {};
}

QString TaxHelpText(const QString& fszn, const QString& pension)
{
    // The two values fill the help text's placeholders in this order.
    return TaxTexts::HelpText.arg(fszn, pension);
}
