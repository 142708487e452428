/*
 * Builds the basket register (list, single row, debts, payments, client) and creates, updates and
 * deletes basket headers. Lists share one SELECT whose payment sub-query filter is filled in per
 * use, and ReadRow reads its columns by position. Writes to an existing header lock its row in a
 * transaction and recheck the edit rule and open period before changing anything. Refusals and
 * database errors are shown to the user here, and callers get 0 or false.
 */
#include "sales/basket_register.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/quarter.h"
#include "core/rights.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "sales/texts.h"

#include <QSqlQuery>

namespace {

// Payments grouped once per statement, joined to the header: no per-row sub-select.
const QString RegisterSelect = QStringLiteral(
    "SELECT k.id, k.date, k.name, k.stoim, IFNULL(p.paid,0), k.dateoplati, k.status, k.id_klients, "
    "IFNULL(NULLIF(c.organization,''), IFNULL(c.fio,'')), k.ttn, k.datettn FROM korzsp k "
    "LEFT JOIN klients c ON c.id=k.id_klients "
    "LEFT JOIN (SELECT id_korzsp, SUM(summa) AS paid FROM korzina_pay%1 GROUP BY id_korzsp) p ON p.id_korzsp=k.id ");

// Column positions follow RegisterSelect exactly; changing one requires changing the other.
BasketRegisterRow ReadRow(const QSqlQuery& q)
{
    BasketRegisterRow r;
    r.id = q.value(0).toInt();
    r.date = q.value(1).toDate();
    r.name = q.value(2).toString();
    r.total = AmountValue(q, 3);
    r.paid = AmountValue(q, 4);
    r.paidDate = q.value(5).toDate();
    r.status = q.value(6).toInt();
    r.clientId = q.value(7).toInt();
    // A stale client name is not shown when no client is bound.
    r.client = r.clientId != 0 ? q.value(8).toString() : QString();
    r.ttn = q.value(9).toString();
    r.ttnDate = q.value(10).toDate();
    return r;
}

struct Refusal {
    QString text;
    bool notification = false;
};

void Show(Interaction& ui, const Refusal& r)
{
    if (r.notification)
        ui.notify(BasketText::ErrorTitle, r.text);
    else
        ui.information(BasketText::Attention, r.text);
}

} // namespace

QStringList BasketRegisterHeaders()
{
    return {QStringLiteral("Счёт №"), QStringLiteral("Дата"),   QStringLiteral("Наименование"),
            QStringLiteral("Сумма"),  QStringLiteral("Оплачено"), QStringLiteral("Дата оплаты"),
            QStringLiteral("Статус"), QStringLiteral("Клиент"), QStringLiteral("ТН/ТТН")};
}

QString BasketRegisterRow::text(int column) const
{
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    switch (column) {
    case 0: return QString::number(id);
    case 1: return date.toString(fmt);
    case 2: return name;
    case 3: return total.toGroupedText(2);
    case 4: return paid.toGroupedText(2);
    // A missing payment date shows the NoPaymentDate text.
    case 5: return paidDate.isValid() ? paidDate.toString(fmt) : BasketText::NoPaymentDate;
    case 6: return BasketStatusName(status);
    case 7: return client;
    // A ttn shorter than six characters is hidden, matching the last sort key in
    // RegisterListStatement.
    case 8: return ttn.size() >= 6 ? ttn + QStringLiteral(" от ") + ttnDate.toString(fmt) : QString();
    default: return {};
    }
}

BasketRowColour BasketRegisterColour(const BasketRegisterRow& row)
{
    const bool closed = row.status == BasketClosed;
    // Without a client: green when closed, else white. With a client: red until closed, then green
    // or yellow.
    if (row.client.isEmpty())
        return closed ? BasketRowColour::Green : BasketRowColour::White;
    if (!closed)
        return BasketRowColour::Red;
    // Total and paid are compared by their two-decimal grouped display texts, not as amounts.
    return row.text(3) == row.text(4) ? BasketRowColour::Green : BasketRowColour::Yellow;
}

BasketRegisterStatement RegisterListStatement(const BasketRegisterFilter& f)
{
    QStringList where;
    QVariantList params;
    const QString search = f.search.trimmed();
    const qint64 n = ParseInteger(search);
    QString digits = search;
    digits.remove(QLatin1Char(' '));
    // Only a whole non-zero number counts as a number search, after spaces are removed. "1234"
    // searches by id or ttn, while "0" or "012" ("12" ≠ "012") fall through to the name search.
    const bool number = n != 0 && QString::number(n) == digits;
    // A number search ignores the year and client filters. Otherwise a name search replaces the
    // year filter, and the client filter applies either way.
    if (number) {
        where << QStringLiteral("(k.id=? OR k.ttn LIKE ? ESCAPE '!')");
        // The LikeContains pattern is matched with '!' as the escape character.
        params << n << LikeContains(QString::number(n));
    } else {
        if (!search.isEmpty()) {
            where << QStringLiteral("k.name LIKE ? ESCAPE '!'");
            params << LikeContains(f.search.trimmed());
        } else {
            where << QStringLiteral("k.date BETWEEN ? AND ?");
            params << QDate(f.year, 1, 1) << QDate(f.year, 12, 31);
        }
        if (f.clientId != 0) {
            where << QStringLiteral("k.id_klients=?");
            params << f.clientId;
        }
    }
    // Indexed by register column, in the order of BasketRegisterHeaders. Only these fixed
    // expressions reach the SQL text; search values go in as parameters.
    static const QStringList sortKeys = {
        QStringLiteral("k.id"), QStringLiteral("k.date"), QStringLiteral("k.name"), QStringLiteral("k.stoim"),
        QStringLiteral("IFNULL(p.paid,0)"), QStringLiteral("IFNULL(k.dateoplati,'0001-01-01')"),
        QStringLiteral("ELT(k.status+1,'Свободен','Резерв','Выставлен','Закрыт')"),
        QStringLiteral("IFNULL(NULLIF(c.organization,''), IFNULL(c.fio,''))"),
        QStringLiteral("IF(CHAR_LENGTH(k.ttn)>=6, k.ttn, '')")};
    QString order = QStringLiteral(" ORDER BY k.date DESC, k.id DESC");
    // An out-of-range column keeps the default newest-first order. Ties are broken by id in the
    // chosen direction.
    if (f.sortColumn >= 0 && f.sortColumn < sortKeys.size())
        order = QStringLiteral(" ORDER BY %1 %2, k.id %2").arg(sortKeys[f.sortColumn], f.ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    // An empty %1 lets the payment sub-query sum every basket's payments.
    return {RegisterSelect.arg(QString()) + QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")) + order, params};
}

QList<BasketRegisterRow> RegisterList(Database& db, const BasketRegisterFilter& f)
{
    const BasketRegisterStatement st = RegisterListStatement(f);
    QSqlQuery q = db.exec(st.sql, st.params);
    QList<BasketRegisterRow> rows;
    while (q.next())
        rows.append(ReadRow(q));
    return rows;
}

Amount BasketDebts(const QList<BasketRegisterRow>& rows)
{
    Amount sum;
    for (const BasketRegisterRow& r : rows)
        if (r.status == BasketIssued)
            sum += r.total - r.paid;
    return sum;
}

QString BasketDebtsText(const Amount& debts)
{
    return BasketText::Debts.arg(debts.toGroupedText(2));
}

std::optional<BasketRegisterRow> RegisterRow(Database& db, int id)
{
    // %1 narrows the payment sub-query to this basket. The first `id` binds that inner placeholder
    // and the second binds k.id.
    QSqlQuery q = db.exec(RegisterSelect.arg(QStringLiteral(" WHERE id_korzsp=?")) + QStringLiteral("WHERE k.id=?"), {id, id});
    if (!q.next())
        return std::nullopt;
    return ReadRow(q);
}

QString BasketPaymentsText(Database& db, int id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT v.nomer, v.date FROM vipiski v JOIN korzina_pay p ON p.id_vipiski=v.id "
                                         "WHERE p.id_korzsp=? ORDER BY v.date, v.id"),
                          {id});
    QString out;
    while (q.next())
        out += BasketText::PaidBy.arg(q.value(0).toString(), q.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy")));
    // No payments gives an empty text, without the Paid heading.
    return out.isEmpty() ? out : BasketText::Paid + out;
}

std::pair<int, QString> BasketClientOf(Database& db, int id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT k.id_klients, IFNULL(c.organization,'') FROM korzsp k "
                                         "LEFT JOIN klients c ON c.id=k.id_klients WHERE k.id=?"),
                          {id});
    // A missing basket gives client 0 with an empty name.
    if (!q.next())
        return {0, {}};
    return {q.value(0).toInt(), q.value(1).toString()};
}

int CreateBasketRow(BasketContext& c, const QString& name, const QDate& date)
{
    try {
        if (!InOpenPeriod(c.session, date, c.serverClock.today())) {
            c.ui.information(BasketText::Attention, BasketText::PastQuarterAdd);
            return 0;
        }
        if (IsTrainee(c.session)) {
            c.ui.information(BasketText::Attention, RightsText::TraineeNoAdd);
            return 0;
        }
        // The checks run in order and stop at the first refusal. Each refusal returns 0, the same
        // value as a failed insert.
        if (name.size() > 255) {
            c.ui.information(BasketText::Attention, BasketText::BadBasketName);
            return 0;
        }
        // Returns the new header id. A new basket is stored with status 0 and the current user as
        // owner, and a null name is stored as an empty string.
        return int(c.db.insert(QStringLiteral("INSERT INTO korzsp (name,date,status,id_users) VALUES (?,?,0,?)"),
                               {name.isNull() ? QStringLiteral("") : name, date, c.session.CurrentUserId}));
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return 0;
    }
}

bool RegisterApply(BasketContext& c, int id, const QString& name, const QDate& date, int status,
                   const std::optional<QDate>& paidDate)
{
    // Statuses outside BasketFree..BasketClosed are rejected without a message.
    if (id == 0 || status < BasketFree || status > BasketClosed)
        return false;
    if (IsTrainee(c.session)) {
        c.ui.information(BasketText::Attention, RightsText::TraineeNoChange);
        return false;
    }
    if (name.size() > 255) {
        c.ui.information(BasketText::Attention, BasketText::BadBasketName);
        return false;
    }
    try {
        const QDate today = c.serverClock.today();
        std::optional<QDate> paid = paidDate;
        // Closing without a payment date stamps the server's date.
        if (status == BasketClosed && !paid)
            paid = c.serverClock.today();
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT status, IFNULL(id_users,0), date FROM korzsp WHERE id=? FOR UPDATE"), {id});
            if (!q.next())
                throw Refusal{BasketText::NotFound.arg(id)};
            const int stored = q.value(0).toInt();
            if (const QString r = BasketEditRefusal(c.session, stored, q.value(1).toInt()); !r.isEmpty())
                throw Refusal{r, true};
            // Both the stored date and the new date must lie in the open period, so a basket can't
            // be moved into or out of a closed one.
            if (!InOpenPeriod(c.session, q.value(2).toDate(), today) || !InOpenPeriod(c.session, date, today))
                throw Refusal{RightsText::ClosedPeriodEdit};
            // Moving into a reserving status checks each item's total quantity against stock. The
            // last argument says whether the stored status already held the reserve.
            if (BasketHoldsReserve(status)) {
                QHash<int, Amount> wanted;
                QSqlQuery l = c.db.exec(QStringLiteral("SELECT id_ttn, SUM(kolvo) FROM korzina WHERE id_korzsp=? AND "
                                                       "id_ttn<>0 GROUP BY id_ttn"),
                                        {id});
                while (l.next())
                    wanted.insert(l.value(0).toInt(), AmountValue(l, 1));
                const QString shortage = BasketReserveShortage(c.db, id, wanted, BasketHoldsReserve(stored));
                if (!shortage.isEmpty())
                    throw Refusal{shortage};
            }
            QString sql = QStringLiteral("UPDATE korzsp SET name=?, date=?, status=?");
            QVariantList params{name.isNull() ? QStringLiteral("") : name, date, status};
            // dateoplati is written only when a date is known. Otherwise the stored date stays as
            // it is.
            if (paid) {
                sql += QStringLiteral(", dateoplati=?");
                params << *paid;
            }
            params << id;
            c.db.execute(sql + QStringLiteral(" WHERE id=?"), params);
        });
        return true;
    } catch (const Refusal& r) {
        Show(c.ui, r);
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
    }
    return false;
}

bool RegisterDelete(BasketContext& c, int id)
{
    if (id == 0)
        return false;
    // The trainee check comes before the confirmation, so a trainee is never asked.
    if (IsTrainee(c.session)) {
        c.ui.information(BasketText::Attention, RightsText::TraineeNoDelete);
        return false;
    }
    if (!c.ui.yesNo(BasketText::Attention, BasketText::DeleteConfirm))
        return false;
    try {
        RunInTransaction(c.db, [&] {
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT status, IFNULL(id_users,0), date FROM korzsp WHERE id=? FOR UPDATE"), {id});
            if (!q.next())
                throw Refusal{BasketText::NotFound.arg(id)};
            if (const QString r = BasketEditRefusal(c.session, q.value(0).toInt(), q.value(1).toInt()); !r.isEmpty())
                throw Refusal{r, true};
            if (!InOpenPeriod(c.session, q.value(2).toDate(), c.serverClock.today()))
                throw Refusal{RightsText::ClosedPeriodEdit};
            // Payments, then lines, then the header, all in one transaction, so a refusal found
            // earlier in it leaves all three in place.
            c.db.execute(QStringLiteral("DELETE FROM korzina_pay WHERE id_korzsp=?"), {id});
            c.db.execute(QStringLiteral("DELETE FROM korzina WHERE id_korzsp=?"), {id});
            c.db.execute(QStringLiteral("DELETE FROM korzsp WHERE id=?"), {id});
        });
    } catch (const Refusal& r) {
        Show(c.ui, r);
        return false;
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
    // Shown only after the transaction has completed.
    c.ui.notify(BasketText::InfoTitle, BasketText::Deleted.arg(id));
    return true;
}
