/*
 * Computes what a counterparty owes or is owed. ClientBalance nets, in one query, the
 * counterparty's goods, services, waybills, expenses and bank statement lines. ClientDebtReport
 * lists open baskets and orders, unbilled works and the last twelve months' advances as lines,
 * then appends the listed debt and that balance. Statement lines of types 1 and 2 are adjusted
 * through four payment-link tables, so a line that settled another counterparty's document counts
 * for that document's owner.
 */
#include "counterparties/debts.h"

#include "bank/payments.h"
#include "core/clock.h"
#include "counterparties/clients.h"
#include "counterparties/texts.h"
#include "db/connection.h"
#include "documents/money_text.h"

#include <QSqlQuery>

namespace {

// Sums of the link rows of one kind: `own` are the counterparty's own statement lines of
// `type` that settled another counterparty's documents; `others` are lines that are not its
// own lines of `type` and settled its documents.
QString linkSums(const char* links, const char* docColumn, const char* docTable, int type)
{
    // %1 is the link table, %2 its document column and %3 the document table. Each call yields two
    // SUM columns and needs four parameters, all the same client id.
    const QString join = QStringLiteral("FROM %1 p JOIN vipiski v ON v.id=p.id_vipiski JOIN %3 d ON d.id=p.%2 ")
                             .arg(QLatin1String(links), QLatin1String(docColumn), QLatin1String(docTable));
    return QStringLiteral("(SELECT SUM(p.summa) %1WHERE v.type=%2 AND v.id_klients=? AND d.id_klients<>?), "
                          "(SELECT SUM(p.summa) %1WHERE d.id_klients=? AND NOT (v.type=%2 AND v.id_klients=?))")
        .arg(join)
        .arg(type);
}

QString money(Amount a)
{
    return MoneyShort(a);
}

QString paidNote(Amount paid)
{
    // Nothing is appended when the paid amount is zero or negative.
    return paid > Amount() ? ClientText::Paid + money(paid) + u')' : QString();
}

DebtLine summaryLine(const QString& mark, Amount value, const QString& debtText)
{
    if (value > Amount())
        return {mark, debtText, money(value)};
    // A zero or negative value goes under OwesNothing and shows its magnitude, so -150 is printed
    // as 150.
    return {mark, ClientText::OwesNothing, money(value.isNegative() ? -value : value)};
}

} // namespace

Amount ClientBalance(Database& db, int clientId)
{
    // Id 0 gives a zero Amount without a query.
    if (clientId == 0)
        return {};
    const QString sql =
        QStringLiteral("SELECT (SELECT SUM(stoim) FROM korzsp WHERE id_klients=?), "
                       "(SELECT ROUND(SUM(r.stoim*r.kolvo),2) FROM rabota r JOIN zakazi z ON r.id_zak=z.id "
                       "WHERE z.id_klients=?), "
                       "(SELECT SUM(stoim) FROM ttnsp WHERE id_klients=?), "
                       "(SELECT SUM(summa) FROM rashodi WHERE id_klients=?), "
                       "(SELECT SUM(summa) FROM vipiski WHERE type=1 AND id_klients=?), "
                       "(SELECT SUM(summa) FROM vipiski WHERE type=2 AND id_klients=?), ")
        + linkSums("ttn_pay", "id_ttnsp", "ttnsp", 1) + QStringLiteral(", ")
        + linkSums("rashodi_pay", "id_rashodi", "rashodi", 1) + QStringLiteral(", ")
        + linkSums("korzina_pay", "id_korzsp", "korzsp", 2) + QStringLiteral(", ")
        + linkSums("zakazi_pay", "id_zakazi", "zakazi", 2);
    QVariantList params;
    // Six direct subqueries plus four linkSums calls of four parameters each make 22 placeholders,
    // every one bound to clientId.
    for (int i = 0; i < 6 + 4 * 4; ++i)
        params << clientId;
    QSqlQuery q = db.exec(sql, params);
    q.next();
    auto v = [&q](int column) { return AmountValue(q, column); };
    const Amount goods = v(0), services = v(1), waybills = v(2), expenses = v(3);
    // Columns 4 and 5 are the counterparty's own type 1 and type 2 lines. Each linkSums pair
    // follows: the first removes the part paid for others, the second adds others' payments for
    // its documents. Waybills and expenses use type 1; baskets and orders use type 2.
    const Amount paidToClient = v(4) - v(6) + v(7) - v(8) + v(9);
    const Amount paidByClient = v(5) - v(10) + v(11) - v(12) + v(13);
    // A positive result means the counterparty owes. For example, goods of 1000 and client
    // payments of 400 give 600.
    return goods + services + paidToClient - waybills - expenses - paidByClient;
}

DebtReport ClientDebtReport(Database& db, const Clock& clock, int clientId)
{
    DebtReport report;
    if (clientId == 0)
        return report;
    report.header = ClientDisplayName(db, clientId);
    Amount debt;

    // Baskets with status 3 are left out. IFNULL makes an unpaid basket's paid amount 0, not NULL.
    QSqlQuery baskets = db.exec(QStringLiteral("SELECT id, date, stoim, IFNULL((SELECT SUM(summa) FROM korzina_pay "
                                               "WHERE korzina_pay.id_korzsp=korzsp.id),0) FROM korzsp "
                                               "WHERE status<>3 AND id_klients=? ORDER BY id"),
                                {clientId});
    while (baskets.next()) {
        const Amount due = AmountValue(baskets, 2), paid = AmountValue(baskets, 3);
        report.lines.append({ClientText::Plus,
                             ClientText::InvoiceNo + baskets.value(0).toString() + ClientText::From
                                 + baskets.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                 + QStringLiteral(" = ") + money(due) + paidNote(paid),
                             ClientText::GoodsSupply});
        debt += due - paid;
    }

    // Only orders with status 2 are listed; their due amount is the rounded sum of price times
    // quantity over their works.
    QSqlQuery orders = db.exec(QStringLiteral("SELECT id, datezak, (SELECT ROUND(SUM(rabota.stoim*rabota.kolvo),2) "
                                              "FROM rabota WHERE zakazi.id=rabota.id_zak), IFNULL((SELECT SUM(summa) "
                                              "FROM zakazi_pay WHERE zakazi_pay.id_zakazi=zakazi.id),0) FROM zakazi "
                                              "WHERE status=2 AND id_klients=? ORDER BY id"),
                               {clientId});
    while (orders.next()) {
        const Amount due = AmountValue(orders, 2), paid = AmountValue(orders, 3);
        // An order's invoice number is the client id and the order id: client 12 with order 305
        // prints "12-305".
        report.lines.append({ClientText::Plus,
                             ClientText::InvoiceNo + QString::number(clientId) + u'-' + orders.value(0).toString()
                                 + ClientText::From + orders.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                 + QStringLiteral(" = ") + money(due) + paidNote(paid),
                             ClientText::Services});
        debt += due - paid;
    }

    // Works with id_zak 0 belong to no order yet. Their line is added even when the sum is zero.
    const Amount unbilled = AmountValue(db.scalar(
        QStringLiteral("SELECT ROUND(SUM(stoim*kolvo),2) FROM rabota WHERE id_zak=0 AND id_klients=?"), {clientId}));
    report.lines.append({ClientText::Plus, ClientText::WorksNotInvoiced + money(unbilled), ClientText::Services});
    debt += unbilled;

    const QString recent = QStringLiteral("vipiski.date>? AND vipiski.type=2 AND vipiski.id_klients=?");
    // Only type 2 lines dated after the day twelve months back count toward the advance.
    const QVariantList recentParams{clock.today().addMonths(-12), clientId};
    // The join's placeholders come before those of the WHERE clause, so
    // LinkSumsParams(recentParams) is bound first and recentParams after it.
    const Amount advance = AmountValue(db.scalar(QStringLiteral("SELECT SUM(") + StatementRemainderColumn()
                                                     + QStringLiteral(") FROM vipiski") + StatementRemainderJoin(recent)
                                                     + QStringLiteral(" WHERE ") + recent,
                                                 LinkSumsParams(recentParams) + recentParams));
    report.lines.append({ClientText::Minus, ClientText::Advance + money(advance), ClientText::Prepayment});
    debt -= advance;

    // debt covers only what the report lists, while balance covers all of the counterparty's
    // history, so the two summary lines can differ.
    report.debt = debt;
    report.balance = ClientBalance(db, clientId);
    report.lines.append(summaryLine(QStringLiteral(">"), debt, ClientText::CurrentDebt));
    report.lines.append(summaryLine(QStringLiteral("->>"), report.balance, ClientText::RealDebt));
    return report;
}
