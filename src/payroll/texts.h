#pragma once

#include <QString>
#include <QStringList>

// Texts the payroll tab shows.
namespace PayText {

inline const QString TabCaption = QStringLiteral("Зарплата");
inline const QString Caption = QStringLiteral("Зарплата");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorCaption = QStringLiteral("Ошибка");
inline const QString ChooseEmployee = QStringLiteral("Сперва нужно выбрать сотрудника");
inline const QString ChiefOnly = QStringLiteral("Только Администратору или Начальнику разрешено изменять табель.");
inline const QString Saved = QStringLiteral("Данные сохранены.");
inline const QString EmployeeGone = QStringLiteral("Сотрудник удалён на другом рабочем месте.");
inline const QString OperationSave = QStringLiteral("сохранение зарплаты");
inline const QString OperationLoad = QStringLiteral("загрузка зарплаты");
inline const QString OperationRates = QStringLiteral("ставки зарплаты");

inline QString StaleMonth(const QString& monthName)
{
    return QStringLiteral("Данные за %1 изменены на другом рабочем месте. Нажмите «Открыть» и повторите.").arg(monthName);
}

// "Январь" ... "Декабрь"
const QStringList& MonthNames();

inline const QStringList PayColumns = {
    QStringLiteral("Оклад"),       QStringLiteral("Больничный"),     QStringLiteral("Отпуск"),
    QStringLiteral("Начислено"),   QStringLiteral("Стандартные вычеты"), QStringLiteral("Социальные вычеты"),
    QStringLiteral("Налоговая база"), QStringLiteral("Подох.Налог"), QStringLiteral("Пенс.Налог"),
    QStringLiteral("Удержано"),    QStringLiteral("К выплате")};
inline const QList<int> PayColumnWidths = {80, 85, 80, 80, 140, 130, 102, 85, 80, 80, 80};

inline const QString TotalHours = QStringLiteral("Всего часов");
inline const QString NormHours = QStringLiteral("Норма часов");
inline const QString DaysPresent = QStringLiteral("Дни явок");

inline const QStringList StatRows = {QStringLiteral("1 Квартал"), QStringLiteral("2 Квартал"),
                                     QStringLiteral("3 Квартал"), QStringLiteral("4 Квартал"),
                                     QStringLiteral("За год")};
inline const QStringList StatColumns = {QStringLiteral("Начислено"), QStringLiteral("Налог"),
                                        QStringLiteral("ФСЗН+Пенсия"), QStringLiteral("Страховка")};
inline const QString StatNote = QStringLiteral(
    "Это статистические данные, рассчитываются автоматически. Полезно при заполнении отчётов ФСЗН и БелГосСтрах");
inline const QString Roubles = QStringLiteral(" р.");
inline QString NoHelp(const QString& file)
{
    return QStringLiteral("Не найдена страница справки: %1").arg(file);
}
inline const QString HookPending = QStringLiteral("Эта выгрузка появится в следующей версии программы.");

} // namespace PayText
