/*
 * Holds the fixed Russian texts shown by the payroll tab, the social-fund quarterly file and the
 * cash-book tab, in three namespaces, plus small inline functions that put a value into a message
 * with QString::arg. Several lists also set table layouts. PayColumns goes with PayColumnWidths,
 * StatRows and StatColumns go with the statistics grid, and CashText::GridColumns goes with its
 * widths. Each list and its partner must therefore keep the same length and order. MonthNames is
 * only declared here; texts.cpp builds it once from the document date words.
 */
#pragma once

#include <QString>
#include <QStringList>

// Texts the payroll tab shows.
namespace PayText {

// TabCaption and Caption hold the same word but are separate constants, so the tab and the caption
// can be changed independently.
inline const QString TabCaption = QStringLiteral("Зарплата");
inline const QString Caption = QStringLiteral("Зарплата");
// The payroll and cash-book texts each keep their own copies of these titles. Editing one copy
// leaves the others as they are.
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString EmployeePlaceholder = QStringLiteral("Выберите сотрудника");
inline const QString ErrorCaption = QStringLiteral("Ошибка");
inline const QString ChooseEmployee = QStringLiteral("Сперва нужно выбрать сотрудника");
inline const QString ChiefOnly = QStringLiteral("Только Администратору или Начальнику разрешено изменять табель.");
inline const QString Saved = QStringLiteral("Данные сохранены.");
inline const QString EmployeeGone = QStringLiteral("Сотрудник удалён на другом рабочем месте.");
// Short names of a step that failed. They are of the kind CashBookTab::loadDay passes to
// AppendLog, as it does with CashText::OperationLoad.
inline const QString OperationSave = QStringLiteral("сохранение зарплаты");
inline const QString OperationLoad = QStringLiteral("загрузка зарплаты");
inline const QString OperationRates = QStringLiteral("ставки зарплаты");

// The month name, as MonthNames gives it, fills %1.
inline QString StaleMonth(const QString& monthName)
{
    return QStringLiteral("Данные за %1 изменены на другом рабочем месте. Нажмите «Открыть» и повторите.").arg(monthName);
}

// "Январь" ... "Декабрь"
const QStringList& MonthNames();

// Eleven headers of the pay grid, in column order. PayGridModel::headerData reads them with
// value(), so a section past the end gets an empty header instead of failing.
inline const QStringList PayColumns = {
    QStringLiteral("Оклад"),       QStringLiteral("Больничный"),     QStringLiteral("Отпуск"),
    QStringLiteral("Начислено"),   QStringLiteral("Стандартные вычеты"), QStringLiteral("Социальные вычеты"),
    QStringLiteral("Налоговая база"), QStringLiteral("Подох.Налог"), QStringLiteral("Пенс.Налог"),
    QStringLiteral("Удержано"),    QStringLiteral("К выплате")};
// One width per entry of PayColumns, in the same order. Both lists hold eleven items and must grow
// together.
inline const QList<int> PayColumnWidths = {80, 85, 80, 80, 140, 130, 102, 85, 80, 80, 80};

// Headers of the timesheet fields 31, 32 and 33 (0-based). TimesheetModel::headerData picks them
// after the 31 numbered day columns.
inline const QString TotalHours = QStringLiteral("Всего часов");
inline const QString NormHours = QStringLiteral("Норма часов");
inline const QString DaysPresent = QStringLiteral("Дни явок");

// Four quarters and then the whole year. These are the five rows of StatGridModel, whose rowCount
// is fixed at 5; its columnCount of 4 matches StatColumns.
inline const QStringList StatRows = {QStringLiteral("1 Квартал"), QStringLiteral("2 Квартал"),
                                     QStringLiteral("3 Квартал"), QStringLiteral("4 Квартал"),
                                     QStringLiteral("За год")};
inline const QStringList StatColumns = {QStringLiteral("Начислено"), QStringLiteral("Налог"),
                                        QStringLiteral("ФСЗН+Пенсия"), QStringLiteral("Страховка")};
inline const QString StatNote = QStringLiteral(
    "Это статистические данные, рассчитываются автоматически. Полезно при заполнении отчётов ФСЗН и БелГосСтрах");
// The leading space lets this suffix go straight after a number.
inline const QString Roubles = QStringLiteral(" р.");
// file is the name of the help page that was not found.
inline QString NoHelp(const QString& file)
{
    return QStringLiteral("Не найдена страница справки: %1").arg(file);
}
inline const QString HookPending = QStringLiteral("Эта выгрузка появится в следующей версии программы.");

} // namespace PayText

// The social-fund quarterly file ("ПУ-3").
namespace Pu3Text {

inline const QString AskTitle = QStringLiteral("Torv - выгрузка ФСЗН");
inline const QString AskQuarter = QStringLiteral("Укажите квартал");
inline const QString SaveCaption = QStringLiteral("Сохранить пачку ФСЗН");
inline const QString SaveFilter = QStringLiteral("Пачка ФСЗН (*.txt)");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString Saved = QStringLiteral("Файл сохранён.");
inline const QString Caption = QStringLiteral("Выгрузка ФСЗН");
inline const QString Operation = QStringLiteral("выгрузка ФСЗН");
inline const QString NoPay = QStringLiteral("За выбранный период нет начисленной зарплаты. Файл не создан.");
inline const QString NotCreated = QStringLiteral("Файл не создан:");
inline const QString Own = QStringLiteral("Своя организация");
// UnpfMissing is for when the options give no payer number. UnpfNotDigits quotes the value as set
// when it holds anything but digits.
inline const QString UnpfMissing = QStringLiteral("В опциях не указан УНПФ (номер плательщика в ФСЗН).");
inline QString UnpfNotDigits(const QString& unpf)
{
    return QStringLiteral("УНПФ «%1» должен состоять только из цифр.").arg(unpf);
}
inline const QString UnpMissing = QStringLiteral("У своей организации (клиент №1) не указан УНП.");
inline const QString FieldName = QStringLiteral("ФИО");
inline const QString FieldNumber = QStringLiteral("Личный номер");
inline const QString FieldOrganization = QStringLiteral("Организация");
inline const QString FieldPhone = QStringLiteral("Телефон");
inline QString Employee(int id)
{
    return QStringLiteral("Сотрудник №%1").arg(id);
}
inline QString NoUser(int id)
{
    return QStringLiteral("Сотрудник №%1 не найден среди пользователей.").arg(id);
}
// NoNumber through OutsideCodePage begin in lower case, unlike the other messages in this
// namespace.
inline const QString NoNumber = QStringLiteral("не указан личный номер.");
inline QString BadNumber(const QString& number)
{
    return QStringLiteral("личный номер «%1» может содержать только латинские заглавные буквы и цифры.").arg(number);
}
inline const QString NoFirstName = QStringLiteral("в ФИО нет имени.");
inline QString EqualsSign(const QString& field)
{
    return QStringLiteral("в поле «%1» есть знак «=».").arg(field);
}
// field is a caption such as FieldName or FieldPhone, and chars lists the offending characters.
// arg(field, chars) fills %1 and %2 in one pass, so text inside field cannot be mistaken for a
// placeholder.
inline QString OutsideCodePage(const QString& field, const QString& chars)
{
    return QStringLiteral("в поле «%1» есть знаки, которых нет в кодировке Windows-1251: «%2».").arg(field, chars);
}
// The rates arrive already formatted as text. The message states that the pension rate plus the
// social rate must equal the social-fund rate and not be zero; for example, 10 + 5 passes only
// against 15.
inline QString BadRates(const QString& monthName, const QString& pens, const QString& soc, const QString& fszn)
{
    return QStringLiteral("Ставки за %1: пенсионное (%2) + социальное (%3) страхование должны составлять ставку ФСЗН (%4) "
                          "и не быть нулём.")
        .arg(monthName, pens, soc, fszn);
}
// list is a single text of month names, joined before the call.
inline QString LeftOut(const QString& list)
{
    return QStringLiteral("Начисления за месяцы без оклада (%1) не попадут в отчёт. Продолжить?").arg(list);
}
inline QString WriteFailed(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось записать файл %1: %2").arg(path, reason);
}

} // namespace Pu3Text

// The tab "Книга кассира".
namespace CashText {

inline const QString TabCaption = QStringLiteral("Книга кассира");
// Six headers in the order of the Column enum in cash_book_tab.cpp. CashBookTab takes its column
// count from this list and its widths from GridColumnWidths, so the two lists must stay the same
// length.
inline const QStringList GridColumns = {QStringLiteral("Секция"),          QStringLiteral("На начало РабДня"),
                                        QStringLiteral("На конец РабДня"), QStringLiteral("Выручка"),
                                        QStringLiteral("Наличка"),         QStringLiteral("Безнал")};
inline const QList<int> GridColumnWidths = {55, 120, 120, 80, 80, 80};
inline const QString Returned = QStringLiteral("Возврат:");
inline const QString Banked = QStringLiteral("Сдано в банк:");
inline const QString Accumulation = QStringLiteral("Накопление:");
inline const QString Balance = QStringLiteral("Остаток (в ден. ящике):");
inline const QString LastRecord = QStringLiteral("К последней записи");
inline const QString Rko = QStringLiteral("РКО");

inline const QString NoInitialCaption = QStringLiteral("Внимание!");
inline const QString NoInitial = QStringLiteral("Отсутсвует первоначальное накопление. Введём начальные данные");
inline const QString AskInitial = QStringLiteral("Введите общее первоначальное накопление (на конец дня):");
inline const QString InitialTitle = QStringLiteral("Начальное накопление");
inline const QString Roubles = QStringLiteral(" р.");
inline const QString ChooseStartDate = QStringLiteral("Теперь выберите начальную дату и внесите данные.");

inline const QString AttentionTitle = QStringLiteral("Torv - Внимание!");
inline const QString AdminOnlyPast = QStringLiteral("Только Администратор может корректировать прошлые даные.");
inline const QString SavedTitle = QStringLiteral("Torv - книга кассира");
inline const QString Saved = QStringLiteral("Успешно сохранено!");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString OperationSave = QStringLiteral("сохранение книги кассира");
inline const QString OperationLoad = QStringLiteral("загрузка книги кассира");
inline const QString OperationExport = QStringLiteral("книга кассира в Excel");

inline const QString AskRkoYear = QStringLiteral("Укажите, за какой ГОД отобразить РКО");
// RkoMode is a key, not shown text. showCashOrders sets it as the list window's mode, and
// setListWindow binds the row action to it, so both rely on this one value.
inline const QString RkoMode = QStringLiteral("rko");
inline const QString RkoKind = QStringLiteral("Расходный кассовый ордер.");
// arg(number) fills %1 first. arg(date, sum) then fills %2 and %3, so number 5 gives "№5 от"
// followed by the date and the sum.
inline QString RkoItem(int number, const QString& date, const QString& sum)
{
    return QStringLiteral("№%1 от %2, сумма: %3").arg(number).arg(date, sum);
}

// The spreadsheet of a period.
inline const QString SheetTitle = QStringLiteral("Книга кассира-операциониста (электронный вариант)");
inline const QString Dash = QStringLiteral("-");
inline const QString ExportProgress = QStringLiteral("Ждите, идёт загрузка...");
inline const QString NothingInPeriod = QStringLiteral("За выбранный период в книге кассира нет записей.");

} // namespace CashText
