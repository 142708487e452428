/*
 * Runs the document routines against a test database and the shipped templates, which are copied
 * into a temporary program folder, and checks what they produce. Most tests read the resulting
 * .docx back as paragraph and cell lines and compare them with hand-checked golden text files.
 * Others check single cells, file names, the questions asked through the scripted interaction and
 * the messages shown. Setup runs in order: the database first, then the templates, the session and
 * the two client rows every document reads. A clock fixed at 10:30 on 20 May 2024 keeps dates and
 * file names stable, and a final test converts every produced file with an office suite.
 */
#include "docx_fixture.h"

#include "core/clock.h"
#include "core/session.h"
#include "documents/doc_tags.h"
#include "documents/doc_texts.h"
#include "documents/documents.h"
#include "documents/docx.h"
#include "documents/template_contracts.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "update/template_set.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Fixed so that documents dated today, and file-name stamps such as 20240520-103000, stay the same
// on every run.
const QDate Today(2024, 5, 20);

class DocumentsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(home.isValid());
        // The templates are copies, so tests may delete or overwrite them without touching the
        // source tree.
        QDir().mkpath(home.filePath(QStringLiteral("shab")));
        for (const TemplateInfo& t : ProgramTemplates())
            QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/shab/") + t.name, home.filePath(QStringLiteral("shab/") + t.name));
        session.CurrentUserId = 2;
        session.CurrentUserName = QStringLiteral("seller");
        session.CurrentUserGroup = GroupSeller;
        // Templates are read from this folder's shab subfolder, and produced files land in its
        // documents subfolder.
        session.ProgramFolder = home.path() + QLatin1Char('/');
        // Client 1 supplies the business's own requisites (the rekviz tags), and client 2 is the
        // buyer every basket defaults to. The texts carry quotes, an ampersand, angle brackets and
        // guillemets, so the golden files show that these characters survive into the documents.
        db().execute(QStringLiteral("DELETE FROM klients"));
        db().execute(QStringLiteral(
            "INSERT INTO klients (id, type_client, fio, sex, doljn, organization, rashet, unn, bic, okpo, adres, phone, bank, naosnovanii) "
            "VALUES (1, 2, 'Иванов Иван Иванович', 1, 'Директор', 'ООО \"Торв & К\"', 'BY00ALFA30120000000000000000', 190000001, "
            "'ALFABY2X', '300000001', 'г. Минск, ул. Лесная, 1', '+375 17 200-00-00', 'ЗАО «Альфа-Банк»', 'устава')"));
        db().execute(QStringLiteral(
            "INSERT INTO klients (id, type_client, fio, sex, doljn, organization, rashet, unn, bic, okpo, adres, phone, bank, naosnovanii) "
            "VALUES (2, 2, 'Петрова Анна Сергеевна', 0, 'Главный бухгалтер', 'ЧУП <Покупатель>', 'BY11BPSB30120000000000000000', 191111111, "
            "'BPSBBY2X', '300000002', 'г. Гомель, пр. Победы, 7', '+375 232 00-00-00', 'ОАО «БПС-Сбербанк»', 'доверенности')"));
    }

    DocumentContext context()
    {
        return DocumentContext{db(), ui, clock, session, session.ProgramFolder, true, true};
    }

    int basket(int status, const QDate& date, int snds, int client = 2)
    {
        // Inserts only the basket header, with no lines, and returns the new id; client 2 is the
        // default buyer.
        return int(db().insert(QStringLiteral("INSERT INTO korzsp (name, date, status, snds, id_klients, stoim) VALUES ('k', ?, ?, ?, ?, 0)"),
                               {date, status, snds, client}));
    }
    void line(int basketId, int id, const QString& naim, const char* qty, const char* price, const char* nds,
              const QString& serial = {}, const QString& garant = {})
    {
        // Quantity, price and rate arrive as Latin-1 text and are bound exactly as given.
        db().execute(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, serial, kolvo, cena, nds, garant) VALUES (?,?,?,?,?,?,?,?)"),
                     {basketId, id, naim, serial, QString::fromLatin1(qty), QString::fromLatin1(price), QString::fromLatin1(nds), garant});
    }
    // The standard basket: 33.33 × 3 at 20 %, a line without goods, an empty line.
    int standardBasket(int status, const QDate& date, int snds)
    {
        // Only two of the three lines reach the goods table: the delivery line has goods id 0, and
        // the nameless line is dropped.
        const int id = basket(status, date, snds);
        line(id, 5, QStringLiteral("Кабель UTP \"5e\""), "3", "33.33", "20", QStringLiteral("SN-1"), QStringLiteral("12 мес."));
        line(id, 0, QStringLiteral("Доставка"), "1", "10", "20");
        line(id, 7, QStringLiteral(""), "1", "1", "20");
        return id;
    }

    QStringList documentsOnDisk() const
    {
        return QDir(home.filePath(QStringLiteral("documents"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Compares the produced document's paragraphs and cells with a hand-checked file.
    void expectGolden(const QString& file, const QString& golden)
    {
        // An empty file name means the routine failed, and the interaction log says why.
        ASSERT_FALSE(file.isEmpty()) << ui.log.join(QLatin1Char('\n')).toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = DocxDocument::fromBytes(f.readAll(), file).bodyLines();
        const QString actual = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const QString path = QStringLiteral(TORV_SOURCE_DIR "/tests/documents/golden/") + golden + QStringLiteral(".txt");
        // With TORV_WRITE_GOLDEN set, the expected file is first overwritten with the actual text.
        // The comparison then passes, so the change has to be reviewed in the golden file itself.
        if (qEnvironmentVariableIsSet("TORV_WRITE_GOLDEN")) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual.toUtf8());
        }
        QFile g(path);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList expected = QString::fromUtf8(g.readAll()).split(QLatin1Char('\n'));
        const QStringList got = actual.split(QLatin1Char('\n'));
        // The loop runs to the longer of the two lists, and QStringList::value gives an empty
        // string past the end. Missing or extra lines therefore fail with their line number.
        for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i)
            EXPECT_EQ(got.value(i).toStdString(), expected.value(i).toStdString()) << golden.toStdString() << " line " << i + 1;
    }

    // Removed together with the fixture, taking the program folder and every produced file with
    // it.
    QTemporaryDir home;
    Session session;
    // Records notifications, messages and opened files, and hands out queued answers to questions.
    // allAnswersUsed confirms that no queued answer was left over.
    ScriptedInteraction ui;
    FixedClock clock{QDateTime(Today, QTime(10, 30, 0))};
};

TEST_F(DocumentsTest, InvoiceWithVatGolden)
{
    // A status 2 basket dated today asks nothing. The file is opened once and is named after the
    // template, the basket id and the fixed clock.
    const int id = standardBasket(2, Today, 1);
    DocumentContext ctx = context();
    const QString file = PrintBasketInvoice(ctx, LoadBasketDoc(db(), id), QStringLiteral("shetfactura.docx"));
    expectGolden(file, QStringLiteral("invoice_vat"));
    EXPECT_TRUE(ui.allAnswersUsed());
    EXPECT_EQ(ui.opened, QStringList{file});
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("shetfactura_%1_20240520-103000").arg(id)));
}

TEST_F(DocumentsTest, WaybillOfPlainBasketUnderVatGolden)
{
    // The basket was made without VAT: its columns say so whatever the business does now.
    const int id = standardBasket(1, Today, 0);
    DocumentContext ctx = context();
    expectGolden(PrintBasketWaybill(ctx, LoadBasketDoc(db(), id), QStringLiteral("tnk.docx")), QStringLiteral("tn2_plain"));
}

TEST_F(DocumentsTest, WaybillNamesCarryIdsUnlessSwitchedOff)
{
    // BasketGoods prefixes a goods line's name with "#id" unless notIdCheck is set; the delivery
    // line, with id 0, gets no prefix here.
    const int id = standardBasket(1, Today, 1);
    BasketDoc b = LoadBasketDoc(db(), id);
    GoodsTable goods = BasketGoods(b, true);
    ASSERT_EQ(goods.rows.size(), 2);
    EXPECT_EQ(goods.rows.at(0).name, QStringLiteral("#5 Кабель UTP \"5e\""));
    EXPECT_EQ(goods.rows.at(1).name, QStringLiteral("Доставка"));
    b.notIdCheck = true;
    EXPECT_EQ(BasketGoods(b, true).rows.at(0).name, QStringLiteral("Кабель UTP \"5e\""));
    // The waybill date is used only when one is stored.
    db().execute(QStringLiteral("UPDATE korzsp SET ttn='ТН 123456', datettn=NULL WHERE id=?"), {id});
    DocumentContext ctx = context();
    expectGolden(PrintBasketWaybill(ctx, LoadBasketDoc(db(), id), QStringLiteral("ttnk.docx")), QStringLiteral("ttn1_vat"));
}

TEST_F(DocumentsTest, OrderWorksTakeVatOutOfTheGross)
{
    OrderDoc order;
    order.withVat = true;
    // 3 × 33.33 = 99.99 includes VAT. The tax is 99.99 × 20 / 120 = 16.665, printed as 16,66; the
    // net sum is 99.99 − 16.66 = 83.33, and the unit price 83.33 / 3 = 27.776… shows as 27,78. The
    // rate is padded to four characters.
    order.lines = {{QStringLiteral("Настройка"), Amount::fromInt(3), *Amount::parse(u"33.33"), Amount::fromInt(20)}};
    const GoodsTable t = OrderGoods(order);
    EXPECT_EQ(t.rows.at(0).sum, QStringLiteral("83,33"));
    EXPECT_EQ(t.rows.at(0).vat, QStringLiteral("16,66"));
    EXPECT_EQ(t.rows.at(0).total, QStringLiteral("99,99"));
    EXPECT_EQ(t.rows.at(0).price, QStringLiteral("27,78"));
    EXPECT_EQ(t.rows.at(0).rate, QStringLiteral("  20"));
    order.withVat = false;
    // Without VAT the gross becomes the sum, and both the rate column and the VAT tag read "Без
    // НДС", while the total VAT text is a dash.
    const GoodsTable plain = OrderGoods(order);
    EXPECT_EQ(plain.rows.at(0).sum, QStringLiteral("99,99"));
    EXPECT_EQ(plain.rows.at(0).rate, QStringLiteral("Без НДС"));
    EXPECT_EQ(plain.vatText(), QStringLiteral(" - "));
    EXPECT_EQ(plain.vatTag(false), QStringLiteral("Без НДС"));
}

TEST_F(DocumentsTest, OrderContractListsItsServices)
{
    // rabota is emptied before each case, so the contract lists exactly that case's services:
    // none, one, or two with an ampersand in a name.
    const int order = int(db().insert(QStringLiteral("INSERT INTO zakazi (datezak, stoim, id_klients, id_users, status) VALUES ('2024-05-02', 99.99, 2, 1, 1)")));
    DocumentContext ctx = context();
    struct Case {
        QStringList services;
        QString golden;
    };
    const QList<Case> cases = {{{}, QStringLiteral("contract_0")},
                               {{QStringLiteral("Настройка")}, QStringLiteral("contract_1")},
                               {{QStringLiteral("Настройка"), QStringLiteral("Монтаж & наладка")}, QStringLiteral("contract_2")}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM rabota"));
        for (const QString& s : c.services)
            db().execute(QStringLiteral("INSERT INTO rabota (id_zak, id_klients, naim, kolvo, stoim, nds, date) VALUES (?, 2, ?, 1, 10, 20, '2024-05-02')"),
                         {order, s});
        expectGolden(PrintOrderContract(ctx, LoadOrderDoc(db(), order, true), false), c.golden);
    }
}

TEST_F(DocumentsTest, OrderInvoiceAndWaybillOnlyForLegalEntities)
{
    const int order = int(db().insert(QStringLiteral("INSERT INTO zakazi (datezak, stoim, id_klients, id_users, status) VALUES ('2024-05-02', 99.99, 2, 1, 1)")));
    // Uses the same figures as the order goods test: 3 × 33.33 at 20 %.
    db().execute(QStringLiteral("INSERT INTO rabota (id_zak, id_klients, naim, kolvo, stoim, nds, date) VALUES (?, 2, 'Настройка', 3, 33.33, 20, '2024-05-02')"), {order});
    DocumentContext ctx = context();
    expectGolden(PrintOrderInvoice(ctx, LoadOrderDoc(db(), order, true), false), QStringLiteral("order_invoice"));
    // Client type 1 is not a legal entity, so the order waybill is refused with a notice and no
    // file.
    db().execute(QStringLiteral("UPDATE klients SET type_client=1 WHERE id=2"));
    EXPECT_TRUE(PrintOrderWaybill(ctx, LoadOrderDoc(db(), order, true)).isEmpty());
    EXPECT_TRUE(ui.log.contains(QStringLiteral("notify: Torv - информация | Только для заказа юридических лиц")));
}

TEST_F(DocumentsTest, FreshTagsPerDocument)
{
    // With client 2 the klient tags describe the buyer, while the rekviz tags, such as the
    // genitive name, come from client 1.
    const DocTags withClient = FillDocTags(db(), 2);
    EXPECT_EQ(GetDocTag(withClient, QStringLiteral("{klient_org}")), QStringLiteral("ЧУП <Покупатель>"));
    EXPECT_EQ(GetDocTag(withClient, QStringLiteral("{rekviz_fio_rodit}")), QStringLiteral("Иванова Ивана Ивановича"));
    const DocTags none = FillDocTags(db(), 0);
    // With no client the first eleven tag values are empty, yet the business's requisites are
    // still filled.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(none.pairs.at(i).second.isEmpty()) << i;
    EXPECT_EQ(GetDocTag(none, QStringLiteral("{rekviz_unp}")), QStringLiteral("190000001"));
    DocTags t = none;
    // Setting an unknown tag adds nothing, and reading it back gives empty text.
    SetDocTag(t, QStringLiteral("{nope}"), QStringLiteral("x"));
    EXPECT_EQ(t.pairs, none.pairs);
    EXPECT_TRUE(GetDocTag(t, QStringLiteral("{nope}")).isEmpty());
    // The month is genitive and capitalised; passing false leaves off the year suffix.
    EXPECT_EQ(DocDate(QDate(2024, 1, 5)), QStringLiteral("«5» Января 2024 г."));
    EXPECT_EQ(DocDate(QDate(2024, 1, 5), false), QStringLiteral("«5» Января 2024"));
}

TEST_F(DocumentsTest, ThirdReturnOfTheYearIsCashOrderThree)
{
    // One row per day and section: the two returns of 5 March are in rows of two sections.
    auto row = [&](const char* date, const char* vozvrat, int section = 1) {
        return int(db().insert(QStringLiteral("INSERT INTO kkassira (kkdate, kksekc, nakonrab, vozvrat) VALUES (?, ?, 0, ?)"),
                               {QString::fromLatin1(date), section, QString::fromLatin1(vozvrat)}));
    };
    row("2023-12-30", "4");
    row("2024-01-10", "5");
    row("2024-02-01", "0");
    row("2024-03-05", "7");
    const int third = row("2024-03-05", "1234.5", 2);
    row("2024-03-01", "0");
    // Among the 2024 rows with a nonzero return, the new row is the third. The December 2023 row
    // belongs to another year, and the zero rows are not counted.
    EXPECT_EQ(CashOrderNumber(db(), third), 3);
    DocumentContext ctx = context();
    expectGolden(PrintCashOrder(ctx, third), QStringLiteral("rko_3"));
}

TEST_F(DocumentsTest, InvoiceQuestions)
{
    DocumentContext ctx = context();
    // Status 2 dated today: nothing to ask.
    const int today = standardBasket(2, Today, 1);
    EXPECT_FALSE(PrintBasketInvoice(ctx, LoadBasketDoc(db(), today), QStringLiteral("dogovor3.docx")).isEmpty());
    EXPECT_TRUE(ui.allAnswersUsed());

    // Status 1 dated earlier: both questions; Yes to both re-dates and sets status 2.
    const int earlier = standardBasket(1, QDate(2024, 5, 2), 1);
    // Queued answers are used in order; allAnswersUsed then shows that both questions were asked.
    ui.answerYesNo(true);
    ui.answerYesNo(true);
    EXPECT_FALSE(PrintBasketInvoice(ctx, LoadBasketDoc(db(), earlier), QStringLiteral("shetfactura.docx")).isEmpty());
    EXPECT_TRUE(ui.allAnswersUsed());
    QSqlQuery q = db().exec(QStringLiteral("SELECT date, status FROM korzsp WHERE id=?"), {earlier});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDate(), Today);
    EXPECT_EQ(q.value(1).toInt(), 2);

    // Another workstation closes the basket meanwhile: it stays closed and undated.
    const int raced = standardBasket(1, QDate(2024, 5, 2), 1);
    // Loaded before the second connection closes the basket, so the document's copy still says
    // status 1 when the questions are answered.
    const BasketDoc stale = LoadBasketDoc(db(), raced);
    auto other = openSecondConnection();
    other->execute(QStringLiteral("UPDATE korzsp SET status=3 WHERE id=?"), {raced});
    ui.answerYesNo(true);
    ui.answerYesNo(true);
    PrintBasketInvoice(ctx, stale, QStringLiteral("shetfactura.docx"));
    QSqlQuery r = db().exec(QStringLiteral("SELECT date, status FROM korzsp WHERE id=?"), {raced});
    ASSERT_TRUE(r.next());
    // Despite both yes answers, the row keeps its old date and status 3, and the closed-meanwhile
    // message is shown twice.
    EXPECT_EQ(r.value(0).toDate(), QDate(2024, 5, 2));
    EXPECT_EQ(r.value(1).toInt(), 3);
    EXPECT_EQ(ui.messages().filter(DocTexts::BasketClosedMeanwhile.arg(raced)).size(), 2);
}

TEST_F(DocumentsTest, BrokenTemplatesGiveAMessageAndNoFile)
{
    const int id = standardBasket(2, Today, 1);
    DocumentContext ctx = context();
    const QString shab = home.filePath(QStringLiteral("shab/"));
    struct Case {
        std::function<void()> breakIt;
        QString expected;
    };
    // Each case starts from the state the previous one left. The template is first missing, then a
    // truncated file that only begins with a zip signature, then a valid document that lacks table
    // 3.
    const QList<Case> cases = {
        {[&] { QFile::remove(shab + QStringLiteral("shetfactura.docx")); }, QStringLiteral("shetfactura.docx")},
        {[&] {
             QFile f(shab + QStringLiteral("shetfactura.docx"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("PK\x03\x04 broken");
         },
         QStringLiteral("повреждён")},
        {[&] {
             QFile::remove(shab + QStringLiteral("shetfactura.docx"));
             QFile::copy(shab + QStringLiteral("rko.docx"), shab + QStringLiteral("shetfactura.docx"));
         },
         QStringLiteral("нет таблицы 3")},
    };
    for (const Case& c : cases) {
        c.breakIt();
        // The log is cleared so each case counts only its own message. No file may be returned,
        // written to the documents folder or opened.
        ui.log.clear();
        EXPECT_TRUE(PrintBasketInvoice(ctx, LoadBasketDoc(db(), id), QStringLiteral("shetfactura.docx")).isEmpty());
        EXPECT_EQ(ui.messages().filter(c.expected).size(), 1) << ui.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(documentsOnDisk().isEmpty()) << documentsOnDisk().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(ui.opened.isEmpty());
    }
}

TEST_F(DocumentsTest, ThreeHundredLinesTotalsLastAndUniqueNames)
{
    const int id = basket(2, Today, 1);
    // 300 lines at 1.5 with 20 % give a sum of 450,00, VAT of 90,00 and a total of 540,00. Table 3
    // has two header rows, the 300 lines and the total row last.
    for (int i = 1; i <= 300; ++i)
        line(id, i, QStringLiteral("Товар %1").arg(i), "1", "1.5", "20");
    DocumentContext ctx = context();
    const QString first = PrintBasketInvoice(ctx, LoadBasketDoc(db(), id), QStringLiteral("shetfactura.docx"));
    // Printed again within the same fixed second, so the second name needs the "-2" suffix to stay
    // unique.
    const QString second = PrintBasketInvoice(ctx, LoadBasketDoc(db(), id), QStringLiteral("shetfactura.docx"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.endsWith(QStringLiteral("-2.docx")));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    DocxDocument doc = DocxDocument::fromBytes(f.readAll(), first);
    DocxTable t = doc.table(3);
    EXPECT_EQ(t.rowCount(), 2 + 300 + 1);
    EXPECT_EQ(t.cellText(302, 2), QStringLiteral("Товар 300"));
    EXPECT_EQ(t.cellText(303, 2), QStringLiteral("ИТОГО"));
    EXPECT_EQ(t.cellText(303, 4), QStringLiteral("300"));
    EXPECT_EQ(t.cellText(303, 6), QStringLiteral("450,00"));
    EXPECT_EQ(t.cellText(303, 8), QStringLiteral("90,00"));
    EXPECT_EQ(t.cellText(303, 9), QStringLiteral("540,00"));
}

TEST_F(DocumentsTest, WriteOffPayrollAndAccountCardGolden)
{
    db().execute(QStringLiteral("INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES (11, 1, 'Лампа', 10, 0.35, 20, 0, 1)"));
    // 0.35 + 0.07 = 0.42 each; 0.111 of a unit is 0.04662, printed and summed as 0.05:
    // three lines total 0.15 (not the 0.14 of the unrounded sum).
    for (const char* d : {"2024-01-15", "2024-02-15", "2024-03-15"})
        db().execute(QStringLiteral("INSERT INTO prodal (id_ttn, kol, dateprod, typeprod) VALUES (11, 0.111, ?, 5)"), {QString::fromLatin1(d)});
    db().execute(QStringLiteral("INSERT INTO prodal (id_ttn, kol, dateprod, typeprod) VALUES (11, 1, '2024-04-01', 5)"));
    DocumentContext ctx = context();
    expectGolden(PrintWriteOffAct(ctx, 2024, 1, QString()), QStringLiteral("spisan"));

    // The users after the first are replaced. User 5 has a NULL deduction in March and a second
    // row in May, and user 6 has status 0.
    db().execute(QStringLiteral("DELETE FROM users WHERE id>1"));
    db().execute(QStringLiteral("INSERT INTO users (id, name, login, usergroup, status) VALUES (5, 'Сидоров С.С.', 's', 2, 1), (6, 'Уволенная У.У.', 'u', 2, 0)"));
    db().execute(QStringLiteral("INSERT INTO zarplata (id_users, date_zp, oklad, summa, nalog, pens, uderjano) VALUES "
                                "(5, '2024-03-31', 1000, 1000, 130, 10, NULL), (6, '2024-03-31', 500, 500, 65, 5, 0), "
                                "(5, '2024-05-31', 1100, 1100, 143, 11, 0)"));
    expectGolden(PrintPayrollStatement(ctx, 2024, 3), QStringLiteral("platved"));
    expectGolden(PrintAccountCard(ctx, 5, 2024), QStringLiteral("kartochka"));
}

// 100.00 over 13 months is 7.69 a month from November 2023, the last month (November
// 2024) books the remaining 7.72, as the tax books do. Goods line 21 holds a second asset,
// put into service later: its card is its own.
TEST_F(DocumentsTest, FixedAssetCardGolden)
{
    // The goods name carries quotes, a backslash, angle brackets, an ampersand and an apostrophe.
    // It is bound as a parameter, so it reaches the card without SQL quoting.
    db().execute(QStringLiteral("INSERT INTO ttnsp (id, ttn, date, stoim, id_klients) VALUES (7, 'ТН 0123', '2023-11-10', 120, 2)"));
    db().execute(QStringLiteral("INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES "
                                "(21, 7, ?, 2, 100, 20, 0, 0), (22, 7, 'Сейф', 1, 10.01, 20, 0, 0), (23, 7, 'Бумага', 5, 1, 20, 0, 0)"),
                 {QStringLiteral("Станок \"ТВ-1\" \\ <база> & 'стол'")});
    db().execute(QStringLiteral("INSERT INTO osn_sredstva (id, id_ttn, date_vvod, srok_mes, shifr) VALUES "
                                "(31, 21, '2023-11-15', 13, 12345), (32, 22, '2022-12-31', 13, 0), (33, 21, '2024-02-20', 14, 12346)"));
    DocumentContext ctx = context();
    expectGolden(PrintAssetCard(ctx, 31), QStringLiteral("osnovnsredstva"));

    const auto card = [&](int asset) {
        const QString file = PrintAssetCard(ctx, asset);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ui.log.join(QLatin1Char('\n')).toStdString();
        return DocxDocument::fromBytes(f.readAll(), file).bodyLines();
    };
    // The second asset of line 21: 100.00 over 14 months, 7.14 a month, 7.18 in its last
    // (March 2025); not written off yet on 20.05.2024.
    QStringList lines = card(33);
    EXPECT_TRUE(lines.contains(QStringLiteral("Норма амортизации: 14 мес.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Документ поступления: ТТН/ТН №ТН 0123 от 10.11.2023")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Дата ввода в эксплуатацию: 20.02.2024")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Дата списания: 20.04.2025")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r2 c1] Февраль 2024")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r2 c2] 7,14")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r19 c1] Март 2025")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r19 c2] 7,18")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r19 c3] 0,00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r21 c2] 100,00")));

    // A business without VAT counts the value with it: 10.01 + 2.00 = 12.01, 0.92 a month and
    // 0.97 in the last. Depreciated through December 2023 and written off on 31.01.2024, so
    // it is in the act 1/2024.
    ctx.withVat = false;
    // Twelve months at 0.92 make 11.04, so the last month books 12.01 − 11.04 = 0.97.
    lines = card(32);
    EXPECT_TRUE(lines.contains(QStringLiteral("Документ поступления: ТТН/ТН №ТН 0123 от 10.11.2023 / Акт спис.№1/2024")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Дата списания: 31.01.2024")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r2 c1] Декабрь 2022")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r2 c2] 0,92")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r3 c1] ИТОГО за 4 квартал")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r18 c2] 0,97")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r20 c2] 12,01")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[t1 r20 c3] 0,00")));

    // A goods id is not an asset id, and no asset at all: nothing is produced.
    ui.log.clear();
    // Id 21 is a goods line, not an asset. Each failed card logs one info message.
    EXPECT_TRUE(PrintAssetCard(ctx, 21).isEmpty());
    EXPECT_TRUE(PrintAssetCard(ctx, 999).isEmpty());
    EXPECT_EQ(ui.log, QStringList({QStringLiteral("info: Нет данных для документа"), QStringLiteral("info: Нет данных для документа")}));
}

TEST_F(DocumentsTest, WarrantyReceiptAndDeliveryContractGolden)
{
    const int id = standardBasket(3, Today, 1);
    // Client 2's post is cleared, so the golden files cover documents with an empty post.
    db().execute(QStringLiteral("UPDATE klients SET doljn='' WHERE id=2"));
    DocumentContext ctx = context();
    const BasketDoc b = LoadBasketDoc(db(), id);
    expectGolden(PrintWarranty(ctx, b), QStringLiteral("garant"));
    expectGolden(PrintReceiptCopy(ctx, b), QStringLiteral("tovchek"));
    expectGolden(PrintDeliveryContract(ctx, b), QStringLiteral("dogovor2"));
}

TEST_F(DocumentsTest, MissingTemplateIsOfferedForDownloadAndTheUserStartsAgain)
{
    DocumentContext ctx = context();
    QStringList asked;
    auto download = [&](const QString& name) {
        asked << name;
        return QString();
    };
    // A template that is present is accepted without a question or a download.
    EXPECT_TRUE(EnsureTemplate(ctx, QStringLiteral("rko.docx"), download));
    QFile::remove(home.filePath(QStringLiteral("shab/platved.docx")));
    ui.answerQuestion(false);
    // Declining the question returns false and never calls the download.
    EXPECT_FALSE(EnsureTemplate(ctx, QStringLiteral("platved.docx"), download));
    EXPECT_TRUE(asked.isEmpty());
    ui.answerQuestion(true);
    // Accepting calls the download; when the callback returns an empty string, a success notice
    // follows. The result is still false, so the user starts the document again.
    EXPECT_FALSE(EnsureTemplate(ctx, QStringLiteral("platved.docx"), download));
    EXPECT_EQ(asked, QStringList{QStringLiteral("platved.docx")});
    EXPECT_TRUE(ui.log.contains(QStringLiteral("notify: Torv - Внимание! | Шаблон успешно загружен.")));
    // The second invoice layout is offered only when it is there.
    int shown = 0;
    auto choose = [&]() -> std::optional<int> {
        ++shown;
        return 1;
    };
    // While shetfactura_2.docx exists the chooser is shown, and its answer 1 picks that layout.
    // Once the file is removed the chooser is not called again, so shown stays at 1.
    EXPECT_EQ(InvoiceTemplate(session.ProgramFolder, QStringLiteral("shetfactura.docx"), choose), QStringLiteral("shetfactura_2.docx"));
    QFile::remove(home.filePath(QStringLiteral("shab/shetfactura_2.docx")));
    EXPECT_EQ(InvoiceTemplate(session.ProgramFolder, QStringLiteral("shetfactura.docx"), choose), QStringLiteral("shetfactura.docx"));
    EXPECT_EQ(shown, 1);
}

TEST_F(DocumentsTest, PriceRegisterGolden)
{
    DocumentContext ctx = context();
    // The second line carries only its number.
    const QList<PriceRegisterLine> lines = {
        {QStringLiteral("1"), QStringLiteral("Чайник & <кружка>"), QStringLiteral("SN 7"), QStringLiteral("ТН 0123456"),
         QStringLiteral("2"), QStringLiteral("30,00"), QStringLiteral("6,00"), QStringLiteral("20"), QStringLiteral("7,20"),
         QStringLiteral("20"), QStringLiteral("6,00"), QStringLiteral("43,20")},
        {QStringLiteral("2"), QStringLiteral(""), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    };
    expectGolden(PrintPriceRegister(ctx, QStringLiteral("ТН 0123456"), QDate(2024, 5, 3), lines), QStringLiteral("rrc"));
}

TEST(TemplateLint, EveryShippedTemplateMatchesItsContract)
{
    // Every shipped template must have a contract and must lint clean against it.
    for (const TemplateInfo& t : ProgramTemplates()) {
        const TemplateContract* c = FindContract(t.name);
        ASSERT_NE(c, nullptr) << t.name.toStdString();
        DocxDocument doc = DocxDocument::open(QStringLiteral(TORV_SOURCE_DIR "/shab/") + t.name);
        EXPECT_EQ(LintTemplate(doc, *c), QStringList()) << t.name.toStdString();
    }
    // The cash-order template checked against the write-off act's contract must give findings,
    // which shows that lint can fail at all.
    DocxDocument rko = DocxDocument::open(QStringLiteral(TORV_SOURCE_DIR "/shab/rko.docx"));
    EXPECT_FALSE(LintTemplate(rko, *FindContract(QStringLiteral("spisan.docx"))).isEmpty());
}

} // namespace

namespace {

// Every document the routines make opens in the desktop's office suite: one headless
// conversion of all of them, in a private profile.
TEST_F(DocumentsTest, OfficeSuiteConvertsEveryProducedDocument)
{
    // Skipped where no office suite is installed, so build machines need no extra tooling.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const int b = standardBasket(1, Today, 1);
    const int order = int(db().insert(QStringLiteral("INSERT INTO zakazi (datezak, stoim, id_klients, id_users, status) VALUES ('2024-05-02', 99.99, 2, 1, 1)")));
    db().execute(QStringLiteral("INSERT INTO rabota (id_zak, id_klients, naim, kolvo, stoim, nds, date) VALUES (?, 2, 'Настройка', 3, 33.33, 20, '2024-05-02'),"
                                "(?, 2, 'Монтаж', 1, 50, 20, '2024-05-02')"),
                 {order, order});
    const int cash = int(db().insert(QStringLiteral("INSERT INTO kkassira (kkdate, kksekc, nakonrab, vozvrat) VALUES ('2024-03-05', 1, 0, 12.5)")));
    db().execute(QStringLiteral("INSERT INTO zarplata (id_users, date_zp, oklad, summa, nalog, pens, uderjano) VALUES (1, '2024-03-31', 1000, 1000, 130, 10, 0)"));
    db().execute(QStringLiteral("INSERT INTO ttnsp (id, ttn, date, stoim, id_klients) VALUES (7, 'ТН 0123', '2023-11-10', 120, 2)"));
    db().execute(QStringLiteral("INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES (21, 7, 'Станок', 1, 100, 20, 0, 0)"));
    db().execute(QStringLiteral("INSERT INTO osn_sredstva (id, id_ttn, date_vvod, srok_mes, shifr) VALUES (31, 21, '2023-11-15', 13, 0)"));
    DocumentContext ctx = context();
    const BasketDoc basketDoc = LoadBasketDoc(db(), b);
    const OrderDoc orderDoc = LoadOrderDoc(db(), order, true);
    QStringList files = {
        PrintBasketWaybill(ctx, basketDoc, QStringLiteral("tnk.docx")),
        PrintBasketWaybill(ctx, basketDoc, QStringLiteral("ttnk.docx")),
        PrintBasketInvoice(ctx, LoadBasketDoc(db(), standardBasket(2, Today, 1)), QStringLiteral("shetfactura.docx")),
        PrintBasketInvoice(ctx, LoadBasketDoc(db(), standardBasket(2, Today, 0)), QStringLiteral("shetfactura_2.docx")),
        PrintBasketInvoice(ctx, LoadBasketDoc(db(), standardBasket(2, Today, 1)), QStringLiteral("dogovor3.docx")),
        PrintDeliveryContract(ctx, basketDoc),
        PrintWarranty(ctx, basketDoc),
        PrintReceiptCopy(ctx, basketDoc),
        PrintOrderWaybill(ctx, orderDoc),
        PrintOrderContract(ctx, orderDoc, false),
        PrintOrderAnnex(ctx, orderDoc, false),
        PrintOrderInvoice(ctx, orderDoc, false),
        PrintCashOrder(ctx, cash),
        PrintWriteOffAct(ctx, 2024, 1, QString()),
        PrintPayrollStatement(ctx, 2024, 3),
        PrintAccountCard(ctx, 1, 2024),
        PrintAssetCard(ctx, 31),
    };
    // Every routine must have produced a file before the conversion starts.
    ASSERT_FALSE(files.contains(QString())) << ui.log.join(QLatin1Char('\n')).toStdString();
    QTemporaryDir profile;
    // TORV_KEEP_PDF names a folder in which to keep the PDFs. By default they go into the
    // temporary profile folder and are removed with it.
    const QString pdfDir = qEnvironmentVariable("TORV_KEEP_PDF", profile.filePath(QStringLiteral("pdf")));
    QProcess p;
    // A private user profile keeps the conversion apart from any instance of the suite the user
    // already has running.
    p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + profile.filePath(QStringLiteral("profile")),
                                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                 QStringLiteral("pdf"), QStringLiteral("--outdir"), pdfDir}
                         + files);
    // All files are converted in one run, with a four-minute limit.
    ASSERT_TRUE(p.waitForFinished(240000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const QString& f : files) {
        // Each PDF is named after its document's base name, and a size above 1000 bytes rules out
        // an empty result.
        const QFileInfo pdf(pdfDir + QLatin1Char('/') + QFileInfo(f).completeBaseName() + QStringLiteral(".pdf"));
        EXPECT_TRUE(pdf.exists() && pdf.size() > 1000) << f.toStdString();
    }
}

} // namespace
