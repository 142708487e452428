/*
 * Drives e-invoice export for a basket or a work order: it asks the user, reads one read-only
 * snapshot, builds an EInvoice, then validates and writes it. ExportBasketInvoice and
 * ExportOrderInvoice read only what the pre-checks and dialogs need, then call LoadBasketInvoice
 * or LoadOrderInvoice, which re-read everything inside a transaction and return an EInvoiceLoad to
 * Finish. Finish hands the invoice to SaveEInvoice (generate, schema check, atomic write) and
 * reports either success or a message that is also logged. A load holds an invoice, a refusal
 * text, or neither; neither means a silent stop because the document has no client.
 */
#include "documents/einvoice_export.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "counterparties/clients.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/doc_texts.h"
#include "sales/basket.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Client record 1 supplies the seller's own requisites throughout this file. The seller's name
// comes from fio, while a client's name comes from organiz.
EInvoiceParty OwnParty(const TKlientINFO& r)
{
    return {r.unp, r.fio, r.adres};
}

EInvoiceParty ClientParty(const TKlientINFO& r)
{
    return {r.unp, r.organiz, r.adres};
}

// A load with only a refusal text, which Finish shows and logs.
EInvoiceLoad Refuse(const QString& text)
{
    EInvoiceLoad l;
    l.refusal = text;
    return l;
}

// The checks both documents share once their items are built.
QString CheckInvoice(const EInvoice& inv, const Amount& storedTotal)
{
    if (!IsNineDigitUnp(inv.provider.unp))
        return DocTexts::EInvoiceOwnUnp.arg(inv.provider.unp);
    if (!IsNineDigitUnp(inv.recipient.unp))
        return DocTexts::EInvoiceClientUnp.arg(inv.recipient.name).arg(inv.recipient.unp);
    if (inv.items.isEmpty())
        return DocTexts::EInvoiceNoItems;
    // The computed total must equal the stored total exactly, so a difference of one kopeck
    // refuses the export. An empty result means the invoice passes.
    if (inv.totalCostVat() != storedTotal)
        return DocTexts::EInvoiceTotalMismatch.arg(inv.totalCostVat().toText(2), storedTotal.toText(2));
    return {};
}

// Same rule as OrderWorkItem uses: a positive rate is Decimal, otherwise NoVat or Zero depending
// on the flag.
EInvoiceRateType RateType(const Amount& rate, bool noVat)
{
    if (rate > Amount())
        return EInvoiceRateType::Decimal;
    return noVat ? EInvoiceRateType::NoVat : EInvoiceRateType::Zero;
}

// Every error shown to the user is also appended to the program log under the current user's name.
void Show(EInvoiceContext& c, const QString& text)
{
    AppendLog(c.programFolder, c.session.CurrentUserName, DocTexts::EInvoiceLog, text);
    c.ui.error(DocTexts::ErrorTitle, text);
}

// A load with no invoice and no refusal stops silently. The function returns true only after the
// file has been written.
bool Finish(EInvoiceContext& c, const EInvoiceLoad& load, const QString& path)
{
    if (!load.invoice) {
        if (!load.refusal.isEmpty())
            Show(c, load.refusal);
        return false;
    }
    const QString error = SaveEInvoice(*load.invoice, path);
    if (!error.isEmpty()) {
        Show(c, error);
        return false;
    }
    c.ui.notify(DocTexts::InfoTitle, DocTexts::EInvoiceSaved);
    return true;
}

// The parties' УНП checked before any question, so that the user is not asked in vain; the
// loader checks them again in its snapshot.
QString UnpRefusal(Database& db, int clientId)
{
    const TKlientINFO own = ClientRequisites(db, 1);
    if (!IsNineDigitUnp(own.unp))
        return DocTexts::EInvoiceOwnUnp.arg(own.unp);
    const TKlientINFO client = ClientRequisites(db, clientId);
    if (!IsNineDigitUnp(client.unp))
        return DocTexts::EInvoiceClientUnp.arg(client.organiz).arg(client.unp);
    return {};
}

QString ProposedPath(const EInvoiceContext& c, const QString& number)
{
    // Without a program folder the home directory is proposed; otherwise "documents" is appended
    // to programFolder.
    const QString folder = c.programFolder.isEmpty() ? QDir::homePath() : c.programFolder + QStringLiteral("documents");
    return QDir(folder).filePath(EInvoiceFileName(number));
}

} // namespace

QString EInvoiceFileName(const QString& number)
{
    // Example: number "190000001-0025-0000000042" gives "invoice-190000001-0025-0000000042.xml".
    return QStringLiteral("invoice-") + number + QStringLiteral(".xml");
}

QString SaveEInvoice(const EInvoice& invoice, const QString& path)
{
    // The bytes are generated, checked and only then written, so XML that fails the schema never
    // reaches the disk.
    const QByteArray xml = BuildEInvoiceXml(invoice);
    const QString complaint = ValidateEInvoiceXml(xml);
    if (!complaint.isEmpty())
        return DocTexts::EInvoiceInvalid.arg(complaint);
    const QString error = WriteEInvoiceFile(path, xml);
    if (!error.isEmpty())
        return DocTexts::EInvoiceCannotWrite.arg(QDir::toNativeSeparators(path), error);
    return {};
}

EInvoiceLoad LoadBasketInvoice(Database& db, int basketId, const Amount& defaultRate, bool noVat,
                               const QString& blankCode, const QDate& today)
{
    // One snapshot: the header, the lines and the requisites as one committed state.
    db.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    // The transaction covers the reads only. It is committed before the record is built, so
    // building uses no database.
    Transaction tx(db);
    const std::optional<BasketDraft> d = ReadStoredBasket(db, basketId, defaultRate);
    if (!d)
        return Refuse(DocTexts::EInvoiceNoBasket.arg(basketId));
    // The dialog ran the same waybill test, but it is repeated here because the stored data may
    // have changed while the user answered.
    if (d->ttn.size() < 7 || !d->ttnDate.isValid())
        return Refuse(DocTexts::EInvoiceNoWaybill);
    // A basket without a client gives an empty load and nothing is shown; the dialog path has
    // already stopped silently in this case.
    if (d->clientId == 0)
        return {};
    const TKlientINFO own = ClientRequisites(db, 1);
    const TKlientINFO client = ClientRequisites(db, d->clientId);
    tx.commit();

    EInvoice inv;
    inv.provider = OwnParty(own);
    inv.recipient = ClientParty(client);
    inv.number = EInvoiceNumber(own.unp, d->ttnDate.year(), BasketInvoiceSerial(basketId));
    inv.dateIssuance = today;
    inv.dateTransaction = d->ttnDate;
    inv.contractNumber = QString::number(basketId);
    inv.contractDate = d->date;
    inv.documentCode = 615;
    inv.documentDate = d->ttnDate;
    inv.blankCode = blankCode;
    // The waybill text is split at its first dash: "AB-1234567" gives seria "AB" and number
    // "1234567". With no dash the whole text is the number and the seria is empty.
    const qsizetype dash = d->ttn.indexOf(u'-');
    inv.seria = dash >= 0 ? d->ttn.left(dash) : QString();
    inv.documentNumber = dash >= 0 ? d->ttn.mid(dash + 1) : d->ttn;

    // Only the VAT layout takes each goods' rate; other layouts use rate 0, which makes the rate
    // type Zero or NoVat.
    const bool vat = d->layout == BasketLayout::Vat;
    int lineNo = 0;
    for (const BasketRow& row : d->rows) {
        if (!row.isLine())
            continue;
        // Only real lines are counted, including the zero-quantity ones that are skipped, so
        // refusals name the line's place among the basket lines.
        ++lineNo;
        const Amount q = ParseDecimal(row.quantity);
        const Amount price = ParseDecimal(row.price);
        const Amount rate = vat ? d->rates.of(row.goods()) : Amount();
        // Any negative figure refuses the whole invoice; a zero quantity only leaves that line
        // out.
        if (q.isNegative() || price.isNegative() || rate.isNegative())
            return Refuse(DocTexts::EInvoiceBadLine.arg(lineNo).arg(row.name));
        if (q.isZero())
            continue;
        // BasketLineFigures gives cost and VAT for the basket's layout. The item keeps the stored
        // unit price as it is.
        const BasketLineAmounts f = BasketLineFigures(price, q, rate, d->layout);
        EInvoiceItem item;
        item.name = row.name;
        item.count = q;
        item.price = price;
        item.cost = f.cost;
        item.rate = rate;
        item.rateType = RateType(rate, noVat);
        item.vat = f.vat;
        inv.items.append(item);
    }
    const QString problem = CheckInvoice(inv, d->storedTotal);
    if (!problem.isEmpty())
        return Refuse(problem);
    EInvoiceLoad l;
    l.invoice = inv;
    return l;
}

EInvoiceLoad BuildOrderInvoice(const OrderInvoiceSource& src, const EInvoiceParty& own, const EInvoiceParty& client,
                               bool noVat, const QDate& today, int sameSerialOrder, int sameSerialClient)
{
    // A serial that cannot be built refuses the invoice before anything else is filled in.
    const std::optional<QString> serial = OrderInvoiceSerial(src.clientId, src.orderId);
    if (!serial)
        return Refuse(DocTexts::EInvoiceSerialTooLong.arg(src.clientId).arg(src.orderId));
    // sameSerialOrder is another order of the same year with this serial, or 0 for none. A match
    // would repeat the invoice number, so the export is refused.
    if (sameSerialOrder != 0)
        return Refuse(DocTexts::EInvoiceSerialTaken.arg(*serial).arg(sameSerialOrder).arg(sameSerialClient));
    EInvoice inv;
    inv.provider = own;
    inv.recipient = client;
    inv.number = EInvoiceNumber(own.unp, src.date.year(), *serial);
    inv.dateIssuance = today;
    inv.dateTransaction = src.date;
    // The contract number is "client-order", for example "12-34", and it also serves as the act's
    // document number. Seria and blankCode stay empty.
    inv.contractNumber = QStringLiteral("%1-%2").arg(src.clientId).arg(src.orderId);
    inv.contractDate = src.date;
    inv.documentCode = 612;
    inv.documentDate = src.date;
    inv.documentNumber = inv.contractNumber;
    int lineNo = 0;
    // Every work line counts toward lineNo, including the zero-quantity lines that are left out.
    for (const OrderWorkLine& line : src.lines) {
        ++lineNo;
        if (line.quantity.isNegative() || line.price.isNegative() || line.rate.isNegative())
            return Refuse(DocTexts::EInvoiceBadLine.arg(lineNo).arg(line.name));
        if (line.quantity.isZero())
            continue;
        inv.items.append(OrderWorkItem(line.name, line.price, line.quantity, line.rate, noVat));
    }
    const QString problem = CheckInvoice(inv, src.storedTotal);
    if (!problem.isEmpty())
        return Refuse(problem);
    EInvoiceLoad l;
    l.invoice = inv;
    return l;
}

EInvoiceLoad LoadOrderInvoice(Database& db, int orderId, bool noVat, const QDate& today)
{
    db.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    Transaction tx(db);
    QSqlQuery h = db.exec(QStringLiteral("SELECT id_klients, datezak, stoim FROM zakazi WHERE id=?"), {orderId});
    if (!h.next())
        return Refuse(DocTexts::EInvoiceNoOrder.arg(orderId));
    OrderInvoiceSource src;
    src.orderId = orderId;
    src.clientId = h.value(0).toInt();
    src.date = h.value(1).toDate();
    src.storedTotal = AmountValue(h.value(2));
    // An order without a client stops silently, as the basket path does.
    if (src.clientId == 0)
        return {};
    // The lines are read ordered by date, then id, and that order becomes the roster order.
    QSqlQuery l = db.exec(QStringLiteral("SELECT naim, stoim, kolvo, nds FROM rabota WHERE id_zak=? ORDER BY date, id"),
                          {orderId});
    while (l.next())
        src.lines.append({l.value(0).toString(), AmountValue(l.value(1)), AmountValue(l.value(2)), AmountValue(l.value(3))});
    // Serials are built from the two ids; another order of the year may give the same one.
    int sameOrder = 0, sameClient = 0;
    // Serials can collide: order 34 of client 12 and order 200000034 of client 1 both give
    // "1200000034". The scan covers every other order dated in the same calendar year and stops at
    // the first match, the lowest id. When no serial can be built there is no scan, and
    // BuildOrderInvoice refuses anyway.
    if (const std::optional<QString> serial = OrderInvoiceSerial(src.clientId, orderId)) {
        QSqlQuery o = db.exec(QStringLiteral("SELECT id, id_klients FROM zakazi WHERE datezak BETWEEN ? AND ? AND id<>? "
                                             "ORDER BY id"),
                              {QDate(src.date.year(), 1, 1), QDate(src.date.year(), 12, 31), orderId});
        while (o.next() && sameOrder == 0) {
            if (OrderInvoiceSerial(o.value(1).toInt(), o.value(0).toInt()) == serial) {
                sameOrder = o.value(0).toInt();
                sameClient = o.value(1).toInt();
            }
        }
    }
    const TKlientINFO own = ClientRequisites(db, 1);
    const TKlientINFO client = ClientRequisites(db, src.clientId);
    tx.commit();
    // Building is kept apart from reading, so BuildOrderInvoice works on plain values only.
    return BuildOrderInvoice(src, OwnParty(own), ClientParty(client), noVat, today, sameOrder, sameClient);
}

bool ExportBasketInvoice(EInvoiceContext& c, int basketId)
{
    // A non-positive id stops silently.
    if (basketId <= 0)
        return false;
    try {
        // What the questions and the proposed name need; the invoice itself is read once
        // after the dialogs.
        QSqlQuery h = c.db.exec(QStringLiteral("SELECT id_klients, datettn, ttn, snds FROM korzsp WHERE id=?"), {basketId});
        if (!h.next()) {
            Show(c, DocTexts::EInvoiceNoBasket.arg(basketId));
            return false;
        }
        const int clientId = h.value(0).toInt();
        const QDate ttnDate = h.value(1).toDate();
        const QString ttn = h.value(2).toString();
        // snds other than 1 marks a basket without the VAT layout.
        const bool plain = h.value(3).toInt() != 1;
        // A missing waybill is reported as information, not through Show, so it is not logged.
        if (ttn.size() < 7 || !ttnDate.isValid()) {
            c.ui.information(DocTexts::InfoTitle, DocTexts::EInvoiceNoWaybill);
            return false;
        }
        if (clientId == 0)
            return false;
        if (const QString refusal = UnpRefusal(c.db, clientId); !refusal.isEmpty()) {
            Show(c, refusal);
            return false;
        }
        // The question is asked only for a plain basket when noVat is off; answering no stops the
        // export.
        if (plain && !c.noVat && !c.ui.yesNo(DocTexts::AttentionTitle, DocTexts::EInvoicePlainLayout))
            return false;
        const qint64 ownUnp = ClientRequisites(c.db, 1).unp;
        // If the blank-code question is cancelled, the blank code is empty and the export still
        // goes on.
        const Interaction::Answer blank = c.ui.question(DocTexts::EInvoiceBlankCode, DocTexts::EInvoiceBlankCodePreset);
        const QString blankCode = blank.accepted ? blank.input : QString();
        // This number only names the proposed file; the load rebuilds the invoice number from its
        // own snapshot.
        const QString number = EInvoiceNumber(ownUnp, ttnDate.year(), BasketInvoiceSerial(basketId));
        const std::optional<QString> path =
            c.ui.saveFileName(DocTexts::EInvoiceCommand, ProposedPath(c, number), DocTexts::EInvoiceFilter);
        // A cancelled dialog or an empty path stops silently.
        if (!path || path->isEmpty())
            return false;
        return Finish(c, LoadBasketInvoice(c.db, basketId, c.defaultRate, c.noVat, blankCode, c.clock.today()), *path);
    } catch (const DbError& e) {
        Show(c, e.text());
        return false;
    }
}

bool ExportOrderInvoice(EInvoiceContext& c, int orderId)
{
    // A non-positive order id means none was chosen, so the user is told to choose one.
    if (orderId <= 0) {
        c.ui.notify(DocTexts::InfoTitle, DocTexts::EInvoiceChooseOrder);
        return false;
    }
    try {
        QSqlQuery h = c.db.exec(QStringLiteral("SELECT id_klients, datezak FROM zakazi WHERE id=?"), {orderId});
        if (!h.next()) {
            Show(c, DocTexts::EInvoiceNoOrder.arg(orderId));
            return false;
        }
        const int clientId = h.value(0).toInt();
        const QDate date = h.value(1).toDate();
        if (clientId == 0)
            return false;
        if (const QString refusal = UnpRefusal(c.db, clientId); !refusal.isEmpty()) {
            Show(c, refusal);
            return false;
        }
        // The serial length is checked before the path question; collisions with other orders are
        // found only by the load.
        const std::optional<QString> serial = OrderInvoiceSerial(clientId, orderId);
        if (!serial) {
            Show(c, DocTexts::EInvoiceSerialTooLong.arg(clientId).arg(orderId));
            return false;
        }
        const QString number = EInvoiceNumber(ClientRequisites(c.db, 1).unp, date.year(), *serial);
        const std::optional<QString> path =
            c.ui.saveFileName(DocTexts::EInvoiceCommand, ProposedPath(c, number), DocTexts::EInvoiceFilter);
        if (!path || path->isEmpty())
            return false;
        return Finish(c, LoadOrderInvoice(c.db, orderId, c.noVat, c.clock.today()), *path);
    } catch (const DbError& e) {
        Show(c, e.text());
        return false;
    }
}
