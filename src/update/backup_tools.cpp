/*
 * Finds the dump and load programs of BackupToolNames with QStandardPaths::findExecutable and,
 * before a backup, makes the backup folder and reports any tool that is missing.
 */
#include "update/backup_tools.h"

#include "core/interaction.h"
#include "core/log.h"
#include "update/texts.h"

#include <QDir>
#include <QStandardPaths>

QString FindBackupTool(const QString& name, const QStringList& searchPaths)
{
    return QStandardPaths::findExecutable(name, searchPaths);
}

QStringList MissingBackupTools(const QStringList& searchPaths)
{
    QStringList missing;
    for (const QString& tool : BackupToolNames) {
        if (FindBackupTool(tool, searchPaths).isEmpty())
            missing << tool;
    }
    return missing;
}

bool DownloadTools(Interaction& ui, const QString& programFolder, const QStringList& searchPaths)
{
    // programFolder is joined without a separator, so it is expected to end with one.
    QDir().mkpath(programFolder + QStringLiteral("backup"));
    const QStringList missing = MissingBackupTools(searchPaths);
    if (!missing.isEmpty()) {
        // Missing names are joined with ", " into ToolsMissing, logged without a user name, then
        // shown as an error.
        const QString text = UpdateText::ToolsMissing.arg(missing.join(QStringLiteral(", ")));
        AppendLog(programFolder, {}, QStringLiteral("DownloadTools"), text);
        ui.error(UpdateText::ErrorCaption, text);
        return false;
    }
    ui.notify(UpdateText::InfoTitle, UpdateText::ToolsPresent);
    return true;
}
