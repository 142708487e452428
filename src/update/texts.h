#pragma once

#include <QString>

// What the update routines show the user.
namespace UpdateText {

inline const QString UpdateTitle = QStringLiteral("Torv - обновление");
inline const QString DownloadTitle = QStringLiteral("Torv - загрузка");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorCaption = QStringLiteral("Ошибка");
inline const QString InfoCaption = QStringLiteral("Информация");

inline const QString UpdatingProgram = QStringLiteral("Обновление программы...");
inline const QString ProgramUpdated = QStringLiteral("Программа обновлена!\rНужна перезагрузка.");
inline const QString DownloadFailed = QStringLiteral("Скачать программу не удалось. Попробуйте вручную.");
inline const QString SwapFailed =
    QStringLiteral("Заменить программу не удалось, оставлена прежняя версия. Попробуйте вручную.");

inline const QString RollbackQuestion = QStringLiteral(
    "Отмена обновления не отменяет того факта, что конфигурация базы уже обновлена. Работа старой программы "
    "с новой конфигурацией может привести к порче данных. Продолжить?");
inline const QString RollbackDone = QStringLiteral("Походу успешно! Перезагрузка...");
inline const QString RollbackFailed = QStringLiteral("Откатить обновление не удалось, программа не изменена: ");
inline QString RollbackUnknownStep(int step, int previous)
{
    return QStringLiteral("Откатить обновление нельзя: база уже имеет шаг конфигурации %1, а предыдущая версия "
                          "программы знает шаги только до %2 и не смогла бы с ней работать. Программа не изменена.")
        .arg(step)
        .arg(previous);
}
inline const QString AutoUpdateOff =
    QStringLiteral("Автоматическое обновление программы выключено, чтобы не вернуть откаченную версию.");

inline const QString TemplatesWarning =
    QStringLiteral("Сейчас будут обновлены шаблоны.\rСделайте резервную копию, если Вы их меняли.");
inline const QString TemplatesWait = QStringLiteral("Загрузка шаблона, потерпите...");
inline const QString TemplatesUpdated = QStringLiteral("Шаблоны обновлены");
inline const QString TemplatesFailed = QStringLiteral("Шаблоны обновить не удалось: ");

// The About window's hint after opening the program's download address.
inline const QString ManualUpdateHint = QStringLiteral("Скачайте torv и замените им свой в папке Torv");

inline const QString NoServer = QStringLiteral("Не задан адрес сервера обновлений.");
inline const QString ListUnsigned = QStringLiteral("список шаблонов на сервере не прошёл проверку подписи");
inline const QString NotInList = QStringLiteral("шаблона %1 нет в списке сервера");
inline const QString UnknownTemplate = QStringLiteral("неизвестный шаблон %1");
inline const QString FileDamaged = QStringLiteral("файл %1 повреждён при загрузке");
inline const QString CannotWrite = QStringLiteral("не удалось записать файл %1");
inline const QString CannotBackup = QStringLiteral("не удалось сохранить копию %1");

inline const QString ToolsPresent = QStringLiteral("Инструменты на месте.\rМожно работать.");
inline const QString ToolsMissing = QStringLiteral(
    "Не найдены программы: %1.\rУстановите пакет mariadb-client (sudo apt install mariadb-client) и "
    "повторите.");

} // namespace UpdateText
