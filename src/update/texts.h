/*
 * User-facing texts for the update routines, kept as inline constants in one namespace so that
 * every translation unit shares one definition. Three of them are functions that put numbers into
 * a template. The titles and captions head the windows. The rest are messages, or fragments that
 * callers join with a file name or a failed step's detail.
 */
#pragma once

#include <QString>

// What the update routines show the user.
namespace UpdateText {

// These titles head the notifications sent through notify.
inline const QString UpdateTitle = QStringLiteral("Torv - обновление");
inline const QString DownloadTitle = QStringLiteral("Torv - загрузка");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorCaption = QStringLiteral("Ошибка");
inline const QString InfoCaption = QStringLiteral("Информация");

inline const QString UpdatingProgram = QStringLiteral("Обновление программы...");
// Carries a \r between its two sentences, as do TemplatesWarning, ToolsPresent and ToolsMissing.
inline const QString ProgramUpdated = QStringLiteral("Программа обновлена!\rНужна перезагрузка.");
inline const QString DownloadFailed = QStringLiteral("Скачать программу не удалось. Попробуйте вручную.");
inline const QString SwapFailed =
    QStringLiteral("Заменить программу не удалось, оставлена прежняя версия. Попробуйте вручную.");

inline const QString RollbackQuestion = QStringLiteral(
    "Отмена обновления не отменяет того факта, что конфигурация базы уже обновлена. Работа старой программы "
    "с новой конфигурацией может привести к порче данных. Продолжить?");
// Shown through information after a successful restore.
inline const QString RollbackDone = QStringLiteral("Походу успешно! Перезагрузка...");
// Ends with a colon and a space because callers append the failing step's text.
inline const QString RollbackFailed = QStringLiteral("Откатить обновление не удалось, программа не изменена: ");
// Takes the database's step and the previous build's last known step; the updater shows it when
// the first is the larger.
inline QString RollbackUnknownStep(int step, int previous)
{
    return QStringLiteral("Откатить обновление нельзя: база уже имеет шаг конфигурации %1, а предыдущая версия "
                          "программы знает шаги только до %2 и не смогла бы с ней работать. Программа не изменена.")
        .arg(step)
        .arg(previous);
}
// Shown after a rollback, because the rollback switches autoUpdate off.
inline const QString AutoUpdateOff =
    QStringLiteral("Автоматическое обновление программы выключено, чтобы не вернуть откаченную версию.");

inline const QString TemplatesWarning =
    QStringLiteral("Сейчас будут обновлены шаблоны.\rСделайте резервную копию, если Вы их меняли.");
// Shown in the wait window while the templates download.
inline const QString TemplatesWait = QStringLiteral("Загрузка шаблона, потерпите...");
inline const QString TemplatesUpdated = QStringLiteral("Шаблоны обновлены");
// Like RollbackFailed, callers append the error after the colon.
inline const QString TemplatesFailed = QStringLiteral("Шаблоны обновить не удалось: ");

// The About window's hint after opening the program's download address.
inline const QString ManualUpdateHint = QStringLiteral("Скачайте torv и замените им свой в папке Torv");

// Used when the template list address is invalid, which covers an empty or non-http(s) server
// setting.
inline const QString NoServer = QStringLiteral("Не задан адрес сервера обновлений.");
inline const QString ListUnsigned = QStringLiteral("список шаблонов на сервере не прошёл проверку подписи");
// %1 is filled with the template name through arg, as it is in UnknownTemplate, FileDamaged,
// CannotWrite and CannotBackup.
inline const QString NotInList = QStringLiteral("шаблона %1 нет в списке сервера");
inline const QString UnknownTemplate = QStringLiteral("неизвестный шаблон %1");
inline const QString FileDamaged = QStringLiteral("файл %1 повреждён при загрузке");
inline const QString CannotWrite = QStringLiteral("не удалось записать файл %1");
inline const QString CannotBackup = QStringLiteral("не удалось сохранить копию %1");

inline const QString ToolsPresent = QStringLiteral("Инструменты на месте.\rМожно работать.");
inline const QString ToolsMissing = QStringLiteral(
    "Не найдены программы: %1.\rУстановите пакет mariadb-client (sudo apt install mariadb-client) и "
    "повторите.");

// Why a program file could not be swapped.
inline const QString NoProgramFile = QStringLiteral("нет файла программы");
// These lower-case fragments are joined by failed() with a file name in brackets.
inline const QString OldFileNotRemoved = QStringLiteral("не удалось удалить старый файл");
inline const QString NotWritten = QStringLiteral("не удалось записать");
inline const QString WrittenDiffers = QStringLiteral("записанный файл не совпадает с загруженным");
inline const QString NotExecutable = QStringLiteral("не удалось сделать файл исполняемым");
inline const QString PreviousNotKept = QStringLiteral("не удалось сохранить прежнюю версию");
inline const QString NewNotPlaced = QStringLiteral("не удалось поставить новую версию");
inline const QString NoPrevious = QStringLiteral("нет прежней версии");
inline const QString CurrentNotKept = QStringLiteral("не удалось сохранить текущую версию");
inline const QString PreviousNotCopied = QStringLiteral("не удалось скопировать прежнюю версию");
inline const QString PreviousNotPlaced = QStringLiteral("не удалось поставить прежнюю версию");

// Why a download failed.
inline const QString BadAddress = QStringLiteral("неверный адрес");
// Used when a reply was aborted for passing its byte cap.
inline const QString AnswerTooLarge = QStringLiteral("ответ сервера больше ожидаемого");
// Example: ServerStatus(404) puts 404 into the text.
inline QString ServerStatus(int status) { return QStringLiteral("сервер ответил кодом %1").arg(status); }
// Reported when an offer fails its signature check; no download is started in that case.
inline const QString NotSigned = QStringLiteral("ответ сервера не подписан ключом программы");
// Example: WrongSize(1000, 1024) fills in the received size first and the expected size second.
inline QString WrongSize(qint64 size, qint64 expected) { return QStringLiteral("размер файла %1 вместо %2").arg(size).arg(expected); }
// Used when the size matches but the SHA-256 differs from the offer's.
inline const QString WrongChecksum = QStringLiteral("контрольная сумма файла не совпадает");

} // namespace UpdateText
