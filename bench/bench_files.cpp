/*
 * Maps a benchmark folder to the paths of its files and reads and writes those files. Each path is
 * the folder string with a name appended, so the folder must already end in '/'. ReadConnection
 * needs a "database" key to succeed. WriteConnection writes connection.ini first and client.cnf
 * second, both through WritePrivate.
 */
#include "bench_files.h"

#include <QFile>
#include <QSaveFile>

namespace BenchFiles {

QString ConnectionFile(const QString& folder)
{
    return folder + QStringLiteral("connection.ini");
}

QString ClientOptionsFile(const QString& folder)
{
    return folder + QStringLiteral("client.cnf");
}

QString GenerationFile(const QString& folder)
{
    return folder + QStringLiteral("generation.txt");
}

QString ProgramFolder(const QString& folder)
{
    return folder + QStringLiteral("program/");
}

// Lines with no '=', or with '=' first, are skipped. A repeated key keeps its last value, and
// existing entries in values are kept, not cleared.
bool ReadValues(const QString& path, QMap<QString, QString>& values)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const int eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return true;
}

bool WritePrivate(const QString& path, const QByteArray& content, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed write
    // leaves any old file in place. The error pointer must not be null.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(content);
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool ReadConnection(const QString& folder, DbSettings& settings)
{
    QMap<QString, QString> v;
    // Keys other than "database" may be missing; they read as empty strings.
    if (!ReadValues(ConnectionFile(folder), v) || !v.contains(QStringLiteral("database")))
        return false;
    settings.server = v.value(QStringLiteral("server"));
    settings.database = v.value(QStringLiteral("database"));
    settings.user = v.value(QStringLiteral("user"));
    settings.password = v.value(QStringLiteral("password"));
    return true;
}

bool WriteConnection(const QString& folder, const DbSettings& settings, QString* error)
{
    const QString ini = QStringLiteral("server=%1\ndatabase=%2\nuser=%3\npassword=%4\n")
                            .arg(settings.server, settings.database, settings.user, settings.password);
    // If connection.ini cannot be written, client.cnf is not attempted.
    if (!WritePrivate(ConnectionFile(folder), ini.toUtf8(), error))
        return false;
    QString host;
    int port = 0;
    SplitServer(settings.server, host, port);
    // An empty host from SplitServer is written as 127.0.0.1. The port line is added only for a
    // positive port.
    QString cnf = QStringLiteral("[client]\nhost=%1\nuser=%2\npassword=%3\ndatabase=%4\ndefault-character-set=utf8mb4\n")
                      .arg(host.isEmpty() ? QStringLiteral("127.0.0.1") : host, settings.user, settings.password,
                           settings.database);
    if (port > 0)
        cnf += QStringLiteral("port=%1\n").arg(port);
    return WritePrivate(ClientOptionsFile(folder), cnf.toUtf8(), error);
}

} // namespace BenchFiles
