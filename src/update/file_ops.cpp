/*
 * Disk version of the FileOps interface. Each method wraps one Qt or POSIX file call and returns
 * success as a bool. The only shared state is the single static instance that DiskFileOps hands
 * out. write goes through QSaveFile so a partial write never reaches the target name. keepAs tries
 * a hard link before a copy, and replace uses rename(2) to overwrite an existing target.
 */
#include "update/file_ops.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <unistd.h>

bool FileOps::exists(const QString& path)
{
    // A symlink whose target is gone still counts as present, because isFile follows the link and
    // returns false while isSymLink is true.
    return QFileInfo(path).isFile() || QFileInfo(path).isSymLink();
}

bool FileOps::remove(const QString& path)
{
    // A missing name counts as success, so callers can clear leftovers without checking first.
    if (!exists(path))
        return true;
    return QFile::remove(path);
}

bool FileOps::write(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(data) != data.size()) {
        // Discards the temporary file so commit never moves a short file over path.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool FileOps::read(const QString& path, QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    data = f.readAll();
    // readAll also gives an empty array on a read failure, so error() is what tells that apart
    // from an empty file.
    return f.error() == QFileDevice::NoError;
}

bool FileOps::setExecutable(const QString& path)
{
    QFile f(path);
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
                            | QFileDevice::ExeOther | QFileDevice::ReadOwner | QFileDevice::ReadUser);
}

bool FileOps::keepAs(const QString& from, const QString& to)
{
    // link fails when `to` exists or the file system has no hard links; either way the copy is
    // tried, and QFile::copy also refuses an existing target.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return copy(from, to);
}

bool FileOps::copy(const QString& from, const QString& to)
{
    return QFile::copy(from, to);
}

bool FileOps::replace(const QString& from, const QString& to)
{
    // QFile::rename refuses an existing target; rename(2) swaps it in one step.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

FileOps& DiskFileOps()
{
    // Built on the first call and then shared by every caller.
    static FileOps ops;
    return ops;
}
