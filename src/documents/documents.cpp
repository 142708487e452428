/*
 * Builds the office documents of the program (waybills, invoices, contracts, warranty lists, cash
 * orders, write-off acts, payroll statements, account cards, asset cards and price registers) from
 * .docx templates. Each Print routine first gathers its figures from a loaded record or from
 * direct queries, then hands ProduceDocument a fill callback. That callback replaces the {tags}
 * and fills a template table through FillRows. ProduceDocument owns opening the template, saving,
 * logging and error display, so a fill callback reports a broken template just by throwing
 * DocxError. EnsureTemplate and InvoiceTemplate run before printing to make sure a template exists
 * and to pick one.
 */
#include "documents/documents.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "core/program_folder.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/date_words.h"
#include "documents/doc_tags.h"
#include "documents/doc_texts.h"
#include "documents/document_output.h"
#include "documents/docx.h"
#include "documents/in_word.h"
#include "documents/tax_book_data.h"
#include "core/rights.h"
#include "update/template_set.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Writes one line to the program log under the session's current user, with the template name as
// the operation.
void Report(DocumentContext& ctx, const QString& operation, const QString& text)
{
    AppendLog(ctx.programFolder, ctx.session.CurrentUserName, operation, text);
}

// Writes `count` lines from the data row on (the row copied for each further line) and
// returns the row right below the last line, where the totals go.
int FillRows(DocxTable& t, int dataRow, int count, const std::function<void(int row, int index)>& line)
{
    // Row numbers are 1-based: a data row equal to rowCount() still passes, since the table must
    // at least hold the data row.
    if (t.rowCount() < dataRow)
        throw DocxError(DocTexts::TemplateShortTable.arg(QString()).arg(QString()).arg(dataRow));
    // With no lines the pattern row is deleted, so the totals row below it moves up into dataRow,
    // which is returned as the totals position.
    if (count == 0) {
        t.removeRow(dataRow);
        return dataRow;
    }
    // The pattern row is copied count-1 times, so the lines fill rows dataRow to dataRow+count-1.
    // For example, dataRow 3 with 4 lines uses rows 3 to 6, and the totals row becomes 7.
    t.repeatRows(dataRow, 1, count - 1);
    for (int i = 0; i < count; ++i)
        line(dataRow + i, i);
    return dataRow + count;
}

// Throws DocxError when the template lacks table number `table` or that table has fewer than `row`
// rows. Both are 1-based, so table 3 passes when tableCount() is 3.
void CheckTable(DocxDocument& doc, const QString& templateName, int table, int row)
{
    if (doc.tableCount() < table)
        throw DocxError(DocTexts::TemplateNoTable.arg(templateName).arg(table));
    if (doc.table(table).rowCount() < row)
        throw DocxError(DocTexts::TemplateShortTable.arg(templateName).arg(table).arg(row));
}

// Only the first character is lowercased, and only when the text is longer than one character:
// "Manager" becomes "manager", while "A" and an empty text stay as they are.
QString Lowered(const QString& post)
{
    if (post.size() > 1)
        return post.left(1).toLower() + post.mid(1);
    return post;
}

// The order's printed number combines client and order: client 12, order 345 gives "12-345".
QString OrderNumber(const OrderDoc& order) { return QStringLiteral("%1-%2").arg(order.clientId).arg(order.id); }

// Fills an invoice goods table whose pattern row is 3 and whose totals row follows it. Each line
// writes nine cells into columns 1 to 9.
void FillInvoiceTable(DocxDocument& doc, const QString& templateName, int tableNo, const GoodsTable& goods,
                      const QString& totalWord)
{
    // Row 4 is required: the data row 3 plus the totals row after it.
    CheckTable(doc, templateName, tableNo, 4);
    DocxTable t = doc.table(tableNo);
    const int totals = FillRows(t, 3, int(goods.rows.size()), [&](int r, int i) {
        const GoodsRow& g = goods.rows.at(i);
        const QString cells[9] = {g.number, g.name, g.unit, g.qty, g.price, g.sum, g.rate, g.vat, g.total};
        for (int c = 0; c < 9; ++c)
            t.setCell(r, c + 1, cells[c]);
    });
    // In the totals row, columns 1 and 3 keep their template text, and the price and rate columns
    // (5 and 7) get a dash.
    t.setCell(totals, 2, totalWord);
    t.setCell(totals, 4, goods.qtyText());
    t.setCell(totals, 5, DocTexts::Dash);
    t.setCell(totals, 6, MoneyCell(goods.sum));
    t.setCell(totals, 7, DocTexts::Dash);
    t.setCell(totals, 8, goods.vatText());
    t.setCell(totals, 9, MoneyCell(goods.total));
}

// Fills a waybill goods table from `dataRow` on and writes the totals into the row after the
// lines. The ninth cell is an empty text, so column 9 of each line is cleared.
void FillWaybillTable(DocxDocument& doc, const QString& templateName, int tableNo, int dataRow, const GoodsTable& goods)
{
    // dataRow + 1 is required so that the totals row exists below the pattern row.
    CheckTable(doc, templateName, tableNo, dataRow + 1);
    DocxTable t = doc.table(tableNo);
    const int totals = FillRows(t, dataRow, int(goods.rows.size()), [&](int r, int i) {
        const GoodsRow& g = goods.rows.at(i);
        const QString cells[9] = {g.name, g.unit, g.qty, g.price, g.sum, g.rate, g.vat, g.total, QString()};
        for (int c = 0; c < 9; ++c)
            t.setCell(r, c + 1, cells[c]);
    });
    // Columns without a meaningful total (price, rate, and the one after qty) get this marker.
    const QString none = QStringLiteral("  X");
    const QString cells[8] = {DocTexts::Total, none, goods.qtyText(), none, MoneyCell(goods.sum), none,
                              goods.vatText(), MoneyCell(goods.total)};
    for (int c = 0; c < 8; ++c)
        t.setCell(totals, c + 1, cells[c]);
}

// The tag set of a client. Callers pass 0 when the document needs only the business's own tags.
DocTags TagsFor(DocumentContext& ctx, int clientId) { return FillDocTags(ctx.db, clientId); }

} // namespace

// The template path is resolved inside the program folder. The callback runs on the opened
// document before anything is written, so a failing fill leaves no output file.
QString ProduceDocument(DocumentContext& ctx, const QString& templateName, const QString& id,
                        const std::function<void(DocxDocument&)>& fill)
{
    const QString path = ProgramFile(ctx.programFolder, TemplatePath(templateName));
    QString file;
    try {
        DocxDocument doc = DocxDocument::open(path);
        fill(doc);
        // Tags still present after filling are collected before saving. The file is still written,
        // and the user is then told which tags are left.
        const QStringList left = doc.tags();
        file = WriteNewDocument(ctx.programFolder, templateName, id, ctx.clock.now(), doc.save());
        if (!left.isEmpty()) {
            const QString text = DocTexts::UnfilledTags.arg(templateName, left.join(QStringLiteral(", ")));
            Report(ctx, templateName, text);
            ctx.ui.information(DocTexts::Attention, text);
        }
    } catch (const DocxError& e) {
        Report(ctx, templateName, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    } catch (const DbError& e) {
        Report(ctx, templateName, e.text());
        ctx.ui.error(DocTexts::ErrorTitle, e.text());
        return {};
    }
    // The produced file is opened only when the context asks for it, and only after a successful
    // write.
    if (ctx.open)
        OpenProducedDocument(ctx.ui, file);
    return file;
}

// An id without a korzsp row yields a default BasketDoc. The Print routines treat id 0 as "nothing
// to print".
BasketDoc LoadBasketDoc(Database& db, int basketId)
{
    BasketDoc b;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, id_klients, date, status, snds, ttn, datettn FROM korzsp WHERE id=?"),
                          {basketId});
    if (!q.next())
        return b;
    b.id = q.value(0).toInt();
    b.clientId = q.value(1).toInt();
    b.date = q.value(2).toDate();
    b.status = q.value(3).toInt();
    // VAT applies only when snds is exactly 1.
    b.withVat = q.value(4).toInt() == 1;
    b.ttn = q.value(5).toString();
    b.ttnDate = q.value(6).toDate();
    QSqlQuery l = db.exec(QStringLiteral("SELECT id_ttn, naim, serial, ed_izm, kolvo, cena, nds, garant FROM korzina "
                                         "WHERE id_korzsp=?"),
                          {basketId});
    while (l.next()) {
        BasketLine line;
        line.id = l.value(0).toInt();
        line.naim = l.value(1).toString();
        line.serial = l.value(2).toString();
        line.unit = l.value(3).toString();
        line.qty = AmountValue(l, 4);
        line.price = AmountValue(l, 5);
        line.vatRate = AmountValue(l, 6);
        // Cost and VAT are rounded once, on the full product, not per factor. For example, price
        // 150, qty 3 and rate 20 give cost 450 and VAT 450*20/100 = 90.
        line.cost = RoundCurrency(line.price * line.qty, -2);
        line.vatSum = RoundCurrency(line.price * line.qty * line.vatRate / Amount::fromInt(100), -2);
        line.garant = l.value(7).toString();
        b.lines.append(line);
    }
    return b;
}

// withVat is set even when no order row is found, so the flag comes from the caller, not from the
// database.
OrderDoc LoadOrderDoc(Database& db, int orderId, bool withVat)
{
    OrderDoc o;
    o.withVat = withVat;
    // The LEFT JOIN with IFNULL gives clientType 0 when the order has no matching client.
    // PrintOrderWaybill then refuses such an order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT z.id, z.id_klients, z.datezak, z.stoim, IFNULL(k.type_client, 0) FROM zakazi z "
                                         "LEFT JOIN klients k ON k.id=z.id_klients WHERE z.id=?"),
                          {orderId});
    if (!q.next())
        return o;
    o.id = q.value(0).toInt();
    o.clientId = q.value(1).toInt();
    o.date = q.value(2).toDate();
    o.total = AmountValue(q, 3);
    o.clientType = q.value(4).toInt();
    // Works are listed by date and then id, so lines of the same date keep their entry order.
    QSqlQuery l = db.exec(QStringLiteral("SELECT naim, kolvo, stoim, nds FROM rabota WHERE id_zak=? ORDER BY date, id"), {orderId});
    while (l.next())
        o.lines.append({l.value(0).toString(), AmountValue(l, 1), AmountValue(l, 2), AmountValue(l, 3)});
    return o;
}

QString PrintBasketWaybill(DocumentContext& ctx, const BasketDoc& basket, const QString& templateName)
{
    // A basket that was not loaded (id 0) or has no client produces only a notice.
    if (basket.id == 0 || basket.clientId == 0) {
        ctx.ui.notify(DocTexts::InfoTitle, DocTexts::NoClient);
        return {};
    }
    const GoodsTable goods = BasketGoods(basket, true);
    return ProduceDocument(ctx, templateName, QString::number(basket.id), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, basket.clientId);
        SetDocTag(tags, QStringLiteral("{doc_osnovanie}"),
                  DocTexts::Basis.arg(basket.id).arg(basket.date.toString(QStringLiteral("dd.MM.yyyy"))));
        // The waybill's own date is used only when its number has more than four characters after
        // trimming and its date is valid. A trimmed "1234" falls back to the basket date.
        const bool byWaybill = basket.ttn.trimmed().size() > 4 && basket.ttnDate.isValid();
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(byWaybill ? basket.ttnDate : basket.date));
        SetDocTag(tags, QStringLiteral("{doc_summands}"), goods.vatTag(false));
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), goods.totalTag(false));
        // Tags are replaced before the goods table is filled, so the table cells never pass
        // through tag replacement.
        doc.replaceTags(tags.map());
        FillWaybillTable(doc, templateName, 3, 4, goods);
    });
}

// The basket is taken by value so that a successful redating can change its date for the printed
// document only.
QString PrintBasketInvoice(DocumentContext& ctx, BasketDoc basket, const QString& templateName)
{
    if (basket.id == 0 || basket.clientId == 0) {
        ctx.ui.notify(DocTexts::InfoTitle, DocTexts::NoClient);
        return {};
    }
    const QDate today = ctx.clock.today();
    // The redating question appears only for a basket not dated today with status up to 2. Thanks
    // to short-circuiting, the dialog is not shown otherwise.
    if (basket.date != today && basket.status <= 2 && ctx.ui.yesNo(DocTexts::Attention, DocTexts::RedateQuestion)) {
        if (!InOpenPeriod(ctx.session, basket.date, today)) {
            ctx.ui.information(DocTexts::Attention, DocTexts::BasketOutOfPeriod.arg(basket.id));
        } else {
            bool changed = false;
            // The row is re-read with FOR UPDATE and updated only if its status is still at most 2
            // and its date is still the one loaded. A basket changed by another session in the
            // meantime is left alone, and the user is told.
            RunInTransaction(ctx.db, [&] {
                // Reset at the start of the body, so the flag reflects only the last run of the
                // transaction body.
                changed = false;
                QSqlQuery q = ctx.db.exec(QStringLiteral("SELECT status, date FROM korzsp WHERE id=? FOR UPDATE"), {basket.id});
                if (q.next() && q.value(0).toInt() <= 2 && q.value(1).toDate() == basket.date)
                    changed = ctx.db.execute(QStringLiteral("UPDATE korzsp SET date=? WHERE id=?"), {today, basket.id}) == 1;
            });
            if (changed)
                basket.date = today;
            else
                ctx.ui.information(DocTexts::Attention, DocTexts::BasketClosedMeanwhile.arg(basket.id));
        }
    }
    const GoodsTable goods = BasketGoods(basket, false);
    const QString file = ProduceDocument(ctx, templateName, QString::number(basket.id), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, basket.clientId);
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(basket.date));
        SetDocTag(tags, QStringLiteral("{doc_nomer}"), QString::number(basket.id));
        SetDocTag(tags, QStringLiteral("{doc_summands}"), goods.vatTag(true));
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), goods.totalTag(true));
        doc.replaceTags(tags.map());
        FillInvoiceTable(doc, templateName, 3, goods, DocTexts::Total);
    });
    // The status question is asked only once a file was produced and the status is below 2.
    if (!file.isEmpty() && basket.status < 2 && ctx.ui.yesNo(DocTexts::Attention, DocTexts::StatusQuestion)) {
        int changed = 0;
        RunInTransaction(ctx.db, [&] {
            // The status<2 condition makes the update a no-op when the status has already been
            // raised elsewhere. In that case the affected count is not 1, and the user is
            // informed.
            changed = ctx.db.execute(QStringLiteral("UPDATE korzsp SET status=2 WHERE id=? AND status<2"), {basket.id});
        });
        if (changed != 1)
            ctx.ui.information(DocTexts::Attention, DocTexts::BasketClosedMeanwhile.arg(basket.id));
    }
    return file;
}

// Prints the delivery contract from the fixed dogovor2.docx template, with the basket number as
// the document id.
QString PrintDeliveryContract(DocumentContext& ctx, const BasketDoc& basket)
{
    if (basket.id == 0 || basket.clientId == 0) {
        ctx.ui.notify(DocTexts::InfoTitle, DocTexts::NoClient);
        return {};
    }
    const GoodsTable goods = BasketGoods(basket, false);
    return ProduceDocument(ctx, QStringLiteral("dogovor2.docx"), QString::number(basket.id), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, basket.clientId);
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), AmountText(goods.total, true));
        SetDocTag(tags, QStringLiteral("{doc_nomer}"), QString::number(basket.id));
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(basket.date, false));
        // The client's position is lowercased at its first letter before PostGenitive turns it
        // into the form the contract text needs.
        SetDocTag(tags, QStringLiteral("{klient_doljnost}"),
                  PostGenitive(Lowered(ClientRequisites(ctx.db, basket.clientId).doljn)));
        doc.replaceTags(tags.map());
    });
}

// Unlike the other basket documents, no id or client check is made here, and only the business's
// own tags are used.
QString PrintWarranty(DocumentContext& ctx, const BasketDoc& basket)
{
    const GoodsTable goods = BasketGoods(basket, false);
    return ProduceDocument(ctx, QStringLiteral("garant.docx"), QString::number(basket.id), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, 0);
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(basket.date));
        doc.replaceTags(tags.map());
        // Only row 2 is required, because the warranty table has no totals row. The value returned
        // by FillRows is not needed.
        CheckTable(doc, QStringLiteral("garant.docx"), 1, 2);
        DocxTable t = doc.table(1);
        FillRows(t, 2, int(goods.rows.size()), [&](int r, int i) {
            const GoodsRow& g = goods.rows.at(i);
            const QString cells[6] = {g.number, g.id, g.name, g.serial, g.qty, g.garant};
            for (int c = 0; c < 6; ++c)
                t.setCell(r, c + 1, cells[c]);
        });
    });
}

// The receipt copy uses the waybill table layout, in table 1 with data row 2, so row 3 must exist
// for the totals.
QString PrintReceiptCopy(DocumentContext& ctx, const BasketDoc& basket)
{
    const GoodsTable goods = BasketGoods(basket, true);
    return ProduceDocument(ctx, QStringLiteral("tovchek.docx"), QString::number(basket.id), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, basket.clientId);
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(basket.date));
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), goods.totalTag(false));
        doc.replaceTags(tags.map());
        FillWaybillTable(doc, QStringLiteral("tovchek.docx"), 1, 2, goods);
    });
}

// Each name becomes "- name", joined by "\r\t": {"A","B"} gives "- A\r\t- B", and an empty list
// gives an empty text.
QString ServiceListText(const QStringList& names)
{
    QStringList items;
    for (const QString& n : names)
        items << QStringLiteral("- ") + n;
    return items.join(QStringLiteral("\r\t"));
}

QString PrintOrderWaybill(DocumentContext& ctx, const OrderDoc& order)
{
    // Only clients of type ClientLegal get an order waybill; any other type, including 0 for a
    // missing client, gets a notice.
    if (order.clientType != ClientLegal) {
        ctx.ui.notify(DocTexts::InfoTitle, DocTexts::OnlyLegal);
        return {};
    }
    const GoodsTable goods = OrderGoods(order);
    return ProduceDocument(ctx, QStringLiteral("tnk.docx"), OrderNumber(order), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, order.clientId);
        SetDocTag(tags, QStringLiteral("{doc_osnovanie}"),
                  DocTexts::Basis.arg(OrderNumber(order), order.date.toString(QStringLiteral("dd.MM.yyyy"))));
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(order.date));
        SetDocTag(tags, QStringLiteral("{doc_summands}"), goods.vatTag(false));
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), goods.totalTag(false));
        doc.replaceTags(tags.map());
        FillWaybillTable(doc, QStringLiteral("tnk.docx"), 3, 4, goods);
    });
}

QString PrintOrderContract(DocumentContext& ctx, const OrderDoc& order, bool today)
{
    // The service list is built from the work names in their loaded order, duplicates included.
    QStringList names;
    for (const OrderLine& l : order.lines)
        names << l.naim;
    return ProduceDocument(ctx, QStringLiteral("dogovor.docx"), OrderNumber(order), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, order.clientId);
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), AmountText(order.total));
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(today ? ctx.clock.today() : order.date, false));
        SetDocTag(tags, QStringLiteral("{doc_nomer}"), OrderNumber(order));
        // With clientId 0 no requisites are queried, and the position tag gets an empty text.
        SetDocTag(tags, QStringLiteral("{klient_doljnost}"),
                  PostGenitive(Lowered(order.clientId ? ClientRequisites(ctx.db, order.clientId).doljn : QString())));
        QMap<QString, QString> values = tags.map();
        // The service list is added to the plain tag map after DocTags is converted, so it
        // replaces any value of the same key.
        values.insert(QStringLiteral("{doc_spis_uslyg}"), ServiceListText(names));
        doc.replaceTags(values);
    });
}

// The annex has only tags and no table, so it needs no table check.
QString PrintOrderAnnex(DocumentContext& ctx, const OrderDoc& order, bool today)
{
    return ProduceDocument(ctx, QStringLiteral("prilojenie.docx"), OrderNumber(order), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, order.clientId);
        SetDocTag(tags, QStringLiteral("{doc_nomer}"), OrderNumber(order));
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(today ? ctx.clock.today() : order.date, false));
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), AmountText(order.total));
        doc.replaceTags(tags.map());
    });
}

// The order invoice uses table 1 and writes the colon form of "total" into the totals row.
QString PrintOrderInvoice(DocumentContext& ctx, const OrderDoc& order, bool today)
{
    const GoodsTable goods = OrderGoods(order);
    return ProduceDocument(ctx, QStringLiteral("schet.docx"), OrderNumber(order), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, order.clientId);
        SetDocTag(tags, QStringLiteral("{doc_nomer}"), OrderNumber(order));
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(today ? ctx.clock.today() : order.date, false));
        SetDocTag(tags, QStringLiteral("{doc_summands}"), goods.vatTag(false));
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), goods.totalTag(false));
        doc.replaceTags(tags.map());
        FillInvoiceTable(doc, QStringLiteral("schet.docx"), 1, goods, DocTexts::TotalColon);
    });
}

// Counts this year's cash rows with vozvrat > 0 that come no later than the given row, ordered by
// date and then id. Three earlier returns plus this one give 4. A row with vozvrat 0 is not
// counted itself, so it gets the count of the returns before it.
int CashOrderNumber(Database& db, int cashRowId)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM kkassira k, kkassira r WHERE r.id=? AND k.vozvrat>0 "
                                    "AND YEAR(k.kkdate)=YEAR(r.kkdate) AND (k.kkdate<r.kkdate OR (k.kkdate=r.kkdate AND k.id<=r.id))"),
                     {cashRowId})
        .toInt();
}

QString PrintCashOrder(DocumentContext& ctx, int cashRowId)
{
    QSqlQuery q = ctx.db.exec(QStringLiteral("SELECT vozvrat, kkdate FROM kkassira WHERE id=?"), {cashRowId});
    // A cash row id that does not exist produces a message and no document.
    if (!q.next()) {
        ctx.ui.information(DocTexts::Attention, DocTexts::NoData);
        return {};
    }
    const Amount amount = AmountValue(q, 0);
    const QDate date = q.value(1).toDate();
    // The number is computed before the template is opened, outside ProduceDocument's error
    // handling.
    const int number = CashOrderNumber(ctx.db, cashRowId);
    return ProduceDocument(ctx, QStringLiteral("rko.docx"), QString::number(cashRowId), [&](DocxDocument& doc) {
        DocTags tags = TagsFor(ctx, 0);
        SetDocTag(tags, QStringLiteral("{doc_date}"), DocDate(date));
        // The amount is shown with two decimals and grouped thousands, and in words beside it.
        SetDocTag(tags, QStringLiteral("{doc_summsnds}"), GroupThousands(amount.toText(2)));
        SetDocTag(tags, QStringLiteral("{doc_nomer}"), QString::number(number));
        SetDocTag(tags, QStringLiteral("{doc_summapropis}"), AmountInWords(amount));
        doc.replaceTags(tags.map());
    });
}

QString PrintWriteOffAct(DocumentContext& ctx, int year, int quarter, const QString& number)
{
    struct Line {
        int id;
        QString naim;
        Amount qty, price, value;
    };
    QList<Line> lines;
    // Only sales rows with typeprod 5 in the given quarter are read. The price includes VAT
    // rounded to two places in SQL, and the quantity comes from prodal.kol.
    QSqlQuery q = ctx.db.exec(QStringLiteral("SELECT ttn.id, ttn.naim, (ttn.stoim+ROUND(ttn.stoim*ttn.nds/100,2)), prodal.kol "
                                             "FROM prodal, ttn WHERE prodal.id_ttn=ttn.id AND prodal.typeprod=5 "
                                             "AND YEAR(prodal.dateprod)=? AND QUARTER(prodal.dateprod)=? ORDER BY prodal.dateprod, prodal.id"),
                              {year, quarter});
    Amount qty, total;
    while (q.next()) {
        Line l{q.value(0).toInt(), q.value(1).toString(), AmountValue(q, 3), AmountValue(q, 2), {}};
        // Rounding each line before summing keeps the printed total equal to the sum of the
        // printed line values.
        l.value = RoundCurrency(l.price * l.qty, -2); // each line in kopecks before the sum
        qty += l.qty;
        total += l.value;
        lines.append(l);
    }
    // The wait indicator stays up until the function returns, covering the requisites query and
    // the document production.
    WaitScope wait(ctx.ui, DocTexts::WaitAct);
    // Client id 1 is read as the business's own requisites; the payroll, card and price-register
    // documents do the same.
    const TKlientINFO own = ClientRequisites(ctx.db, 1);
    // The act is dated the last day of the quarter: quarter 2 gives the first of June, plus one
    // month, minus one day, which is June 30.
    const QDate last = QDate(year, quarter * 3, 1).addMonths(1).addDays(-1);
    return ProduceDocument(ctx, QStringLiteral("spisan.docx"), QStringLiteral("%1-%2").arg(year).arg(quarter), [&](DocxDocument& doc) {
        const QMap<QString, QString> values = {
            {QStringLiteral("{date}"), DocDate(last)},
            {QStringLiteral("{fio}"), own.finic},
            {QStringLiteral("{organization}"), own.organiz},
            {QStringLiteral("{kolvo}"), QuantityCell(qty)},
            {QStringLiteral("{sumprop}"), AmountInWords(total)},
            {QStringLiteral("{summa}"), MoneyCell(total)},
            {QStringLiteral("{nomer}"), number.isEmpty() ? QStringLiteral("%1/%2").arg(quarter).arg(year) : number}};
        doc.replaceTags(values);
        CheckTable(doc, QStringLiteral("spisan.docx"), 1, 3);
        DocxTable t = doc.table(1);
        const int totals = FillRows(t, 2, int(lines.size()), [&](int r, int i) {
            const Line& l = lines.at(i);
            // Column 4 of each line keeps its template text; only columns 1, 2, 3 and 5 are
            // written.
            t.setCell(r, 1, QStringLiteral("#%1 %2").arg(l.id).arg(l.naim));
            t.setCell(r, 2, QuantityCell(l.qty));
            t.setCell(r, 3, MoneyCell(l.price));
            t.setCell(r, 5, MoneyCell(l.value));
        });
        t.setCell(totals, 1, DocTexts::Itogo);
        t.setCell(totals, 2, QuantityCell(qty));
        t.setCell(totals, 5, MoneyCell(total));
    });
}

QString PrintPayrollStatement(DocumentContext& ctx, int year, int month)
{
    QList<QPair<QString, Amount>> rows;
    // Net pay is summa minus nalog, uderjano and pens, with NULLs read as 0. The inner join with
    // users drops payroll rows whose user no longer exists.
    QSqlQuery q = ctx.db.exec(
        QStringLiteral("SELECT users.name, (IFNULL(zarplata.summa,0)-IFNULL(zarplata.nalog,0)-IFNULL(zarplata.uderjano,0)"
                       "-IFNULL(zarplata.pens,0)) FROM users, zarplata WHERE users.id=zarplata.id_users "
                       "AND YEAR(zarplata.date_zp)=? AND MONTH(zarplata.date_zp)=? ORDER BY users.name, zarplata.id"),
        {year, month});
    Amount total;
    while (q.next()) {
        rows.append({q.value(0).toString(), AmountValue(q, 1)});
        total += rows.last().second;
    }
    const TKlientINFO own = ClientRequisites(ctx.db, 1);
    const QDate first(year, month, 1);
    // The month is zero-padded in the document id, so month 3 gives "-03".
    return ProduceDocument(ctx, QStringLiteral("platved.docx"), QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0')),
                           [&](DocxDocument& doc) {
        const QMap<QString, QString> values = {
            {QStringLiteral("{date}"), DatePart(first, 2, 0, InWord()) + QLatin1Char(' ') + QString::number(year)},
            {QStringLiteral("{summa}"), AmountText(total)},
            {QStringLiteral("{organizat}"), own.organiz},
            {QStringLiteral("{fio}"), own.finic}};
        doc.replaceTags(values);
        CheckTable(doc, QStringLiteral("platved.docx"), 1, 3);
        DocxTable t = doc.table(1);
        const int totals = FillRows(t, 2, int(rows.size()), [&](int r, int i) {
            // Lines are numbered from 1 in name order.
            t.setCell(r, 1, QString::number(i + 1));
            t.setCell(r, 2, rows.at(i).first);
            t.setCell(r, 3, MoneyCell(rows.at(i).second));
        });
        t.setCell(totals, 2, DocTexts::TotalColon);
        t.setCell(totals, 3, MoneyCell(total));
    });
}

QString PrintAccountCard(DocumentContext& ctx, int userId, int year)
{
    // An unknown user gives an empty name, and the card is still produced.
    const QString name = ctx.db.scalar(QStringLiteral("SELECT name FROM users WHERE id=?"), {userId}).toString();
    // Columns of the card: 2 oklad … 15 vidano; 6, 9 and 10 stay empty.
    static const int columns[11] = {2, 3, 4, 5, 7, 8, 11, 12, 13, 14, 15};
    // One entry per calendar month. `present` separates a month without payroll rows from a month
    // whose sums are zero.
    struct Month {
        bool present = false;
        Amount v[11];
    };
    QList<Month> months;
    for (int m = 1; m <= 12; ++m) {
        // The 11 selected values line up with `columns`: value i goes to column columns[i]. Gross
        // summa is value 3, written to column 5.
        QSqlQuery q = ctx.db.exec(
            QStringLiteral("SELECT IFNULL(oklad,0), IFNULL(bolnichn,0), IFNULL(otpysk,0), IFNULL(summa,0), "
                           "IFNULL(standart_vichit,0), IFNULL(social_vichit,0), "
                           "IFNULL(summa,0)-IFNULL(standart_vichit,0)-IFNULL(social_vichit,0), IFNULL(nalog,0), "
                           "IFNULL(uderjano,0)+IFNULL(pens,0), IFNULL(nalog,0)+IFNULL(uderjano,0)+IFNULL(pens,0), "
                           "IFNULL(summa,0)-IFNULL(nalog,0)-IFNULL(uderjano,0)-IFNULL(pens,0) "
                           "FROM zarplata WHERE id_users=? AND YEAR(date_zp)=? AND MONTH(date_zp)=? ORDER BY id"),
            {userId, year, m});
        Month month;
        // Several payroll rows in one month are added value by value.
        while (q.next()) {
            month.present = true;
            for (int i = 0; i < 11; ++i)
                month.v[i] += AmountValue(q, i);
        }
        months.append(month);
    }
    return ProduceDocument(ctx, QStringLiteral("kartochka1.docx"), QStringLiteral("%1-%2").arg(userId).arg(year), [&](DocxDocument& doc) {
        const TKlientINFO own = ClientRequisites(ctx.db, 1);
        doc.replaceTags({{QStringLiteral("{fio}"), name},
                         {QStringLiteral("{year}"), QString::number(year)},
                         {QStringLiteral("{rekviz_org}"), own.organiz}});
        CheckTable(doc, QStringLiteral("kartochka1.docx"), 3, 5);
        DocxTable t = doc.table(3);
        // Grows the table to 16 rows from row 5: 12 month rows plus 4 quarter-total rows. The
        // empty callback writes nothing, because the loop below fills them.
        FillRows(t, 5, 16, [&](int, int) {});
        int row = 5;
        for (int quarter = 1; quarter <= 4; ++quarter) {
            Amount sum;
            // Each quarter takes three month rows followed by its total row. January to March are
            // rows 5 to 7 with the total in 8, and the fourth quarter's total lands in row 20.
            for (int m = quarter * 3 - 2; m <= quarter * 3; ++m, ++row) {
                const Month& month = months.at(m - 1);
                t.setCell(row, 1, DatePart(QDate(year, m, 1), 2, 0, InWord()));
                if (!month.present)
                    continue; // a month without a row stays empty
                for (int i = 0; i < 11; ++i)
                    t.setCell(row, columns[i], MoneyCell(month.v[i]));
                // The quarter total sums only gross summa (value 3), which is why it is written to
                // column 5.
                sum += month.v[3];
            }
            t.setCell(row, 1, DocTexts::QuarterTotal.arg(quarter));
            t.setCell(row, 5, MoneyCell(sum));
            // The total row's label cells are merged after the label is set.
            t.merge(row, 1, 4);
            ++row;
        }
    });
}

QString PrintAssetCard(DocumentContext& ctx, int assetId)
{
    // The card is loaded with the inverse of the context's VAT flag. A missing asset, a term under
    // one month or an invalid service date produces a message and no document.
    const std::optional<AssetCardSource> asset = LoadAssetCard(ctx.db, assetId, !ctx.withVat);
    if (!asset || asset->termMonths < 1 || !asset->putIntoService.isValid()) {
        ctx.ui.information(DocTexts::Attention, DocTexts::NoData);
        return {};
    }
    // The depreciation schedule is computed up to the server's today before the template is
    // opened.
    const AssetCard card = BuildAssetCard(*asset, ctx.clock.today());
    WaitScope wait(ctx.ui, QStringLiteral("Обработка шаблона..."));
    return ProduceDocument(ctx, QStringLiteral("OsnovnSredstva.docx"), QString::number(assetId), [&](DocxDocument& doc) {
        doc.replaceTags(card.tags);
        CheckTable(doc, QStringLiteral("OsnovnSredstva.docx"), 1, 3);
        DocxTable t = doc.table(1);
        // Each schedule row shows its period, the month's amount and what remains. The totals row
        // shows the amount spent and the remaining value.
        const int totals = FillRows(t, 2, int(card.rows.size()), [&](int r, int i) {
            const AssetCardRow& row = card.rows.at(i);
            t.setCell(r, 1, row.period);
            t.setCell(r, 2, MoneyCell(row.amount));
            t.setCell(r, 3, MoneyCell(row.rest));
        });
        t.setCell(totals, 1, DocTexts::Itogo);
        t.setCell(totals, 2, MoneyCell(card.spent));
        t.setCell(totals, 3, MoneyCell(card.rest));
    });
}

// Returns true only when the template is already in place. After a successful download it still
// returns false, and the user must start the document again.
bool EnsureTemplate(DocumentContext& ctx, const QString& templateName, const std::function<QString(const QString&)>& download)
{
    if (QFileInfo::exists(ProgramFile(ctx.programFolder, TemplatePath(templateName))))
        return true;
    if (!ctx.ui.question(DocTexts::DownloadTemplateQuestion).accepted)
        return false;
    // The download callback returns an empty text on success, or the failure text that is then
    // logged and shown.
    const QString failure = download(templateName);
    if (!failure.isEmpty()) {
        Report(ctx, templateName, failure);
        ctx.ui.error(DocTexts::ErrorTitle, failure);
        return false;
    }
    ctx.ui.notify(DocTexts::AttentionTitle, DocTexts::TemplateDownloaded);
    return false; // the user starts the document again
}

// The choice is offered only for shetfactura.docx, and only when the second layout exists. Any
// other template, or a missing second layout, returns mainName unchanged.
QString InvoiceTemplate(const QString& programFolder, const QString& mainName,
                        const std::function<std::optional<int>()>& choose)
{
    const QString second = QStringLiteral("shetfactura_2.docx");
    if (mainName != QStringLiteral("shetfactura.docx") || !QFileInfo::exists(ProgramFile(programFolder, TemplatePath(second))))
        return mainName;
    const std::optional<int> picked = choose();
    // A closed chooser returns an empty name, which callers take as "print nothing"; a pick of 1
    // means the second layout, and any other pick means the main one.
    if (!picked)
        return {};
    return *picked == 1 ? second : mainName;
}

QString PrintPriceRegister(DocumentContext& ctx, const QString& waybillNumber, const QDate& waybillDate,
                           const QList<PriceRegisterLine>& all)
{
    QList<PriceRegisterLine> lines;
    // Lines whose name is blank after trimming are dropped, while the others keep their grid
    // number, so gaps can appear in the "№" column.
    for (const PriceRegisterLine& l : all) {
        if (!l.naim.trimmed().isEmpty())
            lines.append(l);
    }
    const TKlientINFO own = ClientRequisites(ctx.db, 1);
    return ProduceDocument(ctx, QStringLiteral("RRC.docx"), waybillNumber, [&](DocxDocument& doc) {
        doc.replaceTags({{QStringLiteral("{inicial}"), own.finic},
                         {QStringLiteral("{fio}"), own.fio},
                         {QStringLiteral("{nom}"), waybillNumber},
                         {QStringLiteral("{date}"), waybillDate.toString(QStringLiteral("dd.MM.yyyy"))},
                         {QStringLiteral("{rekviz_org}"), own.organiz}});
        CheckTable(doc, QStringLiteral("RRC.docx"), 1, 2);
        DocxTable t = doc.table(1);
        FillRows(t, 2, int(lines.size()), [&](int r, int i) {
            const PriceRegisterLine& l = lines.at(i);
            // Column 3 is always the fixed unit text, and the retail price fills both columns 11
            // and 12.
            const QString cells[14] = {l.number, l.naim, DocTexts::Unit, l.qty, l.cost, l.markupPct, l.markupSum,
                                       l.vatPaid, l.vatRate, l.vatOut, l.retail, l.retail, l.serial, l.waybill};
            for (int c = 0; c < 14; ++c)
                t.setCell(r, c + 1, cells[c]);
        });
    });
}
