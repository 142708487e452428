/*
 * Holds the Russian texts that database creation, upgrade, deletion and denomination show or log,
 * and that torvctl prints. Fixed texts are inline constants, and texts with values are inline
 * functions that fill numbered placeholders with QString::arg or join parts by concatenation.
 * Dialog texts break lines with \r, while the torvctl usage and stop texts use \n.
 */
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Texts the database tools show: creation, upgrade, deletion and denomination.
namespace DbText {

// These are window titles: CaptionInfo goes with information messages and CaptionError with error
// messages.
inline const QString CaptionInfo = QStringLiteral("Torv");
inline const QString CaptionError = QStringLiteral("Ошибка");

// The connection.
inline const QString NoDriver = QStringLiteral("Драйвер MySQL (QMYSQL) не найден: установите пакет libqt6sql6-mysql.");
inline const QString NoNewId = QStringLiteral("Сервер не вернул номер новой записи.");
inline const QString NoUsers = QStringLiteral("В базе нет ни одного пользователя.");
inline QString BadTableName(const QString& table) { return QStringLiteral("Недопустимое имя таблицы: %1").arg(table); }

// What the log calls the operations.
inline const QString LogCreate = QStringLiteral("Создание базы");
inline const QString LogDrop = QStringLiteral("Удаление базы");
inline const QString LogDenomination = QStringLiteral("Деноминация");
inline const QString LogUpgrade = QStringLiteral("Обновление конфигурации базы");
// The two-argument arg fills %2 and %3 in one pass, so a percent sign followed by a digit inside
// the statement is not read as a placeholder. Step 390 gives "шаг 390: " then the statement, a
// dash and the reason.
inline QString LogStepFailed(int step, const QString& statement, const QString& reason)
{
    return QStringLiteral("шаг %1: %2 — %3").arg(step).arg(statement, reason);
}

// Creation.
inline const QString RootConnectFailed = QStringLiteral(
    "Не удалось соединиться с базой \"mysql\". \rВозможно неверно указан сервер, пароль, или root не имеет "
    "доступа к этой базе с любого хоста (%)");
inline const QString Created = QStringLiteral("База создана, нужен перезапуск.");
// It is built by concatenation, so the name goes in exactly as given.
inline QString ConnectFailed(const QString& name)
{
    return QStringLiteral("Не удалось соединиться с базой ") + name + QStringLiteral("!");
}
// The text only states the limits (Latin letters, digits, underscore, at most 64 characters); it
// checks nothing itself.
inline QString BadDatabaseName(const QString& name)
{
    return QStringLiteral("Недопустимое имя базы «%1»: можно только латинские буквы, цифры и знак "
                          "подчёркивания, не длиннее 64 символов.")
        .arg(name);
}
// It works like BadDatabaseName, but for a server account, whose limit is 32 characters.
inline QString BadAccountName(const QString& name)
{
    return QStringLiteral("Недопустимое имя пользователя MySQL «%1»: можно только латинские буквы, цифры и "
                          "знак подчёркивания, не длиннее 32 символов.")
        .arg(name);
}
// Each \r starts a new line, and \r\r leaves an empty line before the note that the password is
// kept in this workstation's settings.
inline QString AccountPassword(const QString& account, const QString& password)
{
    return QStringLiteral("Пользователь базы: %1\rПароль: %2\r\rЭтот пароль сохранён в настройках этого рабочего "
                          "места и больше показан не будет. Запишите его: на других рабочих местах его вводят в "
                          "поле «Пароль пользователя:» страницы «SQL».")
        .arg(account, password);
}
// %1 occurs twice; one arg(account, server) call fills both with the account and fills %2 with the
// server.
inline QString AskAccountPassword(const QString& account, const QString& server)
{
    return QStringLiteral("Пользователь %1 на сервере %2 уже есть, с ним работают другие рабочие места. Его пароль "
                          "не меняется. Введите пароль пользователя %1:")
        .arg(account, server);
}
inline QString AccountPasswordNeeded(const QString& account)
{
    return QStringLiteral("База не создана: без пароля существующего пользователя %1 рабочее место не сможет "
                          "к ней подключиться.")
        .arg(account);
}
// This is for a password the existing account cannot log in with; the server's reply follows on a
// new line.
inline QString AccountPasswordWrong(const QString& account, const QString& serverText)
{
    return QStringLiteral("База не создана: с этим паролем пользователь %1 подключиться не может. Его пароль "
                          "оставлен прежним.\rОтвет сервера: %2")
        .arg(account, serverText);
}
// The server's own words after a failed connection.
inline QString ServerReason(const QString& serverText)
{
    // An empty reply yields an empty string, so callers can append the result without leaving a
    // bare label.
    return serverText.isEmpty() ? QString() : QStringLiteral("\rОтвет сервера: ") + serverText;
}
inline QString CreationUndone(const QString& name, const QString& serverText)
{
    return QStringLiteral("Создание базы %1 не удалось: %2\rНедоделанная база удалена, создание можно повторить.")
        .arg(name, serverText);
}

// Upgrade.
inline const QString NewerDatabaseStop = QStringLiteral(
    "Более новая версия программы не установлена. Программа будет закрыта, чтобы не испортить данные базы.");
// Chained arg calls fill %1, %2 and %3 in turn, and %2 appears twice, so both places get the
// build. Step 392 by build 4100, with steps known up to 390, names build 4100 as the one needed.
inline QString UnknownSchemaStep(int step, int build, int lastKnown)
{
    return QStringLiteral("ВНИМАНИЕ!!! Вы запустили старую версию программы. \rКонфигурация базы имеет шаг %1, который "
                          "внесла программа сборки %2, а эта программа знает шаги только до %3. Работа программы "
                          "может привести к порче данных. \rНужна программа сборки %2 или новее.")
        .arg(step)
        .arg(build)
        .arg(lastKnown);
}
// It is appended after UnknownSchemaStep when a program update will be tried.
inline const QString NewerDatabaseTryUpdate = QStringLiteral("Будет произведена попытка обновить программу...");
inline const QString Upgrading = QStringLiteral("Обновление конфигурации базы...");
inline const QString UpgradeFailed = QStringLiteral("Не удалось обновить конфигурацию базы :(");
// Shown when the wait for the upgrade lock held by another workstation ran out.
inline const QString UpgradeBusy = QStringLiteral(
    "Конфигурацию базы сейчас обновляет другое рабочее место, дождаться не удалось.");
// A heading comes first, then one renamed login per line, the entries joined with \r.
inline QString DuplicateLogins(const QStringList& renamed)
{
    return QStringLiteral("У нескольких пользователей был одинаковый логин. Вход по нему остаётся у первого "
                          "пользователя, остальным логин изменён:\r") +
           renamed.join(u'\r');
}
// These name the searches for duplicate pay months and duplicate dated rates.
inline const QString StepDuplicatePayMonths = QStringLiteral("поиск повторов месяцев зарплаты");
inline const QString StepDuplicateDatedSettings = QStringLiteral("поиск повторов датированных ставок");
// The date is written as day.month.four-digit year.
inline QString DuplicatePayRow(qint64 id, int userId, const QDate& date)
{
    return QStringLiteral("Удалена повторная строка зарплаты id %1 (сотрудник %2, %3).")
        .arg(id)
        .arg(userId)
        .arg(date.toString(QStringLiteral("dd.MM.yyyy")));
}
inline QString DuplicateDatedSettings(int rows)
{
    return QStringLiteral("Удалены повторяющиеся датированные ставки: %1.").arg(rows);
}
// These name the duplicate searches in the goods book and in the tax rows.
inline const QString StepDuplicateGoodsBookRows = QStringLiteral("поиск повторов строк книги товаров");
inline const QString StepDuplicateTaxRows = QStringLiteral("поиск повторов строк налогов");
// A removed duplicate of a year's quarter row: `table` kn_tov or nalogi, `values` its figures.
inline QString DuplicateQuarterRow(const QString& table, qint64 id, int year, int quarter, const QString& values)
{
    // Chained arg fills the placeholders in argument order: table, id, year and quarter, then the
    // figures last, after the colon.
    return QStringLiteral("Удалена повторная строка %1 id %2 (%3 год, %4 квартал: %5).")
        .arg(table)
        .arg(id)
        .arg(year)
        .arg(quarter)
        .arg(values);
}
inline const QString StepDuplicateCashRows = QStringLiteral("поиск повторов строк книги кассира");
// The days follow the sentence, separated by commas, and a full stop ends the text.
inline QString DuplicateCashRows(const QStringList& days)
{
    return QStringLiteral("В книге кассира были повторные строки одной секции за день; оставлены последние "
                          "записанные. Проверьте дни: ") + days.join(QStringLiteral(", ")) + u'.';
}
inline QString DuplicateWarehouseAccess(int rows)
{
    return QStringLiteral("Удалены повторяющиеся строки доступа к складам: %1.").arg(rows);
}

// What torvctl prints for the routines of the upgrade steps.
inline const QString StepCommissionWord = QStringLiteral("слово «договор» в списке слов комиссии банка");
inline const QString StepAllTemplates = QStringLiteral("загрузка всех шаблонов документов");
// The file or template name follows a fixed prefix by concatenation.
inline QString StepDeleteFile(const QString& name) { return QStringLiteral("удаление файла ") + name; }
inline QString StepTemplate(const QString& name) { return QStringLiteral("загрузка шаблона ") + name; }
// These name the routines that convert tables to InnoDB and look for duplicate logins and
// duplicate warehouse-access rows.
inline const QString StepEngines = QStringLiteral("перевод таблиц на InnoDB");
inline const QString StepDuplicateLogins = QStringLiteral("поиск пользователей с одинаковым логином");
inline const QString StepDuplicateAccess = QStringLiteral("поиск повторов в доступе к складам");

// Deletion and denomination.
inline const QString DropQuestion = QStringLiteral("ВСЯ БАЗА БУДЕТ БЕЗВОЗВРАТНО УДАЛЕНА!!! Да наступет конец?");
inline const QString Goodbye = QStringLiteral("Всего наилучшего.");
inline const QString DenominateQuestion = QStringLiteral("Шо, Опять?! На сколько делим?");
inline const QString Done = QStringLiteral("Готово.");

// torvctl create-db / upgrade.
inline const QString CtlCreateUsage = QStringLiteral(
    "Использование: torvctl create-db --server ХОСТ[:ПОРТ] --name ИМЯ [--root-user ПОЛЬЗОВАТЕЛЬ] [--account ИМЯ]\n"
    "Пароль root читается из переменной TORV_ROOT_PASSWORD или со стандартного ввода.\n"
    "Если пользователь программы на сервере уже есть, его пароль берётся из переменной TORV_ACCOUNT_PASSWORD.");
// It takes no options: the database and the account come from data/settings.ini in the program
// folder.
inline const QString CtlUpgradeUsage = QStringLiteral(
    "Использование: torvctl upgrade\nБаза и пользователь берутся из настроек папки программы (data/settings.ini).");
// The prompt ends with a space and no line break, so the typed password follows on the same line.
inline const QString CtlRootPasswordPrompt = QStringLiteral("Пароль root: ");
inline QString CtlSettingsNotSaved(const QString& error)
{
    return QStringLiteral("Настройки не записаны: ") + error;
}
// Each step gets a heading such as "Шаг 390:", and the action lines under it start with two
// spaces.
inline QString CtlStep(int version) { return QStringLiteral("Шаг %1:").arg(version); }
inline QString CtlActionDone(const QString& action) { return QStringLiteral("  выполнено: ") + action; }
inline QString CtlActionSkipped(const QString& action) { return QStringLiteral("  пропущено: ") + action; }
inline QString CtlSchemaCurrent(int version) { return QStringLiteral("Конфигурация базы не требует обновления (версия %1).").arg(version); }
// For example, going from 385 to 390 prints "версия 385 → 390".
inline QString CtlSchemaUpgraded(int from, int to)
{
    return QStringLiteral("Конфигурация базы обновлена: версия %1 → %2.").arg(from).arg(to);
}
// Arguments come as step, error, stored, matching %1, %2 and %3, so the stored version the next
// run starts from is named last.
inline QString CtlUpgradeStopped(int step, int stored, const QString& error)
{
    return QStringLiteral("Шаг %1 не выполнен: %2\nВ базе записана версия %3; следующий запуск начнёт с этого шага.")
        .arg(step)
        .arg(error)
        .arg(stored);
}

} // namespace DbText
