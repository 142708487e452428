#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The small text files beside the settings file, one option a line.
enum class LineFile {
    CommissionWords, // data/memo5.dat: words that mark a bank commission in statements
    ReceiptHeader,   // data/ЧекШапка.dat
    ReceiptFooter,   // data/ЧекПодвал.dat
    CashSections,    // data/ККСекции.dat: cash-book section numbers
};
inline constexpr LineFile AllLineFiles[] = {LineFile::CommissionWords, LineFile::ReceiptHeader,
                                            LineFile::ReceiptFooter, LineFile::CashSections};

// The file relative to the program folder, e.g. "data/memo5.dat".
QString LineFileName(LineFile file);
// The lines an installation starts with (and keeps while the file is missing).
QStringList DefaultLines(LineFile file);

// Lines ended by CRLF, LF or CR; a break after the last line does not add an empty one.
QStringList SplitLines(const QString& text);

// UTF-8, or Windows-1251 when the bytes are not valid UTF-8. nullopt when the file is
// missing, or (with `error` set) cannot be read.
std::optional<QStringList> ReadLineFile(const QString& path, QString* error = nullptr);
// Every line ended by LF, UTF-8, written atomically.
bool WriteLineFile(const QString& path, const QStringList& lines, QString* error = nullptr);
