/*
 * Holds the fixed texts of the users window: list headings, status words, refusals, delete
 * questions, record and field names, and the operation names written to the log. Constants are
 * inline, so every file including the header shares one object; the few functions fill %1 and %2
 * placeholders with QString::arg().
 */
#pragma once

#include <QString>
#include <QStringList>

// Texts of the users window and its logic.
namespace UsersText {

// Title of the information and yes/no dialogs UsersEditor shows.
inline const QString Caption = QStringLiteral("Пользователи / Сотрудники");

// List columns.
inline const QStringList Columns = {
    QStringLiteral("id"),      QStringLiteral("ФИО"),     QStringLiteral("Логин"),   QStringLiteral("Группа"),
    QStringLiteral("Должность"), QStringLiteral("% прод."), QStringLiteral("% услуг"), QStringLiteral("Статус"),
};
// statusText() shows this for status 0 and StatusWorking for status 1; other codes show nothing.
inline const QString StatusDismissed = QStringLiteral("Уволен");
inline const QString StatusWorking = QStringLiteral("Работает");

// Refusals.
inline const QString LoginTaken = QStringLiteral("Такой логин уже занят. Используйте другой.");
inline const QString SelectUser = QStringLiteral("Необходимо выбрать пользователя");
inline const QString UserGone = QStringLiteral("Пользователь не найден: возможно, его удалили на другом рабочем месте.");
inline const QString WarehouseGone = QStringLiteral("Склад не найден: возможно, его удалили на другом рабочем месте.");
inline const QString CannotDeleteSelf = QStringLiteral("Нельзя удалить самого себя.");
inline const QString BadGroup = QStringLiteral("Выберите группу пользователя из списка.");
// One message for both bonus fields; blank fields are accepted as no bonus and never get it.
inline const QString BadBonus = QStringLiteral("Бонус продаж и услуг задаётся числом от 0 до 999,99 %.");
// Shown when apply() or remove() would leave no other user matching kWorkingAdmin.
inline const QString LastAdmin = QStringLiteral(
    "Должен остаться хотя бы один работающий Администратор с логином и паролем. "
    "Сначала назначьте Администратором другого сотрудника.");
// TooLong(FieldLogin, 50) gives "Поле «Логин» не может быть длиннее 50 символов.".
inline QString TooLong(const QString& field, int limit)
{
    return QStringLiteral("Поле «%1» не может быть длиннее %2 символов.").arg(field).arg(limit);
}

// Deleting.
inline QString ConfirmDelete(const QString& name)
{
    // The notes are named because remove() deletes the user's zametki rows along with him.
    return QStringLiteral("Удалить пользователя «%1»? Его заметки тоже будут удалены.").arg(name);
}
// `records`: what the user has, e.g. "зарплата, продажи".
inline QString HasRecords(const QString& records)
{
    return QStringLiteral("За пользователем числятся: %1. Удалить его нельзя.").arg(records);
}
inline QString HasRecordsOfferDismissal(const QString& records)
{
    // The dismissal question follows the HasRecords text after a carriage return.
    return HasRecords(records) + QStringLiteral("\rУволить его (закрыть доступ)?");
}
// recordsOf() checks the tables in this same order, so the joined list keeps it.
inline const QString RecordPayroll = QStringLiteral("зарплата");
inline const QString RecordSales = QStringLiteral("продажи");
inline const QString RecordServices = QStringLiteral("работы и услуги");
inline const QString RecordBaskets = QStringLiteral("корзины (счета)");
inline const QString RecordOrders = QStringLiteral("заказы");

// Field names for the length messages.
inline const QString FieldName = QStringLiteral("ФИО");
// Names the lnom field, limited to 14 characters.
inline const QString FieldNumber = QStringLiteral("Личный номер");
inline const QString FieldLogin = QStringLiteral("Логин");
inline const QString FieldPosition = QStringLiteral("Должность");

// What the log calls the users window's operations.
inline const QString LogList = QStringLiteral("Пользователи: список");
// Passed through fail() as the operation argument of AppendLog.
inline const QString LogWarehouses = QStringLiteral("Пользователи: склады");
inline const QString LogSelect = QStringLiteral("Пользователи: выбор");
inline const QString LogApply = QStringLiteral("Пользователи: Применить");
inline const QString LogAdd = QStringLiteral("Пользователи: Добавить");
inline const QString LogDelete = QStringLiteral("Пользователи: Удалить");
inline const QString LogAccess = QStringLiteral("Пользователи: доступ к складу");

} // namespace UsersText
