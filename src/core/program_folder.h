#pragma once

#include <QString>
#include <QStringList>

// The folder every relative file of the program is resolved against (settings,
// line files, templates, backups, documents). It ends with a '/'.
struct ProgramFolderChoice {
    QString folder;
    bool portable = false; // the executable's own folder: self-update is possible
};

// `--home DIR` wins; otherwise the executable's folder when it is writable, else
// $XDG_DATA_HOME/torv (~/.local/share/torv). The folder and its data/ are created.
ProgramFolderChoice ResolveProgramFolder(const QString& homeOption, const QString& executableDir);

// Takes "--home DIR" or "--home=DIR" out of the arguments; returns DIR or an empty text.
QString TakeHomeOption(QStringList& arguments);

// Folder + relative name, the relative name written with either separator.
QString ProgramFile(const QString& programFolder, const QString& relative);
