/*
 * Tests the command-line statement import end to end. Each test gets a temporary home folder whose
 * settings file carries the test database's connection values and an "in" folder as the bank
 * export path. Files are written there in Windows-1251, loaded either by name or from the folder,
 * and the exit code, the printed report and the row count in the statement table are checked. The
 * codes seen here are 0 when files load, 2 for an unreadable date or an unknown kind number, and 1
 * when no kind is recognised in the content.
 */
#include "support/db_fixture.h"

#include "bank/ctl_import.h"
#include "core/codec.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

class CtlImport : public DbTest {
protected:
    // The base SetUp runs first because settings() gives the connection values of the database it
    // prepared; the ini written here is what CtlImportStatements reads through the folder.
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(S("data"));
        QDir(home.path()).mkpath(S("in"));
        const DbSettings s = settings();
        QFile ini(Settings::filePath(folder()));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The export path ends in "/" as the folder does, and the bank section sets one entry to
        // 1.
        ini.write((S("[Опции_программы]\nSQLServer=%1\nSQLUser=%2\nSQLPass=%3\nSQLBase=%4\n"
                     "Путь_к_выгрузкам_КлиентБанка=%5\n[КлиентБанк]\nБанк1=1\n")
                       .arg(s.server, s.user, s.password, s.database, home.path() + S("/in/")))
                      .toUtf8());
    }
    // Returns the full path so the tests can pass the file by name; the file sits in the export
    // folder, so a run without files also sees it.
    QString write(const QString& name, const QString& text)
    {
        const QString path = home.path() + S("/in/") + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeText(text, TextCodec::Windows1251));
        return path;
    }
    // Both buffers are cleared so each check sees only this run's output, and both streams are
    // flushed before returning because QTextStream buffers its writes.
    int run(const QStringList& args)
    {
        outText.clear();
        errText.clear();
        QTextStream out(&outText);
        QTextStream err(&errText);
        const int code = CtlImportStatements(args, folder(), out, err);
        out.flush();
        err.flush();
        return code;
    }
    // The trailing "/" is part of the folder text passed to the import and to Settings::filePath.
    QString folder() const { return home.path() + u'/'; }
    QTemporaryDir home;
    QString outText;
    QString errText;
};

// Two lines of one date with numbers 1 and 2, one debit and one credit; both load the first time.
const char* const kGood = "^DocDate=02.01.2024^\n^Num=1^\n^Db=10.00^\n^Credit=0.00^\n^Nazn=аренда^\n"
                          "^DocDate=02.01.2024^\n^Num=2^\n^Db=0.00^\n^Credit=20.00^\n^Nazn=оплата^\n";

} // namespace

TEST_F(CtlImport, PrintsTheReportAndTellsByExitCode)
{
    const QString good = write(S("good.txt"), S(kGood));
    // Named files are read whole, the kind recognised from the content.
    EXPECT_EQ(run({good}), 0) << errText.toStdString();
    EXPECT_TRUE(outText.contains(S("good.txt: загружено 2, повторов 0"))) << outText.toStdString();
    EXPECT_TRUE(outText.contains(S("Загружено: 2 выписок (платёжек)."))) << outText.toStdString();
    // Forcing kind 5 reads the same file again, and both lines now count as repeats.
    EXPECT_EQ(run({S("--kind"), S("5"), good}), 0);
    EXPECT_TRUE(outText.contains(S("повторов 2"))) << outText.toStdString();

    // 31.02.2024 is not a calendar date, so the file is refused with 2 and the report names the
    // line and the text.
    const QString bad = write(S("bad.txt"), S("^DocDate=31.02.2024^\n^Num=3^\n^Db=1.00^\n"));
    EXPECT_EQ(run({bad}), 2);
    EXPECT_TRUE(outText.contains(S("строка 1: дата не читается: «31.02.2024»"))) << outText.toStdString();

    const QString unknown = write(S("unknown.txt"), S("просто текст\n"));
    EXPECT_EQ(run({unknown}), 1);
    EXPECT_EQ(run({S("--kind"), S("9"), good}), 2);

    // Without files: the ticked kinds from the export folder (here kind 2, "*.out").
    write(S("02012024.out"), S("02.01.2024000001") + QString(35, u' ') + S("          15.00"));
    // With no arguments the import scans the export folder and picks up the "*.out" file written
    // just before.
    EXPECT_EQ(run({}), 0) << errText.toStdString();
    EXPECT_TRUE(outText.contains(S("02012024.out: загружено 1"))) << outText.toStdString();
    // Three rows: the two lines of the first load and the one from the folder; the repeats added
    // none.
    EXPECT_EQ(db().scalar(S("SELECT COUNT(*) FROM vipiski")).toInt(), 3);
}
