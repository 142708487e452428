/*
 * Ties each RateParam to its stored name, its workstation setting key and its PayRates field
 * through the single kParams table. Name lookup, setting lookup and field access all go through
 * this table. LoadDatedRates reads every dated row of these names and of 'bgstrax' in date order.
 * DatedRates then replays those rows, so the newest row that applies wins. EnsureRates seeds rates
 * that have no row, and SetRate inserts or replaces one dated row.
 */
#include "payroll/pay_rates.h"

#include "db/connection.h"

#include <QSqlQuery>
#include <stdexcept>

namespace {

struct ParamInfo {
    RateParam param;
    const char* name;
    SettingKey key;
    // A pointer to member, so one loop can read or write any rate of a PayRates object.
    Amount PayRates::*field;
};

const ParamInfo kParams[] = {
    {RateParam::NalogFizich, "NalogFizich", SettingKey::PersonalIncomeTax, &PayRates::nalogFizich},
    {RateParam::Pensiya, "Pensiya", SettingKey::PensionRate, &PayRates::pensiya},
    {RateParam::FSZN, "FSZN", SettingKey::FsznRate, &PayRates::fszn},
    {RateParam::PensStrah, "PensStrah", SettingKey::PensionInsuranceRate, &PayRates::pensStrah},
    {RateParam::SocStrah, "SocStrah", SettingKey::SocialInsuranceRate, &PayRates::socStrah},
    {RateParam::NormaBudni, "NormaBudni", SettingKey::WeekdayHours, &PayRates::normaBudni},
    {RateParam::NormaSubbota, "NormaSubbota", SettingKey::SaturdayHours, &PayRates::normaSubbota},
    {RateParam::NormaVoskres, "NormaVoskres", SettingKey::SundayHours, &PayRates::normaVoskres},
    {RateParam::NalogYrid, "NalogYrid", SettingKey::CompanyIncomeTax, &PayRates::nalogYrid},
};

// Linear search over nine entries; a RateParam value missing from the table throws instead of
// returning a wrong entry.
const ParamInfo& Info(RateParam p)
{
    for (const ParamInfo& i : kParams)
        if (i.param == p)
            return i;
    throw std::invalid_argument("unknown rate");
}

const QString kBgstrax = QStringLiteral("bgstrax");

} // namespace

const QList<RateParam>& AllRateParams()
{
    static const QList<RateParam> all = [] {
        QList<RateParam> l;
        for (const ParamInfo& i : kParams)
            l << i.param;
        return l;
    }();
    return all;
}

QString RateParamName(RateParam p)
{
    return QString::fromLatin1(Info(p).name);
}

// The match ignores case. A name outside the table, such as 'bgstrax', gives nullopt, which is how
// at() skips those rows.
std::optional<RateParam> FindRateParam(const QString& name)
{
    for (const ParamInfo& i : kParams)
        if (name.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0)
            return i.param;
    return std::nullopt;
}

SettingKey RateSettingKey(RateParam p)
{
    return Info(p).key;
}

std::optional<RateParam> RateParamOfSetting(SettingKey key)
{
    for (const ParamInfo& i : kParams)
        if (i.key == key)
            return i.param;
    return std::nullopt;
}

Amount& RateField(PayRates& rates, RateParam p)
{
    return rates.*(Info(p).field);
}

Amount RateField(const PayRates& rates, RateParam p)
{
    return rates.*(Info(p).field);
}

PayRates DatedRates::at(const QDate& day, const PayRates& fallback) const
{
    PayRates r = fallback;
    // The loop depends on LoadDatedRates' ORDER BY sdate, id. For example, with a rate row from
    // the first of one month and an older row, a day before that first gets the older value and a
    // day on or after it gets the newer one.
    for (const RateRow& row : rows_) {
        if (!row.from.isValid() || row.from > day)
            continue;
        if (const std::optional<RateParam> p = FindRateParam(row.param))
            RateField(r, *p) = row.value; // rows are oldest first: the latest wins
    }
    return r;
}

std::optional<Amount> DatedRates::bgstraxBefore(const QDate& day) const
{
    // The comparison is strictly before: a row dated on the pay day itself does not count for that
    // month.
    std::optional<Amount> rate;
    for (const RateRow& row : rows_)
        if (row.param == kBgstrax && row.from.isValid() && row.from < day)
            rate = row.value;
    return rate;
}

DatedRates LoadDatedRates(Database& db)
{
    // The names are 'bgstrax' plus the nine table names, which gives ten "?" marks bound in the
    // same order.
    QStringList names{kBgstrax};
    for (const ParamInfo& i : kParams)
        names << QString::fromLatin1(i.name);
    QString marks;
    QVariantList params;
    for (const QString& n : names) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << n;
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT param, value, value2, sdate FROM settings WHERE param IN (%1) "
                                         "AND sdate IS NOT NULL ORDER BY sdate, id")
                              .arg(marks),
                          params);
    QList<RateRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), AmountValue(q, 2), q.value(3).toDate()});
    return DatedRates(std::move(rows));
}

QStringList EnsureRates(Database& db, const PayRates& initial)
{
    QStringList written;
    for (const ParamInfo& i : kParams) {
        const Amount value = initial.*(i.field);
        // The unique key on (param, sdate) makes a second workstation's insert a no-op;
        // NOT EXISTS keeps a rate that already has later rows from getting an old one.
        const int n = db.execute(QStringLiteral("INSERT IGNORE INTO settings (param, value, value2, sdate) "
                                                "SELECT ?, ?, ?, ? FROM DUAL WHERE NOT EXISTS "
                                                "(SELECT 1 FROM settings WHERE param=?)"),
                                 {QString::fromLatin1(i.name), value.toText(), value.toPlainText(2), FirstRateDate,
                                  QString::fromLatin1(i.name)});
        // Zero affected rows means the rate already had a row, or another insert with the same key
        // got there first.
        if (n > 0)
            written << QString::fromLatin1(i.name);
    }
    return written;
}

void SetRate(Database& db, RateParam p, const QString& text, const QDate& from)
{
    const std::optional<Amount> value = Amount::parse(text.trimmed());
    // The value must be a number, must not be negative and must be below 100,000,000; otherwise it
    // throws before anything is written.
    if (!value || value->isNegative() || *value >= Amount::fromInt(100000000))
        throw std::invalid_argument("rate is not a number");
    // Both stored columns come from the value rounded half up to two places; for example, "13.456"
    // is stored as 13.46.
    const QString stored = value->roundedHalfUp(2).toText();
    // A row with the same param and sdate is overwritten in place, so two changes within one month
    // keep only the last.
    db.execute(QStringLiteral("INSERT INTO settings (param, value, value2, sdate) VALUES (?, ?, ?, ?) "
                              "ON DUPLICATE KEY UPDATE value=VALUES(value), value2=VALUES(value2)"),
               {RateParamName(p), stored, value->roundedHalfUp(2).toPlainText(2), from});
}

QDate RateChangeDate(const QDate& today)
{
    // Any day of a month gives the first day of that month.
    return QDate(today.year(), today.month(), 1);
}

PayRates RatesFromSettings(const Settings& settings)
{
    PayRates r;
    for (const ParamInfo& i : kParams)
        r.*(i.field) = settings.rate(i.key);
    return r;
}
