#pragma once

#include <QString>
#include <QStringList>

// Texts of the notes tab and its logic.
namespace NotesText {

inline const QString Caption = QStringLiteral("Заметки");

// Importance, index = the stored code.
inline const QStringList StatusNames = {
    QStringLiteral("Закрыта"),
    QStringLiteral("К сведению"),
    QStringLiteral("Важно"),
    QStringLiteral("ОЧЕНЬ ВАЖНО"),
};

inline const QStringList Columns = {
    QStringLiteral("id"),     QStringLiteral("Дата"),   QStringLiteral("Заметка"),
    QStringLiteral("Для"),    QStringLiteral("Статус"), QStringLiteral("Создал"),
};

inline const QString Everybody = QStringLiteral("Всем");
inline const QString EverybodyItem = QStringLiteral("0 - Всем");
// An addressee who is no longer in the pick list (dismissed or deleted).
inline const QString UnknownUser = QStringLiteral("(нет в списке)");

inline const QString ForeignCommonNote = QStringLiteral("Чужие заметки для ВСЕХ нельзя редактировать.");
inline const QString EmptyNote = QStringLiteral("Пустую заметку сохранить нельзя: напишите её текст.");
inline QString TooLong(int length, int limit)
{
    return QStringLiteral("Заметка слишком длинная: %1 символов, можно не более %2.").arg(length).arg(limit);
}
inline QString VeryImportant(int count)
{
    return QStringLiteral("У Вас %1 ОЧЕНЬ ВАЖНЫХ заметок (Сообщений)").arg(count);
}
inline QString RecordCount(int count)
{
    return QStringLiteral("Записей: %1").arg(count);
}
inline const QString ErrorCaption = QStringLiteral("Ошибка");

} // namespace NotesText
