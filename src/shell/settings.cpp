/*
 * Holds the program's settings and the rules for their values. A compile-time table, with one row
 * per SettingKey in enum order, gives each setting its INI section and name, its kind, its default
 * and, for rates, an allowed range. The free functions look rows up, validate text and convert
 * colours stored in BGR order. Settings keeps every value as canonical text in values_, alongside
 * the contents of the line files. load reads the INI, moves an old single client-bank choice into
 * the per-bank flags and replaces any unfit value with its default, collecting warnings. toIni and
 * save write everything back over the file as read, and store tells subscribed listeners about
 * each change.
 */
#include "shell/settings.h"

#include "core/program_folder.h"
#include "shell/texts.h"

#include <QFile>
#include <QRegularExpression>

namespace {

using K = SettingKey;
using T = SettingKind;

// Percent fields whose value goes into DECIMAL(4,2) columns or is applied as a tax or
// fund rate: two digits before the point, two after.
constexpr RateRange Percent(const char* caption)
{
    // Every percent field gets the same range, 0 to 99.99 with two decimals; only the caption
    // differs.
    return RateRange{"0", "99.99", 2, caption};
}

// clang-format off
constexpr SettingSpec Table[] = {
    {K::ProgramStyle,           "Опции_программы",   "СтильПрограммы",               T::Text,    "Windows", 0, {}},
    {K::HeaderColour,           "Опции_программы",   "ЦветШапокТаблиц",              T::Colour,  "75B4FF", 0, {}},
    {K::TableColour,            "Опции_программы",   "ЦветТаблиц",                   T::Colour,  "D9E9FD", 0, {}},
    {K::ListColour,             "Опции_программы",   "ЦветСписков",                  T::Colour,  "D9E9FD", 0, {}},
    {K::BrightListColours,      "Опции_программы",   "ЯрчеЦветСписков",              T::Boolean, "0", 0, {}},
    {K::VatRate,                "Опции_расчёта",     "НДС",                          T::Rate,    "20", 5, Percent("НДС, %")},
    {K::PersonalIncomeTax,      "Опции_расчёта",     "Налог_ФизЛиц",                 T::Rate,    "13", 2, Percent("Подоходный налог для физических лиц, %")},
    {K::CompanyIncomeTax,       "Опции_расчёта",     "Налог_ЮрЛиц",                  T::Rate,    "16", 2, Percent("Подоходный налог для юридических лиц, %")},
    // The goods' markup column is DECIMAL(12,7): five whole digits; Amount keeps four decimals.
    {K::RetailMarkup,           "Опции_расчёта",     "Розн_надбавка",                T::Rate,    "30", 0, RateRange{"0", "99999.9999", 4, "Розн. надбавка, %"}},
    {K::WindowWidth,            "Опции_программы",   "РазмерОкна_X",                 T::Integer, "1080", 0, {}},
    {K::WindowHeight,           "Опции_программы",   "РазмерОкна_Y",                 T::Integer, "610", 0, {}},
    {K::LegacyClientBank,       "Опции_программы",   "КлиентБанк",                   T::Integer, "99", 0, {}},
    {K::ClientBank0,            "КлиентБанк",        "Банк0",                        T::Boolean, "0", 0, {}},
    {K::ClientBank1,            "КлиентБанк",        "Банк1",                        T::Boolean, "0", 0, {}},
    {K::ClientBank2,            "КлиентБанк",        "Банк2",                        T::Boolean, "0", 0, {}},
    {K::ClientBank3,            "КлиентБанк",        "Банк3",                        T::Boolean, "0", 0, {}},
    {K::ClientBank4,            "КлиентБанк",        "Банк4",                        T::Boolean, "0", 0, {}},
    {K::ClientBank5,            "КлиентБанк",        "Банк5",                        T::Boolean, "0", 0, {}},
    {K::WeekdayHours,           "Опции_расчёта",     "Табель_НормаБудни",            T::Text,    "8", 4, {}},
    {K::SaturdayHours,          "Опции_расчёта",     "Табель_НормаСуббота",          T::Text,    "5", 4, {}},
    {K::SundayHours,            "Опции_расчёта",     "Табель_НормаВоскресенье",      T::Text,    "0", 4, {}},
    {K::PensionRate,            "Опции_расчёта",     "Пенсия",                       T::Rate,    "1", 2, Percent("Пенсия, %")},
    {K::FsznRate,               "Опции_расчёта",     "ФСЗН",                         T::Rate,    "34", 2, Percent("ФСЗН, %")},
    {K::PensionInsuranceRate,   "Опции_расчёта",     "ПенсионноеСтрахование",        T::Rate,    "28", 2, Percent("Пенсионное страхование, %")},
    {K::SocialInsuranceRate,    "Опции_расчёта",     "СоциальноеСтрахование",        T::Rate,    "6", 2, Percent("Социальное страхование, %")},
    {K::LowWageReasonCode,      "Опции_расчёта",     "КодПричиныММЗП",               T::Text,    "02", 2, {}},
    {K::Unpf,                   "Опции_расчёта",     "УНПФ",                         T::Text,    "", 15, {}},
    {K::PayDay,                 "Опции_расчёта",     "ДеньЗарплаты",                 T::Text,    "15", 2, {}},
    {K::LastWaybillId,          "Опции_программы",   "Последний_ТТН_ID",             T::Text,    "", 0, {}},
    {K::LastWarehouse,          "Опции_программы",   "ПоследнийСклад",               T::Integer, "1", 0, {}},
    {K::ShopName,               "Опции_программы",   "Название_магазина",            T::Text,    "\"RogaKopita\"", 0, {}},
    {K::KudirWithoutPension,    "Опции_программы",   "КУДиР_БезПенсии",              T::Boolean, "1", 0, {}},
    {K::ShopNameInQuotes,       "Опции_программы",   "Название_в_кавычках",          T::Boolean, "1", 0, {}},
    {K::WarehouseAutoApply,     "Опции_программы",   "Применить_склад",              T::Boolean, "0", 0, {}},
    {K::AutoLoadStatements,     "Опции_программы",   "Автозагрузка_выписок",         T::Boolean, "0", 0, {}},
    {K::PriceTimes10000,        "Опции_программы",   "Цена_x10000",                  T::Boolean, "0", 0, {}},
    {K::PriceRoubleSuffix,      "Опции_программы",   "Цена_руб.",                    T::Boolean, "0", 0, {}},
    {K::DuplicatePriceTags,     "Опции_программы",   "ДублиловатьЦенники",           T::Boolean, "0", 0, {}},
    {K::DoublePriceTags,        "Опции_программы",   "ДвойныеЦенники",               T::Boolean, "0", 0, {}},
    {K::ImportCountryOnTags,    "Опции_программы",   "СтранаВвозаНаЦенниках",        T::Boolean, "1", 0, {}},
    {K::AutoUpdate,             "Опции_программы",   "ПроверятьОбновление",          T::Boolean, "1", 0, {}},
    {K::ShowDismissedUsers,     "Опции_программы",   "ОтображатьУволенных",          T::Boolean, "0", 0, {}},
    {K::NoGoodsIdInReports,     "Опции_программы",   "ПечатьID",                     T::Boolean, "0", 0, {}},
    {K::TagFontSizeTop,         "Опции_программы",   "ЦенникиРазмерШрифтаВверх",     T::Text,    "14", 0, {}},
    {K::TagFontSizeMiddle,      "Опции_программы",   "ЦенникиРазмерШрифтаСередина",  T::Text,    "26", 0, {}},
    {K::TagFontSizeBottom,      "Опции_программы",   "ЦенникиРазмерШрифтаНиз",       T::Text,    "10", 0, {}},
    {K::WarehouseAllYears,      "Опции_программы",   "Не_учитывать_год_склад",       T::Boolean, "0", 0, {}},
    {K::StartWithWarehouse,     "Опции_программы",   "НачалоСоСклада",               T::Boolean, "1", 0, {}},
    {K::DailyBackup,            "Опции_программы",   "РезервноеКопирование",         T::Boolean, "0", 0, {}},
    {K::SqlServer,              "Опции_программы",   "SQLServer",                    T::Text,    "localhost", 0, {}},
    {K::SqlUser,                "Опции_программы",   "SQLUser",                      T::Text,    "TorvUser", 0, {}},
    {K::SqlPassword,            "Опции_программы",   "SQLPass",                      T::Text,    "", 20, {}},
    {K::SqlDatabase,            "Опции_программы",   "SQLBase",                      T::Text,    "Torv", 0, {}},
    {K::SqlRootPassword,        "Опции_программы",   "SQLrootPass",                  T::Text,    "", 20, {}},
    {K::LastRunDate,            "Опции_программы",   "Последний_запуск_программы",   T::Date,    "", 0, {}},
    {K::Maximised,              "Опции_программы",   "ВоВесьЭкран",                  T::Boolean, "0", 0, {}},
    {K::AutoLogin,              "Опции_программы",   "АвтоВход",                     T::Boolean, "0", 0, {}},
    {K::AutoLoginUser,          "Опции_программы",   "АвтоВход_Логин",               T::Text,    "", 0, {}},
    {K::AutoLoginPassword,      "Опции_программы",   "АвтоВход_Пароль",              T::Text,    "", 0, {}},
    {K::TagPicture,             "Опции_программы",   "Картинка_ценников",            T::Boolean, "0", 0, {}},
    {K::TagFirmText,            "Опции_программы",   "Назв.фирмы_ценников",          T::Boolean, "1", 0, {}},
    {K::NoVat,                  "Опции_экспорта",    "ТТН_БезНДС",                   T::Boolean, "1", 0, {}},
    {K::StatementsFolder,       "Опции_программы",   "Путь_к_выгрузкам_КлиентБанка", T::Text,    "D:\\Выписки\\", 0, {}},
    {K::StatementsRecheckDays,  "Опции_программы",   "ОбработкаВыписокНеСтаршеДней", T::Text,    "7", 4, {}},
    {K::WaybillNameWidth,       "Опции_таблицы_ТТН", "Ширина_наимен.тов.",           T::Integer, "200", 0, {}},
    {K::WaybillSerialWidth,     "Опции_таблицы_ТТН", "Ширина_сер.ном.",              T::Integer, "100", 0, {}},
    {K::WaybillBarcodeWidth,    "Опции_таблицы_ТТН", "Ширина_штрихкод",              T::Integer, "100", 0, {}},
    {K::BasketNameWidth,        "ОпцииТаблиц",       "Ширина_наимен.корзина.",       T::Integer, "400", 0, {}},
    {K::WarehouseNameWidth,     "ОпцииТаблиц",       "Ширина_наимен.склад.",         T::Integer, "250", 0, {}},
    {K::ReceiptFont,            "Опции_чека",        "Шрифт",                        T::Text,    "Courier New", 0, {}},
    {K::ReceiptFontSize,        "Опции_чека",        "РазмерШрифта",                 T::Text,    "8", 0, {}},
    {K::ReceiptSeparator,       "Опции_чека",        "Разделитель",                  T::Text,    "---------------------------", 0, {}},
    {K::ReceiptPriceLabel,      "Опции_чека",        "НанписьЦена",                  T::Text,    "Цена: ... ", 0, {}},
    {K::ReceiptAfterBasketSale, "Опции_чека",        "ПечатьПродажиКорзины",         T::Boolean, "0", 0, {}},
    {K::ReceiptDiscount,        "Опции_чека",        "ПечататьСкидку",               T::Boolean, "0", 0, {}},
    {K::ReceiptGoodsId,         "Опции_чека",        "ПечатьID",                     T::Boolean, "1", 0, {}},
    {K::ReceiptRoubleSuffix,    "Опции_чека",        "ПечатьЦенаР",                  T::Boolean, "1", 0, {}},
    {K::ReceiptNumberOfDay,     "Опции_чека",        "НомерЧекаЗаДень",              T::Integer, "0", 0, {}},
    {K::ReceiptNumberDate,      "Опции_чека",        "ДатаНомераЧека",               T::Date,    "", 0, {}},
    {K::UpdateServer,           "Опции_программы",   "СерверОбновлений",             T::Text,    "", 0, {}},
    {K::BackupPassword,         "Опции_программы",   "ПарольАрхива",                 T::Text,    "", 0, {}},
};
// clang-format on

static_assert(std::size(Table) == std::size_t(SettingCount), "every key has one row");

// Checked at compile time together with the size assertion above: row i must hold key i. That lets
// SettingInfo index the table by key and lets ClientBankKey count up from ClientBank0.
constexpr bool tableInKeyOrder()
{
    for (std::size_t i = 0; i < std::size(Table); ++i)
        if (Table[i].key != SettingKey(i))
            return false;
    return true;
}
static_assert(tableInKeyOrder(), "rows follow the enum");

// Every date is stored and written in this form; parseDate also accepts unpadded and ISO dates.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

// The old single choice knew the first five client-bank kinds.
constexpr int kLegacyClientBanks = 5;

// The table's section, name and default literals are narrow strings, decoded here as UTF-8 because
// many are Cyrillic.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

std::optional<QDate> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // The padded day.month.year form is tried first, then the unpadded one, then ISO; the first
    // valid result wins.
    for (const QString& format : {DateFormat, QStringLiteral("d.M.yyyy")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

std::optional<int> parseInt(const QString& text)
{
    bool ok = false;
    // Parses in base 10 after trimming: " 42 " gives 42, while "0x10", "1.5" and "" give nothing.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

bool isColour(const QString& text)
{
    // Accepts one to six hex digits and nothing else. "FF" passes; "#FF", "1234567" and the empty
    // string fail.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,6}$"));
    return hex.match(text.trimmed()).hasMatch();
}

// The value in file form, or nullopt when `text` does not fit the kind.
std::optional<QString> canonical(SettingKey key, const QString& text)
{
    // Turns accepted input into the single form kept in memory and in the file. For an integer, "
    // 007" becomes "7". For a boolean, "2" becomes "1". For a colour, "ff" becomes "FF". A date
    // gets a padded day and month. Text is kept exactly, untrimmed. A rate is kept trimmed once
    // ValidateRate accepts it.
    switch (SettingInfo(key).kind) {
    case SettingKind::Text:
        return text;
    case SettingKind::Integer:
        if (const auto v = parseInt(text))
            return QString::number(*v);
        return std::nullopt;
    case SettingKind::Boolean:
        if (const auto v = parseInt(text))
            return QString::number(*v != 0 ? 1 : 0);
        return std::nullopt;
    case SettingKind::Colour:
        if (isColour(text))
            return text.trimmed().toUpper();
        return std::nullopt;
    case SettingKind::Date:
        if (const auto d = parseDate(text))
            return d->toString(DateFormat);
        return std::nullopt;
    case SettingKind::Rate:
        if (ValidateRate(key, text).isEmpty())
            return text.trimmed();
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::span<const SettingSpec> SettingTable()
{
    return Table;
}

const SettingSpec& SettingInfo(SettingKey key)
{
    // There is no bounds check; any enum value is a valid index because the table has SettingCount
    // rows in key order.
    return Table[std::size_t(key)];
}

QString SettingSection(SettingKey key)
{
    return u8(SettingInfo(key).section);
}

QString SettingName(SettingKey key)
{
    return u8(SettingInfo(key).name);
}

QString SettingDefault(SettingKey key, const QDate& today)
{
    const SettingSpec& row = SettingInfo(key);
    // Only date rows with an empty default take today's date; in the table these are LastRunDate
    // and ReceiptNumberDate.
    if (row.kind == SettingKind::Date && *row.defaultValue == '\0')
        return today.toString(DateFormat);
    return u8(row.defaultValue);
}

std::optional<SettingKey> FindSetting(const QString& section, const QString& name)
{
    // Section and name are both compared case-insensitively, so a key written in other case still
    // maps to its setting.
    for (const SettingSpec& row : Table)
        if (QString::compare(u8(row.section), section, Qt::CaseInsensitive) == 0
            && QString::compare(u8(row.name), name, Qt::CaseInsensitive) == 0)
            return row.key;
    return std::nullopt;
}

SettingKey ClientBankKey(int index)
{
    // The assertion only fires in debug builds; clientBank and setClientBank check the range
    // themselves before calling.
    Q_ASSERT(index >= 0 && index < ClientBankCount);
    return SettingKey(int(SettingKey::ClientBank0) + index);
}

QString ValidateRate(SettingKey key, const QString& text)
{
    const RateRange& r = SettingInfo(key).rate;
    // Rows without a RateRange have a null maximum, so any text passes.
    if (!r.maximum)
        return {};
    const Amount minimum = Amount::fromDecimalText(u8(r.minimum));
    const Amount maximum = Amount::fromDecimalText(u8(r.maximum));
    const QString message = SettingsText::BadRate(u8(r.caption), minimum.toText(), maximum.toText(), r.decimals);
    const std::optional<Amount> value = Amount::parse(text.trimmed());
    // A value passes when it parses, lies within the range inclusive, and has no more decimals
    // than allowed. With two decimals, 20.5 passes. 20.555 fails because half-even rounding to two
    // places changes it, and 100 fails the 99.99 maximum. Every failure returns the same message.
    if (!value || *value < minimum || *value > maximum || value->roundedHalfEven(r.decimals) != *value)
        return message;
    return {};
}

// Returns an empty string for acceptable text, else the message. Text accepts anything, and
// Boolean shares the integer check, so "7" passes as a boolean.
QString ValidateSetting(SettingKey key, const QString& text)
{
    switch (SettingInfo(key).kind) {
    case SettingKind::Text:
        return {};
    case SettingKind::Integer:
    case SettingKind::Boolean:
        return parseInt(text) ? QString() : SettingsText::BadInteger;
    case SettingKind::Colour:
        return isColour(text) ? QString() : SettingsText::BadColour;
    case SettingKind::Date:
        return parseDate(text) ? QString() : SettingsText::BadDate;
    case SettingKind::Rate:
        return ValidateRate(key, text);
    }
    return {};
}

// Stored colours are hex in blue-green-red order, and the result is 0xRRGGBB, or -1 for non-colour
// text. "75B4FF" has red FF, green B4 and blue 75, giving 0xFFB475.
int BgrHexToRgb(const QString& text)
{
    if (!isColour(text))
        return -1;
    const int bgr = text.trimmed().toInt(nullptr, 16);
    const int red = bgr & 0xFF;
    const int green = (bgr >> 8) & 0xFF;
    const int blue = (bgr >> 16) & 0xFF;
    return (red << 16) | (green << 8) | blue;
}

QString RgbToBgrHex(int rgb)
{
    // Input outside 0..0xFFFFFF yields an empty string.
    if (rgb < 0 || rgb > 0xFFFFFF)
        return {};
    const int red = (rgb >> 16) & 0xFF;
    const int green = (rgb >> 8) & 0xFF;
    const int blue = rgb & 0xFF;
    // This is the inverse of BgrHexToRgb, padded to six upper-case digits: 0xFFB475 gives
    // "75B4FF", and 0xFF0000 gives "0000FF".
    return QStringLiteral("%1").arg((blue << 16) | (green << 8) | red, 6, 16, QLatin1Char('0')).toUpper();
}

ColourSet StylePresetColours(const QString& style)
{
    struct Preset {
        const char* style;
        const char* header;
        const char* table;
    };
    static constexpr Preset presets[] = {
        {"Luna", "F9D4CB", "FFF8F0"},
        {"Iceberg Classico", "E1DDD4", "F3F1EB"},
        {"Lavender Classico", "D8D2D5", "F8F1F1"},
        {"Silver", "DDDDDD", "F4F4F4"},
        {"Slate Classico", "DDDDDD", "F4F4F4"},
        {"Amethyst Kamri", "EBE5E8", "FFFBFD"},
        {"Sapphire Kamri", "E9E7D8", "F9F8F0"},
    };
    // Style names must match exactly, case included. A preset uses one colour for both tables and
    // lists. An unknown style gets the same colours as the HeaderColour, TableColour and
    // ListColour defaults.
    for (const Preset& p : presets)
        if (style == QLatin1String(p.style))
            return {u8(p.header), u8(p.table), u8(p.table)};
    return {QStringLiteral("75B4FF"), QStringLiteral("D9E9FD"), QStringLiteral("D9E9FD")};
}

StatusColours ListStatusColours(bool bright)
{
    // Both variants return three colours; bright picks the stronger tints.
    if (bright)
        return {QStringLiteral("CCFFCC"), QStringLiteral("CCCCFF"), QStringLiteral("99FFFF")};
    return {QStringLiteral("E6FFE6"), QStringLiteral("E2E2FF"), QStringLiteral("D7FFFF")};
}

// ---------------------------------------------------------------------------------------

Settings::Settings()
{
    // Defaults use the current date, so empty date defaults start as today; each line file starts
    // with its default lines.
    const QDate today = QDate::currentDate();
    for (const SettingSpec& row : Table)
        values_[std::size_t(row.key)] = SettingDefault(row.key, today);
    for (LineFile f : AllLineFiles)
        lines_[std::size_t(f)] = DefaultLines(f);
}

QString Settings::filePath(const QString& programFolder)
{
    return ProgramFile(programFolder, QStringLiteral("data/settings.ini"));
}

QStringList Settings::load(const QString& programFolder, const QDate& today)
{
    QString error;
    const QString path = filePath(programFolder);
    std::optional<IniFile> ini = IniFile::read(path, &error);
    QStringList warnings;
    // A file that cannot be read adds a warning and is then treated as an empty INI, so every
    // setting ends at its default.
    if (!ini) {
        warnings << SettingsText::FileNotRead(path, error);
        ini = IniFile();
    }
    warnings << load(*ini, programFolder, today);
    return warnings;
}

QString Settings::readValue(const IniFile& ini, SettingKey key, const QDate& today, QStringList& warnings) const
{
    const QString fallback = SettingDefault(key, today);
    const std::optional<QString> stored = ini.value(SettingSection(key), SettingName(key));
    // A missing key keeps the default silently; only a present but unfit value produces a warning.
    if (!stored)
        return fallback;
    if (const std::optional<QString> value = canonical(key, *stored))
        return *value;
    // Rate warnings also carry ValidateRate's message about the range, while other kinds get a
    // generic notice; either way the default is used.
    if (SettingInfo(key).kind == SettingKind::Rate)
        warnings << SettingsText::StoredValueRefused(SettingSection(key), SettingName(key), *stored,
                                                     ValidateRate(key, *stored), fallback);
    else
        warnings << SettingsText::StoredValueIgnored(SettingSection(key), SettingName(key), *stored, fallback);
    return fallback;
}

QStringList Settings::load(const IniFile& ini, const QString& programFolder, const QDate& today)
{
    QStringList warnings;
    // The file as read is kept, so toIni writes onto it and keys outside the table survive a save.
    file_ = ini;
    // The tag-picture setting is read only when data/image1.bmp exists; otherwise it stays at its
    // default.
    const bool hasTagPicture = QFile::exists(ProgramFile(programFolder, QStringLiteral("data/image1.bmp")));

    // The old single client-bank choice (1-based) wins over the section and is dropped
    // from the file, so the next save writes the section in its place. A choice that
    // names no bank is dropped as if it had never been there.
    std::optional<int> legacyBank;
    const QString legacySection = SettingSection(K::LegacyClientBank);
    const QString legacyName = SettingName(K::LegacyClientBank);
    if (const std::optional<QString> legacy = ini.value(legacySection, legacyName)) {
        const std::optional<int> choice = parseInt(*legacy);
        // 99 is the default and means no old choice, so it stays in the file and is ignored. Text
        // that is not a number also differs from 99, so it is removed too, with a warning.
        if (choice != 99) {
            file_.remove(legacySection, legacyName);
            // Choices 1 to 5 select banks 0 to 4, so choice 3 turns on ClientBank2 and turns the
            // other five off. The sixth bank cannot be chosen this way, and other numbers are
            // dropped with a warning.
            if (choice && *choice >= 1 && *choice <= kLegacyClientBanks)
                legacyBank = *choice - 1;
            else if (choice)
                warnings << SettingsText::LegacyClientBankIgnored(*legacy);
            else
                warnings << SettingsText::StoredValueIgnored(legacySection, legacyName, *legacy,
                                                             SettingDefault(K::LegacyClientBank));
        }
    }

    for (const SettingSpec& row : Table) {
        QString& value = values_[std::size_t(row.key)];
        // Each value is reset first, so every case that skips reading leaves the default rather
        // than a value from an earlier load.
        value = SettingDefault(row.key, today);
        switch (row.key) {
        // LegacyClientBank is never read into values_; it lives only in the file.
        case K::LegacyClientBank:
            continue;
        case K::ClientBank0:
        case K::ClientBank1:
        case K::ClientBank2:
        case K::ClientBank3:
        case K::ClientBank4:
        case K::ClientBank5:
            if (legacyBank) {
                value = QString::number(int(row.key) - int(K::ClientBank0) == *legacyBank ? 1 : 0);
                continue;
            }
            break;
        // This relies on table order: AutoLogin comes before AutoLoginPassword, so its freshly
        // read value decides whether the password is loaded.
        case K::AutoLoginPassword:
            if (!boolValue(K::AutoLogin))
                continue;
            break;
        case K::TagPicture:
            if (!hasTagPicture)
                continue;
            break;
        default:
            break;
        }
        value = readValue(ini, row.key, today, warnings);
    }

    for (LineFile f : AllLineFiles) {
        QString error;
        const QString path = ProgramFile(programFolder, LineFileName(f));
        const std::optional<QStringList> read = ReadLineFile(path, &error);
        lines_[std::size_t(f)] = read ? *read : DefaultLines(f);
        // An unreadable line file falls back to its default lines. A warning is added only when
        // the reader gave an error text.
        if (!read && !error.isEmpty())
            warnings << SettingsText::FileNotRead(path, error);
    }
    return warnings;
}

IniFile Settings::toIni(const QDate& today) const
{
    // Starting from the loaded file keeps unknown keys. The root password is removed from this
    // copy and skipped below, so it is never written.
    IniFile ini = file_;
    ini.remove(SettingSection(K::SqlRootPassword), SettingName(K::SqlRootPassword));
    const bool autoLogin = boolValue(K::AutoLogin);
    for (const SettingSpec& row : Table) {
        QString value = values_[std::size_t(row.key)];
        switch (row.key) {
        case K::LegacyClientBank:
        case K::SqlRootPassword:
            continue;
        case K::AutoLoginPassword:
            // The login name stays so the login window comes filled in; a stored
            // password only while automatic log-in is on.
            if (!autoLogin)
                value.clear();
            break;
        // On every write, the last-run date is replaced by today's date.
        case K::LastRunDate:
            value = today.toString(DateFormat);
            break;
        default:
            break;
        }
        ini.setValue(SettingSection(row.key), SettingName(row.key), value);
    }
    return ini;
}

bool Settings::save(const QString& programFolder, const QDate& today, QString* error)
{
    const IniFile ini = toIni(today);
    // The in-memory last-run date is updated after the INI is built; through store, listeners hear
    // of it only if it changed.
    store(K::LastRunDate, today.toString(DateFormat));
    QString firstError;
    QString why;
    const QString path = filePath(programFolder);
    // Writing continues after a failure, so every line file is still tried. Only the first error
    // is reported, and the result is true only when nothing failed.
    if (!ini.write(path, &why))
        firstError = SettingsText::FileNotWritten(path, why);
    for (LineFile f : AllLineFiles) {
        const QString linePath = ProgramFile(programFolder, LineFileName(f));
        if (!WriteLineFile(linePath, lines_[std::size_t(f)], &why) && firstError.isEmpty())
            firstError = SettingsText::FileNotWritten(linePath, why);
    }
    // error may be null; on success it receives an empty string.
    if (error)
        *error = firstError;
    return firstError.isEmpty();
}

QString Settings::text(SettingKey key) const
{
    return values_[std::size_t(key)];
}

int Settings::intValue(SettingKey key) const
{
    if (const auto v = parseInt(text(key)))
        return *v;
    // Unparseable text falls back to the default parsed as an integer, and then to 0, as for
    // LastWaybillId, whose default is empty.
    return parseInt(SettingDefault(key)).value_or(0);
}

bool Settings::boolValue(SettingKey key) const
{
    return intValue(key) != 0;
}

QDate Settings::date(SettingKey key) const
{
    // An unparseable date gives a null QDate.
    return parseDate(text(key)).value_or(QDate());
}

Amount Settings::rate(SettingKey key) const
{
    // Uses the same fallback order as intValue: stored text, then the default, then a
    // default-constructed Amount.
    if (const auto v = Amount::parse(text(key).trimmed()))
        return *v;
    return Amount::parse(SettingDefault(key)).value_or(Amount());
}

QString Settings::setFromText(SettingKey key, const QString& text)
{
    const std::optional<QString> value = canonical(key, text);
    // On refusal nothing changes and the validation message is returned; on success the canonical
    // form is stored and an empty string returned.
    if (!value)
        return ValidateSetting(key, text);
    store(key, *value);
    return {};
}

void Settings::setInt(SettingKey key, int value)
{
    setText(key, QString::number(value));
}

void Settings::setBool(SettingKey key, bool value)
{
    setText(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::setDate(SettingKey key, const QDate& value)
{
    // An invalid date is ignored and the previous value stays.
    if (value.isValid())
        setText(key, value.toString(DateFormat));
}

bool Settings::clientBank(int index) const
{
    // An index outside 0..ClientBankCount-1 reads as false, and setClientBank ignores it.
    return index >= 0 && index < ClientBankCount && boolValue(ClientBankKey(index));
}

void Settings::setClientBank(int index, bool checked)
{
    if (index >= 0 && index < ClientBankCount)
        setBool(ClientBankKey(index), checked);
}

DbSettings Settings::sqlSettings() const
{
    return DbSettings{text(K::SqlServer), text(K::SqlDatabase), text(K::SqlUser), text(K::SqlPassword)};
}

void Settings::setSqlSettings(const DbSettings& db)
{
    setText(K::SqlServer, db.server);
    setText(K::SqlDatabase, db.database);
    setText(K::SqlUser, db.user);
    setText(K::SqlPassword, db.password);
}

QStringList Settings::lines(LineFile file) const
{
    return lines_[std::size_t(file)];
}

void Settings::setLines(LineFile file, const QStringList& lines)
{
    lines_[std::size_t(file)] = lines;
}

int Settings::subscribe(std::function<void(SettingKey)> listener)
{
    // Ids come from a counter that only grows, so an id never returns; unsubscribing an unknown id
    // removes nothing.
    const int id = nextListener_++;
    listeners_.append({id, std::move(listener)});
    return id;
}

void Settings::unsubscribe(int id)
{
    listeners_.removeIf([id](const auto& l) { return l.first == id; });
}

void Settings::store(SettingKey key, const QString& value)
{
    QString& slot = values_[std::size_t(key)];
    // Storing an equal value changes nothing and notifies nobody.
    if (slot == value)
        return;
    slot = value;
    // Listeners run on a copy of the list, so one that subscribes or unsubscribes during the call
    // does not disturb the loop.
    const auto listeners = listeners_;
    for (const auto& l : listeners)
        l.second(key);
}
