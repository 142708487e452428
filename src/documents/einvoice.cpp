/*
 * Turns an EInvoice record into the portal's import XML and checks those bytes against the portal
 * schema held in the Qt resources. BuildEInvoiceXml walks the record in a fixed element order,
 * passing every free text through XmlText and every amount through DotDecimalText, then rewrites
 * line ends to CR LF and puts a UTF-8 BOM in front. ValidateEInvoiceXml parses the bytes with
 * libxml2 and validates them against the schema that PortalSchema loads once per process, keeping
 * only the first error message. The number, serial and OrderWorkItem helpers build the record's
 * pieces before generation.
 */
#include "documents/einvoice.h"

#include "db/value_helpers.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

namespace {

// Used as the 100 in the VAT split R / (100 + R) of OrderWorkItem.
const Amount Hundred = Amount::fromInt(100);
const QString Namespace = QStringLiteral("http://www.w3schools.com");

// XML 1.0 carries tab, LF, CR and everything from U+0020 except the surrogates (kept only
// as valid pairs) and U+FFFE/U+FFFF. Line breaks are written as LF; the file's CR LF
// comes from the line ends.
QString XmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A valid high-low pair is copied whole and the index skips its low half, so any surrogate
        // reaching the next check is unpaired and dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // A CR followed by LF is dropped so that only the LF remains; a lone CR becomes LF.
        // Example: "a\r\nb\rc" gives "a\nb\nc".
        if (u == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            out += u'\n';
            continue;
        }
        // All other C0 controls are dropped; only tab and LF pass.
        if (u < 0x20 && u != u'\t' && u != u'\n')
            continue;
        out += c;
    }
    return out;
}

// The text the rateType element carries; a value outside the three enumerators gives an empty
// string.
QString RateTypeText(EInvoiceRateType t)
{
    switch (t) {
    case EInvoiceRateType::Decimal: return QStringLiteral("DECIMAL");
    case EInvoiceRateType::Zero: return QStringLiteral("ZERO");
    case EInvoiceRateType::NoVat: return QStringLiteral("NO_VAT");
    }
    return {};
}

// Writes a party's children in a fixed order after the caller's status element; the flags and
// country code are the same for every party, and only UNP, name and address come from the record.
void Party(QXmlStreamWriter& w, const EInvoiceParty& p)
{
    w.writeTextElement(QStringLiteral("dependentPerson"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("residentsOfOffshore"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("specialDealGoods"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("bigCompany"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("countryCode"), QStringLiteral("112"));
    w.writeTextElement(QStringLiteral("unp"), QString::number(p.unp));
    w.writeTextElement(QStringLiteral("name"), XmlText(p.name));
    w.writeTextElement(QStringLiteral("address"), XmlText(p.address));
}

// The portal schema, parsed once per process.
struct SchemaDeleter {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

// The resource is read and parsed on the first call only, and std::call_once makes concurrent
// first callers wait for that one load. If the resource cannot be opened or parsed, the pointer
// stays null for the rest of the process and is never retried.
xmlSchema* PortalSchema()
{
    static std::once_flag once;
    static std::unique_ptr<xmlSchema, SchemaDeleter> schema;
    std::call_once(once, [] {
        QFile f(QStringLiteral(":/einvoice/MNSATI_original.xsd"));
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray xsd = f.readAll();
        xmlSchemaParserCtxt* pc = xmlSchemaNewMemParserCtxt(xsd.constData(), int(xsd.size()));
        if (!pc)
            return;
        schema.reset(xmlSchemaParse(pc));
        xmlSchemaFreeParserCtxt(pc);
    });
    return schema.get();
}

struct FirstError {
    QString text;
};

// Structured error callback for both parsing and validation: only the first message is kept, and
// any later one is ignored. A positive line number is put in front, so the user sees where the
// first problem is.
void CollectFirst(void* user, xmlErrorPtr error)
{
    auto* first = static_cast<FirstError*>(user);
    if (!first->text.isEmpty() || !error)
        return;
    first->text = QString::fromUtf8(error->message ? error->message : "").trimmed();
    if (error->line > 0)
        first->text = QStringLiteral("строка %1: %2").arg(error->line).arg(first->text);
}

// Swallows libxml2's unstructured messages so they are not printed on their own during a check.
void IgnoreGeneric(void*, const char*, ...) {}

} // namespace

// Each total is a plain sum over the items, starting from a default Amount; the roster attributes
// are written from these sums.
Amount EInvoice::totalCost() const
{
    Amount s;
    for (const EInvoiceItem& i : items)
        s += i.cost;
    return s;
}

Amount EInvoice::totalVat() const
{
    Amount s;
    for (const EInvoiceItem& i : items)
        s += i.vat;
    return s;
}

Amount EInvoice::totalCostVat() const
{
    Amount s;
    for (const EInvoiceItem& i : items)
        s += i.costVat();
    return s;
}

// Example: UNP 190000001, year 25, serial "0000000042" give "190000001-0025-0000000042"; the year
// is zero-padded to four digits.
QString EInvoiceNumber(qint64 unp, int year, const QString& serial)
{
    return QString::number(unp) + u'-' + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + u'-' + serial;
}

QString BasketInvoiceSerial(int basketId)
{
    // Example: basket 42 gives "0000000042".
    return QStringLiteral("%1").arg(basketId, 10, 10, QLatin1Char('0'));
}

// Example: client 123 and order 4567 have seven digits together, so three zeros go between them:
// "1230004567". A negative id, or more than ten digits in all, gives nullopt.
std::optional<QString> OrderInvoiceSerial(int clientId, int orderId)
{
    const QString client = QString::number(clientId);
    const QString order = QString::number(orderId);
    if (clientId < 0 || orderId < 0 || client.size() + order.size() > 10)
        return std::nullopt;
    return client + QString(10 - client.size() - order.size(), u'0') + order;
}

bool IsNineDigitUnp(qint64 unp)
{
    return unp >= 100000000 && unp <= 999999999;
}

// Example: gross price 12.00, quantity 3, rate 20: G = 36.00, VAT = 36 × 20 / 120 = 6.00, cost =
// 30.00, price = 10.00. Because VAT is taken from the already rounded gross, cost + VAT always
// equals G. The rounded price need not multiply back to cost: for a cost of 10.00 and quantity 3
// the price is 3.33.
EInvoiceItem OrderWorkItem(const QString& name, Amount grossPrice, Amount quantity, Amount rate, bool noVat)
{
    EInvoiceItem item;
    item.name = name;
    item.count = quantity;
    item.rate = rate;
    const Amount gross = RoundCurrency(grossPrice * quantity, -2);
    item.vat = RoundCurrency(gross * rate / (Hundred + rate), -2);
    item.cost = gross - item.vat;
    item.price = RoundCurrency(item.cost / quantity, -2);
    // A positive rate is Decimal; a zero rate is NoVat when the caller asks for it, and Zero
    // otherwise.
    item.rateType = rate > Amount() ? EInvoiceRateType::Decimal
                                    : (noVat ? EInvoiceRateType::NoVat : EInvoiceRateType::Zero);
    return item;
}

QByteArray BuildEInvoiceXml(const EInvoice& inv)
{
    QByteArray body;
    {
        // The buffer and the writer live in this block, so they are finished with body before the
        // line-end rewriting below.
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter w(&buffer);
        // Auto formatting with a zero indent puts each element on its own line with no leading
        // spaces.
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(0);
        const auto text = [&](const char* name, const QString& value) {
            w.writeTextElement(QString::fromLatin1(name), value);
        };
        w.writeStartElement(QStringLiteral("issuance"));
        // Written as a plain xmlns attribute, so every element below sits in this default
        // namespace when the schema checks it.
        w.writeAttribute(QStringLiteral("xmlns"), Namespace);
        w.writeAttribute(QStringLiteral("sender"), QString::number(inv.provider.unp));

        w.writeStartElement(QStringLiteral("general"));
        text("number", XmlText(inv.number));
        text("dateIssuance", SqlDateDashed(inv.dateIssuance));
        text("dateTransaction", SqlDateDashed(inv.dateTransaction));
        text("documentType", QStringLiteral("ORIGINAL"));
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("provider"));
        text("providerStatus", QStringLiteral("SELLER"));
        Party(w, inv.provider);
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("recipient"));
        text("recipientStatus", QStringLiteral("CUSTOMER"));
        Party(w, inv.recipient);
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("senderReceiver"));
        w.writeEmptyElement(QStringLiteral("consignors"));
        w.writeEmptyElement(QStringLiteral("consignees"));
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("deliveryCondition"));
        w.writeStartElement(QStringLiteral("contract"));
        text("number", XmlText(inv.contractNumber));
        text("date", SqlDateDashed(inv.contractDate));
        w.writeStartElement(QStringLiteral("documents"));
        w.writeStartElement(QStringLiteral("document"));
        w.writeStartElement(QStringLiteral("docType"));
        text("code", QString::number(inv.documentCode));
        w.writeEndElement();
        text("date", SqlDateDashed(inv.documentDate));
        text("blankCode", XmlText(inv.blankCode));
        text("seria", XmlText(inv.seria));
        text("number", XmlText(inv.documentNumber));
        w.writeEndElement(); // document
        w.writeEndElement(); // documents
        w.writeEndElement(); // contract
        w.writeEndElement(); // deliveryCondition

        w.writeStartElement(QStringLiteral("roster"));
        // The totals are recomputed from the items, so they always equal the sums of the
        // rosterItem lines written below.
        w.writeAttribute(QStringLiteral("totalCostVat"), DotDecimalText(inv.totalCostVat()));
        w.writeAttribute(QStringLiteral("totalExcise"), QStringLiteral("0.00"));
        w.writeAttribute(QStringLiteral("totalVat"), DotDecimalText(inv.totalVat()));
        w.writeAttribute(QStringLiteral("totalCost"), DotDecimalText(inv.totalCost()));
        // Items are numbered 1, 2, 3, … in list order.
        int k = 0;
        for (const EInvoiceItem& item : inv.items) {
            w.writeStartElement(QStringLiteral("rosterItem"));
            text("number", QString::number(++k));
            text("name", XmlText(item.name));
            text("code", QString());
            text("units", QStringLiteral("796"));
            text("count", DotDecimalText(item.count));
            text("price", DotDecimalText(item.price));
            text("cost", DotDecimalText(item.cost));
            text("summaExcise", QStringLiteral("0.00"));
            w.writeStartElement(QStringLiteral("vat"));
            text("rate", DotDecimalText(item.rate));
            text("rateType", RateTypeText(item.rateType));
            text("summaVat", DotDecimalText(item.vat));
            w.writeEndElement();
            text("costVat", DotDecimalText(item.costVat()));
            w.writeEndElement();
        }
        w.writeEndElement(); // roster
        w.writeEndElement(); // issuance
    }
    // The writer ends lines with LF (texts hold no CR after XmlText); the portal's files
    // end every line, the last one too, with CR LF.
    if (body.startsWith('\n'))
        body.remove(0, 1);
    if (!body.endsWith('\n'))
        body.append('\n');
    body.replace("\n", "\r\n");
    // The three bytes are the UTF-8 byte order mark. It is added after the CR LF rewrite, so that
    // rewrite cannot touch it.
    return QByteArray("\xEF\xBB\xBF") + body;
}

QString ValidateEInvoiceXml(const QByteArray& xml)
{
    static std::mutex lock; // libxml2's error handlers are per thread, the schema is shared
    std::lock_guard guard(lock);
    // A null schema means the resource failed to load. That is returned as a complaint, so the
    // document is never treated as valid.
    xmlSchema* schema = PortalSchema();
    if (!schema)
        return QStringLiteral("схема портала не загружена");
    FirstError first;
    // The handlers are installed before parsing, so that parse errors as well as schema errors
    // reach `first`.
    xmlSetGenericErrorFunc(nullptr, IgnoreGeneric);
    xmlSetStructuredErrorFunc(&first, CollectFirst);
    // XML_PARSE_NONET keeps parsing off the network. When the parse fails and no message was
    // collected, a fixed message is returned instead.
    xmlDoc* doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    QString result;
    if (!doc) {
        result = first.text.isEmpty() ? QStringLiteral("документ не является правильным XML") : first.text;
    } else {
        xmlSchemaValidCtxt* vc = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(vc, CollectFirst, &first);
        // A non-zero result, whether an invalid document or an internal failure, yields a
        // complaint.
        const int rc = xmlSchemaValidateDoc(vc, doc);
        xmlSchemaFreeValidCtxt(vc);
        xmlFreeDoc(doc);
        if (rc != 0)
            result = first.text.isEmpty() ? QStringLiteral("документ не соответствует схеме") : first.text;
    }
    // The handlers are reset on every path, so later libxml2 use does not write into the local
    // `first` after it is gone.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    return result;
}

QString WriteEInvoiceFile(const QString& path, const QByteArray& xml)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failure leaves
    // any existing file unchanged.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    // On a short write the error text is read before cancelWriting discards the temporary file.
    if (f.write(xml) != xml.size()) {
        const QString e = f.errorString();
        f.cancelWriting();
        return e;
    }
    if (!f.commit())
        return f.errorString();
    return {};
}
