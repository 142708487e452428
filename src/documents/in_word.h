#pragma once

#include "core/amount.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A failure meant for the user: the message is already the Russian text to show.
class InWordError : public std::runtime_error {
public:
    explicit InWordError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// Spells an amount with its currency and kopecks in words ("Сто белорусских рублей,
// 01 копейка"), driven by a replaceable word list of "Key=item;item;..." lines. The
// text is cached: it is rebuilt only when the value or a setting changes.
//
// The amount is rounded to kopecks (half to even) before it is spelled; kopecks are
// written only when the rounded amount has some. A negative amount is spelled with
// the "Minus" entry of the list in front ("минус" when the list has none).
class TInWord : public QObject {
    Q_OBJECT
public:
    explicit TInWord(QObject* parent = nullptr);

    Amount value() const { return value_; }
    void setValue(Amount value);
    QString text() const { return text_; }

    // Gender of the currency word; also written to the "CurrencyMale" entry ("1"/"0").
    bool male() const { return male_; }
    void setMale(bool male);
    // Put between the roubles and the kopecks; trimmed; also written to the "Comma" entry.
    QString comma() const { return comma_; }
    void setComma(const QString& comma);
    QChar separator() const { return separator_; }
    void setSeparator(QChar separator);

    // The language file last loaded; empty while the built-in list is in use.
    QString fileName() const { return fileName_; }
    // Loads the file unless it is the current one (compared case-insensitively).
    // Throws InWordError when the file does not exist (nothing changes) or is not a
    // word list (the built-in list is back in use).
    void setFileName(const QString& fileName);

    // "белорусский рубль": the first form of the currency.
    QString currencyName() const;
    QStringList wordList() const { return list_; }

    QString GetInWord(Amount value);

    // Back to the built-in Russian list, masculine roubles and ",".
    void SetDefList();
    // Replaces the list with the file's (UTF-8, or Windows-1251 when the bytes are not
    // UTF-8). On failure the built-in list is restored and InWordError is thrown with
    // the failure and the class name on two lines.
    void LoadFromFile(const QString& fileName);
    // Writes the list as UTF-8, one entry per line, replacing the file atomically.
    // Throws InWordError with the class name and the file name on failure.
    void SaveToFile(const QString& fileName) const;

    // Month of `date` from "Month2" (nominative) or "Month1" (genitive), as listed.
    QString GetMonth(bool nominative, QDate date) const;
    // "5 января 2024".
    QString GetDate(QDate date) const;
    // "воскресенье" … "суббота".
    QString GetDayOfWeek(QDate date) const;

    // Item n (1-based) of the entry `key`, trimmed; empty when there is none.
    QString item(const QString& key, int n) const;

signals:
    // Emitted after every rebuild of the text, for whatever shows it.
    void textChanged(const QString& text);

private:
    QString entry(const QString& key) const;
    void setEntry(const QString& key, const QString& value);
    QString word(const QString& key, int n) const;
    QString spellGroup(int digits, int kind) const;
    void recompute();

    QStringList list_;
    QString text_;
    Amount value_;
    bool male_ = true;
    QString comma_ = QStringLiteral(",");
    QString fileName_;
    QChar separator_ = u';';
};

// The program's one converter (built-in list, masculine roubles).
TInWord& InWord();

// The amount text (decimal comma or point, blanks ignored; anything else reads as 0)
// in words through the given converter or the program's one.
QString AmountInWords(const QString& amountText, TInWord& converter);
QString AmountInWords(const QString& amountText);
QString AmountInWords(Amount amount);
