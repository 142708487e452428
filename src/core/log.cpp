/*
 * Appends one tab-separated line per call to data/torv.log. A file over 1 MiB is first moved to
 * torv.log.1, replacing the older one. Every failure returns quietly.
 */
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void AppendLog(const QString& programFolder, const QString& user, const QString& operation, const QString& text)
{
    if (programFolder.isEmpty())
        return;
    // Joined without a separator, so the folder must end in "/", as ResolveProgramFolder returns
    // it.
    const QString dir = programFolder + QStringLiteral("data");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/torv.log");
    constexpr qint64 kRotateAt = 1024 * 1024;
    if (QFileInfo(path).size() > kRotateAt) {
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QString flat = text;
    // Line breaks become spaces so each entry stays on one line.
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                  user.isEmpty() ? QStringLiteral("-") : user, operation, flat);
    f.write(line.toUtf8());
}
