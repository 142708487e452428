/*
 * Picks the folder the program keeps its files under and gives it an absolute form ending in "/",
 * so callers build paths by plain concatenation.
 */
#include "core/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString path)
{
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool writableFolder(const QString& dir)
{
    QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

} // namespace

ProgramFolderChoice ResolveProgramFolder(const QString& homeOption, const QString& executableDir)
{
    ProgramFolderChoice choice;
    // A --home option wins. Otherwise the executable's folder is used when writable, marked
    // portable. Failing both, XDG_DATA_HOME/torv is chosen, or ~/.local/share/torv when the
    // variable is empty. The data subfolder is created in every case.
    if (!homeOption.isEmpty()) {
        choice.folder = withSlash(homeOption);
        choice.portable = false;
    } else if (writableFolder(executableDir)) {
        choice.folder = withSlash(executableDir);
        choice.portable = true;
    } else {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        choice.folder = withSlash(base + QStringLiteral("/torv"));
        choice.portable = false;
    }
    QDir().mkpath(choice.folder + QStringLiteral("data"));
    return choice;
}

QString TakeHomeOption(QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // Only the first --home is taken and removed; "--home" as the last argument, with no
        // value, stays in the list.
        if (a == QStringLiteral("--home") && i + 1 < arguments.size()) {
            QString dir = arguments.at(i + 1);
            arguments.remove(i, 2);
            return dir;
        }
        if (a.startsWith(QStringLiteral("--home="))) {
            // 7 is the length of "--home=", so "--home=/srv/t" yields "/srv/t".
            QString dir = a.mid(7);
            arguments.removeAt(i);
            return dir;
        }
    }
    return {};
}

QString ProgramFile(const QString& programFolder, const QString& relative)
{
    QString rel = relative;
    // Backslashes become slashes, so "data\list.txt" turns into "data/list.txt" before joining.
    rel.replace(u'\\', u'/');
    return programFolder + rel;
}
