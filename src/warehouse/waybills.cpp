/*
 * Runs the waybill register and its header actions. listStatement joins each waybill to its
 * returns, payments and unsold value through grouped derived tables, readRow turns a result row
 * into TVTTNTable, and the sort, payment-state and status helpers work on those rows. The add,
 * apply, delete and cancel-payment actions check their input, the period and, where needed, rights
 * first, then write in RunInTransaction, where a locking read settles races with other
 * workstations. The lambda records an Outcome that becomes a message only after the transaction
 * ends; a DbError is shown and the action returns 0 or false.
 */
#include "warehouse/waybills.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/eschf_number.h"
#include "documents/money_text.h"
#include "core/rights.h"
#include "shell/settings.h"
#include "warehouse/texts.h"
#include "warehouse/waybill_returns.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Refusals are shown as information under the register caption, not as errors.
void refuse(Interaction& ui, const QString& text)
{
    ui.information(WaybillText::RegisterCaption, text);
}

// The caller's text comes first, then the database's own text on the next line.
void fail(Interaction& ui, const QString& text, const DbError& e)
{
    ui.error(WaybillText::RegisterCaption, text + u'\n' + e.text());
}

// The register's columns for the waybills of `scope` (a condition on ttnsp, used in every
// part so that each grouped pass reads only those waybills, joined from them outwards).
WaybillListStatement listStatement(const QString& scope, const QVariantList& scopeParams, bool ordered)
{
    WaybillListStatement s;
    // Columns in order: id, number, date, stored cost, returns, paid, unsold value (all lines'
    // kolvo · cena less sold kol · cena, rounded to kopecks) and supplier; readRow reads them by
    // these positions.
    s.sql = QStringLiteral("SELECT ttnsp.id, ttnsp.ttn, ttnsp.date, ttnsp.stoim, IFNULL(r.vozvrat,0), "
                           "IFNULL(p.oplacheno,0), ROUND(IFNULL(g.total,0)-IFNULL(s.sold,0),2), klients.organization "
                           "FROM ttnsp LEFT JOIN klients ON klients.id=ttnsp.id_klients LEFT JOIN ")
        + WaybillReturnsGrouped(scope)
        + QStringLiteral(" r ON r.idsp=ttnsp.id "
                         "LEFT JOIN (SELECT STRAIGHT_JOIN ttn_pay.id_ttnsp, SUM(ttn_pay.summa) AS oplacheno FROM ttnsp "
                         "JOIN ttn_pay ON ttn_pay.id_ttnsp=ttnsp.id WHERE ")
        + scope
        + QStringLiteral(" GROUP BY ttn_pay.id_ttnsp) p ON p.id_ttnsp=ttnsp.id "
                         "LEFT JOIN (SELECT STRAIGHT_JOIN ttn.idsp, SUM(ttn.kolvo*ttn.cena) AS total FROM ttnsp "
                         "JOIN ttn ON ttn.idsp=ttnsp.id WHERE ")
        + scope
        + QStringLiteral(" GROUP BY ttn.idsp) g ON g.idsp=ttnsp.id "
                         "LEFT JOIN (SELECT STRAIGHT_JOIN ttn.idsp, SUM(prodal.kol*ttn.cena) AS sold FROM ttnsp "
                         "JOIN ttn ON ttn.idsp=ttnsp.id JOIN prodal ON prodal.id_ttn=ttn.id WHERE ")
        + scope + QStringLiteral(" GROUP BY ttn.idsp) s ON s.idsp=ttnsp.id WHERE ") + scope;
    if (ordered)
        s.sql += QStringLiteral(" ORDER BY ttnsp.date DESC, ttnsp.id DESC");
    // scope is written five times (returns, payments, lines, sales and the outer WHERE), each copy
    // with its own placeholders, so the parameters repeat five times in that order.
    for (int i = 0; i < 5; ++i)
        s.params += scopeParams;
    return s;
}

TVTTNTable readRow(const QSqlQuery& q)
{
    TVTTNTable r;
    r.id = q.value(0).toInt();
    r.ttn = q.value(1).toString();
    r.date = q.value(2).toDate();
    r.vozvrat = AmountValue(q, 4);
    // The register's cost is the stored cost less the returns, so payment state and debt are
    // measured against the net figure.
    r.pokstoim = AmountValue(q, 3) - r.vozvrat;
    r.oplata = AmountValue(q, 5);
    r.ostatok = AmountValue(q, 6);
    r.post_klient = q.value(7).toString();
    return r;
}

bool badDate(const QDate& date)
{
    // A date past year 3000 is refused like an invalid one.
    return !date.isValid() || date.year() > 3000;
}

// The stored date of a waybill; nullopt when it is gone.
std::optional<QDate> storedDate(Database& db, int id, bool forUpdate)
{
    // With forUpdate the row stays locked until the surrounding transaction ends, so the date
    // cannot change between this check and the write.
    const QVariant v = db.scalar(forUpdate ? QStringLiteral("SELECT date FROM ttnsp WHERE id=? FOR UPDATE")
                                           : QStringLiteral("SELECT date FROM ttnsp WHERE id=?"),
                                 {id});
    if (!v.isValid())
        return std::nullopt;
    return v.toDate();
}

// What keeps a waybill from being deleted: its goods with sale records (sales, write-offs)
// or standing in baskets, one line per goods line and place.
QStringList deleteBlockers(Database& db, int id)
{
    QStringList out;
    // Sold lines are listed first, then lines in baskets with their distinct basket ids joined by
    // commas; a line both sold and in a basket yields two entries.
    QSqlQuery sold = db.exec(QStringLiteral("SELECT ttn.id, ttn.naim FROM ttn WHERE ttn.idsp=? AND EXISTS "
                                            "(SELECT 1 FROM prodal WHERE prodal.id_ttn=ttn.id) ORDER BY ttn.id"),
                             {id});
    while (sold.next())
        out << WaybillText::SoldLine(sold.value(1).toString(), WaybillText::WhereSold);
    QSqlQuery baskets = db.exec(QStringLiteral("SELECT ttn.id, ttn.naim, GROUP_CONCAT(DISTINCT korzina.id_korzsp "
                                               "ORDER BY korzina.id_korzsp SEPARATOR ', ') FROM ttn "
                                               "JOIN korzina ON korzina.id_ttn=ttn.id WHERE ttn.idsp=? "
                                               "GROUP BY ttn.id, ttn.naim ORDER BY ttn.id"),
                                {id});
    while (baskets.next())
        out << WaybillText::SoldLine(baskets.value(1).toString(), WaybillText::WhereBasket(baskets.value(2).toString()));
    return out;
}

QString placeholders(int count)
{
    // Example: 3 gives "?,?,?"; 0 gives an empty string.
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

// Set inside a transaction lambda and read after it; each lambda resets it to Done on entry.
enum class Outcome { Done, Gone, ClosedPeriod, Duplicate, Blocked };

} // namespace

// ---------------------------------------------------------------------------------------

QString ComposeWaybillNumber(const QString& series, const QString& number)
{
    // The series is trimmed and upper-cased: " ab " and "12" give "AB-12"; an empty series leaves
    // the number alone.
    const QString s = series.trimmed().toUpper();
    const QString n = number.trimmed();
    return s.isEmpty() ? n : s + u'-' + n;
}

WaybillNumberParts SplitWaybillNumber(const QString& text)
{
    // Splits at the first dash: "AB-12-3" gives "AB" and "12-3", and a number without series that
    // contains a dash splits at that dash.
    const int dash = text.indexOf(u'-');
    if (dash < 0)
        return {QString(), text};
    return {text.left(dash), text.mid(dash + 1)};
}

QString WaybillAmountText(const Amount& amount)
{
    return GroupThousands(amount.toPlainText());
}

PaymentState WaybillPaymentState(const TVTTNTable& row)
{
    // Compares the formatted texts, so amounts equal to the kopeck count as equal; a waybill with
    // net cost 0,00 and nothing paid is Paid, since that test comes first.
    const QString paid = WaybillAmountText(row.oplata);
    if (WaybillAmountText(row.pokstoim) == paid)
        return PaymentState::Paid;
    if (paid == QStringLiteral("0,00"))
        return PaymentState::Unpaid;
    return PaymentState::PartPaid;
}

int PaymentStateColour(PaymentState state, const StatusColours& colours)
{
    switch (state) {
    case PaymentState::Paid:
        return BgrHexToRgb(colours.green);
    case PaymentState::Unpaid:
        return BgrHexToRgb(colours.red);
    case PaymentState::PartPaid:
        break;
    }
    // Part paid falls through to yellow.
    return BgrHexToRgb(colours.yellow);
}

void SortWaybillRows(QList<TVTTNTable>& rows, int column, bool ascending)
{
    auto less = [column](const TVTTNTable& a, const TVTTNTable& b) {
        switch (column) {
        case WaybillColumnId: return a.id < b.id;
        case WaybillColumnNumber: return QString::compare(a.ttn, b.ttn, Qt::CaseSensitive) < 0;
        case WaybillColumnDate: return a.date < b.date;
        case WaybillColumnCost: return a.pokstoim < b.pokstoim;
        case WaybillColumnReturns: return a.vozvrat < b.vozvrat;
        case WaybillColumnPaid: return a.oplata < b.oplata;
        case WaybillColumnStock: return a.ostatok < b.ostatok;
        case WaybillColumnSupplier: return QString::compare(a.post_klient, b.post_klient, Qt::CaseSensitive) < 0;
        default: return false;
        }
    };
    // stable_sort keeps the loaded order among equal keys in both directions, since the descending
    // order swaps the arguments instead of reversing the result; an unknown column compares
    // everything equal and leaves the order as it is.
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](const TVTTNTable& a, const TVTTNTable& b) { return less(b, a); });
}

WaybillTotals WaybillStatusTexts(const QList<TVTTNTable>& rows)
{
    // An empty list gives default totals; otherwise the debt is the sum of net cost less payments
    // over the rows shown.
    if (rows.isEmpty())
        return {};
    Amount stock, debt;
    for (const TVTTNTable& r : rows) {
        stock += r.ostatok;
        debt += r.pokstoim - r.oplata;
    }
    return {WaybillText::CountPanel(int(rows.size())), WaybillText::StockPanel(WaybillAmountText(stock)),
            WaybillText::DebtPanel(WaybillAmountText(debt))};
}

WaybillListStatement WaybillYearStatement(int year, int supplierId)
{
    QString scope = QStringLiteral("ttnsp.date BETWEEN ? AND ?");
    QVariantList params = {QDate(year, 1, 1), QDate(year, 12, 31)};
    // Supplier 0 means every supplier.
    if (supplierId != 0) {
        scope += QStringLiteral(" AND ttnsp.id_klients=?");
        params << supplierId;
    }
    return listStatement(scope, params, true);
}

WaybillListStatement WaybillRowStatement(int id)
{
    // One waybill by id, unordered, with the same columns as the year list, so a row can be
    // refreshed in place.
    return listStatement(QStringLiteral("ttnsp.id=?"), {id}, false);
}

QList<TVTTNTable> FillWaybillList(Database& db, int year, int supplierId)
{
    const WaybillListStatement s = WaybillYearStatement(year, supplierId);
    QSqlQuery q = db.exec(s.sql, s.params);
    QList<TVTTNTable> rows;
    while (q.next())
        rows << readRow(q);
    return rows;
}

std::optional<TVTTNTable> RefreshWaybillRow(Database& db, int id)
{
    const WaybillListStatement s = WaybillRowStatement(id);
    QSqlQuery q = db.exec(s.sql, s.params);
    // No row means the waybill is gone.
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

std::optional<WaybillHeader> LoadWaybillHeader(Database& db, int id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ttn, date, id_klients, (SELECT organization FROM klients "
                                         "WHERE klients.id=ttnsp.id_klients) FROM ttnsp WHERE id=?"),
                          {id});
    if (!q.next())
        return std::nullopt;
    WaybillHeader h;
    h.id = id;
    // The stored number is split back into series and number for the form fields.
    const WaybillNumberParts parts = SplitWaybillNumber(q.value(0).toString());
    h.series = parts.series;
    h.number = parts.number;
    h.date = q.value(1).toDate();
    h.supplierId = q.value(2).toInt();
    h.supplierName = q.value(3).toString();
    QSqlQuery p = db.exec(QStringLiteral("SELECT vipiski.nomer, vipiski.date FROM vipiski JOIN ttn_pay "
                                         "ON vipiski.id=ttn_pay.id_vipiski WHERE ttn_pay.id_ttnsp=? ORDER BY ttn_pay.id"),
                          {id});
    while (p.next())
        h.payments += WaybillText::PaymentItem(p.value(0).toString(), p.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy")));
    // One payment item per bank statement row in payment id order; the not-paid text when there
    // are none.
    if (h.payments.isEmpty())
        h.payments = WaybillText::NotPaidYet;
    return h;
}

std::optional<SupplierRef> WaybillSupplier(Database& db, int id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT id_klients, (SELECT organization FROM klients "
                                         "WHERE klients.id=ttnsp.id_klients) FROM ttnsp WHERE id=?"),
                          {id});
    if (!q.next())
        return std::nullopt;
    return SupplierRef{q.value(0).toInt(), q.value(1).toString()};
}

QString SupplierBalanceText(const Amount& balance)
{
    // Zero or above is an advance; below zero the debt is shown as a positive sum.
    if (!balance.isNegative())
        return WaybillText::AdvancePaid + MoneyShort(balance) + u'\n';
    return WaybillText::TotalDebt + MoneyShort(-balance) + u'\n';
}

// ---------------------------------------------------------------------------------------

int AddWaybill(WaybillContext c, const WaybillForm& form)
{
    // Checks run in this order and the first failure gives its message and 0: date, open period,
    // supplier, composed number length.
    if (badDate(form.date)) {
        refuse(c.ui, WaybillText::BadDate);
        return 0;
    }
    if (!InOpenPeriod(c.session, form.date, c.serverClock)) {
        refuse(c.ui, RightsText::ClosedPeriodEdit);
        return 0;
    }
    if (form.supplierId == 0) {
        refuse(c.ui, WaybillText::SupplierRequired);
        return 0;
    }
    const QString number = ComposeWaybillNumber(form.series, form.number);
    // The length counts the composed text, series and dash included.
    if (number.size() > WaybillTextLength) {
        refuse(c.ui, WaybillText::NumberTooLong);
        return 0;
    }
    Outcome outcome = Outcome::Done;
    int id = 0;
    try {
        RunInTransaction(c.db, [&] {
            outcome = Outcome::Done;
            // A locking read: a second workstation adding the same number waits here and
            // then sees the first one's row.
            if (c.db.scalar(QStringLiteral("SELECT id FROM ttnsp WHERE ttn=? LIMIT 1 FOR UPDATE"), {number}).isValid()) {
                outcome = Outcome::Duplicate;
                return;
            }
            // The id comes from the insert; it stays 0 if the duplicate branch returned.
            id = int(c.db.insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients) VALUES (?,?,?)"),
                                 {number, form.date, form.supplierId}));
        });
    } catch (const DbError& e) {
        fail(c.ui, WaybillText::AddFailed, e);
        return 0;
    }
    // The duplicate message waits until the transaction has ended.
    if (outcome == Outcome::Duplicate) {
        refuse(c.ui, WaybillText::Duplicate);
        return 0;
    }
    return id;
}

bool ApplyWaybill(WaybillContext c, int id, const WaybillForm& form)
{
    // Id 0 is no waybill; refused without a message.
    if (id == 0)
        return false;
    if (form.supplierId == 0) {
        refuse(c.ui, WaybillText::SupplierRequired);
        return false;
    }
    if (badDate(form.date)) {
        refuse(c.ui, WaybillText::BadDate);
        return false;
    }
    if (!InOpenPeriod(c.session, form.date, c.serverClock)) {
        refuse(c.ui, RightsText::ClosedPeriodEdit);
        return false;
    }
    const QString number = ComposeWaybillNumber(form.series, form.number);
    if (number.size() > WaybillTextLength) {
        refuse(c.ui, WaybillText::NumberTooLong);
        return false;
    }
    // Today is read once before the transaction; the stored date is checked against it under the
    // lock, while the new date was checked against the clock above.
    const QDate today = c.serverClock.today();
    Outcome outcome = Outcome::Done;
    try {
        RunInTransaction(c.db, [&] {
            outcome = Outcome::Done;
            const std::optional<QDate> stored = storedDate(c.db, id, true);
            if (!stored) {
                outcome = Outcome::Gone;
                return;
            }
            // Moving a waybill out of a closed quarter is as much a change of that quarter.
            if (!InOpenPeriod(c.session, *stored, today)) {
                outcome = Outcome::ClosedPeriod;
                return;
            }
            // Excludes the waybill itself, so saving it under its own number is no duplicate.
            if (c.db.scalar(QStringLiteral("SELECT id FROM ttnsp WHERE ttn=? AND id<>? LIMIT 1 FOR UPDATE"), {number, id})
                    .isValid()) {
                outcome = Outcome::Duplicate;
                return;
            }
            c.db.execute(QStringLiteral("UPDATE ttnsp SET ttn=?, date=?, id_klients=? WHERE id=?"),
                         {number, form.date, form.supplierId, id});
        });
    } catch (const DbError& e) {
        fail(c.ui, WaybillText::UpdateFailed, e);
        return false;
    }
    switch (outcome) {
    case Outcome::Gone:
        // A waybill deleted meanwhile is reported with the update-failed text.
        refuse(c.ui, WaybillText::UpdateFailed);
        return false;
    case Outcome::ClosedPeriod:
        refuse(c.ui, RightsText::ClosedPeriodEdit);
        return false;
    case Outcome::Duplicate:
        refuse(c.ui, WaybillText::Duplicate);
        return false;
    default:
        return true;
    }
}

bool DeleteWaybill(WaybillContext c, int id)
{
    if (id == 0)
        return false;
    // An unlocked first read gives quick refusals before the user is asked; the date and blocker
    // checks are repeated under locks inside the transaction.
    const std::optional<QDate> stored = storedDate(c.db, id, false);
    if (!stored) {
        refuse(c.ui, WaybillText::WaybillGone);
        return false;
    }
    if (!InOpenPeriod(c.session, *stored, c.serverClock)) {
        refuse(c.ui, RightsText::ClosedPeriodEdit);
        return false;
    }
    // Users of group GroupSeller or above may delete only in AdminMode.
    if (c.session.CurrentUserGroup >= GroupSeller && !c.session.AdminMode) {
        refuse(c.ui, WaybillText::DeleteAdminOrChief);
        return false;
    }
    QStringList blockers = deleteBlockers(c.db, id);
    if (!blockers.isEmpty()) {
        refuse(c.ui, WaybillText::DeleteRefusedHead + u'\n' + blockers.join(u'\n'));
        return false;
    }
    if (!c.ui.question(WaybillText::DeleteConfirm).accepted)
        return false;

    const QDate today = c.serverClock.today();
    Outcome outcome = Outcome::Done;
    try {
        RunInTransaction(c.db, [&] {
            outcome = Outcome::Done;
            const std::optional<QDate> locked = storedDate(c.db, id, true);
            if (!locked) {
                outcome = Outcome::Gone;
                return;
            }
            if (!InOpenPeriod(c.session, *locked, today)) {
                outcome = Outcome::ClosedPeriod;
                return;
            }
            QVariantList lines;
            // Locks every line row of the waybill and keeps their ids for the deletes below.
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT id FROM ttn WHERE idsp=? ORDER BY id FOR UPDATE"), {id});
            while (q.next())
                lines << q.value(0);
            // Checked again under the locks: a sale may have come in since the question.
            blockers = deleteBlockers(c.db, id);
            if (!blockers.isEmpty()) {
                outcome = Outcome::Blocked;
                return;
            }
            // Deletes go from the rows naming a line (serial, osn_sredstva, sklad) to the
            // payments, the lines and finally the header row.
            if (!lines.isEmpty()) {
                const QString in = QStringLiteral(" WHERE id_ttn IN (") + placeholders(int(lines.size())) + u')';
                c.db.execute(QStringLiteral("DELETE FROM serial") + in, lines);
                c.db.execute(QStringLiteral("DELETE FROM osn_sredstva") + in, lines);
                c.db.execute(QStringLiteral("DELETE FROM sklad") + in, lines);
            }
            c.db.execute(QStringLiteral("DELETE FROM ttn_pay WHERE id_ttnsp=?"), {id});
            // Skipped for a waybill without lines, since an empty IN list is not valid SQL.
            if (!lines.isEmpty())
                c.db.execute(QStringLiteral("DELETE FROM ttn WHERE id IN (") + placeholders(int(lines.size())) + u')',
                             lines);
            c.db.execute(QStringLiteral("DELETE FROM ttnsp WHERE id=?"), {id});
        });
    } catch (const DbError& e) {
        // Only the database text is shown here, with no action text before it.
        c.ui.error(WaybillText::RegisterCaption, e.text());
        return false;
    }
    switch (outcome) {
    case Outcome::Gone:
        refuse(c.ui, WaybillText::WaybillGone);
        return false;
    case Outcome::ClosedPeriod:
        refuse(c.ui, RightsText::ClosedPeriodEdit);
        return false;
    case Outcome::Blocked:
        // Lists the blockers found under the locks, not those of the first check.
        refuse(c.ui, WaybillText::DeleteRefusedHead + u'\n' + blockers.join(u'\n'));
        return false;
    default:
        return true;
    }
}

bool CancelWaybillPayment(WaybillContext c, int id)
{
    if (id == 0)
        return false;
    const std::optional<QDate> stored = storedDate(c.db, id, false);
    if (!stored) {
        refuse(c.ui, WaybillText::WaybillGone);
        return false;
    }
    if (!InOpenPeriod(c.session, *stored, c.serverClock)) {
        refuse(c.ui, RightsText::ClosedPeriodEdit);
        return false;
    }
    // Rights are checked after the period, so a closed quarter is reported first.
    if (!IsAdminOrChief(c.session)) {
        refuse(c.ui, RightsText::AdminOrChiefPay);
        return false;
    }
    const QDate today = c.serverClock.today();
    Outcome outcome = Outcome::Done;
    try {
        RunInTransaction(c.db, [&] {
            outcome = Outcome::Done;
            const std::optional<QDate> locked = storedDate(c.db, id, true);
            if (!locked) {
                outcome = Outcome::Gone;
                return;
            }
            if (!InOpenPeriod(c.session, *locked, today)) {
                outcome = Outcome::ClosedPeriod;
                return;
            }
            // Every payment link of the waybill goes, and its status returns to 0.
            c.db.execute(QStringLiteral("DELETE FROM ttn_pay WHERE id_ttnsp=?"), {id});
            c.db.execute(QStringLiteral("UPDATE ttnsp SET status=0 WHERE id=?"), {id});
        });
    } catch (const DbError& e) {
        c.ui.error(WaybillText::RegisterCaption, e.text());
        return false;
    }
    if (outcome == Outcome::Gone) {
        refuse(c.ui, WaybillText::WaybillGone);
        return false;
    }
    if (outcome == Outcome::ClosedPeriod) {
        refuse(c.ui, RightsText::ClosedPeriodEdit);
        return false;
    }
    return true;
}

bool EditWaybillEschf(WaybillContext c, int id, int supplierId, int registerYear, const EschfAsk& ask)
{
    if (id == 0)
        return false;
    // Checked before any database read; a missing supplier ends with a notice.
    if (supplierId == 0) {
        c.ui.notify(WaybillText::InfoTitle, WaybillText::ChooseSupplierFirst);
        return false;
    }
    try {
        QSqlQuery q = c.db.exec(QStringLiteral("SELECT eschf, date_eschf FROM ttnsp WHERE id=?"), {id});
        if (!q.next()) {
            refuse(c.ui, WaybillText::WaybillGone);
            return false;
        }
        const QString stored = q.value(0).toString().trimmed();
        EschfEntry preset;
        // An empty stored number or "-" counts as none; changing an existing one needs admin or
        // chief rights and starts from the stored number and date.
        if (!stored.isEmpty() && stored != QStringLiteral("-")) {
            if (!IsAdminOrChief(c.session)) {
                c.ui.notify(WaybillText::ErrorTitle, RightsText::AdminOrChiefEdit);
                return false;
            }
            preset = {stored, q.value(1).toDate()};
        } else {
            // No number yet: the suggestion comes from the supplier's unp and the register year,
            // dated today by the server clock.
            preset = {EschfPrefill(ClientRequisites(c.db, supplierId).unp, registerYear), c.serverClock.today()};
        }
        const std::optional<EschfEntry> entry = ask(preset);
        // Cancelling the dialog leaves the waybill untouched.
        if (!entry)
            return false;
        // The entry must pass IsEschfNumber and carry a valid date before it is written.
        if (!IsEschfNumber(entry->number) || !entry->date.isValid()) {
            c.ui.notify(WaybillText::ErrorTitle, WaybillText::BadEschfNumber);
            return false;
        }
        // A single update outside any transaction; no locking read comes before it.
        c.db.execute(QStringLiteral("UPDATE ttnsp SET eschf=?, date_eschf=? WHERE id=?"), {entry->number, entry->date, id});
    } catch (const DbError& e) {
        fail(c.ui, WaybillText::UpdateFailed, e);
        return false;
    }
    return true;
}
