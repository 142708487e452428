/*
 * Keeps one employee's payroll year in memory as twelve PayMonth entries read from zarplata. It
 * recomputes a month whenever a typed cell, a timesheet day or a pasted block changes. Saving
 * writes the edited and never-stored months in one transaction. That save locks the employee row
 * and rereads the months FOR UPDATE. It then compares each month against the state() snapshot
 * taken at load, and refuses the whole save if any of them differs. The rest of the file reads
 * month totals for all employees, timesheet rows and the payroll statement.
 */
#include "payroll/pay_year.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "payroll/texts.h"
#include "shell/grid_clipboard.h"
#include "core/rights.h"

#include <QSqlQuery>
#include <map>

namespace {

// This order is shared by ReadMonth's offsets and by the UPDATE and INSERT statements in
// SavePayYear; reordering the names would shift every value into the wrong column.
const char* const kColumns = "oklad, bolnichn, otpysk, summa, standart_vichit, social_vichit, fszn, nalog, pens, uderjano, tabel";

// Reads the columns of kColumns starting at `first` into a month.
void ReadMonth(const QSqlQuery& q, int first, PayMonth& m)
{
    m.oklad = AmountValue(q, first + 0);
    m.bolnichn = AmountValue(q, first + 1);
    m.otpysk = AmountValue(q, first + 2);
    m.summa = AmountValue(q, first + 3);
    m.standartVichit = AmountValue(q, first + 4);
    m.socialVichit = AmountValue(q, first + 5);
    m.fszn = AmountValue(q, first + 6);
    m.nalog = AmountValue(q, first + 7);
    m.pens = AmountValue(q, first + 8);
    m.uderjano = AmountValue(q, first + 9);
    m.tabel = DecodeTabel(q.value(first + 10).toString());
}

struct StoredRow {
    qint64 id = 0;
    QString state;
};

// The employee's rows of the year by month (1-12). Where a month has several rows (an old
// database before the unique key), the latest id is the month's row.
std::map<int, std::pair<StoredRow, PayMonth>> ReadRows(Database& db, int employeeId, int year, bool forUpdate)
{
    // Rows come ordered by id, so when a month has several rows each later one overwrites the
    // earlier in the map.
    std::map<int, std::pair<StoredRow, PayMonth>> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, date_zp, %1 FROM zarplata WHERE id_users=? AND date_zp BETWEEN ? AND ? "
                                         "ORDER BY id%2")
                              .arg(QLatin1String(kColumns), forUpdate ? QStringLiteral(" FOR UPDATE") : QString()),
                          {employeeId, QDate(year, 1, 1), QDate(year, 12, 31)});
    while (q.next()) {
        const QDate date = q.value(1).toDate();
        if (!date.isValid())
            continue;
        PayMonth m;
        ReadMonth(q, 2, m);
        m.stored = true;
        // This snapshot of the stored figures is what SavePayYear compares against the database to
        // detect another workstation's change.
        m.loadedState = m.state();
        rows[date.month()] = {StoredRow{q.value(0).toLongLong(), m.loadedState}, m};
    }
    return rows;
}

std::optional<Amount> ParseMoney(const QString& text)
{
    const QString t = text.trimmed();
    // An empty cell means zero, not an error.
    if (t.isEmpty())
        return Amount();
    const std::optional<Amount> a = Amount::parse(t);
    // Rounding to two places must leave the value unchanged, so "1.234" is rejected. Magnitudes of
    // 10^10 or more are rejected as well.
    if (!a || a->roundedHalfUp(2) != *a || *a >= Amount::fromInt(10000000000LL) || *a <= Amount::fromInt(-10000000000LL))
        return std::nullopt;
    return a;
}

// Only the six typed columns have a field; computed columns give null, so they cannot be set.
Amount* TypedField(PayMonth& m, int column)
{
    switch (column) {
    case ColOklad: return &m.oklad;
    case ColBolnichn: return &m.bolnichn;
    case ColOtpysk: return &m.otpysk;
    case ColStandart: return &m.standartVichit;
    case ColSocial: return &m.socialVichit;
    case ColUderjano: return &m.uderjano;
    default: return nullptr;
    }
}

bool ValidMonth(int month)
{
    return month >= 1 && month <= 12;
}

void ShowDbError(const Session& s, Interaction& ui, const QString& operation, const DbError& e)
{
    AppendLog(s.ProgramFolder, s.CurrentUserName, operation, e.text());
    ui.error(PayText::ErrorCaption, e.text());
}

} // namespace

QDate PayDate(int year, int month)
{
    // The 20th of the month is both the stored date_zp and the day whose 'bgstrax' rate
    // MonthSummary looks up.
    return QDate(year, month, 20);
}

bool IsTypedPayColumn(int column)
{
    return column == ColOklad || column == ColBolnichn || column == ColOtpysk || column == ColStandart
        || column == ColSocial || column == ColUderjano;
}

Amount PayMonth::value(int column) const
{
    switch (column) {
    case ColOklad: return oklad;
    case ColBolnichn: return bolnichn;
    case ColOtpysk: return otpysk;
    case ColSumma: return summa;
    case ColStandart: return standartVichit;
    case ColSocial: return socialVichit;
    case ColBase: return base();
    case ColNalog: return nalog;
    case ColPens: return pens;
    case ColUderjano: return uderjano;
    case ColToPay: return toPay();
    default: return {};
    }
}

// Raw values joined by ';' followed by the encoded timesheet. Any change in a figure or in the
// timesheet changes this text, which makes it usable as a version check.
QString PayMonth::state() const
{
    QString s;
    for (const Amount& a : {oklad, bolnichn, otpysk, summa, standartVichit, socialVichit, fszn, nalog, pens, uderjano})
        s += QString::number(a.raw()) + u';';
    return s + EncodeTabel(tabel);
}

PayYear ReadPayYear(Database& db, int employeeId, int year, const PayRates& fallback)
{
    PayYear y;
    y.employeeId = employeeId;
    y.year = year;
    y.fallback = fallback;
    y.rates = LoadDatedRates(db);
    for (auto& [month, row] : ReadRows(db, employeeId, year, false))
        y.months[month - 1] = row.second;
    return y;
}

std::optional<PayYear> LoadPayYear(Database& db, const Session& session, Interaction& ui, int employeeId, int year,
                                   const PayRates& fallback)
{
    if (employeeId == 0) {
        ui.information(PayText::Caption, PayText::ChooseEmployee);
        return std::nullopt;
    }
    try {
        return ReadPayYear(db, employeeId, year, fallback);
    } catch (const DbError& e) {
        ShowDbError(session, ui, PayText::OperationLoad, e);
        return std::nullopt;
    }
}

void RecalcPay(PayYear& y, int month)
{
    if (!ValidMonth(month))
        return;
    PayMonth& m = y.months[month - 1];
    PayInputs in;
    in.oklad = m.oklad;
    in.bolnichn = m.bolnichn;
    in.otpysk = m.otpysk;
    in.standartVichit = m.standartVichit;
    in.socialVichit = m.socialVichit;
    in.uderjano = m.uderjano;
    // Norm and hours come from the timesheet text. Unparsable text counts as zero, and a zero norm
    // gives no salary part.
    in.norm = Amount::parse(m.tabel.value(TabelNormField)).value_or(Amount());
    in.hours = Amount::parse(m.tabel.value(TabelHoursField)).value_or(Amount());
    const PayFigures f = PayCalc(in, y.ratesOf(month));
    m.summa = f.summa;
    m.nalog = f.nalog;
    m.pens = f.pens;
    m.fszn = f.fszn;
    // The month is marked edited even when the figures come out the same, so it is written on the
    // next save.
    m.edited = true;
}

void RecalcTimesheet(PayYear& y, int month)
{
    if (!ValidMonth(month))
        return;
    TimesheetCalc(y.year, month, y.months[month - 1].tabel, y.ratesOf(month));
    // RecalcPay runs after TimesheetCalc, so it reads the norm and hours fields as TimesheetCalc
    // leaves them.
    RecalcPay(y, month);
}

void RecalcYear(PayYear& y)
{
    for (int m = 1; m <= 12; ++m)
        RecalcTimesheet(y, m);
}

QList<int> FillYearDaysOff(PayYear& y)
{
    QList<QStringList> grid;
    for (const PayMonth& m : y.months)
        grid << m.tabel;
    const QList<int> filled = FillDaysOff(y.year, grid);
    // Only the months FillDaysOff reports as changed are copied back and recomputed.
    for (int month : filled) {
        y.months[month - 1].tabel = grid.at(month - 1);
        RecalcTimesheet(y, month);
    }
    return filled;
}

bool SetPayCell(PayYear& y, int month, int column, const QString& text)
{
    if (!ValidMonth(month))
        return false;
    Amount* field = TypedField(y.months[month - 1], column);
    const std::optional<Amount> value = ParseMoney(text);
    // An unknown column or invalid text returns false and leaves the month untouched.
    if (!field || !value)
        return false;
    *field = *value;
    RecalcPay(y, month);
    return true;
}

bool SetDayCell(PayYear& y, int month, int day, const QString& text)
{
    // The day is checked against the actual month length, so day 30 of February returns false.
    if (!ValidMonth(month) || day < 1 || day > QDate(y.year, month, 1).daysInMonth())
        return false;
    const std::optional<QString> cell = NormalizeDayCell(text);
    if (!cell)
        return false;
    y.months[month - 1].tabel[day - 1] = *cell;
    RecalcTimesheet(y, month);
    return true;
}

QList<int> PastePay(PayYear& y, int month, int column, const QString& text)
{
    QList<QStringList> grid;
    // A text grid of every column is built so the paste lands in the layout the window shows. Only
    // typed columns are read back, so text pasted onto computed columns is dropped.
    for (const PayMonth& m : y.months) {
        QStringList row;
        for (int c = 0; c < PayColumnCount; ++c)
            row << m.value(c).toText(2);
        grid << row;
    }
    const QList<QStringList> before = grid;
    PasteIntoGrid(grid, PayColumnCount, month - 1, column, GridTextToCells(text), false);
    QList<int> changed;
    for (int m = 1; m <= 12; ++m) {
        bool any = false;
        for (int c = 0; c < PayColumnCount; ++c)
            if (IsTypedPayColumn(c) && grid[m - 1][c] != before[m - 1][c]) {
                Amount* field = TypedField(y.months[m - 1], c);
                // Invalid text in a typed cell is skipped silently, and an unchanged value does
                // not mark the month.
                if (const std::optional<Amount> v = ParseMoney(grid[m - 1][c]); v && *v != *field) {
                    *field = *v;
                    any = true;
                }
            }
        if (any) {
            RecalcPay(y, m);
            changed << m;
        }
    }
    return changed;
}

QList<int> PasteTimesheet(PayYear& y, int month, int day, const QString& text)
{
    QList<QStringList> grid;
    for (const PayMonth& m : y.months)
        grid << m.tabel;
    PasteIntoGrid(grid, TabelFieldCount, month - 1, day - 1, GridTextToCells(text), false);
    QList<int> changed;
    for (int m = 1; m <= 12; ++m) {
        QStringList& cells = y.months[m - 1].tabel;
        const int days = QDate(y.year, m, 1).daysInMonth();
        bool any = false;
        // Only real days are compared. Pasted cells past the month's last day are discarded, and a
        // cell whose normalized text is unchanged does not count.
        for (int d = 0; d < days; ++d) {
            if (grid[m - 1][d] == cells[d])
                continue;
            if (const std::optional<QString> v = NormalizeDayCell(grid[m - 1][d]); v && *v != cells[d]) {
                cells[d] = *v;
                any = true;
            }
        }
        if (any) {
            RecalcTimesheet(y, m);
            changed << m;
        }
    }
    return changed;
}

SaveOutcome SavePayYear(Database& db, const Session& session, Interaction& ui, PayYear& y)
{
    // Rights are checked before the employee, so a user without rights is refused even when no
    // employee is chosen.
    if (!IsAdminOrChief(session)) {
        ui.notify(PayText::ErrorTitle, PayText::ChiefOnly);
        return SaveOutcome::Refused;
    }
    if (y.employeeId == 0) {
        ui.notify(PayText::InfoTitle, PayText::ChooseEmployee);
        return SaveOutcome::Refused;
    }
    QList<int> toWrite;
    for (int m = 1; m <= 12; ++m)
        if (y.months[m - 1].edited || !y.months[m - 1].stored)
            toWrite << m;
    if (toWrite.isEmpty())
        return SaveOutcome::NothingToSave;

    // The outcome is carried out of the lambda in result, because returning from the lambda only
    // ends the transaction body.
    enum class Result { Saved, Stale, Gone } result = Result::Saved;
    int staleMonth = 0;
    try {
        RunInTransaction(db, [&] {
            // The body sets result from scratch each time it runs.
            result = Result::Saved;
            // The employee's row is the lock of the employee's payroll: a second workstation
            // saving the same employee waits here, then sees what the first one wrote.
            if (!db.scalar(QStringLiteral("SELECT id FROM users WHERE id=? FOR UPDATE"), {y.employeeId}).isValid()) {
                result = Result::Gone;
                // A deleted employee ends the body without writing anything.
                return;
            }
            const auto rows = ReadRows(db, y.employeeId, y.year, true);
            for (int m : std::as_const(toWrite)) {
                const auto it = rows.find(m);
                // A month without a row compares as empty text, so a month inserted elsewhere
                // since loading counts as changed.
                const QString now = it == rows.end() ? QString() : it->second.first.state;
                if (now != y.months[m - 1].loadedState) {
                    result = Result::Stale;
                    // The first changed month stops the body before the write loop, so no month of
                    // this save is written.
                    staleMonth = m;
                    return;
                }
            }
            for (int m : std::as_const(toWrite)) {
                const PayMonth& pm = y.months[m - 1];
                QVariantList values;
                for (const Amount& a : {pm.oklad, pm.bolnichn, pm.otpysk, pm.summa, pm.standartVichit, pm.socialVichit,
                                        pm.fszn, pm.nalog, pm.pens, pm.uderjano})
                    values << a.toPlainText(2);
                values << EncodeTabel(pm.tabel);
                const auto it = rows.find(m);
                if (it != rows.end()) {
                    // The update also resets date_zp to the 20th, and only the month's latest row
                    // by id is touched.
                    values << PayDate(y.year, m) << it->second.first.id;
                    db.execute(QStringLiteral("UPDATE zarplata SET oklad=?, bolnichn=?, otpysk=?, summa=?, standart_vichit=?, "
                                              "social_vichit=?, fszn=?, nalog=?, pens=?, uderjano=?, tabel=?, date_zp=? "
                                              "WHERE id=?"),
                               values);
                } else {
                    // Prepending the date first and then the id leaves id_users, date_zp in front,
                    // matching the column list.
                    values.prepend(PayDate(y.year, m));
                    values.prepend(y.employeeId);
                    db.insert(QStringLiteral("INSERT INTO zarplata (id_users, date_zp, %1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                                  .arg(QLatin1String(kColumns)),
                              values);
                }
            }
        });
    } catch (const DbError& e) {
        ShowDbError(session, ui, PayText::OperationSave, e);
        return SaveOutcome::Failed;
    }
    switch (result) {
    case Result::Gone:
        ui.error(PayText::Caption, PayText::EmployeeGone);
        return SaveOutcome::Stale;
    case Result::Stale:
        ui.error(PayText::Caption, PayText::StaleMonth(PayText::MonthNames().value(staleMonth - 1)));
        return SaveOutcome::Stale;
    case Result::Saved:
        break;
    }
    // Snapshots are refreshed only after a committed save, so the next save compares against what
    // was just written.
    for (int m : std::as_const(toWrite)) {
        PayMonth& pm = y.months[m - 1];
        pm.stored = true;
        pm.edited = false;
        pm.loadedState = pm.state();
    }
    return SaveOutcome::Saved;
}

YearSummary MonthSummary(Database& db, int year)
{
    YearSummary s;
    const DatedRates rates = LoadDatedRates(db);
    // Totals span every employee, grouped by month. The last column, accrued minus sick pay, is
    // the base for the insurance amount.
    QSqlQuery q = db.exec(QStringLiteral(
                              "SELECT MONTH(date_zp) AS m, SUM(IFNULL(pens,0)), SUM(IFNULL(fszn,0)), SUM(IFNULL(nalog,0)), "
                              "SUM(IFNULL(summa,0)-IFNULL(nalog,0)-IFNULL(uderjano,0)-IFNULL(pens,0)), SUM(IFNULL(summa,0)), "
                              "SUM(IFNULL(summa,0)-IFNULL(bolnichn,0)) FROM zarplata "
                              "WHERE date_zp BETWEEN ? AND ? GROUP BY MONTH(date_zp)"),
                          {QDate(year, 1, 1), QDate(year, 12, 31)});
    while (q.next()) {
        const int m = q.value(0).toInt();
        if (!ValidMonth(m))
            continue;
        MonthFigures& f = s.months[m - 1];
        f.empty = false;
        f.pens = AmountValue(q, 1);
        f.fszn = AmountValue(q, 2);
        f.nalog = AmountValue(q, 3);
        f.vidano = AmountValue(q, 4);
        f.summa = AmountValue(q, 5);
        f.gstrax = rates.bgstraxBefore(PayDate(year, m));
        // Without a 'bgstrax' rate before the pay day, gstrax stays empty and strahovka keeps its
        // default.
        if (f.gstrax)
            f.strahovka = MulDivHalfUp(AmountValue(q, 6), *f.gstrax, Amount::fromInt(100), 2);
    }
    for (int m = 1; m <= 12; ++m) {
        const MonthFigures& f = s.months[m - 1];
        // Each month adds to its quarter's row and to row 4, the year; for example, month 5 gives
        // (5−1)/3 = 1, the second quarter.
        for (int row : {(m - 1) / 3, 4}) {
            StatRow& r = s.stats[row];
            r.nachisleno += f.summa;
            r.nalog += f.nalog;
            r.fsznPens += f.fszn + f.pens;
            r.strahovka += f.strahovka;
        }
    }
    return s;
}

QString RoublesText(const Amount& a)
{
    return GroupThousands(a.toPlainText(2)) + PayText::Roubles;
}

SummaryTexts MonthSummaryTexts(const MonthFigures& m)
{
    SummaryTexts t;
    if (m.empty) {
        const QString zero = QStringLiteral("0") + PayText::Roubles;
        // A month without rows shows seven zero texts, including the insurance one without its
        // percentage.
        t = {zero, zero, zero, zero, zero, zero, zero};
        return t;
    }
    t.fszn = RoublesText(m.fszn);
    t.pensiya = RoublesText(m.pens);
    // This total is social fund plus pension, not the accrued amount.
    t.summa = RoublesText(m.fszn + m.pens);
    t.nalog = RoublesText(m.nalog);
    t.strahovanie = RoublesText(m.strahovka) + QStringLiteral(" (%1%)").arg(m.gstrax ? m.gstrax->toText() : QStringLiteral("0"));
    t.nachisleno = RoublesText(m.summa);
    t.kVidache = RoublesText(m.vidano);
    return t;
}

QList<TimesheetSheetRow> TimesheetSheetRows(Database& db, int year, int month)
{
    QList<TimesheetSheetRow> rows;
    // Only rows with a nonzero salary are listed. The LEFT JOIN keeps rows whose user no longer
    // exists, with a null name.
    QSqlQuery q = db.exec(QStringLiteral("SELECT u.name, u.doljnost, z.tabel FROM zarplata z LEFT JOIN users u ON u.id=z.id_users "
                                         "WHERE z.oklad<>0 AND z.date_zp BETWEEN ? AND ? ORDER BY u.name, z.id_users"),
                          {QDate(year, month, 1), QDate(year, month, 1).addMonths(1).addDays(-1)});
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), DecodeTabel(q.value(2).toString())});
    return rows;
}

QList<StatementLine> PayrollStatement(Database& db, int year, int month)
{
    QList<StatementLine> lines;
    // The amount to pay is computed in SQL with nulls taken as zero, and rows with no accrued
    // amount are skipped.
    QSqlQuery q = db.exec(QStringLiteral("SELECT z.id_users, u.name, IFNULL(z.summa,0)-IFNULL(z.pens,0)-IFNULL(z.nalog,0)"
                                         "-IFNULL(z.uderjano,0) FROM zarplata z LEFT JOIN users u ON u.id=z.id_users "
                                         "WHERE IFNULL(z.summa,0)<>0 AND z.date_zp BETWEEN ? AND ? ORDER BY u.name, z.id_users"),
                          {QDate(year, month, 1), QDate(year, month, 1).addMonths(1).addDays(-1)});
    while (q.next())
        lines.append({q.value(0).toInt(), q.value(1).toString(), AmountValue(q, 2)});
    return lines;
}
