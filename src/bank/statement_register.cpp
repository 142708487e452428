/*
 * Backs the register of bank statement lines (the vipiski table): it reads a year's rows for one
 * view together with their unlinked remainders, lists the payment links that tie a line to
 * documents, and carries out the user's edits. Each editing command first checks the selected id
 * and the session's rights, then parses the fields or asks the user. Refusals are shown through
 * Interaction and reported as false or 0 instead of being thrown. Edits that must not run
 * alongside a link change lock the row with FOR UPDATE in a read-committed transaction and set an
 * Outcome there; that Outcome becomes a message only after the transaction ends. A DbError is
 * shown as an error, except that a duplicate key gets the duplicate message.
 */
#include "bank/statement_register.h"

#include "bank/payment_texts.h"
#include "bank/payments.h"
#include "bank/statement.h"
#include "core/clock.h"
#include "core/interaction.h"
#include "core/rights.h"
#include "counterparties/clients.h"
#include "db/connection.h"
#include "db/value_helpers.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Display format for dates in register cells and link descriptions.
const QString kDate = QStringLiteral("dd.MM.yyyy");
// Native code of a unique-key violation; catch blocks compare DbError::nativeCode with it to show
// PaymentText::Duplicate instead of the raw database text.
constexpr int kDuplicateKey = 1062;

// The rows without their remainders (WithRemainders adds them).
QString RowColumns()
{
    // The column order is the index order RowFrom reads: id 0, nomer 1, status 2, date 3, unp 4,
    // ibs 5, amount in kopecks 6, organization 7, komment 8, id_klients 9. Changing one means
    // changing the other. LEFT JOIN keeps lines that have no matching client.
    return QStringLiteral("SELECT vipiski.id, vipiski.nomer, vipiski.status, vipiski.date, vipiski.unp, vipiski.ibs, ")
        + KopecksOf(QStringLiteral("vipiski.summa"))
        + QStringLiteral(", k.organization, vipiski.komment, vipiski.id_klients FROM vipiski "
                         "LEFT JOIN klients k ON k.id=vipiski.id_klients");
}

TVipiskiTable RowFrom(const QSqlQuery& q)
{
    TVipiskiTable r;
    r.id = q.value(0).toInt();
    r.nom = q.value(1).toLongLong();
    r.status = q.value(2).toInt();
    r.Stat = StatementStatusName(r.status);
    r.Mdate = q.value(3).toDate();
    r.unp = q.value(4).toLongLong();
    r.ibs = q.value(5).toInt();
    r.Bank = StatementKindCaption(r.ibs);
    r.summ = KopecksValue(q, 6);
    // The remainder starts as the full amount, and WithRemainders subtracts the links later. A row
    // that never passes through it looks untouched to UseOf.
    r.ostat = r.summ;
    r.klient = q.value(7).toString().trimmed();
    // With no client name, either because there is no client or the organization is blank, the
    // cell shows the taxpayer number digits, and "0" when unp is 0.
    if (r.klient.isEmpty())
        r.klient = QString::number(r.unp);
    r.kom = q.value(8).toString();
    r.clientId = q.value(9).toInt();
    return r;
}

// The remainder of each row: its amount less the links of its line.
void WithRemainders(Database& db, QList<TVipiskiTable>& rows)
{
    if (rows.isEmpty())
        return;
    // One query covers the whole id range: for ids 5, 9 and 7 it asks for 5..9, and sums of ids in
    // that range that are not in the list are fetched but never read.
    int first = rows.first().id, last = first;
    for (const TVipiskiTable& r : rows) {
        first = std::min(first, r.id);
        last = std::max(last, r.id);
    }
    const QHash<int, Amount> linked = LinkSumsBetween(db, first, last);
    for (TVipiskiTable& r : rows)
        r.ostat = r.summ - linked.value(r.id);
}

// Shows the refusal as an information message and returns false, so callers can refuse and return
// in one statement.
bool Refuse(Interaction& ui, const QString& text)
{
    ui.information(PaymentText::Caption, text);
    return false;
}

// The fields checked and read; nullopt (with the message shown) when one is wrong.
struct ParsedFields {
    qint64 number = 0;
    QDate date;
    Amount amount;
    qint64 unp = 0;
    QString purpose;
};

// Trimmed text passes when ParseInteger gives a positive value or when it is all zeros, so "000"
// passes and empty text never does.
bool IsWholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && (ParseInteger(t) > 0 || std::all_of(t.cbegin(), t.cend(), [](QChar ch) { return ch == u'0'; }));
}

// Checks run in the order number, date, amount, UNP, and only the first failing check shows its
// message.
std::optional<ParsedFields> Parse(Interaction& ui, const StatementFields& f)
{
    ParsedFields p;
    if (!IsWholeNumber(f.number)) {
        Refuse(ui, PaymentText::BadNumber);
        return std::nullopt;
    }
    p.number = ParseInteger(f.number);
    p.date = ParseStatementDate(f.date.trimmed());
    // The trimmed date must also be exactly ten characters long, so a shorter form that
    // ParseStatementDate accepts is still refused.
    if (!p.date.isValid() || f.date.trimmed().size() != 10) {
        Refuse(ui, PaymentText::BadDate);
        return std::nullopt;
    }
    const std::optional<Amount> amount = Amount::parse(f.amount.trimmed());
    // The amount must be positive and have at most two decimals: 12.30 is unchanged by rounding to
    // two places and passes, while 12.345 changes and is refused. It also may not exceed
    // Amount::fromRaw(999999999900).
    if (!amount || *amount <= Amount() || amount->roundedHalfEven(2) != *amount
        || *amount > Amount::fromRaw(999999999900LL)) {
        Refuse(ui, PaymentText::BadAmount);
        return std::nullopt;
    }
    p.amount = *amount;
    // The UNP may be zero (all zeros) and may have at most 15 characters after trimming.
    if (!IsWholeNumber(f.unp) || f.unp.trimmed().size() > 15) {
        Refuse(ui, PaymentText::BadUnp);
        return std::nullopt;
    }
    p.unp = ParseInteger(f.unp);
    // A longer purpose is cut to its first 255 characters, not refused.
    p.purpose = f.purpose.left(255);
    return p;
}

QStringList Describe(const QList<StatementLink>& links)
{
    QStringList texts;
    for (const StatementLink& l : links)
        texts << l.describe();
    return texts;
}

// Set inside the transaction lambdas and turned into a message after the transaction ends.
enum class Outcome { Done, Gone, UnderLinks, Duplicate };

} // namespace

// Column indexes match SortStatements and the RowColumns order of meaning: 0 id through 8 bank
// caption; any other column is empty.
QString TVipiskiTable::text(int column) const
{
    switch (column) {
    case 0:
        return QString::number(id);
    case 1:
        return QString::number(nom);
    case 2:
        return Mdate.toString(kDate);
    case 3:
        return summ.toGroupedText(2);
    case 4:
        return ostat.toGroupedText(2);
    case 5:
        return klient;
    case 6:
        return kom;
    case 7:
        return Stat;
    case 8:
        return Bank;
    default:
        return {};
    }
}

StatementUse UseOf(const TVipiskiTable& row)
{
    // A remainder that rounds to zero at two decimals counts as used. The line is untouched only
    // when the remainder exactly equals the amount, and partly used otherwise, including a
    // negative remainder when the links exceed the amount.
    if (row.ostat.roundedHalfEven(2).isZero())
        return StatementUse::Used;
    if (row.ostat == row.summ)
        return StatementUse::Untouched;
    return StatementUse::Partly;
}

QString StatementStatusName(int status)
{
    // Only 0 and 2 have names of their own; any other status, including the 1 that AddStatement
    // stores, shows as OK.
    switch (status) {
    case 0:
        return PaymentText::StatusIgnore;
    case 2:
        return PaymentText::StatusNonOperating;
    default:
        return PaymentText::StatusOk;
    }
}

QList<TVipiskiTable> RegisterStatements(Database& db, const StatementFilter& f)
{
    QString condition = QStringLiteral("vipiski.type=? AND vipiski.date BETWEEN ? AND ?");
    // view counts from zero and type from one, so view 0 reads type 1. The year runs from 1
    // January to 31 December inclusive.
    QVariantList params{f.view + 1, QDate(f.year, 1, 1), QDate(f.year, 12, 31)};
    // A client id wins over a UNP; when both are zero, every party is listed.
    if (f.clientId != 0) {
        condition += QStringLiteral(" AND vipiski.id_klients=?");
        params << f.clientId;
    } else if (f.unp != 0) {
        condition += QStringLiteral(" AND vipiski.unp=?");
        params << f.unp;
    }
    if (!f.phrase.isEmpty()) {
        // Literally: no character of the phrase is a wildcard.
        condition += QStringLiteral(" AND LOCATE(?, vipiski.komment)>0");
        params << f.phrase;
    }
    QList<TVipiskiTable> rows;
    // Newest date first; on equal dates the higher id comes first.
    QSqlQuery q = db.exec(RowColumns() + QStringLiteral(" WHERE ") + condition
                              + QStringLiteral(" ORDER BY vipiski.date DESC, vipiski.id DESC"),
                          params);
    while (q.next())
        rows.append(RowFrom(q));
    WithRemainders(db, rows);
    return rows;
}

std::optional<TVipiskiTable> ReadStatementRow(Database& db, int id)
{
    QSqlQuery q = db.exec(RowColumns() + QStringLiteral(" WHERE vipiski.id=?"), {id});
    if (!q.next())
        return std::nullopt;
    QList<TVipiskiTable> rows{RowFrom(q)};
    WithRemainders(db, rows);
    return rows.first();
}

void SortStatements(QList<TVipiskiTable>& rows, int column, bool ascending)
{
    // Columns 0–4 compare values, so amounts order numerically and not by their grouped text. The
    // other columns compare the shown text with locale awareness.
    const auto less = [column](const TVipiskiTable& a, const TVipiskiTable& b) {
        switch (column) {
        case 0:
            return a.id < b.id;
        case 1:
            return a.nom < b.nom;
        case 2:
            return a.Mdate < b.Mdate;
        case 3:
            return a.summ < b.summ;
        case 4:
            return a.ostat < b.ostat;
        default:
            return a.text(column).localeAwareCompare(b.text(column)) < 0;
        }
    };
    // stable_sort keeps the query order among equal keys. Descending swaps the arguments instead
    // of reversing the list, so ties keep that order there too.
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](const TVipiskiTable& a, const TVipiskiTable& b) { return less(b, a); });
}

QString StatementLink::describe() const
{
    // Reads as the document caption, its number text, then the amount with two decimals in
    // parentheses.
    return document + u' ' + number + QStringLiteral(" (") + amount.toGroupedText(2) + u')';
}

QList<StatementLink> StatementLinks(Database& db, int id)
{
    // UNION ALL: two equal links are two links.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT 1, p.summa, d.date, CAST(d.id AS CHAR) FROM korzina_pay p LEFT JOIN korzsp d ON d.id=p.id_korzsp "
                       "WHERE p.id_vipiski=? "
                       "UNION ALL SELECT 2, p.summa, d.datezak, CONCAT(IFNULL(d.id_klients,''),'-',p.id_zakazi) "
                       "FROM zakazi_pay p LEFT JOIN zakazi d ON d.id=p.id_zakazi WHERE p.id_vipiski=? "
                       "UNION ALL SELECT 3, p.summa, d.date, d.ttn FROM ttn_pay p LEFT JOIN ttnsp d ON d.id=p.id_ttnsp "
                       "WHERE p.id_vipiski=? "
                       "UNION ALL SELECT 4, p.summa, d.date, d.nom FROM rashodi_pay p LEFT JOIN rashodi d ON d.id=p.id_rashodi "
                       "WHERE p.id_vipiski=?"),
        {id, id, id, id});
    QList<StatementLink> links;
    while (q.next()) {
        StatementLink l;
        // The first column tags the source: 1 korzina_pay, 2 zakazi_pay, 3 ttn_pay, and 4
        // rashodi_pay, which falls to the default branch. Because of the LEFT JOIN, a document
        // with no matching row leaves the date text empty.
        const int kind = q.value(0).toInt();
        const QString date = q.value(2).toDate().toString(kDate);
        const QString number = q.value(3).toString();
        switch (kind) {
        case 1:
            l.document = PaymentText::LinkInvoice;
            // Invoices and expenses get a "№" before the number; orders and waybills show theirs
            // as they are, an order as its client id, a dash and the order id.
            l.number = u'№' + number + QStringLiteral(" от ") + date;
            break;
        case 2:
            l.document = PaymentText::LinkOrder;
            l.number = number + QStringLiteral(" от ") + date;
            break;
        case 3:
            l.document = PaymentText::LinkWaybill;
            l.number = number + QStringLiteral(" от ") + date;
            break;
        default:
            l.document = PaymentText::LinkExpense;
            l.number = u'№' + number + QStringLiteral(" от ") + date;
            break;
        }
        l.amount = AmountValue(q, 1);
        links.append(l);
    }
    return links;
}

std::optional<StatementDetails> ReadStatementDetails(Database& db, int id)
{
    // nullopt when the id is gone. The links are read by a second query, outside any transaction.
    QSqlQuery q = db.exec(QStringLiteral("SELECT unp, komment, summa, nomer, date FROM vipiski WHERE id=?"), {id});
    if (!q.next())
        return std::nullopt;
    StatementDetails d;
    d.unp = q.value(0).toLongLong();
    d.purpose = q.value(1).toString();
    d.amount = AmountValue(q, 2);
    d.number = q.value(3).toLongLong();
    d.date = q.value(4).toDate();
    d.links = StatementLinks(db, id);
    return d;
}

int AddStatement(RegisterContext c, int view, const StatementFields& fields)
{
    // Returns the new id, or 0 after any refusal or error. The period check sits inside try
    // because it may query the database.
    if (!IsAdminOrChief(c.session)) {
        Refuse(c.ui, PaymentText::SaveRights);
        return 0;
    }
    const std::optional<ParsedFields> p = Parse(c.ui, fields);
    if (!p)
        return 0;
    int id = 0;
    try {
        if (!InOpenPeriod(c.session, p->date, c.serverClock)) {
            Refuse(c.ui, PaymentText::AddClosedPeriod);
            return 0;
        }
        // A zero UNP is never looked up, and the line gets id_klients 0.
        const int client = p->unp != 0 ? FindClientByUnp(c.db, p->unp) : 0;
        // Lines entered by hand are stored with ibs 1, status 1 and imported 0, and with type view
        // + 1.
        id = int(c.db.insert(QStringLiteral("INSERT INTO vipiski (nomer,summa,unp,komment,date,type,id_klients,ibs,status,imported) "
                                            "VALUES (?,?,?,?,?,?,?,1,1,0)"),
                             {p->number, p->amount.toPlainText(2), p->unp, p->purpose, p->date, view + 1, client}));
    } catch (const DbError& e) {
        if (e.nativeCode() == kDuplicateKey) {
            Refuse(c.ui, PaymentText::Duplicate);
            return 0;
        }
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return 0;
    }
    return id;
}

bool SaveStatement(RegisterContext c, int id, const StatementFields& fields)
{
    if (id == 0)
        return Refuse(c.ui, PaymentText::NoLineSelected);
    if (!IsAdminOrChief(c.session))
        return Refuse(c.ui, PaymentText::SaveRights);
    const std::optional<ParsedFields> p = Parse(c.ui, fields);
    if (!p)
        return false;
    Outcome outcome = Outcome::Done;
    QList<StatementLink> links;
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            // Reset at each entry of the lambda, so if it runs more than once, only the last pass
            // decides the outcome.
            outcome = Outcome::Done;
            // Locks the row until the transaction ends, so the check below and the UPDATE see the
            // same amount and date.
            QSqlQuery q = c.db.exec(QStringLiteral("SELECT summa, date FROM vipiski WHERE id=? FOR UPDATE"), {id});
            if (!q.next()) {
                outcome = Outcome::Gone;
                return;
            }
            // Links are consulted only when the amount or the date changes. Editing just the UNP,
            // number or purpose goes ahead even on a linked line.
            if (AmountValue(q, 0) != p->amount || q.value(1).toDate() != p->date) {
                links = StatementLinks(c.db, id);
                if (!links.isEmpty()) {
                    outcome = Outcome::UnderLinks;
                    return;
                }
            }
            // A new number or date may collide with an existing line; the duplicate-key error is
            // caught below as the duplicate message.
            c.db.exec(QStringLiteral("UPDATE vipiski SET date=?, summa=?, unp=?, nomer=?, komment=? WHERE id=?"),
                      {p->date, p->amount.toPlainText(2), p->unp, p->number, p->purpose, id});
        });
    } catch (const DbError& e) {
        if (e.nativeCode() == kDuplicateKey)
            return Refuse(c.ui, PaymentText::Duplicate);
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return false;
    }
    // A Gone or UnderLinks pass returns from the lambda without writing, and its message is shown
    // only here, after the transaction.
    switch (outcome) {
    case Outcome::Gone:
        return Refuse(c.ui, PaymentText::LineGone);
    case Outcome::UnderLinks:
        return Refuse(c.ui, PaymentText::EditUnderLinks(Describe(links)));
    default:
        return true;
    }
}

namespace {

// Whether the line belongs for certain to its client: the client's taxpayer number is the line's.
bool OwnedByItsUnp(Database& db, int id)
{
    // True only when the line's unp is non-zero and equals its client's unn. No client, or a
    // client with another number, gives false.
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM vipiski v JOIN klients k ON k.id=v.id_klients "
                               "WHERE v.id=? AND v.unp<>0 AND k.unn=v.unp"),
                {id})
        .toInt()
        > 0;
}

bool UpdateOne(RegisterContext c, int id, const QString& sql, const QVariantList& params)
{
    try {
        // Zero affected rows can mean the row is gone or that the value was already set; the
        // second lookup tells them apart, so setting the same value again still returns true.
        if (c.db.execute(sql, params) == 0 && !c.db.scalar(QStringLiteral("SELECT id FROM vipiski WHERE id=?"), {id}).isValid())
            return Refuse(c.ui, PaymentText::LineGone);
    } catch (const DbError& e) {
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return false;
    }
    return true;
}

} // namespace

bool AssignStatementClient(RegisterContext c, int id, const std::function<std::optional<int>()>& pick)
{
    if (id == 0)
        return Refuse(c.ui, PaymentText::NoLineSelected);
    if (!IsAdminOrChief(c.session))
        return Refuse(c.ui, PaymentText::CommandRights);
    try {
        // A chief who is not an admin may not change the client of a line whose UNP matches that
        // client; an admin may.
        if (!IsAdmin(c.session) && OwnedByItsUnp(c.db, id))
            return Refuse(c.ui, PaymentText::ClientByUnp);
    } catch (const DbError& e) {
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return false;
    }
    // pick is called only after every check passes; a cancelled pick (nullopt) returns false
    // without a message.
    const std::optional<int> chosen = pick();
    if (!chosen)
        return false;
    return UpdateOne(c, id, QStringLiteral("UPDATE vipiski SET id_klients=? WHERE id=?"), {*chosen, id});
}

bool ClearStatementClient(RegisterContext c, int id)
{
    if (id == 0)
        return Refuse(c.ui, PaymentText::NoLineSelected);
    if (!IsAdminOrChief(c.session))
        return Refuse(c.ui, PaymentText::CommandRights);
    try {
        if (!IsAdmin(c.session) && OwnedByItsUnp(c.db, id))
            return Refuse(c.ui, PaymentText::ClientByUnp);
    } catch (const DbError& e) {
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return false;
    }
    // id_klients 0 is the "no client" value that the other queries and the LEFT JOINs expect.
    return UpdateOne(c, id, QStringLiteral("UPDATE vipiski SET id_klients=0 WHERE id=?"), {id});
}

std::optional<StatementClientFilter> StatementClient(Database& db, int id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT v.id_klients, v.unp, k.organization FROM vipiski v "
                                         "LEFT JOIN klients k ON k.id=v.id_klients WHERE v.id=?"),
                          {id});
    if (!q.next())
        return std::nullopt;
    StatementClientFilter f;
    f.clientId = q.value(0).toInt();
    f.unp = q.value(1).toLongLong();
    f.text = q.value(2).toString().trimmed();
    // As in RowFrom, a missing or blank organization falls back to the UNP digits.
    if (f.text.isEmpty())
        f.text = QString::number(f.unp);
    return f;
}

bool SetStatementStatus(RegisterContext c, int id, int view, int status)
{
    if (id == 0)
        return Refuse(c.ui, PaymentText::NoLineSelected);
    if (!IsAdminOrChief(c.session))
        return Refuse(c.ui, PaymentText::CommandRights);
    // Status 2 is accepted only when view is 1; in any other view it is refused before the
    // database is touched.
    if (status == 2 && view != 1)
        return Refuse(c.ui, PaymentText::ExpenseNotIncome);
    return UpdateOne(c, id, QStringLiteral("UPDATE vipiski SET status=? WHERE id=?"), {status, id});
}

bool ChangeStatementType(RegisterContext c, int id, int view)
{
    if (id == 0)
        return Refuse(c.ui, PaymentText::NoLineSelected);
    if (!IsAdminOrChief(c.session))
        return Refuse(c.ui, PaymentText::CommandRights);
    Outcome outcome = Outcome::Done;
    QList<StatementLink> links;
    try {
        // The type flips to the other view's type (view 0 sets type 2, any other view sets type
        // 1), and not while any link exists.
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            outcome = Outcome::Done;
            if (!c.db.scalar(QStringLiteral("SELECT id FROM vipiski WHERE id=? FOR UPDATE"), {id}).isValid()) {
                outcome = Outcome::Gone;
                return;
            }
            links = StatementLinks(c.db, id);
            if (!links.isEmpty()) {
                outcome = Outcome::UnderLinks;
                return;
            }
            // The line may clash with an equal line already present in the other type, which gives
            // the duplicate message below.
            c.db.exec(QStringLiteral("UPDATE vipiski SET type=? WHERE id=?"), {view == 0 ? 2 : 1, id});
        });
    } catch (const DbError& e) {
        if (e.nativeCode() == kDuplicateKey)
            return Refuse(c.ui, PaymentText::Duplicate);
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return false;
    }
    if (outcome == Outcome::Gone)
        return Refuse(c.ui, PaymentText::LineGone);
    if (outcome == Outcome::UnderLinks)
        return Refuse(c.ui, PaymentText::TypeUnderLinks(Describe(links)));
    return true;
}

bool DeleteStatement(RegisterContext c, int id)
{
    if (id == 0)
        return Refuse(c.ui, PaymentText::NoLineSelected);
    // Only an admin may delete, and a chief cannot. The links are read before the question so that
    // it can list them.
    if (!IsAdmin(c.session))
        return Refuse(c.ui, PaymentText::DeleteRights);
    QList<StatementLink> links;
    try {
        links = StatementLinks(c.db, id);
    } catch (const DbError& e) {
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return false;
    }
    const QString question =
        links.isEmpty() ? PaymentText::DeleteQuestion : PaymentText::DeleteLinkedQuestion(Describe(links));
    if (!c.ui.yesNo(PaymentText::Caption, question))
        return false;
    try {
        RunInTransaction(c.db, Isolation::ReadCommitted, [&] {
            // Locks the row first; if the row is already gone, the deletes find nothing and the
            // call still returns true.
            c.db.exec(QStringLiteral("SELECT id FROM vipiski WHERE id=? FOR UPDATE"), {id});
            // The links in all four tables go in the same transaction as the line, so a failure
            // keeps both the line and its links.
            for (const char* table : {"ttn_pay", "zakazi_pay", "rashodi_pay", "korzina_pay"})
                c.db.exec(QStringLiteral("DELETE FROM %1 WHERE id_vipiski=?").arg(QString::fromLatin1(table)), {id});
            c.db.exec(QStringLiteral("DELETE FROM vipiski WHERE id=?"), {id});
        });
    } catch (const DbError& e) {
        c.ui.error(PaymentText::ErrorTitle, e.text());
        return false;
    }
    return true;
}

QString StatementRegisterHelp(int view, const QString& fsznPercent, const QString& pensionPercent)
{
    // View 1 gets the income help; any other view gets the expense help, built with the two
    // percentages.
    return view == 1 ? PaymentText::HelpIncomes : PaymentText::HelpExpenses(fsznPercent, pensionPercent);
}
