/*
 * Computes fixed-asset depreciation both in C++ for single values and in SQL for sums over ttn and
 * osn_sredstva. Both sides round the monthly share to kopecks and book the remainder in the last
 * month. The SQL value expression and AssetValue must stay in step, or the list, the tax figures
 * and the C++ arithmetic would disagree.
 */
#include "warehouse/fixed_assets.h"

#include "db/connection.h"
#include "db/value_helpers.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

constexpr std::int64_t Kopeck = 100; // raw units of Amount in one kopeck

// The value of one unit in SQL, as AssetValue computes it.
QString ValueExpression(bool noVat)
{
    return noVat ? QStringLiteral("(ttn.stoim+ROUND(ttn.stoim*ttn.nds/100,2))") : QStringLiteral("ttn.stoim");
}

int YearMonth(const QDate& d) { return d.year() * 100 + d.month(); }

} // namespace

Amount AssetValue(const Amount& stoim, const Amount& nds, bool noVat)
{
    if (!noVat)
        return stoim;
    // The VAT part is rounded to two decimals before it is added, matching ROUND(...,2) in
    // ValueExpression.
    return stoim + RoundHalfUp(stoim * nds / Amount::fromInt(100), -2);
}

Amount MonthlyShare(const Amount& value, int termMonths)
{
    if (termMonths < 1)
        return {};
    // In whole kopecks, so that no intermediate rounding can move a half.
    const std::int64_t cents = RoundHalfUp(value, -2).raw() / Kopeck;
    const std::int64_t sign = cents < 0 ? -1 : 1;
    const std::int64_t a = cents * sign;
    // (2a + n) / 2n is a/n + 1/2 truncated. For 100.00 over 3, that is 10000 kopecks and
    // (20000+3)/6 = 3333, so 33.33. For 0.05 over 2, (10+2)/4 = 3, so 0.03.
    const std::int64_t q = (2 * a + termMonths) / (2 * std::int64_t(termMonths)); // half away from zero
    return Amount::fromRaw(sign * q * Kopeck);
}

Amount ShareOfMonth(const Amount& value, int termMonths, int monthIndex)
{
    if (termMonths < 1 || monthIndex < 0 || monthIndex >= termMonths)
        return {};
    const Amount share = MonthlyShare(value, termMonths);
    // For 100.00 over 3, the last month books 100.00 − 2 × 33.33 = 33.34. min stops it going
    // negative when the shares exceed the value.
    if (monthIndex == termMonths - 1)
        return value - std::min(value, share * std::int64_t(termMonths - 1));
    // Earlier months are capped by what is left. For 0.09 over 6 the share is 0.02, so months 0–3
    // book 0.02, month 4 books the remaining 0.01 and month 5 books nothing.
    return std::min(share, std::max(value - share * std::int64_t(monthIndex), Amount()));
}

QDate AssetLastDate(const QDate& putIntoService, int termMonths)
{
    return putIntoService.addMonths(termMonths - 1); // Qt clamps to the month's end like INTERVAL
}

QList<QDate> QuarterMonthStarts(int year, int quarterIndex)
{
    const QDate first(year, 3 * quarterIndex + 1, 1);
    // The fourth date is the exclusive end of the third month. For quarterIndex 3, addMonths rolls
    // it into the next year.
    return {first, first.addMonths(1), first.addMonths(2), first.addMonths(3)};
}

Amount MonthDepreciation(Database& db, const QDate& monthStart, const QDate& nextMonthStart, bool noVat)
{
    const QString v = ValueExpression(noVat);
    const QString share = QStringLiteral("ROUND(%1/osn_sredstva.srok_mes,2)").arg(v);
    // The month's index within the term; the last month books the remainder, earlier ones
    // never more than is left.
    const QString index = QStringLiteral("PERIOD_DIFF(?,EXTRACT(YEAR_MONTH FROM osn_sredstva.date_vvod))");
    // %1 is the value, %2 the share and %3 the month index, in the same branches as ShareOfMonth.
    // WHERE keeps assets whose last month is not before monthStart and whose service began before
    // nextMonthStart.
    const QString sql =
        QStringLiteral("SELECT SUM(CASE WHEN %3=osn_sredstva.srok_mes-1 THEN %1-LEAST(%1,(osn_sredstva.srok_mes-1)*%2) "
                       "ELSE LEAST(%2,GREATEST(%1-%3*%2,0)) END) AS stoim FROM ttn, osn_sredstva "
                       "WHERE ttn.id=osn_sredstva.id_ttn AND "
                       "(osn_sredstva.date_vvod + INTERVAL osn_sredstva.srok_mes-1 MONTH)>=? AND osn_sredstva.date_vvod<?")
            .arg(v, share, index);
    // The index placeholder appears twice in the CASE, so ym is bound twice before the two dates
    // of the WHERE. YearMonth gives year × 100 + month, the form PERIOD_DIFF takes.
    const int ym = YearMonth(monthStart);
    return AmountValue(db.scalar(sql, {ym, ym, monthStart, nextMonthStart}));
}

Amount QuarterDepreciation(Database& db, int year, int quarterIndex, bool noVat)
{
    const QList<QDate> m = QuarterMonthStarts(year, quarterIndex);
    Amount sum;
    // Each month is queried with its own index, because an asset books a different amount in its
    // last month.
    for (int i = 0; i < 3; ++i)
        sum += MonthDepreciation(db, m[i], m[i + 1], noVat);
    return sum;
}

QStringList FixedAssetHeaders()
{
    return {QStringLiteral("id"),         QStringLiteral("Шифр"),       QStringLiteral("Наименование"),
            QStringLiteral("Аморт.мес."), QStringLiteral("Дата ввода"), QStringLiteral("Дата выбытия")};
}

QList<FixedAssetRow> ReadFixedAssets(Database& db, bool showDepreciated, bool noVat, const QDate& today)
{
    QString sql = QStringLiteral("SELECT ttn.id, osn_sredstva.srok_mes, osn_sredstva.shifr, ttn.naim, "
                                 "ROUND(%1/osn_sredstva.srok_mes,2) AS stoimost, "
                                 "DATE_FORMAT(osn_sredstva.date_vvod,'%d.%m.%Y') AS date_vvodf, "
                                 "DATE_FORMAT((osn_sredstva.date_vvod + INTERVAL osn_sredstva.srok_mes-1 MONTH),'%d.%m.%Y') "
                                 "AS datevihod, osn_sredstva.id FROM ttn, osn_sredstva WHERE ttn.id=osn_sredstva.id_ttn")
                      .arg(ValueExpression(noVat));
    QVariantList params;
    if (!showDepreciated) {
        // Compared with the first of today's month, so an asset whose last date fell earlier this
        // month is still listed.
        sql += QStringLiteral(" AND (osn_sredstva.date_vvod + INTERVAL osn_sredstva.srok_mes-1 MONTH)>=?");
        params << QDate(today.year(), today.month(), 1);
    }
    sql += QStringLiteral(" ORDER BY osn_sredstva.date_vvod DESC, osn_sredstva.id DESC");
    QList<FixedAssetRow> rows;
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
        FixedAssetRow r;
        r.goodsId = q.value(0).toInt();
        r.termMonths = q.value(1).toInt();
        r.code = q.value(2).toString();
        r.name = q.value(3).toString();
        r.monthly = GroupThousands(AmountValue(q, 4).toPlainText());
        r.putIntoService = q.value(5).toString();
        r.lastDate = q.value(6).toString();
        r.assetId = q.value(7).toInt();
        rows << r;
    }
    return rows;
}

TermChoice ApplyTermRule(int typedTerm)
{
    // The typed term is clamped first: 0 becomes 1 with consumables, 5 becomes 13 as a fixed
    // asset, and 1500 becomes 999.
    const int t = std::clamp(typedTerm, 1, 999);
    if (t < 2)
        return {t, WriteOffKind::Consumables};
    return {std::max(t, 13), WriteOffKind::FixedAsset};
}

int TermForKind(WriteOffKind kind, int term)
{
    switch (kind) {
    case WriteOffKind::FixedAsset: return std::max(term, 13);
    case WriteOffKind::Consumables: return 1;
    case WriteOffKind::Plain: break;
    }
    return term;
}

bool FixedAssetOffered(const Amount& quantity) { return quantity == Amount::fromInt(1); }

std::optional<int> ParseAssetCode(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    if (t.size() > 6)
        return std::nullopt;
    // Only ASCII digits pass, so signs and inner spaces are refused, and toInt on at most six
    // digits cannot overflow.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toInt();
}

void BookWriteOff(Database& db, int recordId, int goodsId, const QDate& date, WriteOffKind kind, int termMonths,
                  int code)
{
    switch (kind) {
    case WriteOffKind::FixedAsset:
        db.execute(QStringLiteral("INSERT INTO osn_sredstva (id_ttn,date_vvod,srok_mes,shifr) VALUES (?,?,?,?)"),
                   {goodsId, date, termMonths, code});
        // The write-off record is dated at the end of the service life.
        db.execute(QStringLiteral("UPDATE prodal SET dateprod=(dateprod + INTERVAL ? MONTH) WHERE id=?"),
                   {termMonths, recordId});
        break;
    case WriteOffKind::Consumables:
        db.execute(QStringLiteral("INSERT INTO materialy (id_prodal) VALUES (?)"), {recordId});
        break;
    case WriteOffKind::Plain: break;
    }
}
