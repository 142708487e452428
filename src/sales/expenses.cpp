/*
 * Serves the expense register: rows of rashodi together with the sums of their payment links in
 * rashodi_pay. It builds the list rows with their colours and sort keys, loads and checks one
 * expense's fields, and runs the commands that add, edit, pay, unpay, delete and number an
 * expense. Every read of list rows goes through ListStatement and RowFrom. Writes that change a
 * stored row first read it again with FOR UPDATE and apply the open-period rule to its dates
 * before writing. Refusals are thrown as Refusal and shown by ShowRefusal, and database failures
 * by ShowFailure, so each command hands its caller only a plain failure value.
 */
#include "sales/expenses.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/eschf_number.h"
#include "sales/texts.h"

#include <QSqlQuery>
#include <initializer_list>

namespace {

struct Refusal {
    QString text;
    bool notification = false;
};

// Shown in the payment-date column when dateoplati is NULL, instead of an empty cell.
const QString NoPayDateText = QStringLiteral("01.01.0001");

// The list's statement over `from` (rashodi as r) and `where`: each expense with the sum of
// its payment links, grouped by the expense (r.date, r.id: the date index's own order, so a
// year read through it is grouped and ordered as it is read). The decimals come as text:
// the driver would parse every DECIMAL cell into a double only to hand back its text.
QString ListStatement(const QString& from, const QString& where, const QString& order)
{
    // The LEFT JOINs keep expenses that have no links, whose paid sum IFNULL turns into 0, and
    // expenses whose client row is missing.
    return QStringLiteral(
               "SELECT r.id, r.nom, DATE_FORMAT(r.date,'%d.%m.%Y') AS datef, r.dopinf, r.status, "
               "CAST(r.summa AS CHAR), DATE_FORMAT(r.dateoplati,'%d.%m.%Y') AS dateopl, "
               "CAST(IFNULL(SUM(x.summa),0) AS CHAR) AS oplacheno, k.organization AS org FROM ")
        + from
        + QStringLiteral(" LEFT JOIN rashodi_pay x ON x.id_rashodi=r.id LEFT JOIN klients k ON k.id=r.id_klients WHERE ")
        + where + QStringLiteral(" GROUP BY r.date, r.id") + order;
}

ExpenseRow RowFrom(const QSqlQuery& q)
{
    ExpenseRow r;
    r.id = q.value(0).toInt();
    r.number = q.value(1).toString();
    r.date = q.value(2).toString();
    r.comment = q.value(3).toString();
    r.status = ExpenseStatusName(q.value(4).toInt());
    // Both sums are whole cents (DECIMAL(10,2) and their total).
    r.sum = AmountValue(q, 5).toGroupedText(2);
    const QVariant payDate = q.value(6);
    // A NULL payment date becomes the placeholder text rather than an empty string.
    r.payDate = payDate.isNull() ? NoPayDateText : payDate.toString();
    r.paid = AmountValue(q, 7).toGroupedText(2);
    r.organization = q.value(8).toString();
    return r;
}

// Rounds a typed amount to two decimals, half up, so "10.005" becomes 10.01.
Amount Money(const QString& text) { return RoundHalfUp(ParseDecimal(text), -2); }

// Whether every given date lies in the open period for this user.
bool InPeriod(const ExpenseContext& c, std::initializer_list<std::optional<QDate>> dates)
{
    const QDate today = c.serverClock.today();
    // Absent or invalid dates are skipped, so an expense without a payment date is judged by its
    // bill date alone, and an empty list passes.
    for (const std::optional<QDate>& d : dates)
        if (d && d->isValid() && !InOpenPeriod(c.session, *d, today))
            return false;
    return true;
}

std::optional<QDate> OptionalDate(const QVariant& v)
{
    if (v.isNull() || !v.toDate().isValid())
        return std::nullopt;
    return v.toDate();
}

struct StoredDates {
    QDate date;
    std::optional<QDate> payDate;
};
// The expense's dates, locked when inside a transaction (`forUpdate`).
std::optional<StoredDates> ReadDates(Database& db, int id, bool forUpdate)
{
    // FOR UPDATE holds the row only inside a transaction, which is where forUpdate is set.
    QSqlQuery q = db.exec(QStringLiteral("SELECT date, dateoplati FROM rashodi WHERE id=?") +
                              (forUpdate ? QStringLiteral(" FOR UPDATE") : QString()),
                          {id});
    if (!q.next())
        return std::nullopt;
    return StoredDates{q.value(0).toDate(), OptionalDate(q.value(1))};
}

void ShowFailure(ExpenseContext& c, const DbError& e) { c.ui.error(ExpenseText::ErrorTitle, e.text()); }
void ShowRefusal(ExpenseContext& c, const Refusal& r)
{
    if (r.notification)
        c.ui.notify(ExpenseText::ErrorTitle, r.text);
    else
        c.ui.information(ExpenseText::Attention, r.text);
}

} // namespace

QString ExpenseStatusName(int status) { return status == ExpensePaid ? ExpenseText::StatusPaid : ExpenseText::StatusUnpaid; }

QStringList ExpenseHeaders()
{
    return {QStringLiteral("id"),    QStringLiteral("Счёт №"),   QStringLiteral("Дата"),
            QStringLiteral("Дата оплаты"), QStringLiteral("Сумма"), QStringLiteral("Оплачено"),
            QStringLiteral("Организация выставившая счёт"), QStringLiteral("Статус"), QStringLiteral("Комментарий")};
}

QString ExpenseRow::cell(int column) const
{
    switch (ExpenseColumn(column)) {
    case ExpenseColumn::Id: return QString::number(id);
    case ExpenseColumn::Number: return number;
    case ExpenseColumn::Date: return date;
    case ExpenseColumn::PayDate: return payDate;
    case ExpenseColumn::Sum: return sum;
    case ExpenseColumn::Paid: return paid;
    case ExpenseColumn::Organization: return organization;
    case ExpenseColumn::Status: return status;
    case ExpenseColumn::Comment: return comment;
    }
    return {};
}

QList<ExpenseRow> RefreshExpenseList(Database& db, int year)
{
    QList<ExpenseRow> rows;
    // A year is a fifth of five years' expenses: the server would rather read them all and
    // sort, though the date index gives the year's rows already in the list's order.
    QSqlQuery q = db.exec(ListStatement(QStringLiteral("rashodi r FORCE INDEX (ix_date)"),
                                        QStringLiteral("r.date>=? AND r.date<?"),
                                        QStringLiteral(" ORDER BY r.date DESC, r.id DESC")),
                          {QDate(year, 1, 1), QDate(year + 1, 1, 1)});
    // size() can be -1 when the driver does not report a row count, so memory is reserved only for
    // a positive count.
    if (q.size() > 0)
        rows.reserve(q.size());
    while (q.next())
        rows << RowFrom(q);
    return rows;
}

std::optional<ExpenseRow> ReadExpenseRow(Database& db, int id)
{
    // One row by id needs no forced index and no order.
    QSqlQuery q = db.exec(ListStatement(QStringLiteral("rashodi r"), QStringLiteral("r.id=?"), QString()), {id});
    if (!q.next())
        return std::nullopt;
    return RowFrom(q);
}

ExpenseColour ExpenseRowColour(const ExpenseRow& row)
{
    // Compares the two grouped texts, so an expense whose link total equals its sum is green
    // whatever its status.
    if (row.sum == row.paid)
        return ExpenseColour::Green;
    return row.status == ExpenseText::StatusPaid ? ExpenseColour::Yellow : ExpenseColour::Red;
}

QVariant ExpenseSortKey(int column, const QString& text)
{
    switch (ExpenseColumn(column)) {
    case ExpenseColumn::Id:
    case ExpenseColumn::Sum:
    // Id, sum and paid sort by the raw integer from ParseDecimal, so "9" comes before "10".
    case ExpenseColumn::Paid: return QVariant::fromValue<qlonglong>(ParseDecimal(text).raw());
    case ExpenseColumn::Date:
    case ExpenseColumn::PayDate: {
        QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            d = QDate(1799, 1, 1);
        return QVariant::fromValue<qlonglong>(d.toJulianDay());
    }
    default: return text.toCaseFolded();
    }
}

bool ExpenseSortLess(const QVariant& a, const QVariant& b)
{
    // Two numeric keys compare as numbers; any other pair, including keys of mixed types, compares
    // as text.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
        return a.toLongLong() < b.toLongLong();
    return a.toString() < b.toString();
}

std::optional<ExpenseFields> LoadExpense(Database& db, int id)
{
    if (id == 0)
        return std::nullopt;
    // The ROUND expression takes the VAT out of a gross sum: summa 120 at nds 20 gives 120×20/120
    // = 20.00.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT r.summa, r.nds, ROUND(r.summa*r.nds/(100+r.nds),2) AS SumNDS, r.nom, r.date, r.dateoplati, "
                       "r.id_klients, r.status, r.dopinf, k.organization FROM rashodi r "
                       "LEFT JOIN klients k ON k.id=r.id_klients WHERE r.id=?"),
        {id});
    if (!q.next())
        return std::nullopt;
    ExpenseFields f;
    f.id = id;
    // The decimals reach the text fields through CleanNumber, the same formatting ExpenseVatText
    // gives its result.
    f.sum = CleanNumber(AmountValue(q, 0).toPlainText(), false);
    f.rate = CleanNumber(AmountValue(q, 1).toPlainText(), false);
    f.vatSum = CleanNumber(AmountValue(q, 2).toPlainText(), false);
    f.number = q.value(3).toString();
    f.date = q.value(4).toDate();
    f.payDate = OptionalDate(q.value(5));
    f.clientId = q.value(6).toInt();
    f.paid = q.value(7).toInt() == ExpensePaid;
    f.comment = q.value(8).toString();
    f.organization = q.value(9).toString();
    return f;
}

QString ExpenseVatText(const QString& sum, const QString& rate)
{
    const Amount a = ParseDecimal(sum);
    const Amount r = ParseDecimal(rate);
    // Dividing by rate + 100 takes the VAT out of a gross amount, e.g. sum 120 at rate 20 gives
    // 20. A rate of −100 would divide by zero, so that case returns "0".
    const Amount d = r + Amount::fromInt(100);
    if (d.isZero())
        return QStringLiteral("0");
    return CleanNumber(RoundCurrency(a * r / d, -2).toPlainText(), false);
}

std::optional<QDate> PayDateWhenBoxChecked(const std::optional<QDate>& payDate, const QDate& billDate)
{
    // An existing payment date is kept; only an empty one takes the bill date.
    return payDate ? payDate : std::optional<QDate>(billDate);
}

PaidMark ApplyPaidRule(bool checked, const std::optional<QDate>& payDate, const QDate& now)
{
    // Unchecked returns no date, so the stored payment date is kept. Checked uses the field's
    // date, or now when the field has none.
    if (!checked)
        return {ExpenseUnpaid, std::nullopt};
    return {ExpensePaid, payDate ? *payDate : now};
}

QString CheckExpenseFields(const ExpenseFields& f)
{
    if (f.clientId == 0)
        return ExpenseText::NeedOrganization;
    // The sum is judged after rounding to cents, so "0.004" rounds to zero and is refused as no
    // amount.
    const Amount sum = Money(f.sum);
    if (sum.isZero())
        return ExpenseText::NeedAmount;
    if (sum > Amount::fromRaw(999999999999) || sum < Amount::fromRaw(-999999999999))
        return ExpenseText::BadAmount;
    const Amount rate = ParseDecimal(f.rate);
    // The rate must lie in [0, 100): 0 passes, while 100 and any negative rate are refused.
    if (rate.isNegative() || rate >= Amount::fromInt(100))
        return ExpenseText::BadRate;
    // The limits are 15 characters for the number and 255 for the comment.
    if (f.number.size() > 15)
        return ExpenseText::BadNumber;
    if (f.comment.size() > 255)
        return ExpenseText::BadComment;
    if (!f.date.isValid())
        return ExpenseText::BadDate;
    return {};
}

int AddExpense(ExpenseContext& c, const ExpenseFields& f)
{
    // The period rule runs before the field checks, so a date in a closed period is reported even
    // when the fields are also wrong.
    if (!InPeriod(c, {f.date})) {
        c.ui.information(ExpenseText::Attention, RightsText::ClosedPeriodEdit);
        return 0;
    }
    if (const QString msg = CheckExpenseFields(f); !msg.isEmpty()) {
        c.ui.information(ExpenseText::Attention, msg);
        return 0;
    }
    try {
        // The row is inserted with status 0 and no payment date, and the sum and rate are stored
        // rounded to two decimals; the result is the new id.
        return int(c.db.insert(QStringLiteral("INSERT INTO rashodi (nom,date,summa,nds,id_klients,status,dopinf) "
                                              "VALUES (?,?,?,?,?,0,?)"),
                               {f.number, f.date, Money(f.sum).toPlainText(2),
                                RoundHalfUp(ParseDecimal(f.rate), -2).toPlainText(2), f.clientId, f.comment}));
    } catch (const DbError& e) {
        ShowFailure(c, e);
        return 0;
    }
}

std::optional<ExpenseRow> ApplyExpense(ExpenseContext& c, const ExpenseFields& loaded, const ExpenseFields& edited)
{
    if (edited.id == 0)
        return std::nullopt;
    if (const QString msg = CheckExpenseFields(edited); !msg.isEmpty()) {
        c.ui.information(ExpenseText::Attention, msg);
        return std::nullopt;
    }
    // now is read once from the server clock, before the transaction, and is used only when the
    // box is checked without a date.
    const PaidMark mark = ApplyPaidRule(edited.paid, edited.payDate, c.serverClock.now().date());
    const bool boxChanged = edited.paid != loaded.paid;
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            // The locked read gives the stored dates that the period rule below needs, and it
            // keeps the row from changing until the update is done.
            const std::optional<StoredDates> stored = ReadDates(c.db, edited.id, true);
            if (!stored)
                throw Refusal{ExpenseText::Gone.arg(edited.id)};
            QStringList sets;
            QVariantList params;
            // Collects "column=?" pieces and their values in matching order, so that the row id
            // can be appended as the last parameter.
            auto set = [&](const char* column, const QVariant& value) {
                sets << QString::fromLatin1(column) + QStringLiteral("=?");
                params << value;
            };
            if (edited.number != loaded.number)
                set("nom", edited.number);
            if (edited.date != loaded.date)
                set("date", edited.date);
            std::optional<QDate> payDate;
            // The payment date is written only when the box is checked and either the box was just
            // ticked, the date field was changed, or neither the field nor the row has a date.
            // Example: ticking the box with an empty field writes now. An untouched checked box
            // with an unchanged date writes nothing, which keeps a date stored meanwhile
            // elsewhere.
            if (mark.payDate && (boxChanged || edited.payDate != loaded.payDate || (!edited.payDate && !stored->payDate)))
                payDate = mark.payDate;
            if (payDate)
                set("dateoplati", *payDate);
            if (edited.clientId != loaded.clientId)
                set("id_klients", edited.clientId);
            // Amounts compare after rounding, so "10" and "10.00" count as unchanged.
            if (Money(edited.sum) != Money(loaded.sum))
                set("summa", Money(edited.sum).toPlainText(2));
            if (ParseDecimal(edited.rate) != ParseDecimal(loaded.rate))
                set("nds", RoundHalfUp(ParseDecimal(edited.rate), -2).toPlainText(2));
            if (edited.comment != loaded.comment)
                set("dopinf", edited.comment);
            if (boxChanged)
                set("status", mark.status);
            // The rule covers the stored bill and payment dates as well as the new ones, including
            // a payment date about to be written. It runs before the update, so a refusal leaves
            // the row unchanged.
            if (!InPeriod(c, {stored->date, stored->payDate, edited.date, payDate}))
                throw Refusal{RightsText::ClosedPeriodEdit};
            // When nothing changed, the transaction ends without an update, and the row is still
            // read again and returned.
            if (sets.isEmpty())
                return;
            params << edited.id;
            c.db.execute(QStringLiteral("UPDATE rashodi SET ") + sets.join(QStringLiteral(", ")) +
                             QStringLiteral(" WHERE id=?"),
                         params);
        });
        // Read after the commit, so the list shows the stored values and the recomputed sum of the
        // links.
        return ReadExpenseRow(c.db, edited.id);
    } catch (const Refusal& r) {
        ShowRefusal(c, r);
    } catch (const DbError& e) {
        ShowFailure(c, e);
    }
    return std::nullopt;
}

bool PayExpenseFromList(ExpenseContext& c, int id, const PayExpenseFn& pay)
{
    if (id == 0)
        return false;
    if (!IsAdminOrChief(c.session)) {
        c.ui.information(ExpenseText::Attention, RightsText::AdminOrChiefPay);
        return false;
    }
    Amount sum;
    try {
        const QVariant v = c.db.scalar(QStringLiteral("SELECT summa FROM rashodi WHERE id=?"), {id});
        if (!v.isValid()) {
            c.ui.information(ExpenseText::Attention, ExpenseText::Gone.arg(id));
            return false;
        }
        sum = AmountValue(v);
    } catch (const DbError& e) {
        ShowFailure(c, e);
        return false;
    }
    // A negative stored amount is refused before pay is called.
    if (sum.isNegative()) {
        c.ui.information(ExpenseText::Attention, ExpenseText::NegativeNotPayable);
        return false;
    }
    // A missing pay callback counts as failure.
    return pay && pay(id, sum);
}

namespace {

// The common frame of "Отменить оплату" and "Удалить": rights, the open period of the
// stored dates, the confirmation, then `work` in one transaction after the dates are
// locked and looked at again.
bool GuardedChange(ExpenseContext& c, int id, const QString& rightsText, const QString& question,
                   const std::function<void()>& work)
{
    if (id == 0)
        return false;
    if (!IsAdminOrChief(c.session)) {
        c.ui.information(ExpenseText::Attention, rightsText);
        return false;
    }
    try {
        // The first, unlocked read refuses early, so the user is not asked about a row that is
        // gone or lies in a closed period.
        const std::optional<StoredDates> before = ReadDates(c.db, id, false);
        if (!before)
            throw Refusal{ExpenseText::Gone.arg(id)};
        if (!InPeriod(c, {before->date, before->payDate}))
            throw Refusal{RightsText::ClosedPeriodEdit};
        if (!c.ui.yesNo(ExpenseText::Attention, question))
            return false;
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            // The dates are checked again under lock, because the row may have changed while the
            // confirmation was open.
            const std::optional<StoredDates> now = ReadDates(c.db, id, true);
            if (!now)
                throw Refusal{ExpenseText::Gone.arg(id)};
            if (!InPeriod(c, {now->date, now->payDate}))
                throw Refusal{RightsText::ClosedPeriodEdit};
            work();
        });
        return true;
    } catch (const Refusal& r) {
        ShowRefusal(c, r);
    } catch (const DbError& e) {
        ShowFailure(c, e);
    }
    return false;
}

} // namespace

bool CancelExpensePayment(ExpenseContext& c, int id)
{
    return GuardedChange(c, id, ExpenseText::CancelPaymentRights, ExpenseText::CancelPaymentQuestion, [&] {
        // The links are deleted before the status and date are cleared, all inside GuardedChange's
        // one transaction.
        c.db.execute(QStringLiteral("DELETE FROM rashodi_pay WHERE id_rashodi=?"), {id});
        c.db.execute(QStringLiteral("UPDATE rashodi SET status=0, dateoplati=NULL WHERE id=?"), {id});
    });
}

bool DeleteExpense(ExpenseContext& c, int id)
{
    return GuardedChange(c, id, RightsText::AdminOrChiefDelete, ExpenseText::DeleteQuestion, [&] {
        // The links are deleted before the expense row itself.
        c.db.execute(QStringLiteral("DELETE FROM rashodi_pay WHERE id_rashodi=?"), {id});
        c.db.execute(QStringLiteral("DELETE FROM rashodi WHERE id=?"), {id});
    });
}

bool EditExpenseEschf(ExpenseContext& c, int id, int clientId, int year, const ExpenseEschfAsk& ask)
{
    if (id == 0)
        return false;
    if (clientId == 0) {
        c.ui.notify(ExpenseText::InfoTitle, ExpenseText::ChooseSupplierFirst);
        return false;
    }
    // Empty text or a lone "-" counts as no stored number.
    auto isStored = [](const QString& number) { return !number.trimmed().isEmpty() && number.trimmed() != QStringLiteral("-"); };
    try {
        QSqlQuery q = c.db.exec(QStringLiteral("SELECT eschf, date_eschf FROM rashodi WHERE id=?"), {id});
        if (!q.next())
            throw Refusal{ExpenseText::Gone.arg(id)};
        const QString stored = q.value(0).toString().trimmed();
        EschfEntry preset;
        // An existing number can be edited only by an administrator or head, and the refusal is
        // shown as a notification.
        if (isStored(stored)) {
            if (!IsAdminOrChief(c.session))
                throw Refusal{RightsText::AdminOrChiefEdit, true};
            preset = {stored, q.value(1).toDate()};
        } else {
            // Without a stored number, the preset comes from EschfPrefill over the supplier's UNP
            // and the shown year, dated today.
            preset = {EschfPrefill(ClientRequisites(c.db, clientId).unp, year), c.serverClock.today()};
        }
        // A missing ask callback is treated like a cancelled window.
        const std::optional<EschfEntry> entry = ask ? ask(preset) : std::nullopt;
        if (!entry)
            return false;
        // Both the number format and the date must be valid before anything is written.
        if (!IsEschfNumber(entry->number) || !entry->date.isValid())
            throw Refusal{ExpenseText::BadEschfNumber, true};
        RunInTransaction(c.db, [&] {
            // A number stored meanwhile on another workstation is replaced only by those
            // who may replace one.
            const QVariant now = c.db.scalar(QStringLiteral("SELECT eschf FROM rashodi WHERE id=? FOR UPDATE"), {id});
            if (!now.isValid())
                throw Refusal{ExpenseText::Gone.arg(id)};
            // Refuses only when a number differing from the one read first is now stored and the
            // user may not replace numbers; a number equal to the first read passes.
            if (isStored(now.toString()) && now.toString().trimmed() != stored && !IsAdminOrChief(c.session))
                throw Refusal{RightsText::AdminOrChiefEdit, true};
            c.db.execute(QStringLiteral("UPDATE rashodi SET eschf=?, date_eschf=? WHERE id=?"),
                         {entry->number, entry->date, id});
        });
        return true;
    } catch (const Refusal& r) {
        ShowRefusal(c, r);
    } catch (const DbError& e) {
        ShowFailure(c, e);
    }
    return false;
}
