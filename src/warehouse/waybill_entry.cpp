/*
 * Loads a supplier waybill and its lines for the entry grid, computes its stock value, and saves
 * or deletes grid lines. SaveWaybillEntry first validates the grid through collectLines and checks
 * the stated cost against the recomputed total. Then, in one transaction, it locks the header and
 * lines and refuses when the stored lines differ from the model's loaded snapshot, or when a
 * quantity drops below what is sold plus reserved. Only after those checks does it write cost,
 * lines, missing warehouse records and stock status. The model's loaded snapshot is the shared
 * state: ReadWaybillEntry's lines are what a save compares against, and DeleteWaybillLine forgets
 * a deleted id from it. Every failure is reported through c.ui and returns false.
 */
#include "warehouse/waybill_entry.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "core/rights.h"
#include "warehouse/refresh_stock_status.h"
#include "warehouse/waybill_entry_texts.h"

#include <QHash>
#include <QSqlQuery>

namespace {

// The same limit also cuts the barcode and serial texts.
constexpr int NameLength = 255;
// As the trailing comments show, raw values carry four decimal places: 99999990 is 9 999,9990.
const Amount MaxQuantity = Amount::fromRaw(99999990);        // 9 999,999
const Amount MaxPrice = Amount::fromRaw(999999999900LL);       // 99 999 999,99
const Amount MaxVat = Amount::fromRaw(999900);                 // 99,99

// The column order must match readLine's indexes; both SELECTs of lines use this list.
const QString LineColumns = QStringLiteral("id,naim,barcode,sn,kolvo,stoim,nds,RoznNadb,cena");

WaybillLine readLine(const QSqlQuery& q)
{
    WaybillLine l;
    l.id = q.value(0).toInt();
    l.naim = q.value(1).toString();
    l.barcode = q.value(2).toString();
    l.sn = q.value(3).toString();
    l.kolvo = AmountValue(q, 4);
    l.stoim = AmountValue(q, 5);
    l.nds = AmountValue(q, 6);
    // A markup that does not parse becomes a default MarkupPercent instead of failing the read.
    l.roznNadb = MarkupPercent::parse(q.value(7).toString()).value_or(MarkupPercent());
    l.cena = AmountValue(q, 8);
    return l;
}

// The name as it is stored: trimmed, one trailing backslash dropped, at most 255 characters.
QString storedName(const QString& typed)
{
    QString name = typed.trimmed();
    if (name.endsWith(u'\\'))
        name.chop(1);
    return name.left(NameLength);
}

QString columnName(int column)
{
    return WaybillEntryText::Columns.value(column);
}

bool hasMoreDecimals(const Amount& a, int decimals)
{
    // Example: 1.2345 rounded to 3 decimals gives 1.234, which differs from the value, so this
    // returns true.
    return a.roundedHalfEven(decimals) != a;
}

// A line of the grid as it would be stored, with its grid row (1-based, as shown).
struct GridLine {
    int row = 0;
    WaybillLine line;
};

// Every named row as a line, or the first problem found.
QString collectLines(const WaybillLinesModel& model, QList<GridLine>& out, bool& zeroQuantity)
{
    using namespace WaybillEntryText;
    // Unreadable number cells are all reported together and come before every other check.
    const QList<BadNumberCell> bad = model.badNumbers();
    if (!bad.isEmpty()) {
        QStringList list;
        for (const BadNumberCell& b : bad)
            list << BadCell(b.row + 1, columnName(b.column), b.text);
        return BadNumbersHead + u'\n' + list.join(u'\n');
    }
    const QList<int> lineRows = model.lineRows();
    // The first row that has content but is not a line is reported as having no name.
    for (int r = 0; r < model.rowCount(); ++r)
        if (!lineRows.contains(r) && model.rowHasContent(r))
            return NoName(r + 1);
    zeroQuantity = false;
    for (int r : lineRows) {
        const PricingInput in = model.input(r);
        const int shown = r + 1;
        GridLine g;
        g.row = shown;
        g.line.id = model.cell(r, LineId).toInt();
        g.line.naim = storedName(model.cell(r, LineName));
        if (g.line.naim.isEmpty())
            return NoName(shown);
        g.line.barcode = model.cell(r, LineBarcode).left(NameLength);
        g.line.sn = model.cell(r, LineSerial).left(NameLength);
        // A zero-quantity row skips the remaining checks and is not collected. The caller refuses
        // the save over it only when every other line has passed.
        if (in.q.isZero()) {
            zeroQuantity = true;
            continue;
        }
        if (in.q.isNegative() || in.q > MaxQuantity || hasMoreDecimals(in.q, 3))
            return BadValue(shown, columnName(LineQuantity), model.cell(r, LineQuantity), QuantityRule);
        // The price may carry more decimals; only its value after RoundCurrency(…, -2) is limited.
        if (in.s.isNegative() || RoundCurrency(in.s, -2) > MaxPrice)
            return BadValue(shown, columnName(LinePrice), model.cell(r, LinePrice), PriceRule);
        if (in.n.isNegative() || in.n > MaxVat || hasMoreDecimals(in.n, 2))
            return BadValue(shown, columnName(LineVat), model.cell(r, LineVat), VatRule);
        if (!in.m.fitsColumn())
            return BadValue(shown, columnName(LineMarkup), model.cell(r, LineMarkup), MarkupRule);
        LinePricing p;
        // PriceLine can overflow; that is reported against the retail cell, like an out-of-range
        // retail price.
        try {
            p = PriceLine(in);
        } catch (const AmountOverflow&) {
            return BadValue(shown, columnName(LineRetail), model.cell(r, LineRetail), RetailRule);
        }
        if (p.p.isNegative() || p.p > MaxPrice)
            return BadValue(shown, columnName(LineRetail), model.cell(r, LineRetail), RetailRule);
        g.line.kolvo = in.q;
        // The stored cost is taken from the pricing result, not from the typed input.
        g.line.stoim = p.s;
        g.line.nds = in.n;
        g.line.roznNadb = in.m;
        g.line.cena = p.p;
        out << g;
    }
    return {};
}

QVariantList lineValues(const WaybillLine& l)
{
    // The order follows the INSERT column list after idsp and the UPDATE SET list. The save
    // prepends the waybill id for an insert, and appends the line id and waybill id for an update.
    return {l.naim,
            l.barcode,
            l.sn,
            l.kolvo.toPlainText(),
            l.stoim.toPlainText(),
            l.nds.toPlainText(),
            l.roznNadb.toPlainText(),
            l.cena.toPlainText()};
}

// Sold (sale records) and reserved (baskets of status 1 and 2) of every line of a waybill,
// in one grouped read.
struct Taken {
    Amount sold;
    Amount reserved;
};
QHash<int, Taken> takenQuantities(Database& db, int waybillId)
{
    // The same waybill id is bound three times, once for each subquery and once for the outer
    // WHERE. Every line of the waybill gets a row, with zero where it has no sales or baskets.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT ttn.id, IFNULL(s.sold,0), IFNULL(z.rezerv,0) FROM ttn "
                       "LEFT JOIN (SELECT prodal.id_ttn, SUM(prodal.kol) AS sold FROM ttn t JOIN prodal ON prodal.id_ttn=t.id "
                       "WHERE t.idsp=? GROUP BY prodal.id_ttn) s ON s.id_ttn=ttn.id "
                       "LEFT JOIN (SELECT korzina.id_ttn, SUM(korzina.kolvo) AS rezerv FROM ttn t "
                       "JOIN korzina ON korzina.id_ttn=t.id JOIN korzsp ON korzsp.id=korzina.id_korzsp "
                       "WHERE t.idsp=? AND korzsp.status IN (1,2) GROUP BY korzina.id_ttn) z ON z.id_ttn=ttn.id "
                       "WHERE ttn.idsp=?"),
        {waybillId, waybillId, waybillId});
    QHash<int, Taken> out;
    while (q.next())
        out.insert(q.value(0).toInt(), {AmountValue(q, 1), AmountValue(q, 2)});
    return out;
}

// The transaction body records why it stopped and returns early; the message is shown only after
// RunInTransaction has returned.
enum class Outcome { Done, Gone, ClosedPeriod, StatedLocked, Changed, Refused };

} // namespace

std::optional<OpenedWaybill> ReadWaybillEntry(Database& db, int id)
{
    // Returns nullopt when the header row is missing. The supplier comes from a subquery on
    // klients.
    QSqlQuery h = db.exec(QStringLiteral("SELECT ttn, date, (SELECT organization FROM klients WHERE klients.id=id_klients), "
                                         "stoim FROM ttnsp WHERE id=?"),
                          {id});
    if (!h.next())
        return std::nullopt;
    OpenedWaybill w;
    w.header.id = id;
    w.header.number = h.value(0).toString();
    w.header.date = h.value(1).toDate();
    w.header.supplier = h.value(2).toString();
    w.header.statedCost = AmountValue(h, 3);
    // Lines are ordered by id, which is the order the grid receives them in.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + LineColumns + QStringLiteral(" FROM ttn WHERE idsp=? ORDER BY id"),
                          {id});
    while (q.next())
        w.lines << readLine(q);
    return w;
}

Amount WaybillStockValue(Database& db, int id)
{
    // The sum is of each line's remaining quantity times its price, without rounding.
    return AmountValue(db.scalar(QStringLiteral("SELECT SUM((ttn.kolvo-IFNULL((SELECT SUM(prodal.kol) FROM prodal "
                                                "WHERE prodal.id_ttn=ttn.id),0))*ttn.cena) FROM ttn WHERE idsp=?"),
                                 {id}));
}

bool SaveWaybillEntry(WaybillEntryContext c, int waybillId, int warehouseId, const QString& statedCostText,
                      WaybillLinesModel& model)
{
    using namespace WaybillEntryText;
    // Each of these checks comes before any database work, and each stops at the first failure.
    if (waybillId == 0) {
        c.ui.notify(ErrorTitle, OpenFirst);
        return false;
    }
    if (warehouseId == 0) {
        c.ui.information(TabCaption, ChooseWarehouse);
        return false;
    }
    QList<GridLine> lines;
    bool zeroQuantity = false;
    const QString problem = collectLines(model, lines, zeroQuantity);
    if (!problem.isEmpty()) {
        c.ui.information(TabCaption, problem);
        return false;
    }
    if (zeroQuantity) {
        c.ui.notify(InfoTitle, SetQuantity);
        return false;
    }

    WaitScope wait(c.ui, Saving);
    // An unparsable stated cost counts as zero. The stated cost is rounded to kopecks before every
    // comparison, including the one with the stored cost.
    const Amount stated = RoundCurrency(Amount::parse(statedCostText).value_or(Amount()), -2);
    const Amount computed = model.recompute();
    // A zero recomputed total is refused before the percentage is taken.
    if (computed.isZero()) {
        c.ui.information(TabCaption, ZeroCost);
        return false;
    }
    const std::int64_t percent = StatedCostPercent(stated, computed);
    // Both bounds, 90 and 110, are inclusive.
    if (percent < 90 || percent > 110) {
        c.ui.information(TabCaption, CostMismatch);
        return false;
    }

    // The server date is read once, before the transaction starts.
    const QDate today = c.serverClock.today();
    Outcome outcome = Outcome::Done;
    QString refusal;
    try {
        RunInTransaction(c.db, [&] {
            // Reset on entry so the value reflects only this run of the body.
            outcome = Outcome::Done;
            // FOR UPDATE holds the header row for the rest of the transaction, so concurrent saves
            // of the same waybill run one after another.
            QSqlQuery h = c.db.exec(QStringLiteral("SELECT stoim, date FROM ttnsp WHERE id=? FOR UPDATE"), {waybillId});
            if (!h.next()) {
                outcome = Outcome::Gone;
                return;
            }
            const Amount storedCost = AmountValue(h, 0);
            if (!InOpenPeriod(c.session, h.value(1).toDate(), today)) {
                outcome = Outcome::ClosedPeriod;
                return;
            }
            // Once a non-zero cost is stored, only AdminMode may change it; a stored zero may be
            // set by anyone.
            if (!storedCost.isZero() && stated != storedCost && !c.session.AdminMode) {
                outcome = Outcome::StatedLocked;
                return;
            }
            QHash<int, WaybillLine> current;
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT ") + LineColumns
                                        + QStringLiteral(" FROM ttn WHERE idsp=? ORDER BY id FOR UPDATE"),
                                    {waybillId});
            while (q.next()) {
                const WaybillLine l = readLine(q);
                current.insert(l.id, l);
            }
            for (const GridLine& g : lines) {
                // A grid id missing from the database means one of two things. If the model loaded
                // it, it was deleted elsewhere; otherwise the id never belonged to this waybill.
                if (g.line.id != 0 && !current.contains(g.line.id)) {
                    outcome = Outcome::Refused;
                    refusal = model.loadedLines().contains(g.line.id) ? ChangedElsewhere
                                                                        : ForeignLine(g.row, QString::number(g.line.id));
                    return;
                }
            }
            // Any difference from the snapshot taken at load refuses the save, so edits made
            // elsewhere are not overwritten. That includes a line that was added, removed or
            // edited.
            if (current != model.loadedLines()) {
                outcome = Outcome::Changed;
                return;
            }
            // Sales and reservations are read only when some saved line's quantity goes down.
            bool lowered = false;
            for (const GridLine& g : lines)
                if (g.line.id != 0 && g.line.kolvo < current.value(g.line.id).kolvo)
                    lowered = true;
            if (lowered) {
                const QHash<int, Taken> taken = takenQuantities(c.db, waybillId);
                for (const GridLine& g : lines) {
                    if (g.line.id == 0 || g.line.kolvo >= current.value(g.line.id).kolvo)
                        continue;
                    const Taken t = taken.value(g.line.id);
                    // Example: a line had 10, with 4 sold and 3 reserved. Saving 6 is refused
                    // because 6 < 7; saving 7 passes.
                    if (g.line.kolvo < t.sold + t.reserved) {
                        outcome = Outcome::Refused;
                        refusal = BelowSold(g.row, g.line.naim, g.line.kolvo.toText(), t.sold.toText(),
                                            t.reserved.toText());
                        return;
                    }
                }
            }
            // The cost is written with two decimals, and only when it differs from the stored
            // value.
            if (stated != storedCost)
                c.db.execute(QStringLiteral("UPDATE ttnsp SET stoim=? WHERE id=?"), {stated.toPlainText(2), waybillId});
            QList<int> quantityChanged;
            for (const GridLine& g : lines) {
                QVariantList values = lineValues(g.line);
                if (g.line.id == 0) {
                    values.prepend(waybillId);
                    c.db.insert(QStringLiteral("INSERT INTO ttn (idsp,naim,barcode,sn,kolvo,stoim,nds,RoznNadb,cena) "
                                               "VALUES (?,?,?,?,?,?,?,?,?)"),
                                values);
                    continue;
                }
                const WaybillLine& before = current[g.line.id];
                // Lines identical to their stored version are not rewritten.
                if (g.line == before)
                    continue;
                values << g.line.id << waybillId;
                c.db.execute(QStringLiteral("UPDATE ttn SET naim=?, barcode=?, sn=?, kolvo=?, stoim=?, nds=?, RoznNadb=?, "
                                            "cena=? WHERE id=? AND idsp=?"),
                             values);
                // Only quantity changes trigger a stock status refresh. The refresh runs after the
                // sklad insert below, so new records exist first.
                if (g.line.kolvo != before.kolvo)
                    quantityChanged << g.line.id;
            }
            // New lines, and any line of this waybill still without one, get their
            // warehouse record here.
            c.db.execute(QStringLiteral("INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim,status) "
                                        "SELECT ttn.id,?,0,ttn.naim,0 FROM ttn WHERE ttn.idsp=? AND NOT EXISTS "
                                        "(SELECT 1 FROM sklad WHERE sklad.id_ttn=ttn.id)"),
                         {warehouseId, waybillId});
            for (int id : quantityChanged)
                RefreshGoodsStockStatus(c.db, id);
        });
    } catch (const DbError& e) {
        // Database errors are shown with the save-failed text and return false.
        c.ui.error(TabCaption, SaveFailed + u'\n' + e.text());
        return false;
    }
    // The outcome set inside the transaction picks the message; only Done returns true.
    switch (outcome) {
    case Outcome::Done:
        return true;
    case Outcome::Gone:
        c.ui.information(TabCaption, WaybillGone);
        break;
    case Outcome::ClosedPeriod:
        c.ui.information(TabCaption, RightsText::ClosedPeriodEdit);
        break;
    case Outcome::StatedLocked:
        c.ui.information(TabCaption, StatedCostLocked);
        break;
    case Outcome::Changed:
        c.ui.information(TabCaption, ChangedElsewhere);
        break;
    case Outcome::Refused:
        c.ui.information(TabCaption, refusal);
        break;
    }
    return false;
}

bool DeleteWaybillLine(WaybillEntryContext c, int waybillId, WaybillLinesModel& model, int row)
{
    using namespace WaybillEntryText;
    // An out-of-range row is ignored silently, before the confirmation is asked.
    if (row < 0 || row >= model.rowCount())
        return false;
    if (!c.ui.question(DeleteQuestion).accepted)
        return false;
    const int id = model.cell(row, LineId).toInt();
    // A line that was never saved leaves the grid only; the database is not touched.
    if (id == 0) {
        model.removeGridRow(row);
        return true;
    }
    if (!c.session.AdminMode) {
        c.ui.notify(ErrorNotifyTitle, DeleteSavedRefused);
        return false;
    }
    Outcome outcome = Outcome::Done;
    try {
        RunInTransaction(c.db, [&] {
            outcome = Outcome::Done;
            // scalar returns an invalid value when no row matches, which covers a line that is
            // gone or belongs to another waybill.
            if (!c.db.scalar(QStringLiteral("SELECT id FROM ttn WHERE id=? AND idsp=? FOR UPDATE"), {id, waybillId})
                     .isValid()) {
                outcome = Outcome::Gone;
                return;
            }
            // Any sale or any basket entry for the line blocks the deletion.
            if (c.db.scalar(QStringLiteral("SELECT 1 FROM prodal WHERE id_ttn=? LIMIT 1"), {id}).isValid()
                || c.db.scalar(QStringLiteral("SELECT 1 FROM korzina WHERE id_ttn=? LIMIT 1"), {id}).isValid()) {
                outcome = Outcome::Refused;
                return;
            }
            // Rows that point at the line are deleted first, and the ttn row last.
            c.db.execute(QStringLiteral("DELETE FROM serial WHERE id_ttn=?"), {id});
            c.db.execute(QStringLiteral("DELETE FROM osn_sredstva WHERE id_ttn=?"), {id});
            c.db.execute(QStringLiteral("DELETE FROM sklad WHERE id_ttn=?"), {id});
            c.db.execute(QStringLiteral("DELETE FROM ttn WHERE id=?"), {id});
        });
    } catch (const DbError& e) {
        c.ui.error(TabCaption, e.text());
        return false;
    }
    if (outcome == Outcome::Refused) {
        // The name is read from the grid row, which is still present at this point.
        c.ui.information(TabCaption, DeleteBlocked(model.cell(row, LineName)));
        return false;
    }
    if (outcome == Outcome::Gone) {
        c.ui.information(TabCaption, ChangedElsewhere);
        return false;
    }
    // The line is dropped from the loaded snapshot so the next save's comparison matches the
    // database.
    model.forgetLoaded(id);
    model.removeGridRow(row);
    return true;
}
