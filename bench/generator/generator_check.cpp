/*
 * Checks a generated database against the rules listed for GeneratedDataProblems and returns one
 * text per broken rule. Plain rules are SQL queries that list the ids of offending rows, run
 * through Problems::rows. Totals that depend on rounding are recomputed in C++ with
 * BasketLineCost, WaybillLineCost and ComputePayroll and reported through Problems::add. Each text
 * carries the count of offending rows and up to five sample ids, and the texts follow the order in
 * which GeneratedDataProblems runs the checks. The checks only read; nothing is written to the
 * database.
 */
#include "db/connection.h"
#include "generator/generator.h"
#include "warehouse/waybill_returns.h"

#include <QHash>
#include <QSqlQuery>
#include <map>

namespace {

// Rate used for a basket line whose goods row does not join.
const Amount kDefaultVat = Amount::fromInt(20);

// The remainder of a statement line after its payment links.
const char* const kRemainder =
    "(summa-IFNULL((SELECT SUM(summa) FROM korzina_pay WHERE korzina_pay.id_vipiski=vipiski.id),0)"
    "-IFNULL((SELECT SUM(summa) FROM zakazi_pay WHERE zakazi_pay.id_vipiski=vipiski.id),0)"
    "-IFNULL((SELECT SUM(summa) FROM rashodi_pay WHERE rashodi_pay.id_vipiski=vipiski.id),0)"
    "-IFNULL((SELECT SUM(summa) FROM ttn_pay WHERE ttn_pay.id_vipiski=vipiski.id),0))";

// Collects rule texts in list_, which GeneratedDataProblems returns unchanged; every text reads
// "rule: count (например ids)", so a rule broken by 12 rows shows 12 and its first five ids.
class Problems {
public:
    explicit Problems(Database& db) : db_(db) {}

    // A rule whose query lists the ids of the rows that break it.
    void rows(const QString& rule, const QString& sql)
    {
        // The query is read to its end so that count is the full number of offending rows, while
        // only the first five ids are kept as the sample.
        QSqlQuery q = db_.exec(sql);
        QStringList ids;
        int count = 0;
        while (q.next()) {
            if (++count <= 5)
                ids << q.value(0).toString();
        }
        // A rule with no offending rows adds nothing, so a database that keeps every rule gives an
        // empty list.
        if (count > 0)
            add(rule, count, ids);
    }

    // The C++ checks call this directly after counting and sampling on their own; sample is joined
    // with commas and may hold fewer entries than count.
    void add(const QString& rule, int count, const QStringList& sample)
    {
        list_ << QStringLiteral("%1: %2 (например %3)").arg(rule).arg(count).arg(sample.join(QStringLiteral(", ")));
    }

    QStringList list_;

private:
    Database& db_;
};

// Recomputes every basket total from its lines: the goods' own VAT rate, the default rate
// for lines without goods.
void checkBasketTotals(Database& db, Problems& p)
{
    // stored is the header's total and computed the running sum of its lines; vat is the header's
    // snds flag equal to 1, which selects the VAT layout in BasketLineCost.
    struct Header {
        Amount stored, computed;
        bool vat = false;
    };
    // Keyed by basket id; std::map keeps the sampled ids in ascending order.
    std::map<qint64, Header> baskets;
    QSqlQuery h = db.exec(QStringLiteral("SELECT id, stoim, snds FROM korzsp"));
    while (h.next())
        baskets[h.value(0).toLongLong()] = {AmountValue(h, 1), Amount(), h.value(2).toInt() == 1};
    // The join runs only for lines with a nonzero id_ttn, so a line with id_ttn 0, or with an id
    // that matches no ttn row, gets a null rate and falls back to kDefaultVat.
    QSqlQuery l = db.exec(QStringLiteral("SELECT k.id_korzsp, k.cena, k.kolvo, t.nds FROM korzina k "
                                         "LEFT JOIN ttn t ON k.id_ttn<>0 AND t.id=k.id_ttn"));
    while (l.next()) {
        const auto it = baskets.find(l.value(0).toLongLong());
        if (it == baskets.end())
            continue; // a line of a missing basket: the consistency check reports it
        const Amount rate = l.value(3).isNull() ? kDefaultVat : AmountValue(l, 3);
        it->second.computed += BasketLineCost(AmountValue(l, 1), AmountValue(l, 2), rate, it->second.vat);
    }
    // A basket with no lines keeps a computed total of zero and is flagged unless its stored total
    // is zero too; amounts compare exactly, so a one-cent rounding gap counts as a mismatch.
    QStringList ids;
    int count = 0;
    for (const auto& [id, b] : baskets)
        if (b.stored != b.computed && ++count <= 5)
            ids << QString::number(id);
    if (count > 0)
        p.add(QStringLiteral("Сумма корзины не равна сумме её строк"), count, ids);
}

// Follows the same pattern as the basket check: first holds the header's stoim and second sums
// WaybillLineCost over the lines, e.g. quantity 3, price 1.25, VAT 20 gives round(3.75) +
// round(0.75) = 4.50.
void checkWaybillTotals(Database& db, Problems& p)
{
    std::map<qint64, std::pair<Amount, Amount>> waybills;
    QSqlQuery h = db.exec(QStringLiteral("SELECT id, stoim FROM ttnsp"));
    while (h.next())
        waybills[h.value(0).toLongLong()].first = AmountValue(h, 1);
    QSqlQuery l = db.exec(QStringLiteral("SELECT idsp, kolvo, stoim, nds FROM ttn"));
    while (l.next()) {
        const auto it = waybills.find(l.value(0).toLongLong());
        // Lines whose idsp names no header are skipped here.
        if (it != waybills.end())
            it->second.second += WaybillLineCost(AmountValue(l, 1), AmountValue(l, 2), AmountValue(l, 3));
    }
    QStringList ids;
    int count = 0;
    for (const auto& [id, sums] : waybills)
        if (sums.first != sums.second && ++count <= 5)
            ids << QString::number(id);
    if (count > 0)
        p.add(QStringLiteral("Стоимость накладной не равна сумме её строк"), count, ids);
}

// Each section's reading grows by its takings; the day's summary row holds the sum of the
// readings and the drawer: previous balance + cash − returns − money banked, never below 0.
void checkCashBook(Database& db, Problems& p)
{
    // reading, returned, banked and balance come from the day's section-0 summary row;
    // sectionReadings and cash add up that day's other sections.
    struct Day {
        Amount reading, returned, banked, balance;
        Amount sectionReadings, cash, takings;
        bool summary = false;
    };
    std::map<QDate, Day> days;
    QHash<int, Amount> lastReading;
    QStringList ids;
    int count = 0;
    // Ordering by date and then by section lets lastReading hold each section's previous reading
    // when its next row arrives.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, kkdate, kksekc, nakonrab, nalik, beznal, vozvrat, sdanovbank, ostatok "
                                         "FROM kkassira ORDER BY kkdate, kksekc"));
    while (q.next()) {
        Day& d = days[q.value(1).toDate()];
        const int section = q.value(2).toInt();
        const Amount reading = AmountValue(q, 3);
        // Section 0 is the day's summary row and takes no part in the per-section reading chain.
        if (section == 0) {
            d.summary = true;
            d.reading = reading;
            d.returned = AmountValue(q, 6);
            d.banked = AmountValue(q, 7);
            d.balance = AmountValue(q, 8);
            continue;
        }
        const Amount taken = AmountValue(q, 4) + AmountValue(q, 5);
        // The first row of a section has nothing to compare with and is not checked; each later
        // reading must equal the previous one plus cash and cashless takings, e.g. 1000.00 +
        // 150.00 + 50.00 = 1200.00. count and ids are shared with the day loop, so the sample can
        // mix row ids and ISO dates.
        if (lastReading.contains(section) && lastReading.value(section) + taken != reading && ++count <= 5)
            ids << q.value(0).toString();
        lastReading[section] = reading;
        d.sectionReadings += reading;
        d.cash += AmountValue(q, 4);
        d.takings += taken;
    }
    bool first = true;
    Amount balance;
    // The map yields days in date order. The first day's balance is taken as given, and each later
    // balance must equal the previous one plus the day's section cash minus returns and banked
    // money, e.g. 300 + 500 − 20 − 400 = 380. A day with no summary row is flagged as well.
    for (const auto& [day, d] : days) {
        const bool bad = !d.summary || d.reading != d.sectionReadings || d.balance.isNegative() ||
                         (!first && d.balance != balance + d.cash - d.returned - d.banked);
        if (bad && ++count <= 5)
            ids << day.toString(Qt::ISODate);
        balance = d.balance;
        first = false;
    }
    if (count > 0)
        p.add(QStringLiteral("Книга кассира: показания или остаток не сходятся"), count, ids);
}

void checkPayroll(Database& db, Problems& p)
{
    QStringList ids;
    int count = 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, oklad, bolnichn, otpysk, summa, standart_vichit, social_vichit, fszn, "
                                         "nalog, pens, uderjano, tabel FROM zarplata"));
    while (q.next()) {
        // The timesheet is one text split on |, with the hours in cell 31 and the norm in cell 32;
        // a row is flagged unless it has exactly 35 cells. QStringList::value gives an empty
        // string past the end, so a short timesheet reads as 0 hours and 0 norm instead of
        // failing.
        const QStringList cells = q.value(11).toString().split(u'|');
        const int hours = cells.value(31).toInt();
        const int norm = cells.value(32).toInt();
        // The two vichit columns are summed into the deductions argument; accrued, social fund,
        // income tax and pension must match summa, fszn, nalog and pens exactly.
        const PayrollFigures f = ComputePayroll(AmountValue(q, 1), hours, norm, AmountValue(q, 2), AmountValue(q, 3),
                                                AmountValue(q, 5) + AmountValue(q, 6), AmountValue(q, 10));
        const bool bad = cells.size() != 35 || f.accrued != AmountValue(q, 4) || f.socialFund != AmountValue(q, 7) ||
                         f.incomeTax != AmountValue(q, 8) || f.pension != AmountValue(q, 9);
        if (bad && ++count <= 5)
            ids << q.value(0).toString();
    }
    if (count > 0)
        p.add(QStringLiteral("Зарплата не сходится с табелем"), count, ids);
}

} // namespace

// Runs the rules in a fixed order, so the texts come back in the same order on every run, and the
// list is empty when every rule holds.
QStringList GeneratedDataProblems(Database& db)
{
    Problems p(db);
    // A goods line's kolvo, minus what prodal sold from it and minus what baskets of status 1 or 2
    // hold of it, must not go below zero.
    p.rows(QStringLiteral("Резерв больше остатка"),
           QStringLiteral("SELECT id FROM ttn WHERE kolvo-IFNULL((SELECT SUM(kol) FROM prodal WHERE id_ttn=ttn.id),0)"
                          "-IFNULL((SELECT SUM(korzina.kolvo) FROM korzina, korzsp WHERE korzsp.id=korzina.id_korzsp "
                          "AND korzsp.status IN (1,2) AND korzina.id_ttn=ttn.id),0)<0"));
    p.rows(QStringLiteral("Продажа раньше закупки"),
           QStringLiteral("SELECT prodal.id FROM prodal, ttn, ttnsp WHERE prodal.id_ttn=ttn.id AND ttn.idsp=ttnsp.id "
                          "AND prodal.dateprod<ttnsp.date"));
    // Grouping by basket and goods line reports a basket's id once for each goods line sold from
    // it more than once.
    p.rows(QStringLiteral("Товар продан дважды в одной корзине"),
           QStringLiteral("SELECT id_korzsp FROM prodal WHERE id_korzsp<>0 GROUP BY id_korzsp, id_ttn HAVING COUNT(*)>1"));
    // Every goods line of a status-3 basket must have a prodal row for the same basket and line;
    // lines with id_ttn 0 are exempt.
    p.rows(QStringLiteral("Товар закрытой корзины не продан"),
           QStringLiteral("SELECT s.id FROM korzina k, korzsp s WHERE s.id=k.id_korzsp AND s.status=3 AND k.id_ttn<>0 "
                          "AND NOT EXISTS (SELECT 1 FROM prodal p WHERE p.id_korzsp=s.id AND p.id_ttn=k.id_ttn)"));
    p.rows(QStringLiteral("Продажа из незакрытой корзины"),
           QStringLiteral("SELECT p.id FROM prodal p, korzsp s WHERE p.id_korzsp<>0 AND s.id=p.id_korzsp AND s.status<>3"));
    checkBasketTotals(db, p);
    checkWaybillTotals(db, p);
    // IFNULL turns the sum over an order with no rabota rows into 0, so such an order must have
    // stoim 0.
    p.rows(QStringLiteral("Сумма заказа не равна сумме работ"),
           QStringLiteral("SELECT id FROM zakazi WHERE stoim<>IFNULL((SELECT SUM(stoim*kolvo) FROM rabota WHERE rabota.id_zak=zakazi.id),0)"));

    // kRemainder subtracts the sums of all four link tables from the statement line's summa; a
    // negative remainder means the links add up to more than the line.
    p.rows(QStringLiteral("Привязки больше суммы выписки"),
           QStringLiteral("SELECT id FROM vipiski WHERE ") + QLatin1String(kRemainder) + QStringLiteral("<0"));
    // Each entry names a link table, its document id column, the document table, and the statement
    // type the link must point to: 1 for ttn_pay and rashodi_pay, 2 for korzina_pay and
    // zakazi_pay.
    const struct {
        const char* table;
        const char* document;
        const char* documents;
        int type;
    } links[] = {{"ttn_pay", "id_ttnsp", "ttnsp", 1},
                 {"rashodi_pay", "id_rashodi", "rashodi", 1},
                 {"korzina_pay", "id_korzsp", "korzsp", 2},
                 {"zakazi_pay", "id_zakazi", "zakazi", 2}};
    for (const auto& l : links) {
        // The LEFT JOINs leave v.id or d.id null when the statement line or the document is
        // absent, so this query catches a dangling link, a wrong type and a summa of zero or less.
        p.rows(QStringLiteral("Привязка %1 к выписке не того направления или к несуществующему документу").arg(QLatin1String(l.table)),
               QStringLiteral("SELECT p.id FROM %1 p LEFT JOIN vipiski v ON v.id=p.id_vipiski LEFT JOIN %3 d ON d.id=p.%2 "
                              "WHERE v.id IS NULL OR v.type<>%4 OR d.id IS NULL OR p.summa<=0")
                   .arg(QLatin1String(l.table), QLatin1String(l.document), QLatin1String(l.documents))
                   .arg(l.type));
    }
    const QString paidWaybill = QStringLiteral("IFNULL((SELECT SUM(summa) FROM ttn_pay WHERE id_ttnsp=ttnsp.id),0)");
    // A waybill's due amount is its stoim minus the value of its returns, e.g. stoim 100.00 with
    // 10.00 returned leaves 90.00 due.
    const QString dueWaybill = QStringLiteral("(ttnsp.stoim-") + WaybillReturnsExpression() + u')';
    p.rows(QStringLiteral("Оплата накладной больше её стоимости за вычетом возвратов"),
           QStringLiteral("SELECT id FROM ttnsp WHERE ") + paidWaybill + u'>' + dueWaybill);
    // The status=1 mark must equal "paid at least the due amount and paid something": with 90.00
    // due and 90.00 paid the mark must be set; with nothing paid it must be clear, even when
    // nothing is due.
    p.rows(QStringLiteral("Отметка об оплате накладной не сходится с оплатами"),
           QStringLiteral("SELECT id FROM ttnsp WHERE (status=1)<>(") + paidWaybill + QStringLiteral(">=") + dueWaybill +
               QStringLiteral(" AND ") + paidWaybill + QStringLiteral(">0)"));
    const QString paidBasket = QStringLiteral("IFNULL((SELECT SUM(summa) FROM korzina_pay WHERE id_korzsp=korzsp.id),0)");
    p.rows(QStringLiteral("Оплата счёта больше его суммы"), QStringLiteral("SELECT id FROM korzsp WHERE ") + paidBasket + QStringLiteral(">stoim"));
    // Only baskets with a client and a positive total must be closed once fully paid, meaning
    // status 3 and a payment date.
    p.rows(QStringLiteral("Оплаченный счёт не закрыт"),
           QStringLiteral("SELECT id FROM korzsp WHERE id_klients<>0 AND stoim>0 AND ") + paidBasket +
               QStringLiteral(">=stoim AND (status<>3 OR dateoplati IS NULL)"));
    const QString paidOrder = QStringLiteral("IFNULL((SELECT SUM(summa) FROM zakazi_pay WHERE id_zakazi=zakazi.id),0)");
    p.rows(QStringLiteral("Оплата заказа больше его суммы"), QStringLiteral("SELECT id FROM zakazi WHERE ") + paidOrder + QStringLiteral(">stoim"));
    // For orders, both status 3 and status 4 count as closed.
    p.rows(QStringLiteral("Оплаченный заказ не закрыт"),
           QStringLiteral("SELECT id FROM zakazi WHERE stoim>0 AND ") + paidOrder +
               QStringLiteral(">=stoim AND (status NOT IN (3,4) OR dateoplati IS NULL)"));
    const QString paidExpense = QStringLiteral("IFNULL((SELECT SUM(summa) FROM rashodi_pay WHERE id_rashodi=rashodi.id),0)");
    p.rows(QStringLiteral("Оплата расхода больше его суммы"), QStringLiteral("SELECT id FROM rashodi WHERE ") + paidExpense + QStringLiteral(">summa"));
    // For an expense, any payment at all, not only a full one, requires status 1 and a payment
    // date.
    p.rows(QStringLiteral("Оплаченный расход без отметки"),
           QStringLiteral("SELECT id FROM rashodi WHERE ") + paidExpense + QStringLiteral(">0 AND (status<>1 OR dateoplati IS NULL)"));

    // For serial, client_shops and materialy a zero id counts as dangling; for discount_card,
    // rabota and korzsp a zero id is skipped.
    p.rows(QStringLiteral("Ссылки в пустоту"),
           QStringLiteral("SELECT id FROM serial WHERE id_ttn NOT IN (SELECT id FROM ttn) "
                          "UNION ALL SELECT id FROM client_shops WHERE id_card NOT IN (SELECT id FROM discount_card) "
                          "UNION ALL SELECT id FROM discount_card WHERE id_klients<>0 AND id_klients NOT IN (SELECT id FROM klients) "
                          "UNION ALL SELECT id FROM materialy WHERE id_prodal NOT IN (SELECT id FROM prodal) "
                          "UNION ALL SELECT id FROM rabota WHERE id_zak<>0 AND id_zak NOT IN (SELECT id FROM zakazi) "
                          "UNION ALL SELECT id FROM korzsp WHERE id_klients<>0 AND id_klients NOT IN (SELECT id FROM klients)"));
    checkCashBook(db, p);
    checkPayroll(db, p);
    return p.list_;
}
