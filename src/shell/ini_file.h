#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The program's own INI text. Section and key names compare without regard to case;
// the first occurrence of a key wins and later ones are dropped (a repeated section
// header continues the first section of that name); values
// are kept exactly as they stand after the first '=' (quotes, backslashes, ';' and '='
// included), only the line end is removed. Lines starting with ';' and lines without a
// key are kept in place so that a rewrite loses nothing another tool put there.
class IniFile {
public:
    // UTF-8, or Windows-1251 when the bytes are not valid UTF-8; CRLF, LF or CR lines.
    static IniFile parse(const QByteArray& bytes);
    static IniFile parseText(const QString& text);

    // Reads a file. A missing file gives an empty IniFile; nullopt (and `error`) when the
    // file exists but cannot be read.
    static std::optional<IniFile> read(const QString& path, QString* error = nullptr);

    // UTF-8 text with LF line ends, a blank line between sections.
    QString toText() const;
    QByteArray toUtf8() const { return toText().toUtf8(); }

    // Written atomically (temporary file and rename) with mode 0600: the file holds passwords.
    bool write(const QString& path, QString* error = nullptr) const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback) const;
    bool contains(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;

    // Replaces the first occurrence (the name takes the spelling given here) or appends
    // the key to its section, the section to the file. Line breaks in the value become
    // blanks: they would end the line and plant a key of their own.
    void setValue(const QString& section, const QString& key, const QString& value);
    // True when the key was there.
    bool remove(const QString& section, const QString& key);
    void removeSection(const QString& section);

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool isEmpty() const { return sections_.isEmpty(); }

private:
    struct Line {
        QString key;   // empty: a comment or other line kept verbatim in `value`
        QString value;
    };
    struct Section {
        QString name;  // empty: lines before the first section header
        QList<Line> lines;
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    QList<Section> sections_;
};

// Writes `bytes` to `path` through a temporary file in the same folder that is renamed
// over the old file only when everything was written, so a crash leaves either the old
// or the new file. The folder is created when missing. `permissions` is set on the
// temporary file before any byte is written and again on the final file.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                         QString* error = nullptr);

inline constexpr QFileDevice::Permissions OwnerOnlyPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
