#pragma once

#include "core/amount.h"
#include "db/connection.h"
#include "shell/ini_file.h"
#include "shell/line_files.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <span>

// How a value is written in data/settings.ini.
enum class SettingKind {
    Text,    // verbatim
    Integer, // decimal
    Boolean, // 1 or 0
    Colour,  // six hexadecimal digits of a Windows colour value, blue first (75B4FF)
    Date,    // dd.mm.yyyy
    Rate,    // a percentage as typed ("20", "0,5"), checked against its range
};

// Every option of the workstation, in the order the settings file is read.
enum class SettingKey {
    ProgramStyle,           // Опции_программы / СтильПрограммы
    HeaderColour,           // ЦветШапокТаблиц
    TableColour,            // ЦветТаблиц
    ListColour,             // ЦветСписков
    BrightListColours,      // ЯрчеЦветСписков
    VatRate,                // Опции_расчёта / НДС
    PersonalIncomeTax,      // Налог_ФизЛиц
    CompanyIncomeTax,       // Налог_ЮрЛиц
    RetailMarkup,           // Розн_надбавка
    WindowWidth,            // Опции_программы / РазмерОкна_X
    WindowHeight,           // РазмерОкна_Y
    LegacyClientBank,       // КлиентБанк: the old single choice, 1-based; 99 = none. Read, never written.
    ClientBank0,            // КлиентБанк / Банк0
    ClientBank1,
    ClientBank2,
    ClientBank3,
    ClientBank4,
    ClientBank5,            // Банк5: the exchange text of accounting programs
    WeekdayHours,           // Опции_расчёта / Табель_НормаБудни
    SaturdayHours,          // Табель_НормаСуббота
    SundayHours,            // Табель_НормаВоскресенье
    PensionRate,            // Пенсия
    FsznRate,               // ФСЗН
    PensionInsuranceRate,   // ПенсионноеСтрахование
    SocialInsuranceRate,    // СоциальноеСтрахование
    LowWageReasonCode,      // КодПричиныММЗП (text: "02" keeps its zero)
    Unpf,                   // УНПФ
    PayDay,                 // ДеньЗарплаты
    LastWaybillId,          // Опции_программы / Последний_ТТН_ID
    LastWarehouse,          // ПоследнийСклад
    ShopName,               // Название_магазина
    KudirWithoutPension,    // КУДиР_БезПенсии
    ShopNameInQuotes,       // Название_в_кавычках
    WarehouseAutoApply,     // Применить_склад
    AutoLoadStatements,     // Автозагрузка_выписок
    PriceTimes10000,        // Цена_x10000
    PriceRoubleSuffix,      // Цена_руб.
    DuplicatePriceTags,     // ДублиловатьЦенники
    DoublePriceTags,        // ДвойныеЦенники
    ImportCountryOnTags,    // СтранаВвозаНаЦенниках
    AutoUpdate,             // ПроверятьОбновление
    ShowDismissedUsers,     // ОтображатьУволенных
    NoGoodsIdInReports,     // ПечатьID ("Не печатать ID товара в отчётах")
    TagFontSizeTop,         // ЦенникиРазмерШрифтаВверх
    TagFontSizeMiddle,      // ЦенникиРазмерШрифтаСередина
    TagFontSizeBottom,      // ЦенникиРазмерШрифтаНиз
    WarehouseAllYears,      // Не_учитывать_год_склад
    StartWithWarehouse,     // НачалоСоСклада
    DailyBackup,            // РезервноеКопирование
    SqlServer,              // SQLServer
    SqlUser,                // SQLUser
    SqlPassword,            // SQLPass
    SqlDatabase,            // SQLBase
    SqlRootPassword,        // SQLrootPass: read from old files, never written
    LastRunDate,            // Последний_запуск_программы
    Maximised,              // ВоВесьЭкран
    AutoLogin,              // АвтоВход
    AutoLoginUser,          // АвтоВход_Логин
    AutoLoginPassword,      // АвтоВход_Пароль
    TagPicture,             // Картинка_ценников
    TagFirmText,            // Назв.фирмы_ценников
    NoVat,                  // Опции_экспорта / ТТН_БезНДС
    StatementsFolder,       // Опции_программы / Путь_к_выгрузкам_КлиентБанка
    StatementsRecheckDays,  // ОбработкаВыписокНеСтаршеДней
    WaybillNameWidth,       // Опции_таблицы_ТТН / Ширина_наимен.тов.
    WaybillSerialWidth,     // Ширина_сер.ном.
    WaybillBarcodeWidth,    // Ширина_штрихкод
    BasketNameWidth,        // ОпцииТаблиц / Ширина_наимен.корзина.
    WarehouseNameWidth,     // ОпцииТаблиц / Ширина_наимен.склад.
    ReceiptFont,            // Опции_чека / Шрифт
    ReceiptFontSize,        // РазмерШрифта
    ReceiptSeparator,       // Разделитель
    ReceiptPriceLabel,      // НанписьЦена
    ReceiptAfterBasketSale, // ПечатьПродажиКорзины
    ReceiptDiscount,        // ПечататьСкидку
    ReceiptGoodsId,         // ПечатьID
    ReceiptRoubleSuffix,    // ПечатьЦенаР
    ReceiptNumberOfDay,     // НомерЧекаЗаДень
    ReceiptNumberDate,      // ДатаНомераЧека: the day of the last receipt number
    UpdateServer,           // Опции_программы / СерверОбновлений: empty = no update checks
    BackupPassword,         // Опции_программы / ПарольАрхива: empty = the SQL password
    Count
};
inline constexpr int SettingCount = int(SettingKey::Count);

// The accepted range of a rate. Texts are decimal, as Amount::parse reads them.
struct RateRange {
    const char* minimum = nullptr;
    const char* maximum = nullptr;
    int decimals = 0;
    const char* caption = nullptr; // the field's caption, for messages
};

// One row of the settings table. Strings are UTF-8 and spelt exactly as in the file.
struct SettingSpec {
    SettingKey key;
    const char* section;
    const char* name;
    SettingKind kind;
    const char* defaultValue; // file form; an empty Date default means today
    int limit;                // characters the option's field takes; 0 = no limit
    RateRange rate;           // Rate only
};

std::span<const SettingSpec> SettingTable();
const SettingSpec& SettingInfo(SettingKey key);
QString SettingSection(SettingKey key);
QString SettingName(SettingKey key);
// The default in file form (today for the date).
QString SettingDefault(SettingKey key, const QDate& today = QDate::currentDate());
// Section and key compare without regard to case, as in the file.
std::optional<SettingKey> FindSetting(const QString& section, const QString& name);

inline constexpr int ClientBankCount = 6;
SettingKey ClientBankKey(int index); // 0..5

// Empty when `text` is acceptable for the rate `key`, otherwise the message to show.
QString ValidateRate(SettingKey key, const QString& text);
// Empty when `text` can be stored under `key` (any kind), otherwise the message.
QString ValidateSetting(SettingKey key, const QString& text);

// Colours: the file keeps the Windows order (blue, green, red: "75B4FF" is red FF,
// green B4, blue 75). Both return -1 / an empty text for what is not a colour.
int BgrHexToRgb(const QString& text);   // 0xRRGGBB
QString RgbToBgrHex(int rgb);           // six upper-case digits

struct ColourSet {
    QString header;
    QString table;
    QString list;
};
// The colours a visual style brings along when it is chosen.
ColourSet StylePresetColours(const QString& style);

// The row colours of lists painted by state.
struct StatusColours {
    QString green;
    QString red;
    QString yellow;
};
StatusColours ListStatusColours(bool bright);

// The workstation's options: data/settings.ini and the line files beside it. Every value
// is held in its file form; the typed accessors read it. Windows bind their controls by
// key (SettingInfo gives the kind and the field's length) and write back through the
// setters; other code reads options only from here.
class Settings {
public:
    Settings();

    static QString filePath(const QString& programFolder); // ProgramFolder + "data/settings.ini"

    // Reads the settings file and the line files under `programFolder`. A missing file
    // gives the defaults. Returns a warning for each stored value that could not be used
    // and was replaced by its default.
    QStringList load(const QString& programFolder, const QDate& today = QDate::currentDate());
    // The same from an INI already read (the line files are still read from the folder).
    QStringList load(const IniFile& ini, const QString& programFolder, const QDate& today = QDate::currentDate());

    // Writes every option (the last run date becomes `today`) and the line files. Keys of
    // the existing file this program does not know are kept; the MySQL root password is
    // never written. False with `error` when a file could not be written.
    bool save(const QString& programFolder, const QDate& today = QDate::currentDate(), QString* error = nullptr);
    // The INI text save() writes.
    IniFile toIni(const QDate& today) const;

    // The value in file form, for any kind.
    QString text(SettingKey key) const;
    QString colour(SettingKey key) const { return text(key); }
    // Integer keys; numeric text keys (font sizes, days) as well, their default when the
    // text is not a whole number.
    int intValue(SettingKey key) const;
    bool boolValue(SettingKey key) const;
    QDate date(SettingKey key) const;
    // Rate keys; numeric text keys (timesheet hours) as well, their default when the text
    // is not a number.
    Amount rate(SettingKey key) const;

    // Checks `text` by the key's kind and stores it; returns the message (and keeps the
    // old value) when it is refused.
    QString setFromText(SettingKey key, const QString& text);
    void setText(SettingKey key, const QString& text) { (void)setFromText(key, text); }
    void setInt(SettingKey key, int value);
    void setBool(SettingKey key, bool value);
    void setDate(SettingKey key, const QDate& value);
    QString setRate(SettingKey key, const QString& text) { return setFromText(key, text); }

    bool clientBank(int index) const;
    void setClientBank(int index, bool checked);

    DbSettings sqlSettings() const;
    void setSqlSettings(const DbSettings& db);

    QStringList lines(LineFile file) const;
    void setLines(LineFile file, const QStringList& lines);
    // "Число секций:"
    int cashSectionCount() const { return int(lines(LineFile::CashSections).size()); }

    StatusColours statusColours() const { return ListStatusColours(boolValue(SettingKey::BrightListColours)); }

    // Called after a value changed through a setter (not by load()).
    int subscribe(std::function<void(SettingKey)> listener);
    void unsubscribe(int id);

private:
    void store(SettingKey key, const QString& value);
    QString readValue(const IniFile& ini, SettingKey key, const QDate& today, QStringList& warnings) const;

    std::array<QString, SettingCount> values_;
    std::array<QStringList, 4> lines_;
    IniFile file_; // the file as read: keys of other tools survive a save
    QList<std::pair<int, std::function<void(SettingKey)>>> listeners_;
    int nextListener_ = 1;
};
