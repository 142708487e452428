/*
 * Tests IniFile on hand-written files. Parsing must handle UTF-8 with or without a BOM,
 * Windows-1251, and LF, CRLF or CR line ends. Section and key names are matched without regard to
 * case; the first value of a repeated key wins and a repeated section is merged into the first.
 * Rewriting keeps comments and unknown lines, and a line break inside a value cannot start a new
 * line. Writing sets owner-only permissions, leaves no extra file, and reports a file that cannot
 * be read differently from a missing one.
 */
#include "core/codec.h"
#include "shell/ini_file.h"
#include "shell/print_qstring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Turns UTF-8 literals into QString, so the Cyrillic names compare correctly.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Returns only the permission bits, or -1 when stat fails.
int FileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The 0777 mask drops the file-type bits from st_mode.
    return int(st.st_mode & 0777);
}

// One file as an older installation or a hand edit may leave it.
const char* const Sample =
    "; written by hand\n"
    "[Опции_программы]\n"
    "Путь_к_выгрузкам_КлиентБанка=D:\\Выписки\\\n"
    "Название_магазина=\"RogaKopita\"\n"
    "Формула=a=b;c=d 'x' \\n\n"
    "SQLServer=db.local\n"
    "sqlserver=second\n"
    "НанписьЦена=Цена: ... \n"
    "без знака равенства\n"
    "[опции_ПРОГРАММЫ]\n"
    "SQLServer=third\n"
    "Добавка=1\n"
    "[Пусто]\n"
    "БезЗначения=\n";

TEST(IniFile, ParsesEveryEncodingAndLineEnd)
{
    const QString text = S(Sample);
    // The same content is made with CRLF and with lone CR line ends.
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    QString cr = text;
    cr.replace(u'\n', u'\r');
    const struct { const char* name; QByteArray bytes; } files[] = {
        {"UTF-8, LF", text.toUtf8()},
        {"UTF-8 with BOM, CRLF", QByteArray("\xEF\xBB\xBF") + crlf.toUtf8()},
        {"Windows-1251, CRLF", EncodeText(crlf, TextCodec::Windows1251)},
        {"UTF-8, CR", cr.toUtf8()},
    };
    struct Lookup { const char* section; const char* key; std::optional<const char*> value; };
    // Values are kept verbatim, including quotes, later '=' signs, semicolons, backslashes and a
    // trailing blank. A line without '=' is not a key, and nullopt means the key must be absent.
    const Lookup lookups[] = {
        {"Опции_программы", "Путь_к_выгрузкам_КлиентБанка", "D:\\Выписки\\"},
        {"ОПЦИИ_ПРОГРАММЫ", "название_МАГАЗИНА", "\"RogaKopita\""},
        {"Опции_программы", "Формула", "a=b;c=d 'x' \\n"},
        {"Опции_программы", "SQLServer", "db.local"},         // the first of three wins
        {"Опции_программы", "НанписьЦена", "Цена: ... "},     // trailing blank kept
        {"Опции_программы", "Добавка", "1"},                  // from the repeated section
        {"пусто", "БезЗначения", ""},
        {"Пусто", "Нет", std::nullopt},
        {"Нет", "SQLServer", std::nullopt},
        {"Опции_программы", "без знака равенства", std::nullopt},
    };
    for (const auto& f : files) {
        const IniFile ini = IniFile::parse(f.bytes);
        for (const Lookup& l : lookups) {
            const std::optional<QString> got = ini.value(S(l.section), S(l.key));
            if (l.value)
                EXPECT_EQ(got, std::optional<QString>(S(*l.value))) << f.name << ": " << l.key;
            else
                EXPECT_FALSE(got.has_value()) << f.name << ": " << l.key;
        }
        // Each section is listed once, under the spelling it first had, so "[опции_ПРОГРАММЫ]"
        // adds nothing new.
        EXPECT_EQ(ini.sections(), QStringList({S("Опции_программы"), S("Пусто")})) << f.name;
        // The six keys are Путь, Название, Формула, SQLServer, НанписьЦена and Добавка. Both
        // repeats of SQLServer count once, and the line without '=' does not count.
        EXPECT_EQ(ini.keys(S("Опции_программы")).size(), 6) << f.name;
    }
}

TEST(IniFile, RewriteKeepsWhatItDoesNotKnowAndCannotBeInjected)
{
    IniFile ini = IniFile::parse(S(Sample).toUtf8());
    // A key matched without regard to case is updated where it stands, and it takes the spelling
    // given here.
    ini.setValue(S("опции_программы"), S("SQLSERVER"), S("new"));
    ini.setValue(S("Опции_чека"), S("Шрифт"), S("Courier New"));
    // A line break in a value would end the line and plant a key of its own.
    ini.setValue(S("Опции_чека"), S("Разделитель"), S("--\r\n[Опции_программы]\nSQLPass=x"));
    // Removal also ignores case. The second call returns false because the key is already gone.
    EXPECT_TRUE(ini.remove(S("ПУСТО"), S("беззначения")));
    EXPECT_FALSE(ini.remove(S("Пусто"), S("БезЗначения")));

    const QString text = ini.toText();
    const IniFile again = IniFile::parse(text.toUtf8());
    EXPECT_TRUE(text.startsWith(S("; written by hand\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("\nбез знака равенства\n")));
    EXPECT_EQ(again.value(S("Опции_программы"), S("SQLServer")), S("new"));
    // Index 3 comes after Путь, Название and Формула. The exact spelling "SQLSERVER" is found
    // there.
    EXPECT_EQ(again.keys(S("Опции_программы")).indexOf(S("SQLSERVER")), 3); // kept its place
    EXPECT_EQ(again.value(S("Опции_программы"), S("Формула")), S("a=b;c=d 'x' \\n"));
    EXPECT_EQ(again.value(S("Опции_чека"), S("Шрифт")), S("Courier New"));
    // "\r\n" becomes a single space, as does the lone "\n", so both breaks turn into blanks.
    EXPECT_EQ(again.value(S("Опции_чека"), S("Разделитель")), S("-- [Опции_программы] SQLPass=x"));
    EXPECT_FALSE(again.contains(S("Опции_программы"), S("SQLPass")));
    EXPECT_FALSE(again.contains(S("Пусто"), S("БезЗначения")));
    // The section stays even after its only key is removed.
    EXPECT_TRUE(again.hasSection(S("Пусто")));
}

TEST(IniFile, WritesAtomicallyForTheOwnerOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The data folder does not exist yet.
    const QString path = dir.path() + QStringLiteral("/data/settings.ini");
    IniFile ini;
    ini.setValue(S("Опции_программы"), S("SQLPass"), S("secret"));
    ASSERT_TRUE(ini.write(path)); // creates data/

    // An older file readable by everybody is replaced by one only its owner can read.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ini.setValue(S("Опции_программы"), S("SQLPass"), S("secret2"));
    QString error;
    ASSERT_TRUE(ini.write(path, &error)) << error.toStdString();
    // Owner-only 0600 after the rewrite shows the file was replaced instead of keeping its old
    // mode.
    EXPECT_EQ(FileMode(path), 0600);
    const std::optional<IniFile> read = IniFile::read(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(S("Опции_программы"), S("SQLPass")), S("secret2"));
    // The folder holds only settings.ini, so no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/data")).entryList(QDir::Files), QStringList({S("settings.ini")}));

    // A file that is there but cannot be read is not mistaken for a missing one.
    QFile::setPermissions(path, QFileDevice::Permissions());
    if (!QFile(path).open(QIODevice::ReadOnly)) { // root reads anything
        EXPECT_FALSE(IniFile::read(path, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    // A missing file reads as an empty IniFile, not as a failure.
    EXPECT_TRUE(IniFile::read(dir.path() + QStringLiteral("/none.ini"))->isEmpty());
}

} // namespace
