/*
 * Holds the Russian texts shown while saving and restoring the database. Fixed captions and
 * messages are string constants. Messages that carry a tool name, exit code, reason, path, host
 * list or size are built by small inline functions from the values the caller passes. Inside a
 * message, '\r' starts a new line.
 */
#pragma once

#include <QString>

// Texts of saving and restoring the database.
namespace BackupText {

inline const QString CaptionError = QStringLiteral("Ошибка");
inline const QString CaptionAttention = QStringLiteral("Внимание!");
inline const QString CommandBackup = QStringLiteral("Сохранить базу (backup)");
inline const QString CommandRestore = QStringLiteral("Восстановить базу");
inline const QString DailyOption = QStringLiteral("Делать резервную копию базы каждый день");

inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка");
inline const QString Saved = QStringLiteral("База сохранена.");
// The reason is appended exactly as given, after the colon and space.
inline QString NotSaved(const QString& reason)
{
    return QStringLiteral("База НЕ сохранена: ") + reason;
}
inline const QString Saving = QStringLiteral("Сохранение базы...");
inline const QString Checking = QStringLiteral("Проверка резервной копии...");
inline const QString SavingCurrent = QStringLiteral("Сохранение текущей базы перед восстановлением...");

inline QString ToolMissing(const QString& tool)
{
    return QStringLiteral("Не найдена программа %1. Установите пакет mariadb-client.").arg(tool);
}
inline QString ToolFailed(const QString& tool, int code, const QString& output)
{
    // Example: ToolFailed("mariadb-dump", 2, "") gives the single sentence ending "(код 2)."; the
    // tool's output is added after a '\r' only when it is not empty.
    QString t = QStringLiteral("Программа %1 завершилась с ошибкой (код %2).").arg(tool).arg(code);
    if (!output.isEmpty())
        t += QStringLiteral("\r") + output;
    return t;
}
inline QString ToolNotStarted(const QString& tool, const QString& reason)
{
    // The two-argument arg() fills %1 and %2 in one pass, so a '%2' inside the tool name is not
    // replaced a second time.
    return QStringLiteral("Не удалось запустить %1: %2").arg(tool, reason);
}
inline const QString DumpIncomplete = QStringLiteral(
    "Копия базы неполная: в ней нет отметки о завершении выгрузки.");
inline QString ArchiveNotWritten(const QString& reason)
{
    return QStringLiteral("Не удалось записать архив: ") + reason;
}
inline QString ArchiveDamaged(const QString& reason)
{
    return QStringLiteral("Архив повреждён или не является резервной копией: ") + reason;
}
inline const QString WrongPassword = QStringLiteral(
    "Неверный пароль архива. Архивы шифруются паролем резервных копий из настроек "
    "(если он не задан — паролем пользователя SQL).");
inline QString AskArchivePassword(const QString& archive)
{
    // The archive text goes into %1 as given.
    return QStringLiteral("Архив %1 не открывается паролем архива из настроек. Введите пароль, с которым он был "
                          "сделан:").arg(archive);
}
inline QString NoRoom(qint64 needed, qint64 available)
{
    // Needed space is rounded up to whole megabytes and free space is rounded down, so the message
    // never understates the need or overstates the room. Example: 1,572,864 bytes for each gives
    // needed (1572864+1048575)/1048576 = 2 and free 1572864/1048576 = 1.
    return QStringLiteral("На диске не хватает места для резервной копии: нужно не меньше %1 МБ (вдвое больше "
                          "последнего архива), свободно %2 МБ. Освободите место и повторите.")
        .arg((needed + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(available / (1024 * 1024));
}
inline const QString WrongPasswordOrDamaged = QStringLiteral("Неверный пароль архива или архив повреждён.");
inline const QString NotOneDump = QStringLiteral("В архиве должна быть ровно одна копия базы (файл .sql).");
inline const QString AlreadyRunning = QStringLiteral("Резервное копирование уже выполняется.");
inline const QString LockTimeout = QStringLiteral(
    "Другая копия базы делается слишком долго (папка backup занята). Повторите позже.");
inline QString LockFailed(const QString& path)
{
    return QStringLiteral("Не удалось занять папку резервных копий: ") + path;
}

// The list of backups.
inline const QString ListWarning = QStringLiteral(
    "ВНИМАНИЕ!!! Восстановление базы полностью удалит ВСЕ текущие данные.");
// Goes after the formatted size in a list row, which gives the "1,234 Mb -> Резервная копия" form
// of BackupListItem::sizeText.
inline const QString ListSizeSuffix = QStringLiteral(" Mb -> Резервная копия");

// Restoring.
inline const QString ConfirmRestore = QStringLiteral("ВСЯ БАЗА БУДЕТ БЕЗВОЗВРАТНО УДАЛЕНА!!! Да наступет конец?");
inline QString OtherConnections(const QString& hosts)
{
    // The hosts are inserted as one already-joined string.
    return QStringLiteral("К базе подключены другие рабочие места: %1.\rЗакройте на них программу и повторите "
                          "восстановление.")
        .arg(hosts);
}
inline QString SafetyBackupFailed(const QString& reason)
{
    // For a failure before anything is dropped, so the text says the database was not touched.
    return QStringLiteral("Не удалось сохранить текущую базу перед восстановлением, база не тронута.\r") + reason;
}
inline QString DropFailed(const QString& reason)
{
    return QStringLiteral("Удалить базу не удалос. База не тронута.\r") + reason;
}
// Shown after the drop, ahead of the load attempt.
inline const QString Dropped = QStringLiteral("БАЗА БЕЗВОЗВРАТНО УДАЛЕНА.\rПопытка восстановить базу...");
inline const QString Restored = QStringLiteral("Вроде удачно. Перезагрузка.");
inline QString LoadFailedPreviousBack(const QString& reason, const QString& safety)
{
    // For when the load failed and the previous database was loaded back from the safety copy
    // named by `safety`.
    return QStringLiteral("Восстановить базу из архива не удалось:\r%1\rПрежняя база возвращена из копии %2. "
                          "Программа будет закрыта.")
        .arg(reason, safety);
}
inline QString LoadFailedPreviousKept(const QString& reason, const QString& safety)
{
    // For when the load failed and the previous database could not be loaded back either. It
    // points the person to restore the safety copy by hand; the program closes in both cases.
    return QStringLiteral("Восстановить базу не удалось:\r%1\rПрежняя база сохранена в копии %2: восстановите её "
                          "командой «Восстановить базу». Программа будет закрыта.")
        .arg(reason, safety);
}
// Its text reads "before restoring" and marks the safety copy made before a restore.
inline const QString SafetySuffix = QStringLiteral("-до-восстановления");
// Both sizes are plain integers with no unit.
inline QString WrongSize(qint64 size, qint64 expected) { return QStringLiteral("размер %1 вместо %2").arg(size).arg(expected); }

} // namespace BackupText
