/*
 * Builds the quarterly social-fund file from the pay rows of January through the quarter's last
 * month and writes it to disk. ReadPu3Input makes one query for the pay rows with their users
 * rows, then adds the rates in force on each month's pay day and the own requisites. BuildPu3
 * checks the whole input first and emits lines only when no problem was found. PeriodFinder turns
 * each employee's timesheet days into the "СТАЖ" periods, and SplitFszn divides each month's
 * contribution. ExportPU3 runs these in order: ask the quarter, build, report problems or months
 * left out, ask the path, then write through Pu3FileBytes and WritePu3File.
 */
#include "payroll/pu3.h"

#include "core/clock.h"
#include "core/codec.h"
#include "core/interaction.h"
#include "counterparties/clients.h"
#include "db/connection.h"
#include "payroll/pay_rates.h"
#include "payroll/pay_year.h"
#include "payroll/texts.h"
#include "payroll/timesheet.h"
#include "shell/settings.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <optional>

namespace {

// Look-back of "В" days before the first worked day of a period.
constexpr int MaxDaysOffBefore = 7;

bool Worked(const TimesheetDay& d)
{
    // Only a positive figure from DayCellHours counts as worked, so a day holding only a legend
    // code does not start a period.
    return DayCellHours(d.code) > Amount();
}

bool ClosesPeriod(const TimesheetDay& d)
{
    // A blank cell closes an open period. DayList fills every day of a month without a pay row
    // with such a cell, so a missing month splits the periods around it.
    if (d.code.trimmed().isEmpty())
        return true;
    const QString code = DayCellCode(d.code);
    return code == QStringLiteral("О*") || code == QStringLiteral("Б") || code == QStringLiteral("К");
}

bool DayOff(const TimesheetDay& d)
{
    return DayCellCode(d.code) == QStringLiteral("В");
}

QString Money(const Amount& a)
{
    return a.toText(2);
}

QString DateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Line breaks and tabs would break the line-per-record format: one blank each run.
QString OneLine(const QString& text)
{
    // Static, so the pattern is built once per process rather than on every call.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t]+"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

QString MonthName(int month)
{
    // value() yields an empty string for a month outside 1-12 instead of failing.
    return PayText::MonthNames().value(month - 1).toLower();
}

struct NameParts {
    QString surname; // upper case
    QString i1;
    QString i2; // empty without a patronymic
    bool hasFirstName = false;
};

// Example: "Иванов Иван Петрович" gives surname "ИВАНОВ", i1 "И", i2 "П". A single word leaves
// hasFirstName false and both initials empty.
NameParts SplitName(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.split(blanks, Qt::SkipEmptyParts);
    NameParts p;
    p.surname = parts.value(0).toUpper();
    p.hasFirstName = parts.size() >= 2;
    if (p.hasFirstName)
        p.i1 = parts.at(1).left(1).toUpper();
    if (parts.size() >= 3)
        p.i2 = parts.at(2).left(1).toUpper();
    return p;
}

bool IsPersonalNumber(const QString& n)
{
    // Only capital Latin letters and digits pass. Lowercase, Cyrillic or an empty string fails.
    static const QRegularExpression re(QStringLiteral("^[A-Z0-9]+$"));
    return re.match(n).hasMatch();
}

// "=" separates the fields; a character the code page lacks would be written as "?".
void CheckField(QStringList& problems, const QString& who, const QString& field, const QString& text)
{
    if (text.contains(u'='))
        problems << who + QStringLiteral(": ") + Pu3Text::EqualsSign(field);
    const QString outside = CharactersOutside(text, TextCodec::Windows1251);
    if (!outside.isEmpty())
        problems << who + QStringLiteral(": ") + Pu3Text::OutsideCodePage(field, outside);
}

bool Reported(const Pu3PayRow& r, int lastMonth)
{
    // A row is reported only inside January to lastMonth and with a non-zero oklad. BuildPu3 lists
    // rows in that range with pay or a contribution but no oklad under leftOut instead.
    return r.month >= 1 && r.month <= lastMonth && !r.oklad.isZero();
}

// The calendar days from 1 January to the end of `lastMonth`; a month without a row has
// empty days.
QList<TimesheetDay> DayList(int year, int lastMonth, const QList<Pu3PayRow>& rows)
{
    // Keyed by month. If two rows share a month, the later row's timesheet wins.
    std::map<int, QStringList> tabels;
    for (const Pu3PayRow& r : rows)
        tabels[r.month] = DecodeTabel(r.tabel);
    QList<TimesheetDay> days;
    for (int m = 1; m <= lastMonth; ++m) {
        const auto it = tabels.find(m);
        // daysInMonth follows leap years, so February of a leap year adds 29 days.
        const int n = QDate(year, m, 1).daysInMonth();
        for (int d = 1; d <= n; ++d)
            days.append({QDate(year, m, d), it == tabels.end() ? QString() : it->second.value(d - 1)});
    }
    return days;
}

} // namespace

// Example: days 1-3 blank, 4-5 "В", 6 worked, 7 "Б". Days 1-3 close nothing. At day 4 the search
// finds day 6, the look-back takes days 5 and 4 and stops at blank day 3, and the period opens as
// day 4 to day 6. Day 7 then closes it and it is added to the list.
QList<InsuredPeriod> PeriodFinder(const QList<TimesheetDay>& days)
{
    QList<InsuredPeriod> periods;
    std::optional<InsuredPeriod> open;
    const qsizetype n = days.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (ClosesPeriod(days[i])) {
            if (open)
                periods << *open;
            open.reset();
            continue;
        }
        if (open) {
            open->end = days[i].date;
            continue;
        }
        // The forward search also passes over closing days; with nothing open they do no more than
        // be skipped.
        qsizetype x = i;
        while (x < n && !Worked(days[x]))
            ++x;
        // Days after the last worked day start no period; nothing is open here, so nothing is
        // added after the loop.
        if (x == n)
            break; // no worked day ahead
        qsizetype back = 0;
        // At most MaxDaysOffBefore days are counted, and only an unbroken run of day-off cells
        // directly before the worked day.
        while (back < MaxDaysOffBefore && x - back - 1 >= 0 && DayOff(days[x - back - 1]))
            ++back;
        open = InsuredPeriod{days[x - back].date, days[x].date};
        // The loop's ++i moves on to the day after the worked day, which extends or closes the new
        // period.
        i = x;
    }
    if (open)
        periods << *open;
    return periods;
}

FsznSplit SplitFszn(const Amount& fszn, const Amount& pensStrah, const Amount& socStrah)
{
    // Example: fszn 100.00 with rates 28 and 6 gives a pension part of 100.00 × 28 / 34 =
    // 82.3529…, rounded to 82.35, and a social part of 17.65. The two parts always add back to
    // fszn exactly.
    const Amount pension = MulDivHalfEven(fszn, pensStrah, pensStrah + socStrah, 2);
    return {pension, fszn - pension};
}

QString Pu3BaseName(const QString& unpf, qint64 unp, int year, int quarter)
{
    // Not one format string: "%30" would read as the thirtieth placeholder.
    return QStringLiteral("PU3_") + unpf + u'_' + QString::number(unp) + u'_' + QString::number(year) + u'0'
           + QString::number(quarter);
}

Pu3Result BuildPu3(const Pu3Input& in)
{
    Pu3Result r;
    // The figures are cumulative from January. Quarter 2 takes months 1-6 and quarter 4 takes all
    // twelve.
    const int lastMonth = 3 * in.quarter;
    const QString unpf = in.unpf.trimmed();
    const QString organiz = OneLine(in.organiz).toUpper();
    const QString phone = OneLine(in.phone);
    const QString kod = OneLine(in.kodMmzp);
    r.baseName = Pu3BaseName(unpf, in.unp, in.year, in.quarter);

    // The fund number must consist of digits only. The empty case is reported separately so the
    // message fits the case.
    if (unpf.isEmpty())
        r.problems << Pu3Text::UnpfMissing;
    else if (!QRegularExpression(QStringLiteral("^[0-9]+$")).match(unpf).hasMatch())
        r.problems << Pu3Text::UnpfNotDigits(unpf);
    if (in.unp <= 0)
        r.problems << Pu3Text::UnpMissing;
    CheckField(r.problems, Pu3Text::Own, Pu3Text::FieldOrganization, organiz);
    CheckField(r.problems, Pu3Text::Own, Pu3Text::FieldPhone, phone);
    CheckField(r.problems, Pu3Text::Own, QStringLiteral("КодПричиныММЗП"), kod);

    // Holds pointers into `in.employees` and their rows, which stay valid only while `in` lives,
    // that is within this call.
    struct Record {
        const Pu3Employee* e;
        NameParts name;
        QString lnom;
        QList<const Pu3PayRow*> months;
    };
    QList<Record> records;
    QSet<int> reportedMonths;
    for (const Pu3Employee& e : in.employees) {
        const QString name = OneLine(e.name);
        const QString who = e.known && !name.isEmpty() ? name : Pu3Text::Employee(e.id);
        QList<const Pu3PayRow*> months;
        QStringList left;
        for (const Pu3PayRow& row : e.rows) {
            if (Reported(row, lastMonth))
                months << &row;
            else if (row.month >= 1 && row.month <= lastMonth && (!row.summa.isZero() || !row.fszn.isZero()))
                left << MonthName(row.month);
        }
        if (!left.isEmpty())
            r.leftOut << who + QStringLiteral(": ") + left.join(QStringLiteral(", "));
        if (months.isEmpty())
            continue;
        // Counted before the known check. An employee without a users row still adds to N, and
        // their months still take part in the rate checks below.
        ++r.employees;
        for (const Pu3PayRow* row : months)
            reportedMonths.insert(row->month);
        if (!e.known) {
            r.problems << Pu3Text::NoUser(e.id);
            continue;
        }
        const QString lnom = OneLine(e.lnom);
        const QString prefix = who + QStringLiteral(": ");
        if (lnom.isEmpty())
            r.problems << prefix + Pu3Text::NoNumber;
        else if (!IsPersonalNumber(lnom))
            r.problems << prefix + Pu3Text::BadNumber(lnom);
        const NameParts parts = SplitName(name);
        if (!parts.hasFirstName)
            r.problems << prefix + Pu3Text::NoFirstName;
        CheckField(r.problems, who, Pu3Text::FieldName, name);
        records.append({&e, parts, lnom, months});
    }
    QList<int> monthList = reportedMonths.values();
    std::sort(monthList.begin(), monthList.end());
    // Only months actually reported are checked. The rule that pensStrah + socStrah is non-zero
    // and equal to fszn also keeps SplitFszn from dividing by zero.
    for (const int m : monthList) {
        const Pu3MonthRates& rate = in.rates.at(size_t(m - 1));
        const Amount sum = rate.pensStrah + rate.socStrah;
        if (sum.isZero() || sum != rate.fszn)
            r.problems << Pu3Text::BadRates(QStringLiteral("%1 %2").arg(MonthName(m)).arg(in.year), rate.pensStrah.toText(),
                                            rate.socStrah.toText(), rate.fszn.toText());
    }
    // With any problem, or with no one to report, the result carries no lines, and the caller must
    // not write a file.
    if (!r.problems.isEmpty() || r.employees == 0)
        return r;

    // Header totals over all reported rows of all records: total pay, and the contribution plus
    // the employee's pension deduction.
    Amount totalSumma, totalFsznPens;
    for (const Record& rec : records)
        for (const Pu3PayRow* row : rec.months) {
            totalSumma += row->summa;
            totalFsznPens += row->fszn + row->pens;
        }
    r.lines << QStringLiteral("ЗГЛВ=1.7=");
    // The single-number arg fills %1 with the UNP. The three-string arg then fills %2, %3 and %4
    // in one pass.
    r.lines << QStringLiteral("<ПАЧК=%1=%2=%3=%4= = =1=").arg(in.unp).arg(unpf, organiz, r.baseName);
    // %3 appears twice and both places take the combined fszn-plus-pens total.
    r.lines << QStringLiteral("ТИПД=ПУ-3=%1=%2=0,00=%3=%3=>")
                   .arg(r.employees)
                   .arg(Money(totalSumma), Money(totalFsznPens));

    const QString today = DateText(in.today);
    for (const Record& rec : records) {
        Amount summa, pens, pension, social, fszn;
        QStringList monthLines;
        for (const Pu3PayRow* row : rec.months) {
            const Pu3MonthRates& rate = in.rates.at(size_t(row->month - 1));
            const FsznSplit split = SplitFszn(row->fszn, rate.pensStrah, rate.socStrah);
            summa += row->summa;
            pens += row->pens;
            pension += split.pension;
            social += split.social;
            fszn += row->fszn;
            // Pens fills both %3 places. The low-wage reason code is appended only when the oklad
            // exceeds the accrued pay; otherwise the field holds a blank.
            monthLines << QStringLiteral("НЧСЛ=%1=%2=0,00=%3=%4=%5=%3=%6=%7=%8=%9= =")
                                  .arg(row->month)
                                  .arg(Money(row->summa), Money(row->pens), Money(split.pension), Money(split.social),
                                       Money(split.pension + split.social), rate.pensiyaText, rate.pensStrahText,
                                       rate.socStrahText)
                              + (row->oklad > row->summa ? kod : QStringLiteral(" ")) + u'=';
        }
        // Periods come from every row of the employee, including rows not reported. The days of
        // months without any row are blank and close periods.
        const QList<InsuredPeriod> periods = PeriodFinder(DayList(in.year, lastMonth, rec.e->rows));
        // The record header carries the cumulative totals of this employee's reported months, the
        // count of those months, the count of periods, today's date, the quarter and the year.
        r.lines << QStringLiteral("<ПУ-3=И=%1=%2=%3=%4=%5=01= = =").arg(unpf, rec.lnom, rec.name.surname, rec.name.i1, rec.name.i2)
                       + QStringLiteral("%1=0,00=%2=%3=%4=%2=%5=")
                             .arg(Money(summa), Money(pens), Money(pension), Money(social), Money(fszn))
                       + QStringLiteral("%1=%2=%3=%4=%5=%6=")
                             .arg(rec.months.size())
                             .arg(periods.size())
                             .arg(today)
                             .arg(in.quarter)
                             .arg(in.year)
                             .arg(phone);
        r.lines << monthLines;
        for (const InsuredPeriod& p : periods)
            r.lines << QStringLiteral("СТАЖ=%1=%2= =ВЗНОСЫВРЕМ= = =").arg(DateText(p.start), DateText(p.end));
        // The record closes after its last line, with or without periods.
        r.lines.last() += u'>';
    }
    return r;
}

Pu3Options Pu3OptionsFromSettings(const Settings& settings)
{
    Pu3Options o;
    // The rate texts come from the settings as typed, and the dated rows below may replace them
    // month by month.
    o.unpf = settings.text(SettingKey::Unpf);
    o.kodMmzp = settings.text(SettingKey::LowWageReasonCode);
    o.fallback = RatesFromSettings(settings);
    o.pensiyaText = settings.text(RateSettingKey(RateParam::Pensiya));
    o.pensStrahText = settings.text(RateSettingKey(RateParam::PensStrah));
    o.socStrahText = settings.text(RateSettingKey(RateParam::SocStrah));
    return o;
}

Pu3Input ReadPu3Input(Database& db, int year, int quarter, const Pu3Options& options, const QDate& today)
{
    Pu3Input in;
    in.year = year;
    in.quarter = quarter;
    in.unpf = options.unpf;
    in.kodMmzp = options.kodMmzp;
    in.today = today;
    const int lastMonth = 3 * quarter;
    // The range runs from 1 January to the last day of the quarter's last month. For quarter 1
    // that is the first of March, plus one month, minus one day, giving 31 March.
    QSqlQuery q = db.exec(QStringLiteral("SELECT z.id_users, MONTH(z.date_zp), z.oklad, z.summa, z.pens, z.fszn, z.tabel, "
                                         "u.id, u.name, u.lnom FROM zarplata z LEFT JOIN users u ON u.id=z.id_users "
                                         "WHERE z.date_zp>=? AND z.date_zp<=? ORDER BY z.id_users, z.date_zp"),
                          {QDate(year, 1, 1), QDate(year, lastMonth, 1).addMonths(1).addDays(-1)});
    // The rows come sorted by id_users, so comparing against the last employee is enough to group
    // them. The LEFT JOIN leaves u.id null when no users row exists, and known becomes false.
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (in.employees.isEmpty() || in.employees.last().id != id) {
            Pu3Employee e;
            e.id = id;
            e.known = !q.value(7).isNull();
            e.name = q.value(8).toString();
            e.lnom = q.value(9).toString();
            in.employees.append(e);
        }
        in.employees.last().rows.append(
            {q.value(1).toInt(), AmountValue(q, 2), AmountValue(q, 3), AmountValue(q, 4), AmountValue(q, 5), q.value(6).toString()});
    }

    // The rates in force on each month's pay day, as typed.
    const DatedRates dated = LoadDatedRates(db);
    for (int m = 1; m <= 12; ++m) {
        // Each month uses the rates in force on its pay day, the 20th, from the dated rates with
        // the options' figures as fallback.
        const QDate day = PayDate(year, m);
        const PayRates values = dated.at(day, options.fallback);
        Pu3MonthRates& r = in.rates.at(size_t(m - 1));
        r.fszn = values.fszn;
        r.pensStrah = values.pensStrah;
        r.socStrah = values.socStrah;
        r.pensiyaText = options.pensiyaText;
        r.pensStrahText = options.pensStrahText;
        r.socStrahText = options.socStrahText;
        // Every row dated on or before the pay day overwrites the text, so the last matching row
        // in rows() order wins. Rows without a valid date are skipped.
        for (const RateRow& row : dated.rows()) {
            if (!row.from.isValid() || row.from > day)
                continue;
            if (row.param == RateParamName(RateParam::Pensiya))
                r.pensiyaText = row.text;
            else if (row.param == RateParamName(RateParam::PensStrah))
                r.pensStrahText = row.text;
            else if (row.param == RateParamName(RateParam::SocStrah))
                r.socStrahText = row.text;
        }
    }

    // Counterparty 1 holds the own requisites that feed the UNP, the organization and the phone.
    const TKlientINFO own = ClientRequisites(db, 1);
    in.unp = own.unp;
    in.organiz = own.organiz;
    in.phone = own.phone;
    return in;
}

QByteArray Pu3FileBytes(const QStringList& lines)
{
    QString text;
    // Every line, the last included, ends in CR LF before the whole text is encoded.
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return EncodeText(text, TextCodec::Windows1251);
}

QString WritePu3File(const QString& path, const QStringList& lines)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = Pu3FileBytes(lines);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        // Cancelling the write makes sure a short write never replaces the existing file.
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

bool ExportPU3(Database& db, Interaction& ui, const Clock& clock, const Pu3Options& options, int year,
               const QString& proposedFolder)
{
    try {
        ui.notify(Pu3Text::AskTitle, Pu3Text::AskQuarter);
        const QDate today = clock.today();
        // The quarter passed to the dialog and read back is 0-based. In May, (5 - 1) / 3 = 1
        // proposes the second quarter.
        const std::optional<Interaction::Period> period = ui.choosePeriod(year, (today.month() - 1) / 3, false, true);
        if (!period)
            return false;
        // Clamping keeps the quarter within 1-4 whatever the dialog returns.
        const int quarter = std::clamp(period->quarter, 0, 3) + 1;
        const Pu3Result r = BuildPu3(ReadPu3Input(db, year, quarter, options, today));
        if (!r.problems.isEmpty()) {
            ui.error(Pu3Text::Caption, Pu3Text::NotCreated + u'\n' + r.problems.join(u'\n'));
            return false;
        }
        if (r.employees == 0) {
            ui.information(Pu3Text::Caption, Pu3Text::NoPay);
            return false;
        }
        // Pay left out of the report is only a warning, but the user must accept it before the
        // file is written.
        if (!r.leftOut.isEmpty() && !ui.question(Pu3Text::LeftOut(r.leftOut.join(QStringLiteral("; ")))).accepted)
            return false;
        const std::optional<QString> path =
            ui.saveFileName(Pu3Text::SaveCaption, QDir(proposedFolder).filePath(r.baseName + QStringLiteral(".txt")),
                            Pu3Text::SaveFilter);
        // An empty path counts as a cancelled dialog.
        if (!path || path->isEmpty())
            return false;
        const QString error = WritePu3File(*path, r.lines);
        if (!error.isEmpty()) {
            ui.error(Pu3Text::Caption, Pu3Text::WriteFailed(*path, error));
            return false;
        }
        ui.notify(Pu3Text::InfoTitle, Pu3Text::Saved);
        return true;
    } catch (const DbError& e) {
        ui.error(Pu3Text::Caption, e.text());
        return false;
    }
}
