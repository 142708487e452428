/*
 * Tests Settings and its key table, working in a fresh temporary folder for each test. The tests
 * load settings.ini and the .dat line files, fall back to defaults with warnings, and migrate the
 * old single client-bank option. They also save the file while keeping foreign keys and leaving
 * out the root password. Further tests cover rate validation, BGR colour text and line-file round
 * trips. The SettingsTest fixture passes a fixed date to load and save, so the last-run date is
 * predictable.
 */
#include "core/codec.h"
#include "shell/ini_file.h"
#include "shell/line_files.h"
#include "shell/print_qstring.h"
#include "shell/settings.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using K = SettingKey;

// Builds a QString from a UTF-8 literal; most section names, key names and values here are
// Cyrillic.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Returns the permission bits of the file from POSIX stat, for example 0600, or -1 if stat fails.
int FileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed temporary folder aborts the test before any path is built; folder ends with '/'
        // so relative paths can simply be appended.
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
    }
    QString path(const char* relative) const { return folder + S(relative); }
    void writeFile(const char* relative, const QByteArray& bytes) const
    {
        // An ASSERT in a void helper returns only from the helper, so the calling test goes on
        // after a failed write.
        ASSERT_TRUE(WriteFileAtomically(path(relative), bytes));
    }
    // A missing or unreadable settings file gives an empty IniFile, so every later lookup finds no
    // key.
    IniFile readIni() const { return IniFile::read(Settings::filePath(folder)).value_or(IniFile()); }

    QTemporaryDir dir;
    QString folder;
    // The date passed to load and save; after a save it appears in the file as "05.03.2024".
    const QDate today{2024, 3, 5};
};

TEST(SettingTable, KeysAreUniqueAndFoundWithoutRegardToCase)
{
    // Ids are stored in lower case so that two keys differing only in letter case count as
    // duplicates.
    QSet<QString> seen;
    for (const SettingSpec& row : SettingTable()) {
        const QString id = SettingSection(row.key) + u'/' + SettingName(row.key);
        EXPECT_FALSE(seen.contains(id.toLower())) << id.toStdString();
        seen.insert(id.toLower());
        // The upper-case section and lower-case name check that the lookup ignores case.
        EXPECT_EQ(FindSetting(SettingSection(row.key).toUpper(), SettingName(row.key).toLower()), row.key);
        // A key has a rate maximum exactly when its kind is Rate.
        EXPECT_EQ((row.kind == SettingKind::Rate), row.rate.maximum != nullptr) << id.toStdString();
    }
    // The same key name in two sections is two options.
    EXPECT_EQ(FindSetting(S("Опции_программы"), S("ПечатьID")), K::NoGoodsIdInReports);
    EXPECT_EQ(FindSetting(S("Опции_чека"), S("ПечатьID")), K::ReceiptGoodsId);
    // НДС lives in the calculation section, so the receipt section has no such key.
    EXPECT_FALSE(FindSetting(S("Опции_чека"), S("НДС")).has_value());
}

TEST_F(SettingsTest, MissingFilesGiveTheDefaults)
{
    Settings s;
    // The fresh folder has no files, so load gives no warnings and every value is its default.
    EXPECT_TRUE(s.load(folder, today).isEmpty());
    EXPECT_EQ(s.text(K::ShopName), S("\"RogaKopita\""));
    EXPECT_EQ(s.text(K::StatementsFolder), S("D:\\Выписки\\"));
    EXPECT_EQ(s.text(K::LowWageReasonCode), S("02"));
    EXPECT_EQ(s.rate(K::VatRate), Amount::fromInt(20));
    EXPECT_EQ(s.intValue(K::WindowWidth), 1080);
    EXPECT_EQ(s.intValue(K::TagFontSizeMiddle), 26);
    EXPECT_TRUE(s.boolValue(K::NoVat));
    EXPECT_FALSE(s.boolValue(K::AutoLogin));
    // With no stored value, the last-run date is the date passed to load.
    EXPECT_EQ(s.date(K::LastRunDate), today);
    EXPECT_EQ(s.text(K::ReceiptSeparator), QString(27, u'-'));
    const DbSettings db = s.sqlSettings();
    EXPECT_EQ(db.server, S("localhost"));
    EXPECT_EQ(db.database, S("Torv"));
    EXPECT_EQ(db.user, S("TorvUser"));
    EXPECT_EQ(db.password, QString());
    // The default receipt footer is one text line followed by two empty lines.
    EXPECT_EQ(s.lines(LineFile::ReceiptFooter), QStringList({S("     Спасибо за покупку!"), QString(), QString()}));
    EXPECT_EQ(s.cashSectionCount(), 2);
}

TEST_F(SettingsTest, ReadsAnOldWindows1251FileAndFallsBackWithAWarning)
{
    // An old-style file with CRLF line ends. It mixes good values, one padded with spaces (" 700
    // "), decimal commas, and values that cannot be read or are out of range.
    const QString ini = S("[Опции_программы]\r\n"
                          "СтильПрограммы=Luna\r\n"
                          "ЯрчеЦветСписков=2\r\n"
                          "ЦветТаблиц=XYZ\r\n"
                          "РазмерОкна_X=широко\r\n"
                          "РазмерОкна_Y= 700 \r\n"
                          "Последний_запуск_программы=01.02.2024\r\n"
                          "SQLServer=10.0.0.5:3307\r\n"
                          "SQLrootPass=rootpw\r\n"
                          "АвтоВход=0\r\n"
                          "АвтоВход_Логин=bob\r\n"
                          "Картинка_ценников=1\r\n"
                          "[Опции_расчёта]\r\n"
                          "НДС=abc\r\n"
                          "Розн_надбавка=150,5\r\n"
                          "Пенсия=120\r\n"
                          "ФСЗН=\r\n"
                          "Табель_НормаБудни=7,5\r\n"
                          "[Опции_чека]\r\n"
                          "НомерЧекаЗаДень=12\r\n");
    // The bytes are Windows-1251, so load must read that encoding as well.
    writeFile("data/settings.ini", EncodeText(ini, TextCodec::Windows1251));
    Settings s;
    const QStringList warnings = s.load(folder, today);

    EXPECT_EQ(s.text(K::ProgramStyle), S("Luna"));
    EXPECT_TRUE(s.boolValue(K::BrightListColours));
    // The padded value " 700 " is read after trimming the spaces.
    EXPECT_EQ(s.intValue(K::WindowHeight), 700);
    EXPECT_EQ(s.date(K::LastRunDate), QDate(2024, 2, 1));
    EXPECT_EQ(s.sqlSettings().server, S("10.0.0.5:3307"));
    EXPECT_EQ(s.text(K::SqlRootPassword), S("rootpw"));
    // A decimal comma is accepted: "150,5" equals 150.5.
    EXPECT_EQ(s.rate(K::RetailMarkup), Amount::fromDecimalText(u"150.5"));
    EXPECT_EQ(s.rate(K::WeekdayHours), Amount::fromDecimalText(u"7.5"));
    EXPECT_EQ(s.intValue(K::ReceiptNumberOfDay), 12);
    // The login name is kept for the login window whatever the option; the picture only
    // with data/image1.bmp.
    EXPECT_EQ(s.text(K::AutoLoginUser), S("bob"));
    EXPECT_FALSE(s.boolValue(K::TagPicture));

    // Unreadable values: the default, and the user is told which one.
    EXPECT_EQ(s.text(K::TableColour), S("D9E9FD"));
    EXPECT_EQ(s.intValue(K::WindowWidth), 1080);
    EXPECT_EQ(s.rate(K::VatRate), Amount::fromInt(20));
    // "120" is above the pension range of 0 to 99,99, so the default 1 applies. The empty FSZN
    // value gives the default 34.
    EXPECT_EQ(s.rate(K::PensionRate), Amount::fromInt(1));
    EXPECT_EQ(s.rate(K::FsznRate), Amount::fromInt(34));
    // Exactly five warnings, one per unreadable key. Each names the key followed by " (раздел",
    // quotes the bad value in «», and states the allowed range where there is one.
    ASSERT_EQ(warnings.size(), 5) << warnings.join(u'\n').toStdString();
    for (const char* key : {"ЦветТаблиц", "РазмерОкна_X", "НДС", "Пенсия", "ФСЗН"})
        EXPECT_EQ(warnings.filter(S(key) + S(" (раздел")).size(), 1) << key;
    EXPECT_TRUE(warnings.filter(S("НДС")).first().contains(S("«abc»")));
    EXPECT_TRUE(warnings.filter(S("Пенсия")).first().contains(S("от 0 до 99,99")));
}

TEST_F(SettingsTest, OldSingleClientBankChoice)
{
    struct Case {
        const char* legacy;        // Опции_программы / КлиентБанк, nullptr = absent
        QList<bool> expected;
        bool legacyKeptInFile;
        int warnings;
    };
    // The file always enables Банк0 and Банк3. A legacy value of 3 or 5 selects only the bank at
    // index legacy minus one and replaces the section. "99" or a missing key leaves the section as
    // it is, and only "99" stays in the saved file. 6, 7, 0 and "x" are dropped with one warning
    // each, and the section is used.
    const Case cases[] = {
        {"3", {false, false, true, false, false, false}, false, 0},
        {"5", {false, false, false, false, true, false}, false, 0},
        {"99", {true, false, false, true, false, false}, true, 0},   // "none": the section is read
        {nullptr, {true, false, false, true, false, false}, false, 0},
        {"6", {true, false, false, true, false, false}, false, 1},   // the old choice knew five banks
        {"7", {true, false, false, true, false, false}, false, 1},   // no such bank: dropped
        {"0", {true, false, false, true, false, false}, false, 1},
        {"x", {true, false, false, true, false, false}, false, 1},
    };
    for (const Case& c : cases) {
        QString text = S("[КлиентБанк]\nБанк0=1\nБанк3=1\n[Опции_программы]\n");
        if (c.legacy)
            text += S("КлиентБанк=") + S(c.legacy) + u'\n';
        writeFile("data/settings.ini", text.toUtf8());
        Settings s;
        EXPECT_EQ(s.load(folder, today).size(), c.warnings) << c.legacy;
        QList<bool> banks;
        for (int i = 0; i < ClientBankCount; ++i)
            banks << s.clientBank(i);
        EXPECT_EQ(banks, c.expected) << (c.legacy ? c.legacy : "absent");
        // After saving, the section holds "1" or "0" for every bank, matching what was loaded.
        ASSERT_TRUE(s.save(folder, today));
        const IniFile saved = readIni();
        EXPECT_EQ(saved.contains(S("Опции_программы"), S("КлиентБанк")), c.legacyKeptInFile) << c.legacy;
        for (int i = 0; i < ClientBankCount; ++i)
            EXPECT_EQ(saved.value(S("КлиентБанк"), S("Банк%1").arg(i)), c.expected[i] ? S("1") : S("0"));
    }
}

TEST_F(SettingsTest, SaveKeepsForeignKeysAndNeverWritesTheRootPassword)
{
    writeFile("data/settings.ini", S("; другой инструмент\n"
                                     "[Опции_программы]\n"
                                     "SQLrootPass=rootpw\n"
                                     "ЧужойКлюч=a=b;\"c\"\\\n"
                                     "АвтоВход=1\n"
                                     "АвтоВход_Логин=kassa\n"
                                     "АвтоВход_Пароль=pw\n"
                                     "[ЧужойРаздел]\n"
                                     "x=1\n")
                                       .toUtf8());
    // The file is made readable by others before loading, so the 0600 check after saving shows
    // that save sets the mode itself.
    QFile::setPermissions(Settings::filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    Settings s;
    ASSERT_TRUE(s.load(folder, today).isEmpty());
    EXPECT_EQ(s.text(K::AutoLoginUser), S("kassa"));
    EXPECT_EQ(s.text(K::AutoLoginPassword), S("pw"));

    // A root password set in memory must still never reach the file.
    s.setText(K::SqlRootPassword, S("typed-root"));
    // A password holding ';', '=' and '"' checks that quoting survives a save and a reload.
    s.setSqlSettings({S("db.example"), S("Shop"), S("clerk"), S("p;=\"w")});
    s.setBool(K::Maximised, true);
    s.setInt(K::LastWarehouse, 3);
    s.setText(K::ShopName, S("Ромашка \"и\" Ко"));
    // An empty result from setRate means the value was accepted.
    EXPECT_TRUE(s.setRate(K::VatRate, S("10,5")).isEmpty());
    s.setLines(LineFile::CashSections, {S("1"), S("2"), S("3")});
    QString error;
    ASSERT_TRUE(s.save(folder, today, &error)) << error.toStdString();

    QFile f(Settings::filePath(folder));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Neither the password read from the file nor the one typed in may appear, and neither may the
    // key name.
    EXPECT_FALSE(bytes.contains("rootpw"));
    EXPECT_FALSE(bytes.contains("typed-root"));
    EXPECT_FALSE(bytes.contains("SQLrootPass"));
    EXPECT_EQ(FileMode(Settings::filePath(folder)), 0600);

    const IniFile saved = readIni();
    // A foreign value holding '=', ';', quotes and a trailing backslash comes back unchanged, as
    // do foreign sections and the leading comment line.
    EXPECT_EQ(saved.value(S("Опции_программы"), S("ЧужойКлюч")), S("a=b;\"c\"\\"));
    EXPECT_EQ(saved.value(S("ЧужойРаздел"), S("x")), S("1"));
    EXPECT_TRUE(saved.toText().startsWith(S("; другой инструмент\n")));
    EXPECT_EQ(saved.value(S("Опции_программы"), S("Последний_запуск_программы")), S("05.03.2024"));
    // Keys absent from the original file are written with their defaults.
    EXPECT_EQ(saved.value(S("Опции_экспорта"), S("ТТН_БезНДС")), S("1"));
    EXPECT_EQ(saved.value(S("Опции_чека"), S("НанписьЦена")), S("Цена: ... "));

    // Everything written comes back.
    Settings again;
    // Loaded one day later, yet the last-run date read back is still the day of the save.
    ASSERT_TRUE(again.load(folder, today.addDays(1)).isEmpty());
    // Every key reads back as saved, except SqlRootPassword, which comes back empty.
    for (const SettingSpec& row : SettingTable()) {
        if (row.key != K::SqlRootPassword) {
            EXPECT_EQ(again.text(row.key), s.text(row.key)) << row.name;
        }
    }
    EXPECT_EQ(again.text(K::SqlRootPassword), QString());
    EXPECT_EQ(again.sqlSettings().password, S("p;=\"w"));
    EXPECT_EQ(again.rate(K::VatRate), Amount::fromDecimalText(u"10.5"));
    EXPECT_EQ(again.date(K::LastRunDate), today);
    EXPECT_EQ(again.cashSectionCount(), 3);

    // Auto-login switched off: the stored password is emptied, the login name stays.
    again.setBool(K::AutoLogin, false);
    ASSERT_TRUE(again.save(folder, today));
    EXPECT_EQ(readIni().value(S("Опции_программы"), S("АвтоВход_Логин")), S("kassa"));
    EXPECT_EQ(readIni().value(S("Опции_программы"), S("АвтоВход_Пароль")), QString());
}

TEST(Settings, RateValidation)
{
    struct Case { K key; const char* text; bool ok; };
    // A VAT rate must lie between 0 and 99.99, with at most two decimals. Surrounding spaces and
    // either decimal sign are allowed; a percent sign, an exponent or an empty text is refused.
    // The retail markup range reaches 99999,9999.
    const Case cases[] = {
        {K::VatRate, "20", true},        {K::VatRate, "0", true},        {K::VatRate, " 9,5 ", true},
        {K::VatRate, "99.99", true},     {K::VatRate, "20.555", false},  {K::VatRate, "100", false},
        {K::VatRate, "-1", false},       {K::VatRate, "", false},        {K::VatRate, "20%", false},
        {K::VatRate, "abc", false},      {K::RetailMarkup, "150", true}, {K::RetailMarkup, "99999,9999", true},
        {K::RetailMarkup, "100000", false}, {K::FsznRate, "34", true},   {K::SocialInsuranceRate, "6.25", true},
        {K::PersonalIncomeTax, "1 3", true}, {K::CompanyIncomeTax, "1e2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateRate(c.key, S(c.text)).isEmpty(), c.ok) << int(c.key) << " " << c.text;
    EXPECT_EQ(ValidateRate(K::VatRate, S("x")),
              S("В поле «НДС, %» должно быть число от 0 до 99,99, не более 2 знаков после запятой."));
    // For a key that is not a rate, ValidateRate returns no error.
    EXPECT_TRUE(ValidateRate(K::WeekdayHours, S("x")).isEmpty()); // not a rate

    // A refused value leaves the old one and nobody is told of a change.
    Settings s;
    QList<K> changed;
    // The subscriber records every key reported as changed.
    s.subscribe([&](K k) { changed << k; });
    EXPECT_FALSE(s.setRate(K::VatRate, S("120")).isEmpty());
    EXPECT_FALSE(s.setFromText(K::WindowWidth, S("wide")).isEmpty());
    // Invalid int and colour texts are refused through setFromText in the same way as rates.
    EXPECT_FALSE(s.setFromText(K::HeaderColour, S("#FF0000")).isEmpty());
    EXPECT_EQ(s.text(K::VatRate), S("20"));
    // Setting the current value again gives no error and no notification.
    EXPECT_TRUE(s.setRate(K::VatRate, S("20")).isEmpty()); // unchanged
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(s.setRate(K::VatRate, S("25")).isEmpty());
    EXPECT_EQ(changed, QList<K>({K::VatRate}));
}

TEST(Settings, ColoursAreKeptInWindowsOrder)
{
    // The text is read as a hex number and its bytes are reversed. "75B4FF" gives 0xFFB475, and
    // "ff", as 0x0000FF, gives 0xFF0000.
    EXPECT_EQ(BgrHexToRgb(S("75B4FF")), 0xFFB475);
    EXPECT_EQ(BgrHexToRgb(S("ff")), 0x0000FF << 16);
    // Empty text, non-hex digits and more than six digits all give -1.
    EXPECT_EQ(BgrHexToRgb(S("")), -1);
    EXPECT_EQ(BgrHexToRgb(S("GG0000")), -1);
    EXPECT_EQ(BgrHexToRgb(S("1234567")), -1);
    EXPECT_EQ(RgbToBgrHex(0xFFB475), S("75B4FF"));
    // The reverse direction pads to six upper-case digits: 0x0000FF becomes "FF0000".
    EXPECT_EQ(RgbToBgrHex(0x0000FF), S("FF0000"));
    EXPECT_EQ(StylePresetColours(S("Luna")).header, S("F9D4CB"));
    EXPECT_EQ(StylePresetColours(S("Slate Classico")).list, S("F4F4F4"));
    EXPECT_EQ(StylePresetColours(S("Fusion")).table, S("D9E9FD"));
    EXPECT_EQ(ListStatusColours(true).yellow, S("99FFFF"));
    EXPECT_EQ(ListStatusColours(false).green, S("E6FFE6"));
}

TEST_F(SettingsTest, LineFiles)
{
    // Older installations wrote them in Windows-1251 with CRLF.
    writeFile("data/ЧекШапка.dat", EncodeText(S("ООО «Ромашка»\r\n  УНП 123\r\n"), TextCodec::Windows1251));
    // A last line without a newline still counts, giving four cash sections.
    writeFile("data/ККСекции.dat", QByteArray("1\n2\n3\n4"));
    // An existing empty file means no lines, unlike a missing file, which gives the defaults.
    writeFile("data/ЧекПодвал.dat", QByteArray());
    Settings s;
    EXPECT_TRUE(s.load(folder, today).isEmpty());
    EXPECT_EQ(s.lines(LineFile::ReceiptHeader), QStringList({S("ООО «Ромашка»"), S("  УНП 123")}));
    EXPECT_EQ(s.cashSectionCount(), 4);
    EXPECT_TRUE(s.lines(LineFile::ReceiptFooter).isEmpty());
    EXPECT_EQ(s.lines(LineFile::CommissionWords), DefaultLines(LineFile::CommissionWords)); // missing file

    ASSERT_TRUE(s.save(folder, today));
    QFile footer(path("data/ЧекПодвал.dat"));
    ASSERT_TRUE(footer.open(QIODevice::ReadOnly));
    // An empty list is saved as zero bytes.
    EXPECT_EQ(footer.readAll(), QByteArray());
    QFile words(path("data/memo5.dat"));
    ASSERT_TRUE(words.open(QIODevice::ReadOnly));
    // Each saved line ends with '\n', and the file is written as UTF-8.
    EXPECT_EQ(words.readAll(), S("комисс\nбанк\nдоговор\n").toUtf8());

    // Empty lines at the end survive the round trip.
    s.setLines(LineFile::ReceiptFooter, DefaultLines(LineFile::ReceiptFooter));
    ASSERT_TRUE(s.save(folder, today));
    EXPECT_EQ(ReadLineFile(path("data/ЧекПодвал.dat")), DefaultLines(LineFile::ReceiptFooter));
    // CRLF, CR and LF each end a line. A final newline ends the last line without adding one, so
    // "\n\n" leaves a single empty line.
    EXPECT_EQ(SplitLines(S("a\r\nb\rc\n\n")), QStringList({S("a"), S("b"), S("c"), QString()}));
}

} // namespace
