/*
 * Maps each LineFile to its path under the program folder and to its starting lines, and reads and
 * writes such files as lists of lines. Because ReadLineFile returns nullopt for a missing file, a
 * caller can fall back to DefaultLines.
 */
#include "shell/line_files.h"

#include "core/codec.h"
#include "shell/ini_file.h"

#include <QFile>

QString LineFileName(LineFile file)
{
    switch (file) {
    case LineFile::CommissionWords:
        return QStringLiteral("data/memo5.dat");
    case LineFile::ReceiptHeader:
        return QStringLiteral("data/ЧекШапка.dat");
    case LineFile::ReceiptFooter:
        return QStringLiteral("data/ЧекПодвал.dat");
    case LineFile::CashSections:
        return QStringLiteral("data/ККСекции.dat");
    }
    // Reached only for a value outside the four enumerators that the switch covers.
    return {};
}

QStringList DefaultLines(LineFile file)
{
    switch (file) {
    case LineFile::CommissionWords:
        return {QStringLiteral("комисс"), QStringLiteral("банк"), QStringLiteral("договор")};
    case LineFile::ReceiptHeader:
        // The second line is 27 asterisks.
        return {QStringLiteral("       Пример шапки"), QString(27, u'*')};
    case LineFile::ReceiptFooter:
        // The two empty lines survive a round trip. {"X","",""} is written as "X\n\n\n", which
        // splits into four parts; only the final break is dropped, giving three lines again.
        return {QStringLiteral("     Спасибо за покупку!"), QString(), QString()};
    case LineFile::CashSections:
        return {QStringLiteral("1"), QStringLiteral("4")};
    }
    return {};
}

QStringList SplitLines(const QString& text)
{
    // Empty text gives no lines, rather than one empty line from split().
    if (text.isEmpty())
        return {};
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    // Without this, "a\nb\n" would give "a", "b" and a trailing empty line.
    if (normalised.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

std::optional<QStringList> ReadLineFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return SplitLines(DecodeUtf8OrCp1251(file.readAll()));
}

bool WriteLineFile(const QString& path, const QStringList& lines, QString* error)
{
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    // No permissions are passed, unlike the settings file, so the file gets the usual mode for a
    // new file.
    return WriteFileAtomically(path, text.toUtf8(), std::nullopt, error);
}
