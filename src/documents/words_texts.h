#pragma once

#include <QString>

// User-visible texts of the amount and date words.
namespace WordsTexts {

inline const QString NotLanguageFile = QStringLiteral("Это не файл поддержки языка!");
inline const QString FileNotFound = QStringLiteral("Файл %1 не найден!");
inline const QString CannotReadFile = QStringLiteral("Не удалось прочитать файл %1");
// The failure, then the converter's class name; and the class name, then the write failure.
inline const QString LoadFailure = QStringLiteral("%1\n%2");
inline const QString WriteFailure = QStringLiteral("%1\nОшибка записи файла %2");
inline const QString NotADate = QStringLiteral("«%1» не является датой");

inline const QString Overflow = QStringLiteral("******************");
// Used when a word list has no "Minus" entry (the built-in list has none).
inline const QString Minus = QStringLiteral("минус");

inline const QString RublesShort = QStringLiteral(" р.");
inline const QString RublesLong = QStringLiteral(" руб.");
inline const QString KopecksShort = QStringLiteral(" к.");
inline const QString KopecksLong = QStringLiteral(" коп.");
inline const QString ZeroMoney = QStringLiteral("0 руб.");

} // namespace WordsTexts
