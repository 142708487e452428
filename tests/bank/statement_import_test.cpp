/*
 * Tests the bank statement import against a live database fixture. Each test writes statement
 * files into a temporary folder, either with KeyFile (Windows-1251 "^Key=Value^" documents, read
 * as kinds 3 and 5) or with StarFile (a Cp866 "*"-separated line, read as kind 1). It then runs
 * ImportStatements or ImportStatementFiles, which fill the vipiski table, and checks the per-file
 * reports and row counts. SetUp takes the database's own CURDATE() so that relative dates match
 * what the import compares against, and ScriptedInteraction records notifications in its log.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "bank/statement_import.h"
#include "bank/statement_options.h"
#include "bank/texts.h"
#include "core/codec.h"
#include "db/upgrade.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <thread>

namespace {

// Builds a QString from a UTF-8 literal so the Cyrillic texts in these tests arrive as written.
QString S(const char* text) { return QString::fromUtf8(text); }

// One document of a "^Key=Value^" statement.
struct Doc {
    QDate date;
    qint64 num;
    bool expense;
    QString amount;
    // A zero unp leaves out the ^UNNRec^ line altogether, so the document has no payer number.
    qint64 unp = 0;
    QString nazn = QStringLiteral("оплата");
};

// Writes one file holding every document in order, each as DocDate, Num, an optional UNNRec,
// Db/Credit and Nazn lines, framed by the header and the "#####" trailer.
QByteArray KeyFile(const QList<Doc>& docs)
{
    QString t = S("***** ^Type=3^ ^Acc=BY00^  -  Выписка\r\n[OUT_PARAM]\r\n");
    for (const Doc& d : docs) {
        t += S("^DocDate=") + d.date.toString(QStringLiteral("dd.MM.yyyy")) + S("^\r\n");
        t += S("^Num=%1^\r\n").arg(d.num);
        if (d.unp)
            t += S("^UNNRec=%1^\r\n").arg(d.unp);
        // An expense puts its amount in Db and 0.00 in Credit, and an income does the reverse; for
        // example {d, 1, true, "10.00"} gives ^Db=10.00^ and ^Credit=0.00^.
        t += S("^Db=%1^\r\n^Credit=%2^\r\n").arg(d.expense ? d.amount : S("0.00"), d.expense ? S("0.00") : d.amount);
        t += S("^Nazn=") + d.nazn + S("^\r\n");
    }
    t += S("^DB=0.00^\r\n#####################\r\n");
    return EncodeText(t, TextCodec::Windows1251);
}

// A "*" line of kind 1.
QByteArray StarFile(const QDate& date, qint64 num)
{
    // The line has twenty fields, and only the ones set below carry text; joining them with "*"
    // leaves the rest empty between separators.
    QStringList f(20);
    f[0] = S("01");
    // The date field is six digits in yyMMdd order.
    f[2] = date.toString(QStringLiteral("yyMMdd"));
    f[12] = QString::number(num);
    f[13] = S("0");
    f[15] = S("4");
    f[18] = S("10.00");
    f[19] = S("оплата");
    return EncodeText(f.join(u'*') + S("\r\n"), TextCodec::Cp866);
}

class StatementImport : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The server date, not the local clock, is used because the cut-off and future-date checks
        // run against CURDATE().
        today = db().scalar(QStringLiteral("SELECT CURDATE()")).toDate();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    StatementImportOptions options(QList<int> kinds)
    {
        StatementImportOptions o;
        // The folder is given with a trailing slash, and recheckDays 7 moves the cut-off a week
        // back from the last imported line.
        o.folder = dir.path() + u'/';
        o.kinds = std::move(kinds);
        o.recheckDays = 7;
        o.commissionWords = {S("комисс"), S("банк"), S("договор")};
        return o;
    }
    int count(const QString& where = S("1"))
    {
        // The default condition "1" counts every row.
        return db().scalar(S("SELECT COUNT(*) FROM vipiski WHERE ") + where).toInt();
    }
    QTemporaryDir dir;
    QDate today;
    ScriptedInteraction ui;
};

} // namespace

TEST_F(StatementImport, TwiceStoresOnceAndKeepsEveryDistinctDocument)
{
    const int first = int(db().insert(S("INSERT INTO klients (fio, unn) VALUES ('Ромашка', 190000021)")));
    db().insert(S("INSERT INTO klients (fio, unn) VALUES ('Ромашка-2', 190000021)"));
    const QDate d = today.addDays(-2);
    // The first two documents are identical, and the third differs only in being a credit.
    write(S("day.txt"), KeyFile({{d, 1, true, S("10.00"), 190000021},
                                 {d, 1, true, S("10.00"), 190000021},  // the same payment made twice
                                 {d, 1, false, S("10.00"), 190000021}, // a credit with the same number
                                 {d, 362, true, S("140.18"), 200000001},
                                 {d, 362, true, S("57.05"), 200000002},
                                 {d, 7, true, S("1.00"), 0}}));
    const StatementImportReport once = ImportStatementsAndNotify(db(), options({3}), ui, dir.path(), S("admin"));
    ASSERT_TRUE(once.error.isEmpty()) << once.error.toStdString();
    ASSERT_EQ(once.files.size(), 1);
    EXPECT_EQ(once.files[0].stored, 6);
    // ImportStatementsAndNotify sends one notify message with the stored count once the import
    // ends.
    EXPECT_EQ(ui.log.filter(S("notify")), QStringList{S("notify: Torv - платёжки | Загружено: 6 выписок (платёжек).")});
    // Identical documents in one file are all kept, and the repeat is told apart by seq=2.
    EXPECT_EQ(count(S("nomer=1 AND type=1 AND seq=2")), 1);
    // Both clients share the unn, and all three matching rows link to the first one inserted.
    EXPECT_EQ(count(S("unp=190000021 AND id_klients=%1").arg(first)), 3);
    // A document without a payer number links to no client.
    EXPECT_EQ(count(S("unp=0 AND id_klients=0")), 1);
    EXPECT_EQ(count(S("imported=1 AND status=1 AND ibs=3")), 6);

    // A second run finds each of the six lines already present and stores none.
    const StatementImportReport twice = ImportStatements(db(), options({3}), ui);
    ASSERT_EQ(twice.files.size(), 1);
    EXPECT_EQ(twice.files[0].stored, 0);
    EXPECT_EQ(twice.files[0].duplicates, 6);
    EXPECT_FALSE(twice.needsAttention());
    EXPECT_EQ(count(), 6);

    TVipiski r;
    r.nom = 362;
    r.Mdate = d;
    r.type_op = 1;
    r.unp = 200000002;
    r.summ = Amount::fromDecimalText(u"57.05");
    // The duplicate check compares number, date, operation type, payer, amount and kind, so
    // changing the kind to 5 or the amount by one cent no longer matches.
    EXPECT_TRUE(IsDuplicateStatement(db(), r, 3));
    EXPECT_FALSE(IsDuplicateStatement(db(), r, 5));
    r.summ = Amount::fromDecimalText(u"57.06");
    EXPECT_FALSE(IsDuplicateStatement(db(), r, 3));
}

TEST_F(StatementImport, CutOffCountsOnlyImportedLinesUpToToday)
{
    const auto line = [&](int kind, const QDate& date, int imported) {
        db().exec(S("INSERT INTO vipiski (ibs, nomer, date, unp, summa, komment, type, imported) "
                    "VALUES (?, 900, ?, 0, 1.00, 'x', 1, ?)"),
                  {kind, date, imported});
    };
    // With no kind-3 lines stored there is no cut-off.
    EXPECT_FALSE(StatementCutOff(db(), 3, 7).isValid());
    line(3, today.addDays(-30), 1);
    line(3, today.addDays(-1), 0);  // typed by hand
    line(3, today.addDays(5), 1);   // dated in the future
    line(5, today.addDays(-2), 1);  // another kind
    // Only the imported kind-3 line dated no later than today counts, at -30 days, and 7 recheck
    // days give -37.
    EXPECT_EQ(StatementCutOff(db(), 3, 7), today.addDays(-37));

    // Documents dated -40 and -37 are counted as older, so a document dated on the cut-off itself
    // is skipped and only -36 is stored.
    write(S("keys.txt"), KeyFile({{today.addDays(-40), 1, true, S("1.00")},
                                  {today.addDays(-37), 2, true, S("1.00")},
                                  {today.addDays(-36), 3, true, S("1.00")}}));
    // Kind 1 takes the cut-off from the file name.
    line(1, today.addDays(-30), 1);
    // With the kind-1 cut-off also at -37, the file named for that day does not appear in the
    // report, while the one named for -36 is read.
    const QString late = today.addDays(-37).toString(QStringLiteral("yyyyMMdd")) + S(".txt");
    const QString fresh = today.addDays(-36).toString(QStringLiteral("yyyyMMdd")) + S(".txt");
    write(late, StarFile(today.addDays(-37), 11));
    write(fresh, StarFile(today.addDays(-36), 12));

    const StatementImportReport r = ImportStatements(db(), options({1, 3}), ui);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    QStringList seen;
    for (const StatementFileReport& f : r.files)
        seen << QStringLiteral("%1 k%2 s%3 o%4").arg(QFileInfo(f.path).fileName()).arg(f.kind).arg(f.stored).arg(f.older);
    // Reports follow the order of kinds in the options, kind 1 before kind 3.
    EXPECT_EQ(seen, (QStringList{fresh + S(" k1 s1 o0"), S("keys.txt k3 s1 o2")}));
    EXPECT_EQ(count(S("nomer IN (3, 12)")), 2);
    EXPECT_EQ(count(S("nomer IN (1, 2, 11)")), 0);
}

TEST_F(StatementImport, FilesTheKindsCannotReadAreListed)
{
    write(S("notes.txt"), "just some text\n");
    // This name is not a date, so it is reported as NameNotDate.
    write(S("statement.out"), "x");
    const StatementImportReport r = ImportStatements(db(), options({1, 2, 3}), ui);
    QStringList seen;
    for (const StatementFileReport& f : r.files)
        seen << QFileInfo(f.path).fileName() + u' ' + f.problem;
    EXPECT_EQ(seen, (QStringList{S("notes.txt ") + BankText::FitsNoKind, S("statement.out ") + BankText::NameNotDate}));
    // Files that could not be read make the run need attention.
    EXPECT_TRUE(r.needsAttention());

    StatementImportOptions missing = options({3});
    // A folder that does not exist gives an error for the whole run instead of per-file reports.
    missing.folder = S("D:\\Выписки\\");
    const StatementImportReport m = ImportStatements(db(), missing, ui);
    EXPECT_EQ(m.error, BankText::FolderMissing(S("D:\\Выписки\\")));
    // A backslashed folder is read like a slashed one.
    QString backslashed = dir.path() + u'/';
    backslashed.replace(u'/', u'\\');
    QString error;
    // Kind 1 is listed here with the folder written using backslashes.
    EXPECT_TRUE(ListStatementFiles(backslashed, 1, {}, &error).has_value()) << error.toStdString();
    // Masks regardless of case.
    write(S("UPPER.TXT"), KeyFile({{today, 5, true, S("1.00")}}));
    // The kind-3 mask still matches a name in upper case.
    EXPECT_EQ(ListStatementFiles(dir.path(), 3, {})->filter(S("UPPER.TXT")).size(), 1);
}

TEST(BankCommission, Rule)
{
    // The blank entry must be ignored and "Банк" must match lower-case text, so a purpose needs
    // two real words to count as a commission.
    const QStringList words = {S("комисс"), S("  "), S("Банк"), S("договор")};
    const struct {
        const char* purpose;
        int kind;
        const char* expected;
    } cases[] = {
        {"Комиссия БАНКА за перевод - 2,50", 4, "2.50"},
        {"комиссия за перевод - 2,50", 4, "0.00"},          // one word only (the blank one counts not)
        {"комиссия банка за перевод", 4, "0.00"},           // no number
        {"комиссия банка - 1.234,50", 4, "0.00"},           // two separators
        {"комиссия банка; - НДС;2;50", 3, "2.50"},          // kind 3: up to the first ";" dropped
        {"комиссия банка по договору 12-7", 5, "7.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BankCommission(S(c.purpose), c.kind, words).toPlainText(2), QString::fromLatin1(c.expected))
            << c.purpose;
}

TEST_F(StatementImport, CommissionLineAndExactPurpose)
{
    // The quote and backslash must be stored literally, and the text runs past 255 characters.
    const QString longText = S("Оплата 'по' счёту \\N5 ") + QString(300, u'я');
    write(S("a.txt"), KeyFile({{today, 21, false, S("100.00"), 190000021, S("Оплата, комиссия банка - 2,50")},
                               {today, 22, false, S("5.00"), 0, longText}}));
    // The kind-5 income carrying a commission yields an extra expense line, so two documents give
    // three rows.
    const StatementImportReport r = ImportStatements(db(), options({5}), ui);
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_EQ(r.files[0].stored, 2);
    // The report keeps the commission as written in the purpose, with its comma.
    EXPECT_EQ(r.files[0].commissions, QStringList{S("2,50")});
    QSqlQuery q = db().exec(S("SELECT type, summa, komment, unp FROM vipiski WHERE nomer=21 ORDER BY type"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), S("2.50"));
    EXPECT_EQ(q.value(2).toString(), BankText::CommissionText);
    EXPECT_EQ(q.value(3).toLongLong(), 190000021);
    // The stored purpose is the first 255 characters, with no escaping added.
    EXPECT_EQ(db().scalar(S("SELECT komment FROM vipiski WHERE nomer=22")).toString(), longText.left(255));
    // Again: neither the income nor its commission comes twice.
    ImportStatements(db(), options({5}), ui);
    EXPECT_EQ(count(), 3);

    // The bank's later statement repeats the income and adds another one of the same number
    // with the same fee: that one's commission is a line of its own.
    write(S("b.txt"), KeyFile({{today, 21, false, S("100.00"), 190000021, S("Оплата, комиссия банка - 2,50")},
                               {today, 21, false, S("300.00"), 190000021, S("Оплата, комиссия банка - 2,50")}}));
    // ImportStatementFiles takes explicit paths, so b.txt is read without listing the folder or
    // applying the cut-off.
    const StatementImportReport later =
        ImportStatementFiles(db(), {dir.path() + S("/b.txt")}, 5, options({5}).commissionWords, ui);
    ASSERT_EQ(later.files.size(), 1);
    EXPECT_EQ(later.files[0].stored, 1);
    EXPECT_EQ(later.files[0].duplicates, 1);
    EXPECT_EQ(later.files[0].commissions, QStringList{S("2,50")});
    // Each distinct income of number 21 keeps its own 2.50 commission line.
    EXPECT_EQ(count(S("nomer=21 AND type=1 AND summa=2.50")), 2);
}

TEST_F(StatementImport, FaultInAFileLeavesNothingOfItAndStops)
{
    QList<Doc> many;
    // The 600 documents make the failing row, number 1550, the 550th of b.txt.
    for (int i = 1; i <= 600; ++i)
        many.append({today, 1000 + i, true, S("1.00")});
    write(S("a.txt"), KeyFile({{today, 1, true, S("1.00")}}));
    write(S("b.txt"), KeyFile(many));
    write(S("c.txt"), KeyFile({{today, 2, true, S("1.00")}}));
    // The trigger fails only on number 1550, in the middle of b.txt.
    db().exec(S("CREATE TRIGGER vipiski_fault BEFORE INSERT ON vipiski FOR EACH ROW "
                "IF NEW.nomer=1550 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='write fault'; END IF"));
    const StatementImportReport r = ImportStatements(db(), options({3}), ui);
    db().exec(S("DROP TRIGGER vipiski_fault"));
    // The run stops after b.txt fails, so c.txt gets no report and its document is not stored.
    ASSERT_EQ(r.files.size(), 2);
    EXPECT_EQ(r.files[0].stored, 1);
    EXPECT_EQ(r.files[1].outcome, StatementFileReport::Outcome::Failed);
    EXPECT_TRUE(r.files[1].problem.contains(S("write fault"))) << r.files[1].problem.toStdString();
    EXPECT_TRUE(r.anyFailed());
    // Nothing of b.txt stays, including its 549 rows written before the fault.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(S("nomer=1")), 1);
}

TEST_F(StatementImport, TwoWorkstationsImportingAtOnceStoreEachLineOnce)
{
    // Four files of 150 documents each give 600 lines with distinct numbers, alternating expense
    // and income.
    for (int f = 0; f < 4; ++f) {
        QList<Doc> docs;
        for (int i = 1; i <= 150; ++i)
            docs.append({today.addDays(-f), f * 1000 + i, i % 2 == 0, S("%1.00").arg(i)});
        write(S("f%1.txt").arg(f), KeyFile(docs));
    }
    const StatementImportOptions o = options({3});
    StatementImportReport other;
    const DbSettings s = settings();
    std::thread t([&] {
        // The thread opens its own connection from the same settings and imports the same folder
        // at the same time.
        std::unique_ptr<Database> second = Database::open(s);
        ScriptedInteraction quiet;
        other = ImportStatements(*second, o, quiet);
    });
    const StatementImportReport mine = ImportStatements(db(), o, ui);
    t.join();
    EXPECT_TRUE(mine.error.isEmpty()) << mine.error.toStdString();
    EXPECT_TRUE(other.error.isEmpty()) << other.error.toStdString();
    // However the work splits between the two runs, each line is stored by exactly one of them.
    EXPECT_EQ(mine.stored() + other.stored(), 600);
    EXPECT_EQ(count(), 600);
}

TEST_F(StatementImport, UpgradeNumbersIdenticalRowsAndAddsTheKey)
{
    // Removing the key and the seq and imported columns returns the table to its shape before the
    // upgrade.
    db().exec(S("ALTER TABLE vipiski DROP INDEX uq_statement"));
    db().exec(S("ALTER TABLE vipiski DROP seq"));
    db().exec(S("ALTER TABLE vipiski DROP imported"));
    // Three identical type-1 rows and one type-2 row test how the step numbers rows that would
    // clash under the new key.
    for (int type : {1, 1, 1, 2})
        db().exec(S("INSERT INTO vipiski (ibs, nomer, date, unp, summa, komment, type) "
                    "VALUES (2, 5, '2024-01-31', 0, 10.00, 'x', ?)"),
                  {type});
    const UpgradeStep* step = nullptr;
    // The step is picked by its version number from the full upgrade list.
    for (const UpgradeStep& s : UpgradeSteps())
        if (s.version == 397)
            step = &s;
    ASSERT_NE(step, nullptr);
    QStringList notices;
    const UpgradeHooks hooks;
    UpgradeContext context{db(), QString(), hooks, notices};
    RunUpgradeStep(*step, context);
    RunUpgradeStep(*step, context); // safe to run again
    QStringList rows;
    QSqlQuery q = db().exec(S("SELECT seq, imported FROM vipiski ORDER BY id"));
    while (q.next())
        rows << q.value(0).toString() + u'/' + q.value(1).toString();
    // The lines there before count as imported; identical ones are numbered by id.
    EXPECT_EQ(rows, (QStringList{S("1/1"), S("2/1"), S("3/1"), S("1/1")}));
    // The new unique key covers kind, date, number, type, payer, amount and seq.
    EXPECT_TRUE(IndexExists(db(), S("vipiski"),
                            {S("ibs"), S("date"), S("nomer"), S("type"), S("unp"), S("summa"), S("seq")}, true));
    db().exec(S("INSERT INTO vipiski (ibs, nomer, date, unp, summa, komment, type) VALUES (1, 6, CURDATE(), 0, 1, 'x', 1)"));
    EXPECT_EQ(count(S("nomer=6 AND imported=0")), 1); // a line typed later is not
}
