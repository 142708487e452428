/*
 * Tests the electronic invoice export of baskets and orders from start to end. The fixture seeds
 * the own firm and client 15 in the database, builds a basket or an order, and drives the export
 * through a scripted interaction that answers the questions and the save dialog in advance. Each
 * written file is read back into element paths and checked for its byte layout, for schema
 * validity through xmllint and the built-in validator, and for line figures whose totals must add
 * up. Further tests cover refusals that must leave an existing file untouched, a database change
 * made while the save dialog is open, the command-line entry point, the validator on its own and
 * the invoice serial numbering.
 */
#include "app/ctl_einvoice.h"
#include "core/clock.h"
#include "core/session.h"
#include "db/value_helpers.h"
#include "documents/einvoice.h"
#include "documents/einvoice_export.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QFile>
#include <QMultiMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Schema file used by xmllint; when it is absent, Xmllint returns an empty verdict and the
// external check passes without running.
const QString Schema = QStringLiteral(TORV_SHARED_DATA "/einvoice/MNSATI_original.xsd");

// The file read back: element paths below the root ("roster/rosterItem/cost") with their
// texts in document order, and the root's and the roster's attributes.
struct ReadBack {
    QMultiMap<QString, QString> values;
    // One entry per closing tag, parents included, so a path repeats once per roster line and
    // all() returns the texts in file order.
    QList<std::pair<QString, QString>> items; // path, text in order
    // Attributes of the first start element and of the last element named roster, wherever it
    // sits.
    QXmlStreamAttributes root, roster;
    QString error;
    // Linear scan over items; an absent path gives an empty list, so one() then gives an empty
    // string, the same as an element present with no text.
    QStringList all(const QString& path) const
    {
        QStringList r;
        for (const auto& [p, t] : items)
            if (p == path)
                r << t;
        return r;
    }
    QString one(const QString& path) const { return all(path).value(0); }
};

// Parses the bytes with a stack of element names; any parse error is kept in error rather than
// stopping the tests, and ExpectSoundFile asserts it is empty.
ReadBack Read(const QByteArray& bytes)
{
    ReadBack r;
    QXmlStreamReader x(bytes);
    QStringList path;
    QString text;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            // An empty stack means this start element is the document root.
            if (path.isEmpty())
                r.root = x.attributes();
            if (x.name() == u"roster")
                r.roster = x.attributes();
            path << x.name().toString();
            // Text is reset at every start and end tag, so a parent's recorded text is only what
            // follows its last child, usually layout whitespace.
            text.clear();
        } else if (x.isCharacters()) {
            text += x.text();
        } else if (x.isEndElement()) {
            // mid(1) drops the root's name, so paths begin below it, e.g. "general/number".
            r.items.append({path.mid(1).join(u'/'), text});
            path.removeLast();
            text.clear();
        }
    }
    if (x.hasError())
        r.error = x.errorString();
    return r;
}

// xmllint's verdict on the file; empty when valid (or when the schema is not at hand).
QString Xmllint(const QString& file)
{
    if (!QFile::exists(Schema))
        return {};
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), Schema, file});
    // waitForFinished also returns false when xmllint cannot be started, so a missing tool shows
    // up as this message instead of a silent pass.
    if (!p.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    // A non-zero exit gives xmllint's stderr, so a failing expectation prints the schema
    // complaint.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file gives empty bytes, which then fail the content checks rather
    // than crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks every written file shares: BOM, no declaration, CR LF line ends, the schema, and
// the roster totals equal to the sums of the items.
void ExpectSoundFile(const QString& path, const ReadBack& r)
{
    const QByteArray bytes = FileBytes(path);
    // The UTF-8 byte order mark must come first, then the root element at once with no XML
    // declaration; on failure the first 80 bytes are printed.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<issuance xmlns=\"http://www.w3schools.com\" sender=\"")) << bytes.left(80).constData();
    EXPECT_FALSE(bytes.contains("<?xml"));
    EXPECT_TRUE(bytes.endsWith("</issuance>\r\n"));
    // Equal counts mean every line feed is preceded by a carriage return, so no bare LF line ends
    // remain.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_EQ(Xmllint(path), QString());
    // The built-in validator must agree with xmllint and report nothing.
    EXPECT_EQ(ValidateEInvoiceXml(bytes), QString());
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // Per line, net cost plus VAT must equal costVat, e.g. 24.96 + 4.99 = 29.95; the three sums
    // are then compared with the roster attributes.
    Amount cost, vat, costVat;
    const QStringList costs = r.all(QStringLiteral("roster/rosterItem/cost"));
    const QStringList vats = r.all(QStringLiteral("roster/rosterItem/vat/summaVat"));
    const QStringList costVats = r.all(QStringLiteral("roster/rosterItem/costVat"));
    // The three lists must align one to one, otherwise indexing them together below would read
    // past the shorter list.
    ASSERT_EQ(costs.size(), vats.size());
    ASSERT_EQ(costs.size(), costVats.size());
    for (int i = 0; i < costs.size(); ++i) {
        EXPECT_EQ(Amount::fromDecimalText(costs[i]) + Amount::fromDecimalText(vats[i]), Amount::fromDecimalText(costVats[i]));
        cost += Amount::fromDecimalText(costs[i]);
        vat += Amount::fromDecimalText(vats[i]);
        costVat += Amount::fromDecimalText(costVats[i]);
    }
    // Totals are compared as text through DotDecimalText, so their formatting must match as well
    // as their value.
    EXPECT_EQ(r.roster.value(QStringLiteral("totalCost")).toString(), DotDecimalText(cost));
    EXPECT_EQ(r.roster.value(QStringLiteral("totalVat")).toString(), DotDecimalText(vat));
    EXPECT_EQ(r.roster.value(QStringLiteral("totalCostVat")).toString(), DotDecimalText(costVat));
    EXPECT_EQ(r.roster.value(QStringLiteral("totalExcise")).toString(), QStringLiteral("0.00"));
}

// Save dialog that lets a test act while it is open.
class RacingInteraction : public ScriptedInteraction {
public:
    // Runs inside the save dialog, before the scripted file name is returned, letting a test
    // change the database while the dialog is open.
    std::function<void()> whileSaving;
    std::optional<QString> saveFileName(const QString& caption, const QString& proposed, const QString& filter) override
    {
        if (whileSaving)
            whileSaving();
        return ScriptedInteraction::saveFileName(caption, proposed, filter);
    }
};

// Own firm 190000001; client 15 "ООО Клиент" 290000002; the clock on 20.03.2024.
class EInvoiceTest : public DbTest {
public:
    Database& db() { return DbTest::db(); }
    // Fixed clock, so the issuance date is 2024-03-20 and the invoice numbers carry the year 2024.
    FixedClock clock{QDateTime(QDate(2024, 3, 20), QTime(10, 0))};
    Session session;
    RacingInteraction ui;
    QTemporaryDir dir;
    // Passed into every context built by ctx(); tests set it before exporting to switch the no-VAT
    // option on.
    bool noVat = false;
    int goods20 = 0, goods0 = 0;

    // Gives the own firm (id 1) the UNP 190000001 and adds client 15 with UNP 290000002; the
    // program folder is the temporary directory, so proposed save paths start with dir.path().
    void SetUp() override
    {
        DbTest::SetUp();
        session.CurrentUserId = 1;
        session.CurrentUserName = QStringLiteral("Админ");
        session.ProgramFolder = dir.path() + u'/';
        db().execute(QStringLiteral("UPDATE klients SET unn=190000001, adres='г. Минск, ул. Своя, 1' WHERE id=1"));
        db().execute(QStringLiteral("INSERT INTO klients (id,type_client,fio,organization,unn,adres) "
                                    "VALUES (15,2,'Иванов','ООО Клиент',290000002,'г. Гродно')"));
        goods20 = goods("20");
        goods0 = goods("0");
    }
    // Inserts a waybill header with a single goods line at the given VAT rate and returns the id
    // of that line, which basket lines refer to.
    int goods(const char* nds)
    {
        const int w = int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn,date,id_klients) VALUES ('1','2024-01-10',1)")));
        return int(db().insert(QStringLiteral("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) "
                                              "VALUES (?,'т',100,1,?,0,1)"),
                               {w, QString::fromLatin1(nds)}));
    }
    // A fresh context per export, so a change to noVat or to the session is picked up by the next
    // call.
    EInvoiceContext ctx() { return EInvoiceContext{db(), ui, clock, session, session.ProgramFolder, noVat, Amount::fromInt(20)}; }
    QString path(const QString& name = QStringLiteral("out.xml")) const { return dir.filePath(name); }

    // The basket of the examples: 123, waybill АБ-1234567 of 05.03.2024, VAT layout.
    void basket123(const char* stoim = "51.95", int snds = 1, const char* ttn = "АБ-1234567")
    {
        // Stored total 51.95 is what the three lines below add up to with 20 % VAT on top: 12 +
        // 29.95 + 10.
        db().exec(QStringLiteral("INSERT INTO korzsp (id,name,date,stoim,datettn,ttn,id_klients,snds) "
                                 "VALUES (123,'к','2024-03-01',?,'2024-03-05',?,15,?)"),
                  {QString::fromLatin1(stoim), QString::fromUtf8(ttn), snds});
        // Lines are inserted out of name order on purpose; the file must list them as А, Б, В.
        // With snds 0 every line is stored at 0 %.
        line(123, goods20, "Б товар", "3", "8.32", snds ? "20" : "0");
        line(123, goods20, "А товар", "1", "10.00", snds ? "20" : "0");
        line(123, goods0, "В товар", "2.5", "4.00", "0");
    }
    void line(int basket, int goodsId, const char* name, const char* q, const char* price, const char* nds = "20")
    {
        db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena,nds) VALUES (?,?,?,?,?,?)"),
                  {basket, goodsId, QString::fromUtf8(name), QString::fromLatin1(q), QString::fromLatin1(price),
                   QString::fromLatin1(nds)});
    }
    // Order 7 of client 15, 12.03.2024: 12,00 × 3, 0,05 × 3 and 33,33 × 3 at 20 %.
    void order7(const char* stoim = "136.14")
    {
        // Stored total 136.14 is the gross sum 36 + 0.15 + 99.99 of the three works; they are
        // inserted out of name order.
        db().exec(QStringLiteral("INSERT INTO zakazi (id,datezak,stoim,id_klients,id_users) VALUES (7,'2024-03-12',?,15,1)"),
                  {QString::fromLatin1(stoim)});
        work(7, "Работа 1", 3, "12.00", "2024-03-10");
        work(7, "Работа 3", 3, "33.33", "2024-03-12");
        work(7, "Работа 2", 3, "0.05", "2024-03-11");
    }
    void work(int order, const char* name, int q, const char* price, const char* date, const char* nds = "20")
    {
        db().exec(QStringLiteral("INSERT INTO rabota (id_zak,id_klients,naim,kolvo,stoim,nds,date) VALUES (?,15,?,?,?,?,?)"),
                  {order, QString::fromUtf8(name), q, QString::fromLatin1(price), QString::fromLatin1(nds),
                   QString::fromLatin1(date)});
    }
    // Queues the answer to the question (aga, blank code) and then the save file name, in the
    // order the basket export asks for them, and runs the export.
    bool exportBasket(int id, const QString& file, const QString& blank = QStringLiteral("401951"), bool aga = true)
    {
        ui.answerQuestion(aga, blank);
        ui.answerSaveFile(file);
        EInvoiceContext c = ctx();
        return ExportBasketInvoice(c, id);
    }
    // Order export only queues the save file name; no question is answered for orders.
    bool exportOrder(int id, const QString& file)
    {
        ui.answerSaveFile(file);
        EInvoiceContext c = ctx();
        return ExportOrderInvoice(c, id);
    }
};

TEST_F(EInvoiceTest, BasketFileHoldsTheExampleFigures)
{
    basket123();
    ASSERT_TRUE(exportBasket(123, path()));
    if (qEnvironmentVariableIsSet("TORV_EINVOICE_SAMPLE"))
        QFile::copy(path(), qEnvironmentVariable("TORV_EINVOICE_SAMPLE"));
    // The proposed save path is documents/ in the program folder, named after the invoice number:
    // own UNP, year and the basket serial.
    EXPECT_TRUE(ui.log.contains(QStringLiteral("save: ") + dir.path()
                                + QStringLiteral("/documents/invoice-190000001-2024-0000000123.xml | "
                                                 "Электронные счета-фактуры (*.xml)")))
        << ui.log.join(u'\n').toStdString();
    EXPECT_EQ(ui.log.last(), QStringLiteral("notify: Torv - информация | Файл сохранён."));
    // The blank code typed in the question is recorded once, so the question is asked exactly
    // once.
    EXPECT_EQ(ui.questionInputs, QStringList{QStringLiteral("401951")});
    const ReadBack r = Read(FileBytes(path()));
    ExpectSoundFile(path(), r);
    EXPECT_EQ(r.root.value(QStringLiteral("sender")).toString(), QStringLiteral("190000001"));
    EXPECT_EQ(r.one(QStringLiteral("general/number")), QStringLiteral("190000001-2024-0000000123"));
    EXPECT_EQ(r.one(QStringLiteral("general/dateIssuance")), QStringLiteral("2024-03-20"));
    EXPECT_EQ(r.one(QStringLiteral("general/dateTransaction")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(r.one(QStringLiteral("provider/name")), QStringLiteral("Это ВЫ"));
    EXPECT_EQ(r.one(QStringLiteral("recipient/name")), QStringLiteral("ООО Клиент"));
    EXPECT_EQ(r.one(QStringLiteral("recipient/unp")), QStringLiteral("290000002"));
    EXPECT_EQ(r.one(QStringLiteral("deliveryCondition/contract/number")), QStringLiteral("123"));
    EXPECT_EQ(r.one(QStringLiteral("deliveryCondition/contract/date")), QStringLiteral("2024-03-01"));
    const QString doc = QStringLiteral("deliveryCondition/contract/documents/document/");
    EXPECT_EQ(r.one(doc + QStringLiteral("docType/code")), QStringLiteral("615"));
    EXPECT_EQ(r.one(doc + QStringLiteral("date")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(r.one(doc + QStringLiteral("blankCode")), QStringLiteral("401951"));
    EXPECT_EQ(r.one(doc + QStringLiteral("seria")), QStringLiteral("АБ"));
    EXPECT_EQ(r.one(doc + QStringLiteral("number")), QStringLiteral("1234567"));
    // Lines as the basket tab lists them (by name); net prices with VAT added on top.
    const QString item = QStringLiteral("roster/rosterItem/");
    EXPECT_EQ(r.all(item + QStringLiteral("number")), (QStringList{"1", "2", "3"}));
    // Names come out sorted, though inserted as Б, А, В.
    EXPECT_EQ(r.all(item + QStringLiteral("name")), (QStringList{"А товар", "Б товар", "В товар"}));
    EXPECT_EQ(r.all(item + QStringLiteral("count")), (QStringList{"1", "3", "2.5"}));
    EXPECT_EQ(r.all(item + QStringLiteral("price")), (QStringList{"10", "8.32", "4"}));
    // Cost is quantity × net price: 3 × 8.32 = 24.96 and 2.5 × 4 = 10; trailing zeros are dropped
    // from these figures.
    EXPECT_EQ(r.all(item + QStringLiteral("cost")), (QStringList{"10", "24.96", "10"}));
    EXPECT_EQ(r.all(item + QStringLiteral("vat/rate")), (QStringList{"20", "20", "0"}));
    EXPECT_EQ(r.all(item + QStringLiteral("vat/rateType")), (QStringList{"DECIMAL", "DECIMAL", "ZERO"}));
    // VAT of 20 % on top of the net cost: 24.96 × 0.2 = 4.992, written 4.99; the 0 % line carries
    // 0.
    EXPECT_EQ(r.all(item + QStringLiteral("vat/summaVat")), (QStringList{"2", "4.99", "0"}));
    EXPECT_EQ(r.all(item + QStringLiteral("costVat")), (QStringList{"12", "29.95", "10"}));
    EXPECT_EQ(r.all(item + QStringLiteral("summaExcise")), (QStringList{"0.00", "0.00", "0.00"}));
    EXPECT_EQ(r.all(item + QStringLiteral("units")), (QStringList{"796", "796", "796"}));
    // The file's total equals the stored basket total 51.95, which is what lets the export go
    // ahead.
    EXPECT_EQ(r.roster.value(QStringLiteral("totalCostVat")).toString(), QStringLiteral("51.95"));
}

TEST_F(EInvoiceTest, BlankCodeAnsweredNeIsEmptyAndTheBasketIsReadOnly)
{
    basket123();
    // Line count before the export, compared afterwards to show the export leaves the basket's
    // lines as they were.
    const int lines = db().scalar(QStringLiteral("SELECT COUNT(*) FROM korzina")).toInt();
    ASSERT_TRUE(exportBasket(123, path(), QStringLiteral("401951"), false));
    const ReadBack r = Read(FileBytes(path()));
    EXPECT_EQ(r.one(QStringLiteral("deliveryCondition/contract/documents/document/blankCode")), QString());
    // one() cannot tell an absent element from an empty one, so the raw bytes are checked for the
    // empty element itself.
    EXPECT_TRUE(FileBytes(path()).contains("<blankCode></blankCode>\r\n"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM korzina")).toInt(), lines);
}

TEST_F(EInvoiceTest, OrderWorksAreSplitPerLine)
{
    order7();
    ASSERT_TRUE(exportOrder(7, path()));
    EXPECT_TRUE(ui.log.contains(QStringLiteral("save: ") + dir.path()
                                + QStringLiteral("/documents/invoice-190000001-2024-1500000007.xml | "
                                                 "Электронные счета-фактуры (*.xml)")));
    const ReadBack r = Read(FileBytes(path()));
    ExpectSoundFile(path(), r);
    EXPECT_EQ(r.one(QStringLiteral("general/number")), QStringLiteral("190000001-2024-1500000007"));
    // For orders the contract and document number is the client id and order id joined by a
    // hyphen.
    EXPECT_EQ(r.one(QStringLiteral("deliveryCondition/contract/number")), QStringLiteral("15-7"));
    const QString doc = QStringLiteral("deliveryCondition/contract/documents/document/");
    EXPECT_EQ(r.one(doc + QStringLiteral("docType/code")), QStringLiteral("612"));
    EXPECT_EQ(r.one(doc + QStringLiteral("number")), QStringLiteral("15-7"));
    EXPECT_EQ(r.one(doc + QStringLiteral("blankCode")), QString());
    EXPECT_EQ(r.one(doc + QStringLiteral("seria")), QString());
    EXPECT_EQ(r.one(doc + QStringLiteral("date")), QStringLiteral("2024-03-12"));
    const QString item = QStringLiteral("roster/rosterItem/");
    EXPECT_EQ(r.all(item + QStringLiteral("name")), (QStringList{"Работа 1", "Работа 2", "Работа 3"}));
    // Prices are gross here and VAT is taken out of each line on its own: 99.99 / 1.2 = 83.325,
    // written 83.33 with 16.66 VAT; 0.15 / 1.2 = 0.125, written 0.13 with 0.02 VAT.
    EXPECT_EQ(r.all(item + QStringLiteral("cost")), (QStringList{"30", "0.13", "83.33"}));
    EXPECT_EQ(r.all(item + QStringLiteral("vat/summaVat")), (QStringList{"6", "0.02", "16.66"}));
    EXPECT_EQ(r.all(item + QStringLiteral("costVat")), (QStringList{"36", "0.15", "99.99"}));
    // Net unit price is the net cost over the quantity: 83.33 / 3 gives 27.78 and 0.13 / 3 gives
    // 0.04.
    EXPECT_EQ(r.all(item + QStringLiteral("price")), (QStringList{"10", "0.04", "27.78"}));
    // The per-line split must still add up to the stored gross total 136.14.
    EXPECT_EQ(r.roster.value(QStringLiteral("totalCostVat")).toString(), QStringLiteral("136.14"));
}

TEST_F(EInvoiceTest, HostileTextsStayValidAndReadBack)
{
    // Quotes, ampersand and angle brackets must be escaped in the file and come back unchanged
    // when read.
    const QString org = QStringLiteral("ООО \"Рога & Копыта\" <опт>");
    db().execute(QStringLiteral("UPDATE klients SET organization=?, adres=? WHERE id=15"),
                 {org, QStringLiteral("ул. О'Нила, 5\\6")});
    // The control character must be left out of the file while the "]]>" sequence survives as
    // text.
    db().execute(QStringLiteral("UPDATE klients SET fio=? WHERE id=1"), {QStringLiteral("ИП \x01Своя]]>")});
    basket123("51.95", 1, "<Б-1234567");
    db().execute(QStringLiteral("UPDATE korzina SET naim=? WHERE naim='А товар'"), {QStringLiteral("А & <товар> 'x'\x02")});
    ASSERT_TRUE(exportBasket(123, path(), QStringLiteral("40&1<")));
    const ReadBack r = Read(FileBytes(path()));
    ExpectSoundFile(path(), r);
    EXPECT_EQ(r.one(QStringLiteral("recipient/name")), org);
    EXPECT_EQ(r.one(QStringLiteral("recipient/address")), QStringLiteral("ул. О'Нила, 5\\6"));
    // Read back without the \x01, which is dropped.
    EXPECT_EQ(r.one(QStringLiteral("provider/name")), QStringLiteral("ИП Своя]]>"));
    // The series is the part of the waybill before the hyphen, here "<Б" from "<Б-1234567".
    EXPECT_EQ(r.one(QStringLiteral("deliveryCondition/contract/documents/document/seria")), QStringLiteral("<Б"));
    EXPECT_EQ(r.one(QStringLiteral("deliveryCondition/contract/documents/document/blankCode")), QStringLiteral("40&1<"));
    EXPECT_EQ(r.one(QStringLiteral("roster/rosterItem/name")), QStringLiteral("А & <товар> 'x'"));
}

TEST_F(EInvoiceTest, PlainLayoutAsksBeforeDeclaringZeroAndNoVatOptionSkipsTheQuestion)
{
    // Plain layout: gross prices, the stored total their plain sum.
    basket123("44.96", 0);
    // Declining the question aborts the export with false and no file, with the save dialog never
    // reached.
    ui.answerYesNo(false);
    EInvoiceContext c = ctx();
    EXPECT_FALSE(ExportBasketInvoice(c, 123));
    EXPECT_FALSE(QFile::exists(path()));
    // The single yes/no answer was consumed and nothing else was queued, so no other dialog was
    // expected.
    EXPECT_TRUE(ui.allAnswersUsed());

    ui.answerYesNo(true);
    ASSERT_TRUE(exportBasket(123, path()));
    ReadBack r = Read(FileBytes(path()));
    ExpectSoundFile(path(), r);
    EXPECT_EQ(r.all(QStringLiteral("roster/rosterItem/vat/rateType")), (QStringList{"ZERO", "ZERO", "ZERO"}));
    // Plain layout: gross prices are taken as net costs and the lines are declared at 0 %, so
    // their plain sum 44.96 matches the stored total.
    EXPECT_EQ(r.all(QStringLiteral("roster/rosterItem/cost")), (QStringList{"10", "24.96", "10"}));

    noVat = true;
    // Log position before the no-VAT export; only entries after it are searched for a yes/no
    // question.
    const int asked = int(ui.log.size());
    ASSERT_TRUE(exportBasket(123, path(QStringLiteral("novat.xml"))));
    for (int i = asked; i < ui.log.size(); ++i)
        EXPECT_FALSE(ui.log[i].startsWith(QStringLiteral("yesno:")));
    r = Read(FileBytes(path(QStringLiteral("novat.xml"))));
    ExpectSoundFile(path(QStringLiteral("novat.xml")), r);
    // With the option set the plain-layout lines are marked NO_VAT instead of ZERO, and no yes/no
    // question is logged.
    EXPECT_EQ(r.all(QStringLiteral("roster/rosterItem/vat/rateType")), (QStringList{"NO_VAT", "NO_VAT", "NO_VAT"}));
}

TEST_F(EInvoiceTest, NoVatOptionKeepsRatedLinesDecimal)
{
    basket123();
    noVat = true;
    ASSERT_TRUE(exportBasket(123, path()));
    const ReadBack r = Read(FileBytes(path()));
    ExpectSoundFile(path(), r);
    // Only the line stored at 0 % becomes NO_VAT; the 20 % lines stay DECIMAL.
    EXPECT_EQ(r.all(QStringLiteral("roster/rosterItem/vat/rateType")), (QStringList{"DECIMAL", "DECIMAL", "NO_VAT"}));
}

// Every refusal shows its reason, writes nothing and leaves a file already at the path alone.
TEST_F(EInvoiceTest, RefusalsWriteNothing)
{
    struct Case {
        const char* what;
        std::function<void(EInvoiceTest&)> prepare;
        bool order;
        QString message;
        bool dialogs; // the questions and the save dialog come before the refusal
    };
    // Each case prepares the database, names the exporter, and gives the logged message expected
    // for the refusal.
    const QList<Case> cases = {
        {"6-character waybill", [](EInvoiceTest& t) { t.basket123("51.95", 1, "А-1234"); }, false,
         QStringLiteral("info: Сперва укажите серию, номер и дату накладной"), false},
        {"NULL waybill date",
         [](EInvoiceTest& t) {
             t.basket123();
             t.db().execute(QStringLiteral("UPDATE korzsp SET datettn=NULL"));
         },
         false, QStringLiteral("info: Сперва укажите серию, номер и дату накладной"), false},
        {"own UNP 0",
         [](EInvoiceTest& t) {
             t.basket123();
             t.db().execute(QStringLiteral("UPDATE klients SET unn=0 WHERE id=1"));
         },
         false, QStringLiteral("error: УНП своей фирмы (0) должен состоять из 9 цифр"), false},
        {"own UNP of 8 digits",
         [](EInvoiceTest& t) {
             t.basket123();
             t.db().execute(QStringLiteral("UPDATE klients SET unn=19000000 WHERE id=1"));
         },
         false, QStringLiteral("error: УНП своей фирмы (19000000) должен состоять из 9 цифр"), false},
        {"client UNP 0",
         [](EInvoiceTest& t) {
             t.basket123();
             t.db().execute(QStringLiteral("UPDATE klients SET unn=0 WHERE id=15"));
         },
         false, QStringLiteral("error: УНП клиента «ООО Клиент» (0) должен состоять из 9 цифр"), false},
        {"only zero quantities",
         [](EInvoiceTest& t) {
             t.basket123("0");
             t.db().execute(QStringLiteral("UPDATE korzina SET kolvo=0"));
         },
         false, QStringLiteral("error: Нет строк с количеством больше нуля"), true},
        {"stale stored total", [](EInvoiceTest& t) { t.basket123("52.00"); }, false,
         QStringLiteral("error: Сумма строк счёта-фактуры (51,95) не совпадает с сохранённой суммой документа (52,00)"), true},
        {"negative quantity",
         [](EInvoiceTest& t) {
             t.basket123();
             t.db().execute(QStringLiteral("UPDATE korzina SET kolvo=-1 WHERE naim='Б товар'"));
         },
         false, QStringLiteral("error: Строка 2 «Б товар»: отрицательное количество, цена или ставка НДС"), true},
        {"client 12345, order 678901",
         [](EInvoiceTest& t) {
             t.db().execute(QStringLiteral("INSERT INTO klients (id,type_client,fio,organization,unn) "
                                           "VALUES (12345,2,'К','К',290000003)"));
             t.db().execute(QStringLiteral("INSERT INTO zakazi (id,datezak,stoim,id_klients,id_users) "
                                           "VALUES (678901,'2024-03-12',1,12345,1)"));
         },
         true, QStringLiteral("error: Номер клиента 12345 и номер заказа 678901 вместе длиннее 10 цифр: номер ЭСчФ не составить"),
         false},
        {"colliding serials",
         [](EInvoiceTest& t) {
             t.db().execute(QStringLiteral("INSERT INTO klients (id,type_client,fio,organization,unn) "
                                           "VALUES (1,2,'x','x',1) ON DUPLICATE KEY UPDATE id=id"));
             t.db().execute(QStringLiteral("INSERT INTO klients (id,type_client,fio,organization,unn) "
                                           "VALUES (10001,2,'К','К',290000003)"));
             t.db().execute(QStringLiteral("INSERT INTO zakazi (id,datezak,stoim,id_klients,id_users) "
                                           "VALUES (100023,'2024-01-12',1.20,1,1),(23,'2024-03-12',1.20,10001,1)"));
             t.work(23, "Р", 1, "1.20", "2024-03-12");
         },
         true, QStringLiteral("error: Номер ЭСчФ 1000100023 совпадает с номером заказа 100023 клиента 1 того же года"),
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Rebuilds the database and fixture state so one case's rows cannot affect the next.
        TearDown();
        SetUp();
        k.prepare(*this);
        const QString file = path();
        {
            // An existing file at the target path; after the refusal it must still hold exactly
            // "old".
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        bool written = false;
        if (k.order) {
            // Picks the order under test: 678901 in the length case and 23 in the collision case,
            // skipping the colliding order 100023.
            const int id = db().scalar(QStringLiteral("SELECT MAX(id) FROM zakazi WHERE id<>100023")).toInt();
            // When dialogs is false nothing is queued, so the refusal is expected before any
            // question or save dialog; allAnswersUsed then checks that every queued answer was
            // consumed.
            if (k.dialogs) {
                written = exportOrder(id, file);
            } else {
                EInvoiceContext c = ctx();
                written = ExportOrderInvoice(c, id);
            }
        } else if (k.dialogs) {
            written = exportBasket(123, file);
        } else {
            EInvoiceContext c = ctx();
            written = ExportBasketInvoice(c, 123);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(ui.log.contains(k.message)) << ui.log.join(u'\n').toStdString();
        EXPECT_EQ(FileBytes(file), QByteArray("old"));
        EXPECT_TRUE(ui.allAnswersUsed());
    }
}

TEST_F(EInvoiceTest, SaveDialogRaceGivesOneWholeState)
{
    basket123();
    // A second connection whose transaction commits while the first side's save dialog is open.
    std::unique_ptr<Database> other = openSecondConnection();
    // Removes the Б and В lines and sets the stored total to the remaining line's gross 12.00, all
    // in one commit.
    ui.whileSaving = [&] {
        Transaction tx(*other);
        other->execute(QStringLiteral("DELETE FROM korzina WHERE id_korzsp=123 AND naim<>'А товар'"));
        other->execute(QStringLiteral("UPDATE korzsp SET stoim=12.00 WHERE id=123"));
        tx.commit();
    };
    ASSERT_TRUE(exportBasket(123, path()));
    const ReadBack r = Read(FileBytes(path()));
    ExpectSoundFile(path(), r);
    EXPECT_EQ(r.all(QStringLiteral("roster/rosterItem/name")), QStringList{QStringLiteral("А товар")});
    // The file shows the committed state in full, only А товар at 12, never old lines with the new
    // total or the reverse.
    EXPECT_EQ(r.roster.value(QStringLiteral("totalCostVat")).toString(), QStringLiteral("12"));
}

TEST_F(EInvoiceTest, TorvctlWritesTheSameFilesAndRefusesWithTheReason)
{
    basket123();
    order7();
    struct Case {
        QStringList args;
        // Exit codes: 0 written, 1 refused with a reason, 2 a usage error for missing, malformed
        // or conflicting arguments.
        int rc;
        QString err;
        QString number;
    };
    const QList<Case> cases = {
        {{"--basket", "123", "--out", path("b.xml"), "--blank-code", "401951"}, 0, {}, "190000001-2024-0000000123"},
        {{"--order", "7", "--out", path("o.xml")}, 0, {}, "190000001-2024-1500000007"},
        {{"--basket", "124", "--out", path("x.xml")}, 1, "Корзина 124 не найдена", {}},
        {{"--basket", "123"}, 2, "Использование: torvctl einvoice", {}},
        {{"--basket", "x", "--out", path("x.xml")}, 2, "Использование: torvctl einvoice", {}},
        {{"--basket", "123", "--order", "7", "--out", path("x.xml")}, 2, "Использование: torvctl einvoice", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(u' ').toStdString());
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        EXPECT_EQ(CtlEInvoice(db(), clock, false, Amount::fromInt(20), k.args, out, err), k.rc);
        out.flush();
        err.flush();
        EXPECT_TRUE(errText.startsWith(k.err)) << errText.toStdString();
        // Without --out, indexOf gives -1 and this reads the first argument; the value is only
        // used when rc is 0, and only cases with --out reach that.
        const QString file = k.args.value(k.args.indexOf(QStringLiteral("--out")) + 1);
        if (k.rc != 0) {
            // Every failing case that names a file uses x.xml, so its absence shows no failing run
            // wrote anything.
            EXPECT_FALSE(QFile::exists(path("x.xml")));
            continue;
        }
        EXPECT_TRUE(outText.startsWith(QStringLiteral("Файл сохранён: ") + file)) << outText.toStdString();
        const ReadBack r = Read(FileBytes(file));
        ExpectSoundFile(file, r);
        EXPECT_EQ(r.one(QStringLiteral("general/number")), k.number);
    }
    // The plain-layout question is not asked: the basket is declared at 0 %.
    db().execute(QStringLiteral("UPDATE korzsp SET snds=0, stoim=44.96 WHERE id=123"));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // Through the command line the plain-layout basket goes out at 0 % without any question, and
    // with no --blank-code given the blank code stays empty.
    EXPECT_EQ(CtlEInvoice(db(), clock, false, Amount::fromInt(20), {"--basket", "123", "--out", path("p.xml")}, out, err), 0);
    EXPECT_EQ(Read(FileBytes(path("p.xml"))).all(QStringLiteral("roster/rosterItem/vat/rateType")),
              (QStringList{"ZERO", "ZERO", "ZERO"}));
    EXPECT_EQ(Read(FileBytes(path("p.xml"))).one(QStringLiteral("deliveryCondition/contract/documents/document/blankCode")),
              QString());
    // The loader's own checks refuse for scripts too.
    db().execute(QStringLiteral("UPDATE klients SET unn=0 WHERE id=1"));
    // errText is cleared so the next message can be compared whole, ending in a newline.
    errText.clear();
    EXPECT_EQ(CtlEInvoice(db(), clock, false, Amount::fromInt(20), {"--basket", "123", "--out", path("u.xml")}, out, err), 1);
    err.flush();
    // Same message as the interactive refusal, without the "error: " prefix the scripted log adds.
    EXPECT_EQ(errText, QStringLiteral("УНП своей фирмы (0) должен состоять из 9 цифр\n"));
    EXPECT_FALSE(QFile::exists(path("u.xml")));
}

TEST(EInvoiceXml, ValidatorRefusesABrokenDocumentAndNothingIsWritten)
{
    EInvoice inv;
    // One character short of a valid number, so the schema check must name the number field.
    inv.number = QStringLiteral("190000001-2024-000000012"); // 24 characters
    inv.provider = {190000001, QStringLiteral("Я"), QStringLiteral("А")};
    inv.recipient = {290000002, QStringLiteral("Он"), QStringLiteral("Б")};
    inv.dateIssuance = inv.dateTransaction = inv.contractDate = inv.documentDate = QDate(2024, 3, 5);
    inv.documentNumber = QStringLiteral("1");
    EInvoiceItem item;
    item.name = QStringLiteral("т");
    item.count = item.price = item.cost = Amount::fromInt(1);
    inv.items = {item};
    const QByteArray xml = BuildEInvoiceXml(inv);
    const QString complaint = ValidateEInvoiceXml(xml);
    EXPECT_TRUE(complaint.contains(QStringLiteral("number"))) << complaint.toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.xml"));
    const QString error = SaveEInvoice(inv, file);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл не соответствует схеме портала ЭСчФ: ")) && error.contains(complaint))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // Adding the missing character makes the invoice valid; SaveEInvoice then returns an empty
    // string and the file appears.
    inv.number += u'3';
    EXPECT_EQ(SaveEInvoice(inv, file), QString());
    EXPECT_TRUE(QFile::exists(file));
}

TEST(EInvoiceXml, OrderSerials)
{
    struct Case {
        int client, order;
        std::optional<QString> serial;
    };
    // Serial is the client id followed by the order id zero-padded to ten digits in all: 15 and 7
    // give 1500000007. Different pairs can meet, as 1/100023 and 10001/23 do, and 12345 with
    // 678901 needs 11 digits and gets no serial.
    const Case cases[] = {
        {15, 7, QStringLiteral("1500000007")},
        {1, 100023, QStringLiteral("1000100023")},
        {10001, 23, QStringLiteral("1000100023")},
        {12345, 67890, QStringLiteral("1234567890")},
        {12345, 678901, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderInvoiceSerial(c.client, c.order), c.serial) << c.client << ' ' << c.order;
    // Basket serials are the basket id zero-padded to ten digits.
    EXPECT_EQ(BasketInvoiceSerial(123), QStringLiteral("0000000123"));
}

} // namespace
