/*
 * Keeps an INI file as an ordered list of sections of lines, so parsing and then calling toText
 * reproduces comments and unknown lines in place. parse decodes the bytes and hands them to
 * parseText, which builds `sections_`. Every lookup and edit goes through findSection, and section
 * and key names compare case-insensitively. write serialises through toText and passes the bytes
 * to WriteFileAtomically with owner-only permissions.
 */
#include "shell/ini_file.h"

#include "core/codec.h"
#include "shell/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Each CR LF, CR or LF becomes a single blank: "a\r\nb" gives "a b".
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

IniFile IniFile::parse(const QByteArray& bytes)
{
    return parseText(DecodeUtf8OrCp1251(bytes));
}

IniFile IniFile::parseText(const QString& text)
{
    IniFile ini;
    QString normalised = text;
    // CR LF is replaced before lone CR, so a CR LF pair yields one line break, not two.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');

    // A repeated section header continues the first section of that name.
    Section* current = nullptr;
    for (const QString& raw : normalised.split(u'\n')) {
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            if (close > 0) {
                const QString name = trimmed.mid(1, close - 1).trimmed();
                current = ini.findSection(name);
                if (!current) {
                    ini.sections_.append(Section{name, {}});
                    current = &ini.sections_.last();
                }
                continue;
            }
        }
        // Lines before any header go into a section with an empty name. That section is created
        // only when such a line appears.
        if (!current) {
            ini.sections_.append(Section{QString(), {}});
            current = &ini.sections_.last();
        }
        // '=' is searched in the untrimmed line. The key is the trimmed text before the first '=',
        // and the value is everything after it, left untrimmed: "  Port = 3306 " gives key "Port"
        // and value " 3306 ".
        const qsizetype eq = raw.indexOf(u'=');
        const QString key = eq > 0 ? raw.left(eq).trimmed() : QString();
        // A line with no '=', or with '=' as its first character, has an empty key and is kept
        // verbatim like a comment.
        if (trimmed.startsWith(u';') || key.isEmpty()) {
            current->lines.append(Line{QString(), raw});
            continue;
        }
        // A repeated key is dropped entirely rather than kept verbatim, so writing the file back
        // removes it.
        bool seen = false;
        for (const Line& l : current->lines)
            if (!l.key.isEmpty() && sameName(l.key, key)) {
                seen = true;
                break;
            }
        if (!seen)
            current->lines.append(Line{key, raw.mid(eq + 1)});
    }
    return ini;
}

std::optional<IniFile> IniFile::read(const QString& path, QString* error)
{
    QFile file(path);
    // A missing file counts as an empty one, unlike a file that exists but cannot be opened.
    if (!file.exists())
        return IniFile();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return parse(file.readAll());
}

QString IniFile::toText() const
{
    QString out;
    bool first = true;
    for (const Section& s : sections_) {
        // An unnamed section with no lines is skipped, so the text does not start with a blank
        // line. A named but empty section still gets its header.
        if (s.name.isEmpty() && s.lines.isEmpty())
            continue;
        if (!first)
            out += u'\n';
        first = false;
        if (!s.name.isEmpty())
            out += u'[' + s.name + QStringLiteral("]\n");
        for (const Line& l : s.lines) {
            if (l.key.isEmpty())
                out += l.value;
            else
                out += l.key + u'=' + l.value;
            out += u'\n';
        }
    }
    return out;
}

bool IniFile::write(const QString& path, QString* error) const
{
    // Always owner-only: the same mode is set on the temporary file and on the final file.
    return WriteFileAtomically(path, toUtf8(), OwnerOnlyPermissions, error);
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    for (Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && sameName(l.key, key))
                return l.value;
    return std::nullopt;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    return value(section, key).value_or(fallback);
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return value(section, key).has_value();
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString cleanKey = oneLine(key).trimmed();
    const QString cleanValue = oneLine(value);
    Section* s = findSection(section);
    if (!s) {
        // Only a newly added section has its name flattened and trimmed. An existing one keeps its
        // spelling.
        sections_.append(Section{oneLine(section).trimmed(), {}});
        s = &sections_.last();
    }
    // A match takes the spelling given here: setting "port" over "Port" rewrites the line as
    // "port=...".
    for (Line& l : s->lines)
        if (!l.key.isEmpty() && sameName(l.key, cleanKey)) {
            l.key = cleanKey;
            l.value = cleanValue;
            return;
        }
    s->lines.append(Line{cleanKey, cleanValue});
}

bool IniFile::remove(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return false;
    // Only the first line with the key is removed. parseText and setValue keep at most one line
    // per key, so this removes the key entirely.
    for (qsizetype i = 0; i < s->lines.size(); ++i)
        if (!s->lines[i].key.isEmpty() && sameName(s->lines[i].key, key)) {
            s->lines.removeAt(i);
            return true;
        }
    return false;
}

void IniFile::removeSection(const QString& section)
{
    // Only the first section of that name is removed. An empty name removes the section of lines
    // before the first header.
    for (qsizetype i = 0; i < sections_.size(); ++i)
        if (sameName(sections_[i].name, section)) {
            sections_.removeAt(i);
            return;
        }
}

QStringList IniFile::sections() const
{
    QStringList names;
    // The unnamed leading section is left out; its keys are still reachable with keys("").
    for (const Section& s : sections_)
        if (!s.name.isEmpty())
            names << s.name;
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                names << l.key;
    return names;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions, QString* error)
{
    // Stores the reason when the caller asked for it and yields false, so each failure path
    // returns in one step.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString dir = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return fail(SettingsText::FolderNotMade(dir));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The temporary file may start out readable by others; narrow it before any secret
    // reaches it.
    if (permissions && !file.setPermissions(*permissions)) {
        // Dropping the temporary file leaves any old file at `path` untouched.
        file.cancelWriting();
        return fail(file.errorString());
    }
    // A short write counts as a failure. The reason is read before cancelWriting drops the
    // temporary file.
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    // commit replaces the target with the temporary file. When it fails, the old file remains.
    if (!file.commit())
        return fail(file.errorString());
    // Applied again to the final path after the rename, so the file at `path` ends with the
    // requested mode.
    if (permissions && !QFile::setPermissions(path, *permissions))
        return fail(SettingsText::PermissionsNotSet);
    return true;
}
