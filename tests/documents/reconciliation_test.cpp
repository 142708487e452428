/*
 * Tests the reconciliation act for one counterparty. LoadReconciliation builds the opening
 * balance, the dated lines and the closing saldo from waybills, payments, baskets, orders and
 * expenses. PrintShortAct writes that data to an xlsx sheet and PrintDetailedAct fills a Word
 * template, while CtlDocument produces the short act from the command line. The fixture seeds each
 * test's database with hand-checked documents, and the tests compare the output cell by cell. The
 * last test converts the produced sheets with an installed office suite to make sure each cell is
 * read back as it was written.
 */
#include "core/clock.h"
#include "core/session.h"
#include "documents/documents.h"
#include "documents/export_list.h"
#include "app/ctl_db.h"
#include "app/ctl_documents.h"
#include "documents/docx.h"
#include "documents/reconciliation.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using T = XlsxCell::Type;

// One counterparty (5) with documents before, inside and after the first half of 2024,
// and another party (6) whose statement line is split between the two.
class ReconciliationTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().execute(QStringLiteral("INSERT INTO klients (id, type_client, fio, organization) VALUES "
                                    "(5, 2, 'Петров', 'ООО \"Поставщик\"'), (6, 2, 'Сидоров', 'ЧУП Другое'), "
                                    "(7, 2, 'Ровно', 'ОДО Ровно')"));
        // Every waybill from this helper belongs to party 5.
        auto ttn = [&](const char* nom, const char* date, const char* sum, int status) {
            return db().insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, stoim, status, id_klients) VALUES (?, ?, ?, ?, 5)"),
                               {QString::fromUtf8(nom), QString::fromUtf8(date), QString::fromUtf8(sum), status});
        };
        // The act places type 1 payments under Кредит and type 2 payments under Дебет.
        auto pay = [&](int nomer, const char* date, const char* sum, int type, int client) {
            return db().insert(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, date, summa, type) VALUES (?, ?, ?, ?, ?)"),
                               {client, nomer, QString::fromUtf8(date), QString::fromUtf8(sum), type});
        };
        // Before 2024.
        const qint64 w1 = ttn("0012", "2023-12-10", "1000.00", 1);
        // An open waybill from before the period is still listed among the period lines, not
        // folded into the opening balance.
        ttn("05.03", "2023-12-15", "200.00", 0); // still open: it stays in the lines
        db().execute(QStringLiteral("INSERT INTO rashodi (nom, date, summa, nds, id_klients, status) VALUES ('E1', '2023-12-20', 50, 0, 5, 1)"));
        pay(101, "2023-12-11", "600.00", 1, 5);
        pay(102, "2023-12-12", "300.00", 2, 5);
        db().execute(QStringLiteral("INSERT INTO korzsp (name, date, stoim, id_klients, status) VALUES ('b', '2023-12-05', 400, 5, 3)"));
        db().execute(QStringLiteral("INSERT INTO zakazi (datezak, stoim, id_klients, id_users, status) VALUES ('2023-12-06', 120, 5, 1, 3)"));
        // Party 6's payment covers 150 of party 5's earlier waybill through the ttn_pay link.
        const qint64 v3 = pay(43, "2023-12-18", "500.00", 1, 6); // the other party pays 150 of our waybill
        db().execute(QStringLiteral("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) VALUES (?, ?, 150)"), {w1, v3});
        // The period.
        ttn("W3", "2024-02-01", "700.00", 1);
        pay(103, "2024-02-05", "700.00", 1, 5);
        basket = db().insert(QStringLiteral("INSERT INTO korzsp (name, date, stoim, id_klients, status) VALUES ('b', '2024-03-01', 250.50, 5, 2)"));
        // This one payment of 300 from party 6 is split: 100.25 goes to party 5's basket and
        // 199.75 to party 6's own order. Only the 100.25 share appears in party 5's act, marked as
        // coming from third parties.
        const qint64 v4 = pay(44, "2024-03-10", "300.00", 2, 6);
        const qint64 otherOrder = db().insert(QStringLiteral("INSERT INTO zakazi (datezak, stoim, id_klients, id_users, status) VALUES ('2024-03-01', 199.75, 6, 1, 1)"));
        db().execute(QStringLiteral("INSERT INTO korzina_pay (id_korzsp, id_vipiski, summa) VALUES (?, ?, 100.25)"), {basket, v4});
        db().execute(QStringLiteral("INSERT INTO zakazi_pay (id_zakazi, id_vipiski, summa) VALUES (?, ?, 199.75)"), {otherOrder, v4});
        // The order and basket ids are kept, because they appear as the document numbers of their
        // lines.
        order = db().insert(QStringLiteral("INSERT INTO zakazi (datezak, stoim, id_klients, id_users, status) VALUES ('2024-04-01', 80, 5, 1, 1)"));
        const qint64 p4 = pay(104, "2024-04-15", "80.00", 2, 5);
        db().execute(QStringLiteral("INSERT INTO zakazi_pay (id_zakazi, id_vipiski, summa) VALUES (?, ?, 80)"), {order, p4});
        db().execute(QStringLiteral("INSERT INTO rashodi (nom, date, summa, nds, id_klients, status) VALUES ('E-2', '2024-05-01', 33.33, 0, 5, 0)"));
        // After the period.
        ttn("LATE", "2024-07-10", "999.00", 0);
        pay(105, "2024-07-11", "999.00", 2, 5);
        // Equal totals: an order and its payment.
        db().execute(QStringLiteral("INSERT INTO zakazi (datezak, stoim, id_klients, id_users, status) VALUES ('2024-02-01', 50, 7, 1, 3)"));
        // Party 7 has one order and one payment of equal amounts, to check the case where debit
        // and credit balance exactly.
        pay(106, "2024-02-02", "50.00", 2, 7);

        session.CurrentUserName = QStringLiteral("admin");
    }

    // The documents root is the temporary home directory with a trailing slash; the shab folder is
    // looked up under it.
    DocumentContext context() { return DocumentContext{db(), ui, clock, session, home.path() + QLatin1Char('/'), true, false}; }

    qint64 basket = 0, order = 0;
    QTemporaryDir home;
    ScriptedInteraction ui;
    // The clock is fixed at a time after the period ends, so the output does not depend on the
    // real date.
    FixedClock clock{QDateTime(QDate(2024, 7, 20), QTime(9, 0))};
    Session session;
};

TEST_F(ReconciliationTest, ShortActCellsAgainstHandFigures)
{
    DocumentContext ctx = context();
    const QString file = PrintShortAct(ctx, 5, QDate(2024, 1, 1), QDate(2024, 6, 30));
    // On failure, the scripted interaction's log shows which prompt or message stopped the act.
    ASSERT_FALSE(file.isEmpty()) << ui.log.join('|').toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("wait: Ждите, идёт создание акта...")));
    const XlsxSheet s = ReadXlsx(file);
    ASSERT_TRUE(s.ok);
    // There are no formula elements: every total is written as a value.
    EXPECT_FALSE(s.hasFormulaElement);
    EXPECT_EQ(s.cell("B1").value, QStringLiteral("АКТ СВЕРКИ"));
    EXPECT_EQ(s.cell("A2").value, QStringLiteral("По организации ООО \"Поставщик\""));
    EXPECT_EQ(s.cell("A3").value, QStringLiteral("За период: от 01.01.2024 по 30.06.2024"));
    EXPECT_EQ(s.cell("D5").value, QStringLiteral("Кредит"));

    // date serial (or none), text, debit, credit
    struct Row { const char* date; const char* text; const char* debit; const char* credit; };
    // The basket and order lines carry the ids saved in SetUp.
    const QString b = QString::number(basket), o = QString::number(order);
    // Turnovers include the opening balance: 80 + 200 + 700 + 100.25 + 80 + 33.33 = 1193.58 debit
    // against 700 + 250.5 + 80 = 1030.5 credit. That leaves 163.08 on the debit side, which the
    // resolution reads as "Мы должны".
    const Row rows[] = {
        {"", "Начальное сальдо", "80", ""},
        {"45275", "ТТН/ТН № 05.03", "200", ""},
        {"45323", "ТТН/ТН № W3", "700", ""},
        {"45327", "п.п. № 103", "", "700"},
        {"45352", "Счёт на товар № %b", "", "250.5"},
        {"45361", "п.п. № 44 < от третьих лиц", "100.25", ""},
        {"45383", "Счёт на оказ. услуг № %o", "", "80"},
        {"45397", "п.п. № 104", "80", ""},
        {"45413", "Счёт № E-2", "33.33", ""},
        {"", "Обороты:", "1193.58", "1030.5"},
        {"", "", "", ""},
        {"", "Сальдо:", "163.08", ""},
        {"Резолюция:", "Мы должны", "163.08", ""},
    };
    // Data starts on row 6, right below the column headers on row 5.
    int r = 6;
    for (const Row& e : rows) {
        const QString text = QString::fromUtf8(e.text).replace(QStringLiteral("%b"), b).replace(QStringLiteral("%o"), o);
        EXPECT_EQ(s.cell(r, 1).value, QString::fromUtf8(e.date)) << r;
        EXPECT_EQ(s.cell(r, 2).value, text) << r;
        EXPECT_EQ(s.cell(r, 3).value, QString::fromUtf8(e.debit)) << r;
        EXPECT_EQ(s.cell(r, 4).value, QString::fromUtf8(e.credit)) << r;
        // Every debit cell that holds a value carries the money format.
        if (*e.debit) {
            EXPECT_EQ(s.cell(r, 3).numberFormat, QStringLiteral("#,##0.00")) << r;
        }
        // Only a date column that starts with a digit holds a day serial; the resolution row puts
        // text in that column.
        if (*e.date >= '0' && *e.date <= '9') {
            EXPECT_EQ(s.cell(r, 1).numberFormat, QStringLiteral("dd.mm.yyyy")) << r;
        }
        ++r;
    }
    // Nothing is written below the resolution row.
    EXPECT_EQ(s.maxRow, r - 1);
    EXPECT_EQ(s.cell("B7").type, T::String) << "a waybill number like a date stays text";
}

TEST_F(ReconciliationTest, ClosingSaldoDoesNotDependOnTheFirstDate)
{
    const QDate d2(2024, 6, 30);
    // The same closing saldo comes out whether the period starts before every document, in the
    // middle of the quarter or on the end date itself.
    for (const QDate& d1 : {QDate(2023, 1, 1), QDate(2024, 3, 5), d2}) {
        const ReconciliationData r = LoadReconciliation(db(), 5, d1, d2);
        EXPECT_EQ(r.saldo(), Amount::fromDecimalText(u"163.08")) << d1.toString().toStdString();
        EXPECT_FALSE(r.owedToUs());
        for (const ReconciliationLine& l : r.lines)
            EXPECT_LE(l.date, d2) << l.text.toStdString();
    }
    // No earlier documents: the opening is 0 under Кредит.
    const ReconciliationData first = LoadReconciliation(db(), 5, QDate(2023, 1, 1), d2);
    EXPECT_EQ(first.opening, Amount());
    EXPECT_EQ(first.lines.size(), 15);

    DocumentContext ctx = context();
    // A zero opening balance is written under Кредит, and the Дебет cell stays empty.
    const XlsxSheet s = ReadXlsx(PrintShortAct(ctx, 5, QDate(2023, 1, 1), d2));
    EXPECT_EQ(s.cell("B6").value, QStringLiteral("Начальное сальдо"));
    EXPECT_EQ(s.cell("C6").type, T::None);
    EXPECT_EQ(s.cell("D6").value, QStringLiteral("0"));

    // Equal totals resolve to "Нам должны" 0.
    const XlsxSheet eq = ReadXlsx(PrintShortAct(ctx, 7, QDate(2024, 1, 1), d2));
    EXPECT_EQ(eq.cell("C9").value, QStringLiteral("50"));
    EXPECT_EQ(eq.cell("D9").value, QStringLiteral("50"));
    EXPECT_EQ(eq.cell("B12").value, QStringLiteral("Нам должны"));
    EXPECT_EQ(eq.cell("D12").value, QStringLiteral("0"));
}

TEST_F(ReconciliationTest, TorvctlWritesTheShortAct)
{
    const QString folder = home.path() + QLatin1Char('/');
    QDir().mkpath(folder + QStringLiteral("data"));
    // Stores the fixture's database settings in the folder, so the command-line run opens the same
    // database.
    ASSERT_TRUE(StoreSqlSettings(folder, settings()));
    struct Case { QStringList args; int rc; };
    // Dates are accepted in either form; the detailed act without --short, an impossible day and a
    // reversed period all return exit code 2.
    const Case cases[] = {
        {{"aktsverki", "5", "01.01.2024", "30.06.2024", "--short"}, 0},
        {{"aktsverki", "5", "2024-01-01", "2024-06-30", "--short"}, 0},
        {{"aktsverki", "5", "01.01.2024", "30.06.2024"}, 2},   // the detailed act is not a sheet
        {{"aktsverki", "5", "31.02.2024", "30.06.2024", "--short"}, 2},
        {{"aktsverki", "5", "30.06.2024", "01.01.2024", "--short"}, 2},
    };
    for (const Case& c : cases) {
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        EXPECT_EQ(CtlDocument(c.args, folder, out, err), c.rc) << c.args.join(' ').toStdString() << errText.toStdString();
        out.flush();
        if (c.rc == 0) {
            // On success, standard output holds the path of the written sheet.
            const XlsxSheet s = ReadXlsx(outText.trimmed());
            // C17 is the Сальдо row of the period's act: data starts on row 6, and this is its
            // twelfth row.
            EXPECT_EQ(s.cell("C17").value, QStringLiteral("163.08")) << outText.toStdString();
        }
    }
}

// The detailed act: the same figures in the Word template's five tables.
TEST_F(ReconciliationTest, DetailedActFillsTheTemplate)
{
    QDir().mkpath(home.filePath(QStringLiteral("shab")));
    // Copies the template into the documents root, where PrintDetailedAct looks under shab.
    QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/shab/aktsverki.docx"), home.filePath(QStringLiteral("shab/aktsverki.docx")));
    DocumentContext ctx = context();
    const QString file = PrintDetailedAct(ctx, 5, QDate(2024, 1, 1), QDate(2024, 6, 30));
    ASSERT_FALSE(file.isEmpty()) << ui.log.join('|').toStdString();
    // A run with no messages shows the template was found and filled without any warning.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    DocxDocument doc = DocxDocument::open(file);
    // Every template tag has been replaced.
    EXPECT_TRUE(doc.tags().isEmpty());
    // The Word tables show amounts with a comma as the decimal mark, unlike the sheet's numeric
    // cells.
    EXPECT_EQ(doc.table(1).cellText(2, 2), QStringLiteral("80,00"));
    DocxTable docs = doc.table(2);
    // A header and five documents: the open waybill, the period waybill, the basket, the order and
    // the expense.
    ASSERT_EQ(docs.rowCount(), 1 + 5);
    EXPECT_EQ(docs.cellText(2, 1), QStringLiteral("ТТН/ТН № 05.03"));
    EXPECT_EQ(docs.cellText(2, 2), QStringLiteral("15.12.2023"));
    EXPECT_EQ(docs.cellText(4, 4), QStringLiteral("250,50"));
    DocxTable pays = doc.table(3);
    // A header and three payments: two of party 5's own and the third-party share.
    ASSERT_EQ(pays.rowCount(), 1 + 3);
    EXPECT_EQ(pays.cellText(3, 1), QStringLiteral("п.п. № 44 < от третьих лиц"));
    EXPECT_EQ(pays.cellText(3, 3), QStringLiteral("100,25"));
    EXPECT_EQ(doc.table(4).cellText(2, 2), QStringLiteral("1193,58"));
    EXPECT_EQ(doc.table(4).cellText(2, 3), QStringLiteral("1030,50"));
    EXPECT_EQ(doc.table(5).cellText(2, 2), QStringLiteral("163,08"));
    // The saldo is on the debit side, so the credit cell of the saldo table stays empty.
    EXPECT_EQ(doc.table(5).cellText(2, 3), QString());
}

// The office suite reads every kind of produced sheet: one conversion of them all to CSV.
TEST_F(ReconciliationTest, OfficeSuiteReadsTheSheetsAsWritten)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // The test runs only where the office suite's executable is on the path.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    // Each string could be read by a spreadsheet as a formula, a number or a date if it were
    // stored as anything other than text.
    const QStringList tricky = {QStringLiteral("=HYPERLINK(\"http://example.org\",\"x\")"), QStringLiteral("=1+1"),
                                QStringLiteral("@SUM(A1)"), QStringLiteral("+375 29"), QStringLiteral("-5"),
                                QStringLiteral("0012"), QStringLiteral("05.03"), QStringLiteral("1-2")};
    QList<ExportRow> notes;
    for (const QString& t : tricky)
        notes << ExportRow{QDate(2024, 3, 5), t, QStringLiteral("Новая"), QStringLiteral("a\u0007b")};
    QStringList files;
    files << dir.filePath(QStringLiteral("notes.xlsx"));
    WriteExportSheet(ExportSpecs::Notes(), notes, files.last());
    QList<ExportRow> price;
    for (int i = 1; i <= 5; ++i)
        price << ExportRow{qint64(i), QStringLiteral("Товар %1").arg(i), *Amount::parse(u"1"), *Amount::parse(u"1234.5")};
    files << dir.filePath(QStringLiteral("price.xlsx"));
    WriteExportSheet(ExportSpecs::PriceList(), price, files.last());
    files << dir.filePath(QStringLiteral("act.xlsx"));
    // WriteShortAct is called directly on the loaded data, without the interaction that
    // PrintShortAct goes through.
    WriteShortAct(LoadReconciliation(db(), 5, QDate(2024, 1, 1), QDate(2024, 6, 30)), files.last());

    // A separate user profile keeps the conversion away from any existing office-suite settings.
    QTemporaryDir profile;
    const QString csvDir = dir.filePath(QStringLiteral("csv"));
    QProcess p;
    p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + profile.filePath(QStringLiteral("profile")),
                                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                 QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"), csvDir}
                         + files);
    // Waits up to 240 seconds, since a first start of the suite has to create the new profile.
    ASSERT_TRUE(p.waitForFinished(240000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto csv = [&](const char* name) {
        QFile f(csvDir + QLatin1Char('/') + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(f.readAll());
    };
    const QString n = csv("notes.csv");
    for (const QString& t : tricky) {
        QString quoted = t;
        // Inner quotes are doubled, as CSV quoting requires.
        quoted.replace(u'"', QStringLiteral("\"\""));
        // Text cells come quoted, numbers bare: each stays the text it was.
        EXPECT_TRUE(n.contains(QStringLiteral("05.03.2024,\"") + quoted + QStringLiteral("\",\"Новая\",\"ab\"\n")))
            << t.toStdString() << "\n" << n.toStdString();
    }
    const QString pr = csv("price.csv");
    // The price sheet's total line counts the five items and leaves the money cells empty.
    EXPECT_TRUE(pr.contains(QStringLiteral("\"Итого:\",\"5 единиц товара.\",,"))) << pr.toStdString();
    // The money format as the suite's locale shows it (en-US here; "1 234,50" under ru-RU).
    EXPECT_TRUE(pr.contains(QStringLiteral("5,\"Товар 5\",1,\"1,234.50\"\n"))) << pr.toStdString();
    const QString act = csv("act.csv");
    for (const char* t : {"АКТ СВЕРКИ", "Начальное сальдо", "ТТН/ТН № 05.03", "п.п. № 44 < от третьих лиц", "Обороты:",
                          "Мы должны", "163.08"})
        EXPECT_TRUE(act.contains(QString::fromUtf8(t))) << t << "\n" << act.toStdString();
}

} // namespace
