#pragma once

#include <QString>

// Captions of the shell's message boxes.
namespace ShellText {
inline const QString CaptionError = QStringLiteral("Ошибка");
inline const QString CaptionAttention = QStringLiteral("Внимание!");
inline const QString HelpCaption = QStringLiteral("Справка");
inline QString NoManual(const QString& folder)
{
    return QStringLiteral("Руководство пользователя не найдено в папке %1.").arg(folder);
}
} // namespace ShellText

// Texts of the workstation's settings: the options file, its line files and the
// checks of the values typed on the options pages.
namespace SettingsText {

// A value typed into a rate field that is not a number or lies outside what the
// documents and the database can hold.
inline QString BadRate(const QString& caption, const QString& minimum, const QString& maximum, int decimals)
{
    if (decimals <= 0)
        return QStringLiteral("В поле «%1» должно быть целое число от %2 до %3.").arg(caption, minimum, maximum);
    return QStringLiteral("В поле «%1» должно быть число от %2 до %3, не более %4 знаков после запятой.")
        .arg(caption, minimum, maximum)
        .arg(decimals);
}
inline const QString BadInteger = QStringLiteral("Здесь должно быть целое число.");
inline const QString BadColour = QStringLiteral("Цвет записывается шестью шестнадцатеричными цифрами, например 75B4FF.");
inline const QString BadDate = QStringLiteral("Дата записывается в виде ДД.ММ.ГГГГ.");

// Warnings of the settings load: a stored value that could not be used.
inline QString StoredValueIgnored(const QString& section, const QString& key, const QString& value,
                                  const QString& fallback)
{
    return QStringLiteral("Настройки: значение «%3» параметра %2 (раздел %1) не распознано, "
                          "используется значение по умолчанию «%4».")
        .arg(section, key, value, fallback);
}
inline QString StoredValueRefused(const QString& section, const QString& key, const QString& value,
                                  const QString& reason, const QString& fallback)
{
    return QStringLiteral("Настройки: значение «%3» параметра %2 (раздел %1) не принято. %4 "
                          "Используется значение по умолчанию «%5».")
        .arg(section, key, value, reason, fallback);
}
inline QString LegacyClientBankIgnored(const QString& value)
{
    return QStringLiteral("Настройки: номер Клиент-Банка «%1» в старом параметре КлиентБанк не существует и "
                          "пропущен. Отметьте нужный банк на странице «Выписки».")
        .arg(value);
}
inline QString FileNotRead(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось прочитать файл %1: %2. Используются настройки по умолчанию.").arg(path, reason);
}
inline QString FileNotWritten(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, reason);
}

} // namespace SettingsText
