/*
 * Holds the shell's user-facing Russian texts as inline constants and small message builders,
 * grouped by namespace: the shell's own captions and log names, the log-in, the connection at
 * start, and the settings messages. Being C++17 inline variables in a header, each constant is one
 * shared object however many files include it. The builders fill numbered placeholders with
 * QString::arg, so the order of the arguments, not their names, decides where each value lands.
 */
#pragma once

#include <QString>
#include <QStringList>

// Captions of the shell's message boxes.
namespace ShellText {
inline const QString CaptionError = QStringLiteral("Ошибка");
inline const QString ButtonYes = QStringLiteral("Да");
inline const QString ButtonNo = QStringLiteral("Нет");
inline const QString CaptionAttention = QStringLiteral("Внимание!");
inline const QString HelpCaption = QStringLiteral("Справка");
inline const QString ProgramName = QStringLiteral("Torv");
inline const QString SettingsCaption = QStringLiteral("Настройки");
// Puts the folder where the manual was looked for into %1.
inline QString NoManual(const QString& folder)
{
    return QStringLiteral("Руководство пользователя не найдено в папке %1.").arg(folder);
}
inline QString MainCaption(const QString& version) { return QStringLiteral("Torv %1").arg(version); }
inline QString SplashLine(const QString& version) { return QStringLiteral("Торговля и учёт. Версия %1").arg(version); }
// Every line, the last one too, ends with a line break, so the text ends with an empty line.
inline const QString HotKeys = QStringLiteral(
    "F1 - Склад\nF3 - Карта клиента\nF4 - Корзина/Счёт\nF5 - Товар в корзину\nF6 - Товар продать\nF7 - Услуги\n"
    "Ctrl+1 - Выбрать клиента для добавления услуги\nCtrl+2 - Выбрать услугу для добавления клиенту\n");
inline const QString NoConnection = QStringLiteral("Нет соединения с базой.");
// Joins the time by concatenation and appends five spaces after it.
inline QString IdleCountdown(const QString& time) { return QStringLiteral("Выход через: ") + time + QStringLiteral("     "); }
inline QString CannotStart(const QString& program) { return QStringLiteral("Не удалось запустить %1").arg(program); }

// Small windows of the shell.
inline const QString AboutCaption = QStringLiteral("О программе");
inline const QString AboutWhatsNew = QStringLiteral("Что нового ...");
inline const QString AboutManualUpdate = QStringLiteral("Обновить вручную");
inline const QString AboutManualUpdateHow = QStringLiteral("Скачайте torv и замените им свой в папке Torv");
inline const QString AboutText = QStringLiteral("\nПрограмма для торговли и учёта малого бизнеса: приход товара, склад, "
                                                "продажи, услуги, банк, касса, зарплата и налоговые книги.");
inline const QString WaitCaption = QStringLiteral("Ждите");
inline const QString WaitHint = QStringLiteral("Если зависнет, дважды кликни чтобы закрыть.");
inline const QString GridCopy = QStringLiteral("Копировать");
inline const QString GridPaste = QStringLiteral("Вставить");
// Three column headers, in column order: identifier, name, explanation.
inline const QStringList ListColumns = {QStringLiteral("id"), QStringLiteral("Наименование"), QStringLiteral("Пояснение")};

// What the log calls the operations of the shell.
inline const QString LogError = QStringLiteral("ошибка");
inline const QString LogConnection = QStringLiteral("связь с базой");
inline const QString LogSaveSettings = QStringLiteral("сохранение настроек");
inline const QString LogTemplateDownload = QStringLiteral("загрузка шаблона");
inline const QString LogTableCheck = QStringLiteral("проверка таблиц");
// Ends with a colon and a space, so the converted table names can be appended directly.
inline const QString ConvertedToInnoDb = QStringLiteral("Переведены на InnoDB: ");
} // namespace ShellText

// Texts of the log-in and session life.
namespace LoginText {
inline const QString ConnectFailed = QStringLiteral(
    "Не удалось соединиться с базой MySQL, проверьте сеть и правильность данных для подключения. ");
inline const QString BadCredentials = QStringLiteral("Комбинация Логин/Пароль не распознана :(");
inline const QString Dismissed = QStringLiteral("Вы уволены. В доступе отказано.");
inline const QString FailedTitle = QStringLiteral("Torv - Ошибка авторизации");
inline const QString FailedText = QStringLiteral("Завершение работы программы...");
inline const QString PasswordPlaceholder = QStringLiteral("********");
inline const QString NewPasswordQuestion = QStringLiteral(
    "Вы вошли со стартовым паролем администратора. Задайте новый пароль (не короче 6 символов):");
inline const QString NewPasswordTooShort = QStringLiteral("Пароль должен быть не короче 6 символов.");
inline const QString NewPasswordSame = QStringLiteral("Новый пароль должен отличаться от стартового.");
// Starts with a space and an arrow so it can be appended after the main caption; the user name
// follows it.
inline const QString CaptionUserPart = QStringLiteral(" --> Работает пользователь: ");
} // namespace LoginText

// The connection at start and the first-run questions.
namespace StartText {
inline const QString FirstRunCaption = QStringLiteral("ВНИМАНИЕ!!!");
// Uses \n line breaks and shows the starting log-in data the new empty database is created with.
inline const QString FirstRunQuestion = QStringLiteral(
    "Это первый запуск программы? Создать базу с пустыми данными? \nДанные для входа\nЛогин: admin\nПароль: quelb");
inline const QString AskServer = QStringLiteral("Введите адрес сервера базы данных MySQL");
inline const QString AskDatabase = QStringLiteral("Введите имя базы данных MySQL");
inline const QString AskRootPassword = QStringLiteral("Введите пароль root базы данных MySQL");
inline const QString AskUser = QStringLiteral("Введите имя пользователя MySQL");
inline const QString AskPassword = QStringLiteral("Введите пароль пользователя MySQL (пусто — оставить прежний)");
inline const QString Retry = QStringLiteral("Повторить");
// Inside StartText this name hides any type called Settings, so code in this namespace must
// qualify such a type, for example ::Settings.
inline const QString Settings = QStringLiteral("Настройки подключения");
inline const QString Quit = QStringLiteral("Выход");
inline QString ServerRefused(const QString& server, const QString& database, const QString& reason)
{
    // The parameters come in server, database order, but arg fills %1 first, so the database goes
    // to %1 and the server to %2: ServerRefused("srv", "shop", "timeout") reads "...с базой shop
    // на сервере srv... Ответ сервера: timeout". Line breaks here are \r.
    return QStringLiteral("Не удалось соединиться с базой %1 на сервере %2.\rОтвет сервера: %3\r\r"
                          "Проверьте, что сервер базы данных запущен и доступен по сети, и повторите, "
                          "или исправьте настройки подключения.")
        .arg(database, server, reason);
}
} // namespace StartText

// Texts of the workstation's settings: the options file, its line files and the
// checks of the values typed on the options pages.
namespace SettingsText {

// A value typed into a rate field that is not a number or lies outside what the
// documents and the database can hold.
inline QString BadRate(const QString& caption, const QString& minimum, const QString& maximum, int decimals)
{
    // A range of zero or fewer decimals gets the whole-number message; for caption "НДС", range
    // "0" to "100" and 0 decimals the text is "В поле «НДС» должно быть целое число от 0 до 100."
    // With 2 decimals the second text is used.
    if (decimals <= 0)
        return QStringLiteral("В поле «%1» должно быть целое число от %2 до %3.").arg(caption, minimum, maximum);
    // The string overload of arg fills %1 to %3 in one call; the integer needs its own arg, which
    // fills the lowest placeholder left, %4.
    return QStringLiteral("В поле «%1» должно быть число от %2 до %3, не более %4 знаков после запятой.")
        .arg(caption, minimum, maximum)
        .arg(decimals);
}
// These three end with a period, so they can serve as the reason in StoredValueRefused.
inline const QString BadInteger = QStringLiteral("Здесь должно быть целое число.");
inline const QString BadColour = QStringLiteral("Цвет записывается шестью шестнадцатеричными цифрами, например 75B4FF.");
inline const QString BadDate = QStringLiteral("Дата записывается в виде ДД.ММ.ГГГГ.");

// Warnings of the settings load: a stored value that could not be used.
inline QString StoredValueIgnored(const QString& section, const QString& key, const QString& value,
                                  const QString& fallback)
{
    // The arguments fill %1 section, %2 key, %3 value, %4 fallback, while the sentence names the
    // value first and the section last.
    return QStringLiteral("Настройки: значение «%3» параметра %2 (раздел %1) не распознано, "
                          "используется значение по умолчанию «%4».")
        .arg(section, key, value, fallback);
}
inline QString StoredValueRefused(const QString& section, const QString& key, const QString& value,
                                  const QString& reason, const QString& fallback)
{
    // The reason stands between two sentences, followed by a space and a capitalised sentence, so
    // it should be a complete sentence ending in a period.
    return QStringLiteral("Настройки: значение «%3» параметра %2 (раздел %1) не принято. %4 "
                          "Используется значение по умолчанию «%5».")
        .arg(section, key, value, reason, fallback);
}
inline QString LegacyClientBankIgnored(const QString& value)
{
    // The value is shown exactly as read from the old parameter.
    return QStringLiteral("Настройки: номер Клиент-Банка «%1» в старом параметре КлиентБанк не существует и "
                          "пропущен. Отметьте нужный банк на странице «Выписки».")
        .arg(value);
}
inline QString FileNotRead(const QString& path, const QString& reason)
{
    // The reason follows a colon and is closed by the text's own period, so it should start in
    // lower case and carry no period of its own.
    return QStringLiteral("Не удалось прочитать файл %1: %2. Используются настройки по умолчанию.").arg(path, reason);
}
inline QString FileNotWritten(const QString& path, const QString& reason)
{
    // Unlike FileNotRead, ends without a period after the reason.
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, reason);
}
// Lower case and without a period, so it fits as the reason of FileNotRead or FileNotWritten.
inline QString FolderNotMade(const QString& folder) { return QStringLiteral("не удалось создать папку %1").arg(folder); }
inline const QString PermissionsNotSet = QStringLiteral("не удалось установить права доступа");

} // namespace SettingsText
