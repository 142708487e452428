/*
 * Edits a basket's own waybill number, stored as ttn and datettn in korzsp. The stored text is
 * split into series and number for the dialog, and the confirmed fields are joined back into one
 * text. The text is written only after the basket row is read again under a row lock and passes
 * the edit and open-period rules. BasketWaybillNumber and RemoveBasketWaybill share ReadStored,
 * CheckWrite and Show. Rule failures leave the transaction as Refusal exceptions and are shown by
 * Show, while a DbError is shown as an error. The draft's ttn fields change only after the
 * transaction has returned.
 */
#include "sales/basket_waybill.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "db/connection.h"
#include "sales/texts.h"

#include <QSqlQuery>

WaybillNumberInput WaybillNumberFields(const QString& stored, const QDate& storedDate, const QDate& today)
{
    WaybillNumberInput in;
    // A text under two characters, such as the "0" stored when there is no waybill, counts as no
    // number: the fields are empty and the date is today.
    if (stored.size() < 2) {
        in.date = today;
        return in;
    }
    // The text is split at the first dash only, so "AB-12-3" gives series "AB" and number "12-3";
    // without a dash the whole text is the number.
    const qsizetype dash = stored.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        in.number = stored;
    } else {
        in.series = stored.left(dash);
        in.number = stored.mid(dash + 1);
    }
    in.date = storedDate.isValid() ? storedDate : today;
    return in;
}

QString WaybillNumberText(const WaybillNumberInput& in)
{
    // Example: series " ab " and number "123456 " give "AB-123456"; an empty series gives just the
    // number, with no dash.
    const QString series = in.series.trimmed().toUpper();
    return series + (series.isEmpty() ? QString() : QStringLiteral("-")) + in.number.trimmed();
}

namespace {

struct Stored {
    QString ttn;
    QDate ttnDate;
    QDate date;
    int status = 0;
    int owner = 0;
};

// With lock set, FOR UPDATE holds the row until the surrounding transaction ends. The result is
// nullopt when the basket row is gone, and IFNULL turns a missing owner into 0.
std::optional<Stored> ReadStored(Database& db, int id, bool lock)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ttn, datettn, date, status, IFNULL(id_users,0) FROM korzsp WHERE id=?") +
                              (lock ? QStringLiteral(" FOR UPDATE") : QString()),
                          {id});
    if (!q.next())
        return std::nullopt;
    return Stored{q.value(0).toString(), q.value(1).toDate(), q.value(2).toDate(), q.value(3).toInt(), q.value(4).toInt()};
}

// Thrown to leave a transaction with a message; notification makes Show use notify instead of
// information.
struct Refusal {
    QString text;
    bool notification = false;
};

// The rules of every write to a stored basket, on the locked row.
void CheckWrite(const BasketContext& c, const Stored& s, const QDate& today)
{
    if (const QString r = BasketEditRefusal(c.session, s.status, s.owner); !r.isEmpty())
        throw Refusal{r, true};
    if (!InOpenPeriod(c.session, s.date, today))
        throw Refusal{RightsText::ClosedPeriodEdit};
}

void Show(Interaction& ui, const Refusal& r)
{
    if (r.notification)
        ui.notify(BasketText::ErrorTitle, r.text);
    else
        ui.information(BasketText::Attention, r.text);
}

} // namespace

bool BasketWaybillNumber(BasketContext& c, BasketDraft& d, const WaybillNumberDialog& dialog)
{
    // An unsaved or changed draft is saved first, so the number goes onto a stored row; a save
    // that leaves id 0 stops here.
    if ((d.id == 0 || d.dirty) && !SaveBasket(c, d))
        return false;
    if (d.id == 0)
        return false;
    const QDate today = c.serverClock.today();
    try {
        // This unlocked read only fills the dialog. The write below reads the row again under
        // lock, because another workstation may change it while the dialog is open.
        const std::optional<Stored> stored = ReadStored(c.db, d.id, false);
        if (!stored) {
            c.ui.information(BasketText::Attention, BasketText::ChangedElsewhere);
            return false;
        }
        // A stored text of six or more characters counts as an existing number, the same minimum
        // that is accepted below.
        const bool hadNumber = stored->ttn.size() >= 6;
        const std::optional<WaybillNumberInput> in =
            dialog(WaybillNumberFields(stored->ttn, stored->ttnDate, today));
        if (!in)
            return false;
        // For a closed basket that already has a number, a non-administrator gets true and nothing
        // is written.
        if (stored->status == BasketClosed && hadNumber && !IsAdmin(c.session))
            return true;
        const QString text = WaybillNumberText(*in);
        if (text.size() > 20) {
            c.ui.information(BasketText::Attention, BasketText::TtnTooLong);
            return false;
        }
        if (text.size() < 6) {
            c.ui.notify(BasketText::InfoTitle, BasketText::TtnTooShort);
            return false;
        }
        // An empty date in the dialog falls back to today.
        const QDate date = in->date.isValid() ? in->date : today;
        RunInTransaction(c.db, [&] {
            const std::optional<Stored> now = ReadStored(c.db, d.id, true);
            if (!now)
                throw Refusal{BasketText::ChangedElsewhere};
            CheckWrite(c, *now, today);
            // Refuses a text that another basket already holds; this basket's own row is excluded,
            // so storing its current number again passes.
            if (c.db.scalar(QStringLiteral("SELECT id FROM korzsp WHERE id<>? AND ttn=? LIMIT 1"), {d.id, text}).isValid())
                throw Refusal{BasketText::TtnExists};
            c.db.execute(QStringLiteral("UPDATE korzsp SET ttn=?, datettn=? WHERE id=?"), {text, date, d.id});
        });
        // The draft mirrors the stored values only after the transaction has committed.
        d.ttn = text;
        d.ttnDate = date;
        return true;
    } catch (const Refusal& r) {
        Show(c.ui, r);
        return false;
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
}

bool RemoveBasketWaybill(BasketContext& c, BasketDraft& d)
{
    if (d.id == 0)
        return false;
    const QDate today = c.serverClock.today();
    try {
        RunInTransaction(c.db, [&] {
            const std::optional<Stored> now = ReadStored(c.db, d.id, true);
            if (!now)
                throw Refusal{BasketText::ChangedElsewhere};
            CheckWrite(c, *now, today);
            // Writes "0" and a NULL date, the stored form for no waybill that WaybillNumberFields
            // reads back as empty fields.
            c.db.execute(QStringLiteral("UPDATE korzsp SET ttn='0', datettn=NULL WHERE id=?"), {d.id});
        });
    } catch (const Refusal& r) {
        Show(c.ui, r);
        return false;
    } catch (const DbError& e) {
        c.ui.error(BasketText::ErrorTitle, e.text());
        return false;
    }
    d.ttn.clear();
    d.ttnDate = QDate();
    c.ui.notify(BasketText::InfoTitle, BasketText::Removed);
    return true;
}
