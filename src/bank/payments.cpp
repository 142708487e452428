/*
 * Records which bank statement lines (vipiski) pay which waybills, invoices, orders and expenses,
 * using four link tables of line id, document id and amount. A line's remainder is its amount less
 * its links across all four tables, and a document's paid sum is the total of its own links. A
 * manual payment locks the line, then the document, links the smaller of the line's remainder and
 * the amount due, and marks the document paid once it is covered. The automatic runs take a shared
 * lock row, lock lines and documents by ascending id, allocate in memory by date, and write the
 * links before the paid marks. Invoices that are marked paid are also sold.
 */
#include "bank/payments.h"

#include "bank/payment_texts.h"
#include "core/clock.h"
#include "core/interaction.h"
#include "db/bulk_insert.h"
#include "db/connection.h"
#include "warehouse/waybill_returns.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

namespace {

// The name of one link table and of its document-id column.
struct LinkTable {
    const char* table;
    const char* column;
};

// Indexed by int(PaidDocument). PaymentLinkWriter and LinkRows iterate over it, so they cover all
// four tables.
constexpr LinkTable kLinkTables[4] = {
    {"ttn_pay", "id_ttnsp"}, {"korzina_pay", "id_korzsp"}, {"zakazi_pay", "id_zakazi"}, {"rashodi_pay", "id_rashodi"}};

const LinkTable& TableOf(PaidDocument kind)
{
    return kLinkTables[int(kind)];
}

QString Table(PaidDocument kind)
{
    return QString::fromLatin1(TableOf(kind).table);
}

QString Column(PaidDocument kind)
{
    return QString::fromLatin1(TableOf(kind).column);
}

// Text of an amount for a DECIMAL parameter.
QString Money(const Amount& a)
{
    return a.toPlainText(2);
}

// Name of the torv_locks row that serialises the automatic runs.
const QString kAutoPayLock = QStringLiteral("autopay");

// The row every automatic run locks first, so that two runs never interleave. Made once,
// outside the run's transaction (an insert over a row another run holds would wait).
void EnsureAutoPayLockRow(Database& db)
{
    // Checked first, so the usual case runs no insert and raises no duplicate error.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM torv_locks WHERE name=?"), {kAutoPayLock}).toInt() > 0)
        return;
    // Two workstations may both find no row. The later insert then fails, and only that failure is
    // swallowed; any other database error is rethrown.
    try {
        db.exec(QStringLiteral("INSERT INTO torv_locks (name) VALUES (?)"), {kAutoPayLock});
    } catch (const DbError& e) {
        if (e.nativeCode() != 1062) // another workstation made it first
            throw;
    }
}

void LockAutoPay(Database& db)
{
    // Called inside the run's transaction. The row lock holds until commit or rollback, so a
    // second run waits here.
    db.exec(QStringLiteral("SELECT name FROM torv_locks WHERE name=? FOR UPDATE"), {kAutoPayLock});
}

// Locks the rows `sql` selects (ids, ascending).
void LockRows(Database& db, const QString& sql, const QVariantList& params)
{
    // The rows are read through and discarded; the query is run for the locks its FOR UPDATE
    // takes.
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
    }
}

QDate YearStart(int year)
{
    return QDate(year, 1, 1);
}

QDate YearEnd(int year)
{
    return QDate(year, 12, 31);
}

// The date of the latest line linked to each of the documents (the paid date of one that
// its links already covered); documents without links are missing.
QHash<int, QDate> LatestLinkedDates(Database& db, PaidDocument kind, const QList<int>& ids)
{
    QHash<int, QDate> dates;
    // An empty list returns before any query is built, since the IN list would otherwise be empty.
    if (ids.isEmpty())
        return dates;
    QStringList in;
    for (int id : ids)
        in << QString::number(id);
    // For each document, the latest date among all lines linked to it, across every link it has
    // and not just this run's. The ids are written into the SQL as numbers.
    QSqlQuery q = db.exec(QStringLiteral("SELECT p.%2, MAX(v.date) FROM %1 p JOIN vipiski v ON v.id=p.id_vipiski "
                                         "WHERE p.%2 IN (%3) GROUP BY p.%2")
                              .arg(Table(kind), Column(kind), in.join(u',')));
    // A null date is skipped, so that document stays absent, like an unlinked one.
    while (q.next())
        if (const QDate d = q.value(1).toDate(); d.isValid())
            dates.insert(q.value(0).toInt(), d);
    return dates;
}

} // namespace

// ---- Remainder ----

namespace {

// The links of the four tables as (id_vipiski, amount), each table's rows restricted by
// `where` (on the link table `p` and `vipiski`); `joinLines` joins the line of each link.
QString LinkRows(const QString& where, bool joinLines, const QString& amount = QStringLiteral("p.summa"))
{
    // Builds one SELECT per link table, joined with UNION ALL so that equal rows from different
    // tables all count. Each branch repeats `where`, so its ? parameters must be supplied four
    // times, as LinkSumsParams does.
    QStringList branches;
    for (const LinkTable& t : kLinkTables) {
        QString branch = QStringLiteral("SELECT p.id_vipiski, %2 FROM %1 p").arg(QString::fromLatin1(t.table), amount);
        if (joinLines)
            branch += QStringLiteral(" JOIN vipiski ON vipiski.id=p.id_vipiski");
        if (!where.isEmpty())
            branch += QStringLiteral(" WHERE ") + where;
        branches << branch;
    }
    return branches.join(QStringLiteral(" UNION ALL "));
}

} // namespace

QString StatementLinkSums(const QString& lineCondition)
{
    // The lines are joined only when there is a condition, because the condition may name vipiski
    // columns. Without a condition, every link is summed.
    return QStringLiteral("(SELECT id_vipiski, SUM(summa) AS linked FROM (") + LinkRows(lineCondition, !lineCondition.isEmpty())
        + QStringLiteral(") links GROUP BY id_vipiski)");
}

// Sums the links of every line whose id lies in [first, last], across the four tables. The range
// is on the link tables' own id_vipiski, so no join is needed.
QHash<int, Amount> LinkSumsBetween(Database& db, int first, int last)
{
    QHash<int, Amount> sums;
    QSqlQuery q = db.exec(LinkRows(QStringLiteral("p.id_vipiski BETWEEN ? AND ?"), false, KopecksOf(QStringLiteral("p.summa"))),
                          LinkSumsParams({first, last}));
    while (q.next())
        sums[q.value(0).toInt()] += KopecksValue(q, 1);
    return sums;
}

namespace {

// Lines read with their amounts in `remainder` get their remainders: the amounts less
// their links.
template <typename Line>
void SubtractLinkSums(Database& db, QList<Line>& lines)
{
    if (lines.isEmpty())
        return;
    // The smallest and largest ids bound a single range query instead of one query per line; e.g.
    // ids 7, 3 and 9 query 3..9.
    int first = lines.first().id, last = first;
    for (const Line& l : lines) {
        first = std::min(first, l.id);
        last = std::max(last, l.id);
    }
    const QHash<int, Amount> linked = LinkSumsBetween(db, first, last);
    // A line with no links reads an absent key as a zero Amount, so it keeps its full amount.
    for (Line& l : lines)
        l.remainder -= linked.value(l.id);
}

} // namespace

QVariantList LinkSumsParams(const QVariantList& conditionParams)
{
    // Repeats the condition's parameters once per link table, e.g. {5} becomes {5,5,5,5}.
    QVariantList all;
    for (int i = 0; i < 4; ++i)
        all += conditionParams;
    return all;
}

QString StatementRemainderColumn(const QString& alias)
{
    // A line with no links has no joined row, so IFNULL makes its remainder equal to its full
    // amount.
    return QStringLiteral("vipiski.summa-IFNULL(%1.linked,0)").arg(alias);
}

QString StatementRemainderJoin(const QString& lineCondition, const QString& alias)
{
    // The alias names the joined sums; callers must use the same alias with
    // StatementRemainderColumn.
    return QStringLiteral(" LEFT JOIN ") + StatementLinkSums(lineCondition)
        + QStringLiteral(" %1 ON %1.id_vipiski=vipiski.id").arg(alias);
}

Amount StatementRemainder(Database& db, int statementId)
{
    // The four ? of the link sums come before the final WHERE's ?, so the parameters are the id
    // four times and then once more.
    const QVariant v = db.scalar(QStringLiteral("SELECT ") + StatementRemainderColumn()
                                     + QStringLiteral(" FROM vipiski") + StatementRemainderJoin(QStringLiteral("vipiski.id=?"))
                                     + QStringLiteral(" WHERE vipiski.id=?"),
                                 LinkSumsParams({statementId}) + QVariantList{statementId});
    // A line that does not exist yields an invalid value, and the result is a zero remainder.
    return v.isValid() ? AmountValue(v) : Amount();
}

// ---- Links ----

PaymentLinkWriter::PaymentLinkWriter(Database& db)
{
    // One BulkInsert per link table, built in kLinkTables order so that int(kind) picks the right
    // writer in add.
    for (int i = 0; i < 4; ++i)
        tables_[i] = std::make_unique<BulkInsert>(
            db, QString::fromLatin1(kLinkTables[i].table),
            QStringList{QStringLiteral("id_vipiski"), QString::fromLatin1(kLinkTables[i].column), QStringLiteral("summa")},
            500);
}

PaymentLinkWriter::~PaymentLinkWriter() = default;

void PaymentLinkWriter::add(PaidDocument kind, int documentId, int statementId, const Amount& amount)
{
    // A zero or negative amount, or a zero id, is refused with an exception and never written.
    if (amount <= Amount() || documentId == 0 || statementId == 0)
        throw std::invalid_argument("payment link of no amount or without its line or document");
    // The values are line id, document id and amount, in the order of the column list given to
    // each BulkInsert.
    tables_[int(kind)]->add({statementId, documentId, Money(amount)});
}

// Callers flush before marking documents paid, so the links are in their tables when the marks are
// written.
void PaymentLinkWriter::flush()
{
    for (auto& t : tables_)
        t->flush();
}

qint64 PaymentLinkWriter::written() const
{
    qint64 n = 0;
    for (const auto& t : tables_)
        n += t->rowsWritten();
    return n;
}

// ---- Allocation ----

Allocation allocate(const Amount& a, const Amount& p, const QList<LineRemainder>& lines)
{
    // Spreads the due amount a over the lines in the given order, starting from the paid sum p.
    // Each line gives up to its remainder until the total reaches a. E.g. a=100, p=30 and
    // remainders 50 and 40 give links of 50 and 20, paidAfter 100, and fullyPaid with the second
    // line's date.
    Allocation r;
    r.paidAfter = p;
    if (a > Amount() && p >= a) {
        // Its links cover it already (an earlier sale or mark failed): paid, never overpaid further.
        r.touched = true;
        r.fullyPaid = true;
        return r;
    }
    // With no lines, the document is left untouched, even when nothing is due.
    if (lines.isEmpty())
        return r;
    r.touched = true;
    if (a <= Amount()) {
        r.fullyPaid = true; // nothing is due: paid without a link
        return r;
    }
    for (const LineRemainder& line : lines) {
        if (r.paidAfter >= a)
            break;
        // Lines already used up, for example by earlier documents in the same run, are passed
        // over.
        if (line.remainder <= Amount())
            continue;
        const Amount link = std::min(line.remainder, a - r.paidAfter);
        r.links.append({line.id, link});
        r.paidAfter += link;
        if (r.paidAfter >= a) {
            r.fullyPaid = true;
            // The line that completes the payment gives the paid date. In the two early returns
            // above, paidDate stays invalid, and callers date the document another way.
            r.paidDate = line.date;
        }
    }
    return r;
}

// ---- Orders ----

QList<std::pair<qint64, qint64>> OrderPairsIn(const QString& purpose)
{
    // The second number sits in a look-ahead, so that it can start the next pair.
    static const QRegularExpression pair(QStringLiteral("(?<!\\d)(\\d{1,18})\\s*[-\u2013/]\\s*(?=(\\d{1,18})(?!\\d))"));
    // Finds "client-order" number pairs separated by -, an en dash or /, with optional spaces.
    // Because the second number is only looked ahead at, "5-12-40" yields both (5,12) and (12,40).
    QList<std::pair<qint64, qint64>> pairs;
    QRegularExpressionMatchIterator it = pair.globalMatch(purpose);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString c = m.captured(1), o = m.captured(2);
        // "01/11" names no client 1: the number must be written as it is.
        if ((c.size() > 1 && c.startsWith(u'0')) || (o.size() > 1 && o.startsWith(u'0')))
            continue;
        // At most 18 digits always fit in a qint64, so toLongLong cannot overflow.
        pairs.append({c.toLongLong(), o.toLongLong()});
    }
    return pairs;
}

bool PurposeNamesOrder(const QString& purpose, int clientId, int orderId)
{
    // The pair is compared as qint64 against int ids, so a pair beyond the int range never
    // matches.
    for (const auto& [c, o] : OrderPairsIn(purpose))
        if (c == clientId && o == orderId)
            return true;
    return false;
}

int MatchOrderLine(const QList<OrderPaymentLine>& lines, int clientId, int orderId, const Amount& orderAmount)
{
    // Returns the first line, in list order, that still has a remainder and is either the client's
    // own line with enough for the whole order, or a line of the client or of no client whose
    // purpose names the client-order pair.
    for (int i = 0; i < lines.size(); ++i) {
        const OrderPaymentLine& l = lines.at(i);
        if (l.remainder <= Amount())
            continue;
        if (l.clientId == clientId && l.remainder >= orderAmount)
            return i;
        if ((l.clientId == clientId || l.clientId == 0) && PurposeNamesOrder(l.purpose, clientId, orderId))
            return i;
    }
    return -1;
}

namespace {

// Lines of type 2 (the direction invoices and orders are paid from) with status 1, dated on or
// after the single ? date.
const QString kOrderLineCondition = QStringLiteral("vipiski.type=2 AND vipiski.status=1 AND vipiski.date>=?");

// Lines by date, then id: the order the runs and the matcher take them in.
template <typename Line>
void SortByDate(QList<Line>& lines)
{
    // Equal dates fall back to the id, so the order is the same on every run.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
}

// The order run's lines with their remainders, by date; `lock`: read as they are locked
// (ascending ids, inside the run's transaction).
QList<OrderPaymentLine> ReadOrderLines(Database& db, const QDate& since, bool lock = false)
{
    QList<OrderPaymentLine> lines;
    // With lock, rows are read by ascending id so the locks are taken in a fixed order, and then
    // sorted by date in memory. Without lock, the database returns them by date directly.
    QSqlQuery q = db.exec(QStringLiteral("SELECT vipiski.id, vipiski.id_klients, ") + KopecksOf(QStringLiteral("vipiski.summa"))
                              + QStringLiteral(", vipiski.komment, vipiski.date, vipiski.nomer FROM vipiski WHERE ")
                              + kOrderLineCondition
                              + (lock ? QStringLiteral(" ORDER BY vipiski.id FOR UPDATE")
                                      : QStringLiteral(" ORDER BY vipiski.date, vipiski.id")),
                          {since});
    while (q.next())
        lines.append({q.value(0).toInt(), q.value(1).toInt(), KopecksValue(q, 2), q.value(3).toString(),
                      q.value(4).toDate(), q.value(5).toLongLong()});
    if (lock)
        SortByDate(lines);
    SubtractLinkSums(db, lines);
    return lines;
}

} // namespace

TVipiski FindOrderPayment(Database& db, const Clock& serverClock, int clientId, int orderId)
{
    // Looks for a line from the last twelve months, by server date, that pays the order. An empty
    // TVipiski is returned when no line matches.
    TVipiski found;
    const Amount amount = AmountValue(db.scalar(QStringLiteral("SELECT stoim FROM zakazi WHERE id=?"), {orderId}));
    const QList<OrderPaymentLine> lines = ReadOrderLines(db, serverClock.today().addMonths(-12));
    const int i = MatchOrderLine(lines, clientId, orderId, amount);
    if (i < 0)
        return found;
    const OrderPaymentLine& l = lines.at(i);
    found.id = l.id;
    found.nom = l.number;
    found.Mdate = l.date;
    // summ holds the line's remainder, not its full amount.
    found.summ = l.remainder;
    found.kom = l.purpose;
    // 2 is the direction that order lines are read with.
    found.type_op = 2;
    return found;
}

// ---- Manual payments ----

namespace {

// Refusals found inside the transaction are recorded here and reported after it, so no message is
// shown while rows are locked.
enum class PayOutcome { Done, LineGone, WrongDirection, DocumentGone, NoClient, Exhausted };

struct DocumentState {
    Amount amount;   // A
    // Whether the document's status already says paid; the paid value differs per table.
    bool marked = false;
    int clientId = 0;
};

// Locks the document and reads its amount and paid mark; nullopt when it is gone.
std::optional<DocumentState> LockDocument(Database& db, PaidDocument kind, int id)
{
    DocumentState s;
    QSqlQuery q;
    // Paid statuses differ per table: 1 for waybills and expenses, 3 for invoices, 3 or more for
    // orders. The FOR UPDATE holds the document until the transaction ends.
    switch (kind) {
    case PaidDocument::Waybill:
        q = db.exec(QStringLiteral("SELECT stoim, status, id_klients FROM ttnsp WHERE id=? FOR UPDATE"), {id});
        if (!q.next())
            return std::nullopt;
        // A waybill's amount due is its cost less its returns.
        s.amount = AmountValue(q, 0) - WaybillReturns(db, id);
        s.marked = q.value(1).toInt() == 1;
        break;
    case PaidDocument::Invoice:
        q = db.exec(QStringLiteral("SELECT stoim, status, id_klients FROM korzsp WHERE id=? FOR UPDATE"), {id});
        if (!q.next())
            return std::nullopt;
        s.amount = AmountValue(q, 0);
        s.marked = q.value(1).toInt() == 3;
        break;
    case PaidDocument::Order:
        q = db.exec(QStringLiteral("SELECT stoim, status, id_klients FROM zakazi WHERE id=? FOR UPDATE"), {id});
        if (!q.next())
            return std::nullopt;
        s.amount = AmountValue(q, 0);
        s.marked = q.value(1).toInt() >= 3;
        break;
    case PaidDocument::Expense:
        q = db.exec(QStringLiteral("SELECT summa, status, id_klients FROM rashodi WHERE id=? FOR UPDATE"), {id});
        if (!q.next())
            return std::nullopt;
        s.amount = AmountValue(q, 0);
        s.marked = q.value(1).toInt() == 1;
        break;
    }
    // All four queries put id_klients in the third column, so one read serves every kind.
    s.clientId = q.value(2).toInt();
    return s;
}

Amount PaidSoFar(Database& db, PaidDocument kind, int id)
{
    // The sum of the document's links in its own link table, or zero when it has none.
    return AmountValue(
        db.scalar(QStringLiteral("SELECT IFNULL(SUM(summa),0) FROM %1 WHERE %2=?").arg(Table(kind), Column(kind)), {id}));
}

// A document to mark paid and the date of the line that completed it.
struct PaidMark {
    int id = 0;
    QDate date;
};

// Marks documents paid, each with its own date, a few statements for all of them; invoices
// are sold in their order. `unsold` gets the lines their sales could not sell, with the
// invoice's id.
void MarkAllPaid(Database& db, PaidDocument kind, const QList<PaidMark>& docs, QList<std::pair<int, UnsoldLine>>* unsold)
{
    // Documents are updated 1000 at a time. Each chunk is one UPDATE whose CASE gives each id its
    // own date; e.g. ids 4 and 9 give CASE id WHEN 4 THEN ? WHEN 9 THEN ? END with two date
    // parameters.
    constexpr int kChunk = 1000;
    for (int from = 0; from < docs.size(); from += kChunk) {
        const QList<PaidMark> part = docs.mid(from, kChunk);
        QStringList ids;
        QString dates = QStringLiteral("CASE id");
        QVariantList params;
        for (const PaidMark& d : part) {
            ids << QString::number(d.id);
            dates += QStringLiteral(" WHEN %1 THEN ?").arg(d.id);
            params << d.date;
        }
        dates += QStringLiteral(" END");
        const QString in = ids.join(u',');
        switch (kind) {
        case PaidDocument::Waybill:
            // Waybills get only a status, and no paid date is stored for them.
            db.exec(QStringLiteral("UPDATE ttnsp SET status=1 WHERE id IN (%1)").arg(in));
            break;
        case PaidDocument::Invoice:
            // Invoices get only the paid date here.
            db.exec(QStringLiteral("UPDATE korzsp SET dateoplati=%1 WHERE id IN (%2)").arg(dates, in), params);
            break;
        case PaidDocument::Order:
            // Orders already at status 3 or above keep their status and date.
            db.exec(QStringLiteral("UPDATE zakazi SET status=3, dateoplati=%1 WHERE id IN (%2) AND status<3").arg(dates, in),
                    params);
            break;
        case PaidDocument::Expense:
            db.exec(QStringLiteral("UPDATE rashodi SET status=1, dateoplati=%1 WHERE id IN (%2)").arg(dates, in), params);
            break;
        }
    }
    if (kind != PaidDocument::Invoice || docs.isEmpty())
        return;
    QList<PaidInvoice> invoices;
    for (const PaidMark& d : docs)
        invoices.append({d.id, d.date});
    // All invoices are sold in one call, in the order of docs. The result holds one list per
    // invoice, matched back by index.
    const QList<QList<UnsoldLine>> lines = SellInvoicesOnPayment(db, invoices);
    if (unsold)
        for (int i = 0; i < docs.size(); ++i)
            for (const UnsoldLine& u : lines.at(i))
                unsold->append({docs.at(i).id, u});
}

// Marks a document paid with the date of the line that completed it; an invoice is sold.
void MarkPaid(Database& db, PaidDocument kind, int id, const QDate& date, QList<UnsoldLine>* unsold)
{
    // Goes through the batch path with a single document and drops the invoice id from the unsold
    // lines.
    QList<std::pair<int, UnsoldLine>> lines;
    MarkAllPaid(db, kind, {{id, date}}, &lines);
    if (unsold)
        for (const auto& [doc, line] : lines)
            *unsold += line;
}

int DirectionFor(PaidDocument kind)
{
    // Waybills and expenses are paid from lines of type 1, and invoices and orders from lines of
    // type 2.
    return (kind == PaidDocument::Waybill || kind == PaidDocument::Expense) ? 1 : 2;
}

QString ExhaustedText(PaidDocument kind)
{
    switch (kind) {
    case PaidDocument::Waybill:
        return PaymentText::WaybillExhausted;
    case PaidDocument::Invoice:
        return PaymentText::InvoiceExhausted;
    // Expenses fall to this branch and get the order text.
    default:
        return PaymentText::OrderExhausted;
    }
}

PayResult PayDocument(PaymentContext c, PaidDocument kind, int id, int statementId)
{
    PayResult result;
    // A zero id on either side returns an unpaid result without any message.
    if (id == 0 || statementId == 0)
        return result;
    const int direction = DirectionFor(kind);
    const QString wrongDirection = direction == 1 ? PaymentText::OnlyExpenses : PaymentText::OnlyIncomes;
    PayOutcome outcome = PayOutcome::Done;
    try {
        // The direction is refused before anything is locked.
        const QVariant type = c.db.scalar(QStringLiteral("SELECT type FROM vipiski WHERE id=?"), {statementId});
        if (!type.isValid()) {
            c.ui.information(PaymentText::Caption, PaymentText::LineGone);
            return result;
        }
        if (type.toInt() != direction) {
            c.ui.information(PaymentText::Caption, wrongDirection);
            return result;
        }
        // The lambda resets result and outcome on entry, so they hold only what its last run set.
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            result = PayResult();
            outcome = PayOutcome::Done;
            // The line is locked before the document, the same order the automatic runs use. Its
            // type is checked again because it may have changed since the first read.
            QSqlQuery line = c.db.exec(QStringLiteral("SELECT type, date FROM vipiski WHERE id=? FOR UPDATE"), {statementId});
            if (!line.next()) {
                outcome = PayOutcome::LineGone;
                return;
            }
            if (line.value(0).toInt() != direction) {
                outcome = PayOutcome::WrongDirection;
                return;
            }
            const QDate lineDate = line.value(1).toDate();
            const std::optional<DocumentState> doc = LockDocument(c.db, kind, id);
            if (!doc) {
                outcome = PayOutcome::DocumentGone;
                return;
            }
            if (kind == PaidDocument::Invoice && doc->clientId == 0) {
                outcome = PayOutcome::NoClient;
                return;
            }
            const Amount paid = PaidSoFar(c.db, kind, id);
            const Amount due = doc->amount - paid;
            if (doc->amount > Amount() && due <= Amount() && !doc->marked) {
                // Its links cover it but it was never marked (an earlier sale failed).
                MarkPaid(c.db, kind, id, lineDate, &result.unsold);
                result.paid = result.fullyPaid = true;
                return;
            }
            const Amount remainder = StatementRemainder(c.db, statementId);
            // A line with nothing left, or a document already covered and marked, ends as
            // Exhausted.
            if (remainder <= Amount() || due <= Amount()) {
                outcome = PayOutcome::Exhausted;
                return;
            }
            // The writer is flushed before MarkPaid, so the link exists when the document is
            // marked and, for an invoice, sold.
            PaymentLinkWriter links(c.db);
            // E.g. with 80 due and a remainder of 50, the link is 50 and the document stays partly
            // paid. With a remainder of 120, the link is 80 and the document is marked paid with
            // the line's date.
            links.add(kind, id, statementId, std::min(remainder, due));
            links.flush();
            result.paid = true;
            if (remainder >= due) {
                MarkPaid(c.db, kind, id, lineDate, &result.unsold);
                result.fullyPaid = true;
            }
        });
    } catch (const DbError& e) {
        // A database error shows its text and returns an empty result; refusal messages come only
        // after the transaction.
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return PayResult();
    }
    switch (outcome) {
    case PayOutcome::Done:
        break;
    case PayOutcome::LineGone:
        c.ui.information(PaymentText::Caption, PaymentText::LineGone);
        break;
    case PayOutcome::WrongDirection:
        c.ui.information(PaymentText::Caption, wrongDirection);
        break;
    case PayOutcome::DocumentGone:
        c.ui.information(PaymentText::Caption, PaymentText::DocumentGone);
        break;
    case PayOutcome::NoClient:
        c.ui.information(PaymentText::Caption, PaymentText::InvoiceNeedsClient);
        break;
    case PayOutcome::Exhausted:
        c.ui.information(PaymentText::Caption, ExhaustedText(kind));
        break;
    }
    return result;
}

} // namespace

// Thin entry points that fix the document kind passed to PayDocument.
PayResult PayWaybill(PaymentContext c, int waybillId, int statementId)
{
    return PayDocument(c, PaidDocument::Waybill, waybillId, statementId);
}

PayResult PayInvoice(PaymentContext c, int basketId, int statementId)
{
    return PayDocument(c, PaidDocument::Invoice, basketId, statementId);
}

PayResult PayOrder(PaymentContext c, int orderId, int statementId)
{
    return PayDocument(c, PaidDocument::Order, orderId, statementId);
}

PayResult PayExpense(PaymentContext c, int expenseId, int statementId)
{
    return PayDocument(c, PaidDocument::Expense, expenseId, statementId);
}

// ---- Automatic runs ----

namespace {

// A document as a run sees it: the amount due, the links already written, and the key that selects
// its lines.
struct Candidate {
    int id = 0;
    qint64 key = 0;   // the counterparty (client id, or the payee's УНП for expenses)
    Amount amount;    // A
    Amount paid;      // P
};

// Everything that differs between the waybill, invoice and expense runs; RunAutoPay does the rest.
struct RunSpec {
    PaidDocument kind;
    QString mode;
    QString wait;
    QString kindText;
    QString paidFully = PaymentText::PaidFully;
    QString paidPartly = PaymentText::PaidPartly;
    bool listFullyPaidWithoutPayment = false; // waybills: a fully paid one is listed even at P = 0
    QString lockDocuments;  // SELECT id ... ORDER BY id FOR UPDATE
    QVariantList documentParams;
    QString lineCondition;  // on `vipiski`
    QVariantList lineParams;
    QString lineKey;        // the column of `vipiski` that names the counterparty
    std::function<QList<Candidate>(Database&)> candidates;
};

void ListRow(AutoPayResult& r, const RunSpec& s, int id, bool full)
{
    r.rows.append({id, s.kindText, full ? s.paidFully : s.paidPartly});
}

// Runs one automatic pass in a single transaction. It takes the autopay lock, locks and reads the
// lines, locks the documents, reads the candidates, and allocates each candidate over its
// counterparty's lines by date. It then writes the links and marks the fully paid documents. On a
// database error, the result holds only the mode and the error text.
AutoPayResult RunAutoPay(PaymentContext c, const RunSpec& s)
{
    AutoPayResult result;
    result.mode = s.mode;
    // Kept outside the lambda, so the wait window is opened once and closed on every way out.
    bool waiting = false;
    try {
        EnsureAutoPayLockRow(c.db);
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            result = AutoPayResult();
            result.mode = s.mode;
            LockAutoPay(c.db);
            // Lines first, then documents, each by ascending id: the order a manual payment takes.
            // The lines are read as they are locked.
            struct KeyedLine {
                int id;
                Amount remainder;
                QDate date;
                qint64 key; // the counterparty
            };
            QList<KeyedLine> read;
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT vipiski.id, vipiski.") + s.lineKey + QStringLiteral(", vipiski.date, ")
                                        + KopecksOf(QStringLiteral("vipiski.summa")) + QStringLiteral(" FROM vipiski WHERE ")
                                        + s.lineCondition + QStringLiteral(" ORDER BY vipiski.id FOR UPDATE"),
                                    s.lineParams);
            while (q.next())
                read.append({q.value(0).toInt(), KopecksValue(q, 3), q.value(2).toDate(), q.value(1).toLongLong()});
            // Documents are locked after the lines and by ascending id, before the candidates are
            // read, so the paid sums cannot change during the run.
            LockRows(c.db, s.lockDocuments, s.documentParams);
            const QList<Candidate> docs = s.candidates(c.db);
            result.candidates = int(docs.size());
            // With no candidates, the transaction ends with nothing written, no wait window and no
            // message.
            if (docs.isEmpty())
                return;

            // Every line of the run by date with its remainder (the link sums of their ids).
            SortByDate(read);
            SubtractLinkSums(c.db, read);
            QList<LineRemainder> lines;
            QHash<qint64, QList<int>> linesOf; // counterparty -> indexes into `lines`
            lines.reserve(read.size());
            for (const KeyedLine& l : read) {
                // The indexes into `lines` for each counterparty stay in date order, because
                // `read` was sorted first.
                linesOf[l.key].append(int(lines.size()));
                lines.append({l.id, l.remainder, l.date});
            }

            if (!waiting) {
                c.ui.beginWait(s.wait, int(docs.size()));
                waiting = true;
            }
            PaymentLinkWriter writer(c.db);
            // Allocation in memory; the documents it pays are marked (and invoices sold) together
            // once every link is written.
            QList<PaidMark> paid;
            QList<int> undated;            // paid without a link of this run: dated by their links
            QHash<int, QDate> lastOwnLine; // ... or else by their counterparty's last line
            int step = 0;
            for (const Candidate& d : docs) {
                c.ui.setWaitProgress(++step);
                QList<LineRemainder> own;
                // Each document sees only its counterparty's lines, copied with the remainders
                // that earlier documents of this run left.
                const QList<int> indexes = linesOf.value(d.key);
                for (int i : indexes)
                    own.append(lines.at(i));
                const Allocation a = allocate(d.amount, d.paid, own);
                if (!a.touched)
                    continue;
                for (const AllocatedLink& l : a.links) {
                    writer.add(s.kind, d.id, l.statementId, l.amount);
                    // The shared remainders are reduced, so the next document of the same
                    // counterparty sees what is left; e.g. a line of 100 that paid 70 here offers
                    // 30.
                    for (int i : indexes)
                        if (lines[i].id == l.statementId)
                            lines[i].remainder -= l.amount;
                }
                if (a.fullyPaid) {
                    paid.append({d.id, a.paidDate});
                    // A document paid without a new link (already covered, or nothing due) gets no
                    // date from allocate. Its counterparty's last line in this run is kept as a
                    // fallback.
                    if (!a.paidDate.isValid()) {
                        undated << d.id;
                        if (!own.isEmpty())
                            lastOwnLine.insert(d.id, own.last().date);
                    }
                    ++result.fullyPaid;
                }
                // A row is listed when the paid total is nonzero, earlier links included, or, for
                // waybills, whenever the document is fully paid.
                if (!a.paidAfter.isZero() || (a.fullyPaid && s.listFullyPaidWithoutPayment))
                    ListRow(result, s, d.id, a.fullyPaid);
            }
            if (!undated.isEmpty()) {
                // An undated document takes, in turn, its latest linked line date, then its
                // counterparty's last line in this run, then the server's today.
                const QHash<int, QDate> linked = LatestLinkedDates(c.db, s.kind, undated);
                for (PaidMark& m : paid) {
                    if (m.date.isValid())
                        continue;
                    m.date = linked.value(m.id);
                    if (!m.date.isValid())
                        m.date = lastOwnLine.value(m.id);
                    if (!m.date.isValid())
                        m.date = c.serverClock.today();
                }
            }
            writer.flush(); // the links first, then the marks and sales
            // Marking and selling happen in the same transaction, after every link is flushed.
            MarkAllPaid(c.db, s.kind, paid, &result.unsold);
            result.links = writer.written();
        });
    } catch (const DbError& e) {
        // The wait window is closed and any partial result is dropped before the error is shown.
        if (waiting)
            c.ui.endWait();
        result = AutoPayResult();
        result.mode = s.mode;
        result.error = e.text();
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return result;
    }
    if (waiting)
        c.ui.endWait();
    // Nothing-found is reported only when there were candidates but none of them got a row.
    if (result.candidates > 0 && result.rows.isEmpty())
        c.ui.information(PaymentText::Caption, s.kind == PaidDocument::Order ? PaymentText::NothingFoundOrders
                                                                              : PaymentText::NothingFound);
    return result;
}

// Sums of links per document of a table, for the documents a condition on `docTable` selects.
QString PaidGrouped(PaidDocument kind, const QString& docTable, const QString& condition)
{
    // Link sums per document, narrowed by joining the document table under the same condition as
    // the candidates, so the condition's ? parameters are needed once more.
    return QStringLiteral("(SELECT p.%2 AS doc, SUM(p.summa) AS paid FROM %1 p JOIN %3 ON %3.id=p.%2 WHERE %4 GROUP BY p.%2)")
        .arg(Table(kind), Column(kind), docTable, condition);
}

} // namespace

AutoPayResult AutoPayWaybills(PaymentContext c, int year)
{
    // Pays waybills of the given year that are unpaid (status 0) and have a client. They are paid
    // from lines of type 1 from the last twelve months that carry a client, matched by client id.
    RunSpec s;
    s.kind = PaidDocument::Waybill;
    s.mode = AutoPayModeWaybills;
    s.wait = PaymentText::Analysing;
    s.kindText = PaymentText::KindWaybill;
    s.listFullyPaidWithoutPayment = true;
    const QString docCondition =
        QStringLiteral("ttnsp.status=0 AND ttnsp.id_klients<>0 AND ttnsp.date BETWEEN ? AND ?");
    // docCondition has two ? (year start and end), so each query passes docParams once for every
    // time it embeds the condition.
    const QVariantList docParams{YearStart(year), YearEnd(year)};
    s.lockDocuments = QStringLiteral("SELECT id FROM ttnsp WHERE ") + docCondition + QStringLiteral(" ORDER BY id FOR UPDATE");
    s.documentParams = docParams;
    s.lineCondition = QStringLiteral("vipiski.type=1 AND vipiski.status=1 AND vipiski.date>=? AND vipiski.id_klients<>0");
    s.lineParams = {c.serverClock.today().addMonths(-12)};
    s.lineKey = QStringLiteral("id_klients");
    s.candidates = [=](Database& db) {
        QList<Candidate> docs;
        QSqlQuery q = db.exec(QStringLiteral("SELECT ttnsp.id, ttnsp.id_klients, ttnsp.stoim, IFNULL(r.vozvrat,0), "
                                             "IFNULL(pp.paid,0) FROM ttnsp LEFT JOIN ")
                                  + WaybillReturnsGrouped(docCondition) + QStringLiteral(" r ON r.idsp=ttnsp.id LEFT JOIN ")
                                  + PaidGrouped(PaidDocument::Waybill, QStringLiteral("ttnsp"), docCondition)
                                  + QStringLiteral(" pp ON pp.doc=ttnsp.id WHERE ") + docCondition
                                  + QStringLiteral(" ORDER BY ttnsp.id"),
                              docParams + docParams + docParams);
        // A waybill's amount is its cost less its returns, as in LockDocument.
        while (q.next())
            docs.append({q.value(0).toInt(), q.value(1).toLongLong(), AmountValue(q, 2) - AmountValue(q, 3), AmountValue(q, 4)});
        return docs;
    };
    return RunAutoPay(c, s);
}

AutoPayResult AutoPayInvoices(PaymentContext c, int year)
{
    // Pays invoices of the given year with status 1 or 2 and a client. They are paid from lines of
    // type 2 from that same year that carry both a taxpayer number and a client.
    RunSpec s;
    s.kind = PaidDocument::Invoice;
    s.mode = AutoPayModeInvoices;
    s.wait = PaymentText::Analysing;
    s.kindText = PaymentText::KindInvoice;
    const QString docCondition =
        QStringLiteral("korzsp.status IN (1,2) AND korzsp.id_klients<>0 AND korzsp.date BETWEEN ? AND ?");
    const QVariantList docParams{YearStart(year), YearEnd(year)};
    s.lockDocuments = QStringLiteral("SELECT id FROM korzsp WHERE ") + docCondition + QStringLiteral(" ORDER BY id FOR UPDATE");
    s.documentParams = docParams;
    // Incomes of the invoices' own calendar year from a payer with a taxpayer number.
    s.lineCondition = QStringLiteral(
        "vipiski.type=2 AND vipiski.status=1 AND vipiski.date BETWEEN ? AND ? AND vipiski.unp<>0 AND vipiski.id_klients<>0");
    s.lineParams = docParams;
    s.lineKey = QStringLiteral("id_klients");
    s.candidates = [=](Database& db) {
        QList<Candidate> docs;
        QSqlQuery q = db.exec(QStringLiteral("SELECT korzsp.id, korzsp.id_klients, korzsp.stoim, IFNULL(pp.paid,0) "
                                             "FROM korzsp LEFT JOIN ")
                                  + PaidGrouped(PaidDocument::Invoice, QStringLiteral("korzsp"), docCondition)
                                  + QStringLiteral(" pp ON pp.doc=korzsp.id WHERE ") + docCondition
                                  + QStringLiteral(" ORDER BY korzsp.id"),
                              docParams + docParams);
        while (q.next()) {
            const Amount a = AmountValue(q, 2);
            if (a <= Amount())
                continue; // an empty invoice has nothing to be paid for
            docs.append({q.value(0).toInt(), q.value(1).toLongLong(), a, AmountValue(q, 3)});
        }
        return docs;
    };
    return RunAutoPay(c, s);
}

AutoPayResult AutoPayExpenses(PaymentContext c, int year)
{
    // Pays expenses of the given year from lines of type 1 from the last twelve months, matched by
    // the payee's taxpayer number rather than by client id.
    RunSpec s;
    s.kind = PaidDocument::Expense;
    s.mode = AutoPayModeExpenses;
    s.wait = PaymentText::Analysing;
    s.kindText = PaymentText::KindExpense;
    const QString docCondition = QStringLiteral("rashodi.date BETWEEN ? AND ?");
    const QVariantList docParams{YearStart(year), YearEnd(year)};
    s.lockDocuments = QStringLiteral("SELECT id FROM rashodi WHERE ") + docCondition + QStringLiteral(" ORDER BY id FOR UPDATE");
    s.documentParams = docParams;
    // Outgoing lines of any status to the payee's taxpayer number; a payee without one
    // is never matched (lines without a number are nobody's in particular).
    s.lineCondition = QStringLiteral("vipiski.type=1 AND vipiski.date>=? AND vipiski.unp<>0");
    s.lineParams = {c.serverClock.today().addMonths(-12)};
    s.lineKey = QStringLiteral("unp");
    s.candidates = [=](Database& db) {
        QList<Candidate> docs;
        // Candidates come by date, then id, so earlier expenses take the lines first; the other
        // runs go by id alone.
        QSqlQuery q = db.exec(QStringLiteral("SELECT rashodi.id, IFNULL(k.unn,0), rashodi.summa, IFNULL(pp.paid,0) "
                                             "FROM rashodi LEFT JOIN klients k ON k.id=rashodi.id_klients LEFT JOIN ")
                                  + PaidGrouped(PaidDocument::Expense, QStringLiteral("rashodi"), docCondition)
                                  + QStringLiteral(" pp ON pp.doc=rashodi.id WHERE ") + docCondition
                                  + QStringLiteral(" ORDER BY rashodi.date, rashodi.id"),
                              docParams + docParams);
        while (q.next()) {
            const qint64 unp = q.value(1).toLongLong();
            const Amount a = AmountValue(q, 2), p = AmountValue(q, 3);
            // An expense whose client has no taxpayer number, or that is already covered, never
            // becomes a candidate.
            if (unp == 0 || a - p <= Amount())
                continue;
            docs.append({q.value(0).toInt(), unp, a, p});
        }
        return docs;
    };
    return RunAutoPay(c, s);
}

AutoPayResult AutoPayOrders(PaymentContext c)
{
    // Matches each order with status 2 to at most one line of type 2 from the last twelve months.
    // The preferred line is the earlier of two: one that names the client-order pair, or the
    // client's own line that covers the whole cost.
    AutoPayResult result;
    result.mode = AutoPayModeOrders;
    bool waiting = false;
    const QDate since = c.serverClock.today().addMonths(-12);
    try {
        EnsureAutoPayLockRow(c.db);
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            result = AutoPayResult();
            result.mode = AutoPayModeOrders;
            LockAutoPay(c.db);
            // The lines are locked by id inside the transaction and then sorted by date, before
            // the orders are locked.
            QList<OrderPaymentLine> lines = ReadOrderLines(c.db, since, true);
            LockRows(c.db, QStringLiteral("SELECT id FROM zakazi WHERE status=2 ORDER BY id FOR UPDATE"), {});
            QList<Candidate> docs;
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT zakazi.id, zakazi.id_klients, zakazi.stoim, IFNULL(pp.paid,0) FROM zakazi "
                                                   "LEFT JOIN ")
                                    + PaidGrouped(PaidDocument::Order, QStringLiteral("zakazi"), QStringLiteral("zakazi.status=2"))
                                    + QStringLiteral(" pp ON pp.doc=zakazi.id WHERE zakazi.status=2 ORDER BY zakazi.id"));
            while (q.next())
                docs.append({q.value(0).toInt(), q.value(1).toLongLong(), AmountValue(q, 2), AmountValue(q, 3)});
            result.candidates = int(docs.size());
            if (docs.isEmpty())
                return;

            // Each purpose is read once: the lines that name a pair, and every client's lines.
            QHash<QString, QList<int>> named;
            QHash<int, QList<int>> ofClient;
            for (int i = 0; i < lines.size(); ++i) {
                for (const auto& [cl, o] : OrderPairsIn(lines.at(i).purpose))
                    named[QStringLiteral("%1-%2").arg(cl).arg(o)].append(i);
                ofClient[lines.at(i).clientId].append(i);
            }
            if (!waiting) {
                c.ui.beginWait(PaymentText::AnalysingIncome, int(docs.size()));
                waiting = true;
            }
            PaymentLinkWriter writer(c.db);
            QList<PaidMark> paid;
            QList<int> undated; // covered by earlier links: dated by them
            int step = 0;
            for (const Candidate& d : docs) {
                c.ui.setWaitProgress(++step);
                const int client = int(d.key);
                // An order without a cost is passed over and never marked.
                if (d.amount <= Amount())
                    continue;
                // An order already covered by its links is listed as fully paid and marked with a
                // date taken from those links.
                if (d.paid >= d.amount) {
                    paid.append({d.id, QDate()});
                    undated << d.id;
                    ++result.fullyPaid;
                    result.rows.append({d.id, PaymentText::KindOrder, PaymentText::OrderPaidFully});
                    continue;
                }
                // The earliest line that either names the order (own client or none) or is the
                // client's own with enough left for the whole order.
                int best = -1;
                // First choice: the earliest named line with something left whose client is this
                // one or none.
                for (int i : named.value(QStringLiteral("%1-%2").arg(client).arg(d.id))) {
                    const OrderPaymentLine& l = lines.at(i);
                    if (l.remainder > Amount() && (l.clientId == client || l.clientId == 0)) {
                        best = i;
                        break;
                    }
                }
                // A client's own line that covers the whole cost wins only if it comes earlier by
                // date than the named line. When there is no named line, the first such line wins.
                for (int i : ofClient.value(client)) {
                    if (best >= 0 && i >= best)
                        break;
                    if (lines.at(i).remainder >= d.amount && lines.at(i).remainder > Amount()) {
                        best = i;
                        break;
                    }
                }
                if (best < 0)
                    continue;
                OrderPaymentLine& l = lines[best];
                const Amount rest = d.amount - d.paid;
                // One line pays what it can; e.g. 90 still due against a named line's remainder of
                // 60 links 60, and the order is listed as partly paid.
                const Amount link = std::min(l.remainder, rest);
                writer.add(PaidDocument::Order, d.id, l.id, link);
                l.remainder -= link;
                const bool full = link >= rest;
                if (full) {
                    paid.append({d.id, l.date});
                    ++result.fullyPaid;
                }
                result.rows.append({d.id, PaymentText::KindOrder, full ? PaymentText::OrderPaidFully : PaymentText::OrderPaidPartly});
            }
            if (!undated.isEmpty()) {
                const QHash<int, QDate> linked = LatestLinkedDates(c.db, PaidDocument::Order, undated);
                for (PaidMark& m : paid)
                    if (!m.date.isValid()) {
                        // A covered order without a dated link falls back to the server's today.
                        m.date = linked.value(m.id);
                        if (!m.date.isValid())
                            m.date = c.serverClock.today();
                    }
            }
            writer.flush();
            // Orders are not invoices, so no sale runs and no unsold lines are collected.
            MarkAllPaid(c.db, PaidDocument::Order, paid, nullptr);
            result.links = writer.written();
        });
    } catch (const DbError& e) {
        if (waiting)
            c.ui.endWait();
        result = AutoPayResult();
        result.mode = AutoPayModeOrders;
        result.error = e.text();
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return result;
    }
    if (waiting)
        c.ui.endWait();
    if (result.candidates > 0 && result.rows.isEmpty())
        c.ui.information(PaymentText::Caption, PaymentText::NothingFoundOrders);
    return result;
}
