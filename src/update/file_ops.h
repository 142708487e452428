#pragma once

#include <QByteArray>
#include <QString>

// The file operations that replace the program and templates. The disk version is the
// real one; tests substitute one that fails a chosen step.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual bool exists(const QString& path);
    // True when no file of that name is left.
    virtual bool remove(const QString& path);
    // Writes the whole file under a temporary name and renames it into place.
    virtual bool write(const QString& path, const QByteArray& data);
    virtual bool read(const QString& path, QByteArray& data);
    virtual bool setExecutable(const QString& path);
    // `to` becomes a second name of `from` (a hard link; a copy where links are not possible).
    // `to` must not exist.
    virtual bool keepAs(const QString& from, const QString& to);
    // Copies `from` to the new name `to`, keeping its permissions; `to` must not exist.
    virtual bool copy(const QString& from, const QString& to);
    // Renames `from` to `to`, atomically replacing an existing `to`.
    virtual bool replace(const QString& from, const QString& to);
};

// The process-wide disk implementation.
FileOps& DiskFileOps();
