#pragma once

#include "core/amount.h"
#include "payroll/pay_calc.h"
#include "shell/settings.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;

// The payroll rates kept in the database as dated rows of `settings`: `param` the name,
// `value` the rate as typed, `value2` its number, `sdate` the day from which it holds.
enum class RateParam {
    NalogFizich,
    Pensiya,
    FSZN,
    PensStrah,
    SocStrah,
    NormaBudni,
    NormaSubbota,
    NormaVoskres,
    NalogYrid,
};

const QList<RateParam>& AllRateParams();
QString RateParamName(RateParam p);
std::optional<RateParam> FindRateParam(const QString& name);
// The workstation option the rate is shown and edited in ("Опции_расчёта").
SettingKey RateSettingKey(RateParam p);
std::optional<RateParam> RateParamOfSetting(SettingKey key);
Amount& RateField(PayRates& rates, RateParam p);
Amount RateField(const PayRates& rates, RateParam p);

// The date a row gets when no rate was ever stored.
inline const QDate FirstRateDate{2000, 1, 1};

struct RateRow {
    QString param;
    QString text;
    Amount value;
    QDate from;
};

// Every dated row of the payroll rates and of 'bgstrax', oldest first.
class DatedRates {
public:
    DatedRates() = default;
    explicit DatedRates(QList<RateRow> rows) : rows_(std::move(rows)) {}

    // The rates in force on `day` (the latest row dated on or before it); a rate without
    // such a row keeps the value in `fallback`.
    PayRates at(const QDate& day, const PayRates& fallback = PayRates()) const;
    // The insurance rate of the month summary: the latest 'bgstrax' row dated strictly
    // before `day`; nullopt when there is none.
    std::optional<Amount> bgstraxBefore(const QDate& day) const;
    const QList<RateRow>& rows() const { return rows_; }

private:
    QList<RateRow> rows_;
};

DatedRates LoadDatedRates(Database& db);

// Writes, dated FirstRateDate, each rate that has no row at all, from `initial` (the
// options of this workstation). Safe against another workstation doing the same.
// Returns the names written.
QStringList EnsureRates(Database& db, const PayRates& initial);

// Stores `text` as the rate from `from` on, replacing a row of that very date. Throws
// std::invalid_argument when the text is not a number (nothing written).
void SetRate(Database& db, RateParam p, const QString& text, const QDate& from);

// The day a change made today takes effect: the first of the current month.
QDate RateChangeDate(const QDate& today);

// The workstation's options as rates (the defaults where an option is not a number).
PayRates RatesFromSettings(const Settings& settings);
