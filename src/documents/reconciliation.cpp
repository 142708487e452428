/*
 * Builds the reconciliation act with one counterparty and prints it in two forms.
 * LoadReconciliation reads, in one transaction, an opening balance from documents closed before
 * the period and a list of the period's documents and payments sorted by date, each marked debit
 * or credit, and sums the turnovers with the opening on its side. WriteShortAct lays that data out
 * as a spreadsheet, and PrintShortAct stores the sheet as a new document and may open it.
 * PrintDetailedAct fills the five tables of a Word template from the same data. Both print
 * commands log the errors they catch with the user's name, show them and return an empty path.
 */
#include "documents/reconciliation.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "documents/doc_texts.h"
#include "documents/document_output.h"
#include "documents/documents.h"
#include "counterparties/clients.h"
#include "documents/doc_tags.h"
#include "documents/docx.h"
#include "documents/xlsx_writer.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Runs a one-value SUM query. A missing row or a NULL sum (no matching records) gives a zero
// Amount. The value is taken from its decimal text rather than converted as a number.
Amount SumOf(Database& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = db.exec(sql, params);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.next() || q.value(0).isNull())
        return Amount();
    return Amount::fromDecimalText(q.value(0).toString());
}

// Payments whose statement line is not the counterparty's own (of that direction).
const char* const NotOwn = "NOT (v.id_klients=:c AND v.type=%1)";

QString Dmy(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

ReconciliationData LoadReconciliation(Database& db, int c, const QDate& d1, const QDate& d2)
{
    ReconciliationData r;
    r.clientId = c;
    r.first = d1;
    r.last = d2;
    Transaction tx(db); // one snapshot for every query; nothing is written
    {
        // An empty organization falls back to the fio column. An unknown client id leaves the
        // organization empty.
        QSqlQuery q = db.exec(QStringLiteral("SELECT organization, fio FROM klients WHERE id=?"), {c});
        if (q.next())
            r.organization = q.value(0).toString().isEmpty() ? q.value(1).toString() : q.value(0).toString();
    }
    // NotOwn names the client as :c, which is turned into a positional ? so it can share the
    // positional parameter list; each use therefore needs one more client value. arg(1) excludes
    // the counterparty's own outgoing statement lines and arg(2) its own incoming ones. Those
    // lines are already counted as direct statement rows, so a payment on them is not counted a
    // second time as a third-party payment.
    const QString notOwnOut = QString::fromLatin1(NotOwn).arg(1).replace(QStringLiteral(":c"), QStringLiteral("?"));
    const QString notOwnIn = QString::fromLatin1(NotOwn).arg(2).replace(QStringLiteral(":c"), QStringLiteral("?"));

    // Opening balance: everything dated before d1 that the lines below leave out.
    Amount b;
    // Each opening term carries the sign of the side its kind takes in the period: incoming
    // statements, third-party payments for orders and baskets, waybills and expense bills add;
    // outgoing statements, third-party payments for waybills and expenses, orders and baskets
    // subtract. Payments are dated by their statement line, documents by their own date.
    b += SumOf(db, QStringLiteral("SELECT SUM(summa) FROM vipiski WHERE type=2 AND id_klients=? AND date<?"), {c, d1});
    b -= SumOf(db, QStringLiteral("SELECT SUM(summa) FROM vipiski WHERE type=1 AND id_klients=? AND date<?"), {c, d1});
    b -= SumOf(db, QStringLiteral("SELECT SUM(p.summa) FROM rashodi_pay p JOIN rashodi r ON r.id=p.id_rashodi "
                                  "JOIN vipiski v ON v.id=p.id_vipiski WHERE r.id_klients=? AND v.date<? AND ") + notOwnOut,
               {c, d1, c});
    b -= SumOf(db, QStringLiteral("SELECT SUM(p.summa) FROM ttn_pay p JOIN ttnsp t ON t.id=p.id_ttnsp "
                                  "JOIN vipiski v ON v.id=p.id_vipiski WHERE t.id_klients=? AND v.date<? AND ") + notOwnOut,
               {c, d1, c});
    b += SumOf(db, QStringLiteral("SELECT SUM(p.summa) FROM zakazi_pay p JOIN zakazi z ON z.id=p.id_zakazi "
                                  "JOIN vipiski v ON v.id=p.id_vipiski WHERE z.id_klients=? AND v.date<? AND ") + notOwnIn,
               {c, d1, c});
    b += SumOf(db, QStringLiteral("SELECT SUM(p.summa) FROM korzina_pay p JOIN korzsp k ON k.id=p.id_korzsp "
                                  "JOIN vipiski v ON v.id=p.id_vipiski WHERE k.id_klients=? AND v.date<? AND ") + notOwnIn,
               {c, d1, c});
    // Only closed documents enter the opening: orders with status 3 or more, baskets with status
    // 3, waybills and expense bills with status 1. The period query takes exactly the others of
    // the same tables dated before d1, so none is counted twice.
    b -= SumOf(db, QStringLiteral("SELECT SUM(stoim) FROM zakazi WHERE status>=3 AND id_klients=? AND datezak<?"), {c, d1});
    b -= SumOf(db, QStringLiteral("SELECT SUM(stoim) FROM korzsp WHERE status=3 AND id_klients=? AND date<?"), {c, d1});
    b += SumOf(db, QStringLiteral("SELECT SUM(stoim) FROM ttnsp WHERE status=1 AND id_klients=? AND date<?"), {c, d1});
    b += SumOf(db, QStringLiteral("SELECT SUM(summa) FROM rashodi WHERE status=1 AND id_klients=? AND date<?"), {c, d1});
    r.opening = b;

    // The period: open documents of any date up to d2 and everything dated within [d1, d2].
    const QString sql = QStringLiteral(
        "SELECT 1 AS k, id, date, stoim, ttn FROM ttnsp WHERE id_klients=? AND date<=? AND (status<>1 OR date>=?) "
        "UNION ALL SELECT 2, id, date, summa, nomer FROM vipiski WHERE type=2 AND id_klients=? AND date BETWEEN ? AND ? "
        "UNION ALL SELECT 3, v.id, v.date, p.summa, v.nomer FROM zakazi_pay p JOIN zakazi z ON z.id=p.id_zakazi "
        "  JOIN vipiski v ON v.id=p.id_vipiski WHERE z.id_klients=? AND v.date BETWEEN ? AND ? AND %1 "
        "UNION ALL SELECT 3, v.id, v.date, p.summa, v.nomer FROM korzina_pay p JOIN korzsp k ON k.id=p.id_korzsp "
        "  JOIN vipiski v ON v.id=p.id_vipiski WHERE k.id_klients=? AND v.date BETWEEN ? AND ? AND %1 "
        "UNION ALL SELECT 4, v.id, v.date, p.summa, v.nomer FROM rashodi_pay p JOIN rashodi r ON r.id=p.id_rashodi "
        "  JOIN vipiski v ON v.id=p.id_vipiski WHERE r.id_klients=? AND v.date BETWEEN ? AND ? AND %2 "
        "UNION ALL SELECT 4, v.id, v.date, p.summa, v.nomer FROM ttn_pay p JOIN ttnsp t ON t.id=p.id_ttnsp "
        "  JOIN vipiski v ON v.id=p.id_vipiski WHERE t.id_klients=? AND v.date BETWEEN ? AND ? AND %2 "
        "UNION ALL SELECT 5, id, date, summa, nom FROM rashodi WHERE id_klients=? AND date<=? AND (status<>1 OR date>=?) "
        "UNION ALL SELECT 6, id, date, summa, nomer FROM vipiski WHERE type=1 AND id_klients=? AND date BETWEEN ? AND ? "
        "UNION ALL SELECT 7, id, datezak, stoim, id FROM zakazi WHERE id_klients=? AND datezak<=? AND (status<3 OR datezak>=?) "
        "UNION ALL SELECT 8, id, date, stoim, id FROM korzsp WHERE id_klients=? AND date<=? AND (status<>3 OR date>=?) "
        "ORDER BY 3, 1, 2").arg(notOwnIn, notOwnOut);
    // The thirty-four values follow the ? marks in order. Document parts take client, d2, d1;
    // BETWEEN parts take client, d1, d2. Each of the four third-party parts takes one more client
    // after its dates, for its NotOwn fragment. A part added or reordered in the SQL needs the
    // same change here. Rows come sorted by date, then kind, then id.
    QSqlQuery q = db.exec(sql, {c, d2, d1, c, d1, d2, c, d1, d2, c, c, d1, d2, c, c, d1, d2, c, c, d1, d2, c,
                                c, d2, d1, c, d1, d2, c, d2, d1, c, d2, d1});
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Indexed by the kind number 1–8 that each SELECT puts in its first column; no SELECT produces
    // kind 0.
    static const char* const docs[] = {"", "ttn", "vip_dohod", "vip_dohod_3lic", "vip_rashod_3lic", "rashody", "vip_rash", "uslugi", "tovar"};
    while (q.next()) {
        const int k = q.value(0).toInt();
        ReconciliationLine l;
        l.doc = QString::fromLatin1(docs[k]);
        l.date = q.value(2).toDate();
        // A NULL amount becomes zero.
        l.amount = q.value(3).isNull() ? Amount() : Amount::fromDecimalText(q.value(3).toString());
        const QString n = q.value(4).toString();
        switch (k) {
        case 1: l.text = QStringLiteral("ТТН/ТН № ") + n; break;
        case 2: case 6: l.text = QStringLiteral("п.п. № ") + n; break;
        // Kinds 3 and 4 are payments for this counterparty's documents made through a statement
        // line that is not the counterparty's own of that direction.
        case 3: case 4: l.text = QStringLiteral("п.п. № ") + n + QStringLiteral(" < от третьих лиц"); break;
        case 5: l.text = QStringLiteral("Счёт № ") + n; break;
        case 7: l.text = QStringLiteral("Счёт на оказ. услуг № ") + n; break;
        case 8: l.text = QStringLiteral("Счёт на товар № ") + n; break;
        }
        // Debit kinds are waybills, incoming statements, third-party payments for orders and
        // baskets, and expense bills; all others are credit. This split must match the signs used
        // for the opening above.
        l.debit = k == 1 || k == 2 || k == 3 || k == 5;
        r.lines << l;
    }

    // The opening enters the turnover of its side as its absolute value: an opening of −150 starts
    // creditTurnover at 150, and an opening of 0 starts it at 0. Because the turnovers include the
    // opening, saldo() is the closing balance, positive meaning debit.
    if (b > Amount())
        r.debitTurnover = b;
    else
        r.creditTurnover = Amount() - b;
    for (const ReconciliationLine& l : std::as_const(r.lines))
        (l.debit ? r.debitTurnover : r.creditTurnover) += l.amount;
    return r;
}

// Lays out four columns (date, name, Дебет, Кредит): the title in row 0, organization and period
// in rows 1–2, headers in row 4 and data from row 5.
void WriteShortAct(const ReconciliationData& r, const QString& path)
{
    XlsxWriter x(path, XlsxWriter::Mode::InMemory);
    // One XlsxFormat is edited step by step and registered after each step, so each format
    // inherits the earlier settings until f is reset. For example, head is bold at size 10 because
    // it starts from title's settings.
    XlsxFormat f;
    const int plain = x.format(f);
    f.size = 11;
    f.bold = true;
    const int title = x.format(f);
    f.size = 10;
    f.align = XlsxFormat::Align::Center;
    f.valign = XlsxFormat::VAlign::Center;
    f.border = XlsxFormat::Border::Dotted;
    const int head = x.format(f);
    f = XlsxFormat();
    f.border = XlsxFormat::Border::Dotted;
    const int cell = x.format(f);
    f.numberFormat = XlsxMoneyFormat;
    const int money = x.format(f);
    f.numberFormat = XlsxDateFormat;
    const int date = x.format(f);
    // Reset again so the bold cells keep the default size and alignment.
    f = XlsxFormat();
    f.bold = true;
    f.border = XlsxFormat::Border::Dotted;
    const int boldCell = x.format(f);
    f.numberFormat = XlsxMoneyFormat;
    const int boldMoney = x.format(f);

    x.fitToPageWidth();
    x.columnWidth(0, 0, 11);
    x.columnWidth(1, 1, 30);
    x.columnWidth(2, 3, 15);
    x.string(0, 1, QStringLiteral("АКТ СВЕРКИ"), title);
    x.string(1, 0, QStringLiteral("По организации ") + r.organization, plain);
    x.string(2, 0, QStringLiteral("За период: от ") + Dmy(r.first) + QStringLiteral(" по ") + Dmy(r.last), plain);
    const char* const headers[] = {"Дата", "Наименование документа", "Дебет", "Кредит"};
    for (int c = 0; c < 4; ++c)
        x.string(4, c, QString::fromUtf8(headers[c]), head);

    // Writes a row of four cells: the amount in its side, the other side blank.
    auto row = [&](int at, const QDate& d, const QString& text, const Amount& value, bool debit, bool bold = false) {
        x.date(at, 0, d, date);
        x.string(at, 1, text, bold ? boldCell : cell);
        x.number(at, debit ? 2 : 3, value, bold ? boldMoney : money);
        x.blank(at, debit ? 3 : 2, cell);
    };
    int at = 5;
    // The opening row shows its absolute value on its own side: 80 goes under Дебет, and −80 goes
    // as 80 under Кредит. An opening of 0 appears as 0 under Кредит.
    row(at++, QDate(), QStringLiteral("Начальное сальдо"), r.opening > Amount() ? r.opening : Amount() - r.opening,
        r.opening > Amount());
    for (const ReconciliationLine& l : r.lines)
        row(at++, l.date, l.text, l.amount, l.debit);
    // The turnover row follows the last line directly and shows both turnovers, opening included.
    x.blank(at, 0, cell);
    x.string(at, 1, QStringLiteral("Обороты:"), boldCell);
    x.number(at, 2, r.debitTurnover, boldMoney);
    x.number(at, 3, r.creditTurnover, boldMoney);
    // One empty row separates the turnovers from the saldo row.
    at += 2;
    const Amount saldo = r.saldo();
    row(at++, QDate(), QStringLiteral("Сальдо:"), saldo > Amount() ? saldo : Amount() - saldo, saldo > Amount(), true);
    x.string(at, 0, QStringLiteral("Резолюция:"), boldCell);
    // When credit is at least debit, the difference goes under Кредит as owed to us: debit 100 and
    // credit 250 write 150, and equal totals write 0. Otherwise debit minus credit goes under
    // Дебет.
    if (r.owedToUs()) {
        x.string(at, 1, QStringLiteral("Нам должны"), boldCell);
        x.blank(at, 2, cell);
        x.number(at, 3, r.creditTurnover - r.debitTurnover, boldMoney);
    } else {
        x.string(at, 1, QStringLiteral("Мы должны"), boldCell);
        x.number(at, 2, r.debitTurnover - r.creditTurnover, boldMoney);
        x.blank(at, 3, cell);
    }
    x.close();
}

QString PrintShortAct(DocumentContext& ctx, int clientId, const QDate& first, const QDate& last)
{
    const QString kind = QStringLiteral("aktsverki");
    QString file;
    try {
        // The wait indicator lives for the try block only, so it is gone before the sheet is
        // opened.
        WaitScope wait(ctx.ui, DocTexts::ActProgress);
        const ReconciliationData data = LoadReconciliation(ctx.db, clientId, first, last);
        // The sheet is written into a temporary directory and read back into memory before the
        // directory goes out of scope and is removed. WriteNewDocument then stores the bytes,
        // given the kind, the client id and the current time.
        QTemporaryDir temp;
        if (!temp.isValid())
            throw XlsxError(DocTexts::CannotWrite.arg(temp.path()));
        const QString path = temp.filePath(QStringLiteral("act.xlsx"));
        WriteShortAct(data, path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw XlsxError(DocTexts::CannotWrite.arg(path));
        file = WriteNewDocument(ctx.programFolder, kind, QString::number(clientId), ctx.clock.now(), f.readAll(),
                                QStringLiteral("xlsx"));
    } catch (const XlsxError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, kind, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    } catch (const DocxError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, kind, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    } catch (const DbError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, kind, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    }
    // The stored file path is returned whether or not ctx.open asks for the sheet to be opened.
    if (ctx.open)
        OpenProducedSheet(ctx.ui, file);
    return file;
}

QString PrintDetailedAct(DocumentContext& ctx, int clientId, const QDate& first, const QDate& last)
{
    const QString name = QStringLiteral("aktsverki.docx");
    ReconciliationData r;
    TKlientINFO own;
    // Data and the own requisites are read before the template is touched, so a database failure
    // is reported here and no document is produced.
    try {
        WaitScope wait(ctx.ui, DocTexts::ActProgress);
        r = LoadReconciliation(ctx.db, clientId, first, last);
        // The requisites of client 1 fill the {rekviz_org} and {rekviz_finic} tags.
        own = ClientRequisites(ctx.db, 1);
    } catch (const DbError& e) {
        AppendLog(ctx.programFolder, ctx.session.CurrentUserName, name, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    }
    return ProduceDocument(ctx, name, QString::number(clientId), [&](DocxDocument& doc) {
        doc.replaceTags({{QStringLiteral("{org}"), r.organization},
                         {QStringLiteral("{period}"), QStringLiteral("от ") + Dmy(first) + QStringLiteral(" по ") + Dmy(last)},
                         {QStringLiteral("{rekviz_org}"), own.organiz},
                         {QStringLiteral("{rekviz_finic}"), own.finic}});
        // Debit and credit cells of one amount.
        auto sides = [](DocxTable& t, int row, int col, const Amount& a, bool debit) {
            t.setCell(row, col, debit ? MoneyCell(a) : QString());
            t.setCell(row, col + 1, debit ? QString() : MoneyCell(a));
        };
        // Every table from 1 to 5 must exist with at least two rows. The check runs before any
        // table is changed, so a short template fails with DocxError with nothing filled.
        for (int n = 1; n <= 5; ++n)
            if (doc.tableCount() < n || doc.table(n).rowCount() < 2)
                throw DocxError(DocTexts::TemplateShortTable.arg(name).arg(n).arg(2));
        // Row 2, columns 2 and 3 take the opening's absolute value on its side, as in the short
        // act.
        DocxTable opening = doc.table(1);
        sides(opening, 2, 2, r.opening > Amount() ? r.opening : Amount() - r.opening, r.opening > Amount());
        QList<ReconciliationLine> docs, pays;
        // Lines whose doc starts with "vip_" are statement payments and go to table 3; the rest go
        // to table 2. Both keep the date order.
        for (const ReconciliationLine& l : r.lines)
            (l.doc.startsWith(QStringLiteral("vip_")) ? pays : docs) << l;
        for (int n = 2; n <= 3; ++n) {
            const QList<ReconciliationLine>& lines = n == 2 ? docs : pays;
            DocxTable t = doc.table(n);
            // With no lines the template row is removed, and the table keeps only its header rows.
            if (lines.isEmpty()) {
                t.removeRow(2);
                continue;
            }
            // Row 2 is the template row, repeated so that each line has its own row: three lines
            // fill rows 2–4. Column 1 takes the text, column 2 the date, and columns 3–4 the debit
            // and credit.
            t.repeatRows(2, 1, int(lines.size()) - 1);
            for (int i = 0; i < lines.size(); ++i) {
                t.setCell(2 + i, 1, lines[i].text);
                t.setCell(2 + i, 2, Dmy(lines[i].date));
                sides(t, 2 + i, 3, lines[i].amount, lines[i].debit);
            }
        }
        // The turnovers include the opening, as in the short act.
        DocxTable turnover = doc.table(4);
        turnover.setCell(2, 2, MoneyCell(r.debitTurnover));
        turnover.setCell(2, 3, MoneyCell(r.creditTurnover));
        DocxTable closing = doc.table(5);
        const Amount saldo = r.saldo();
        sides(closing, 2, 2, saldo > Amount() ? saldo : Amount() - saldo, saldo > Amount());
    });
}
