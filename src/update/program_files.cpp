/*
 * Swaps the program's executable through the FileOps interface, using three fixed names in the
 * folder plus .tmp names. InstallProgram writes and checks the new build under the download name,
 * hard-links the running build to a temporary previous name, and then renames the new file over
 * the executable. RestorePreviousProgram keeps the current build under the download name and
 * copies the previous build over the executable. Both return an empty string on success, otherwise
 * the failing step's text with the file name in brackets.
 */
#include "update/program_files.h"

#include "update/signature.h"
#include "update/texts.h"

#include <QDir>
#include <QProcess>

namespace {

QString failed(const QString& what, const QString& name)
{
    // For example, NotWritten with a file name gives that text followed by the name in brackets.
    return QStringLiteral("%1 (%2)").arg(what, name);
}

} // namespace

QString InstallProgram(FileOps& ops, const QString& folder, const QByteArray& program)
{
    // Names are joined by plain concatenation, so folder must already end with a separator.
    const QString current = folder + ProgramFileName::Current;
    const QString fresh = folder + ProgramFileName::Downloaded;
    const QString previous = folder + ProgramFileName::Previous;
    const QString previousTmp = previous + QStringLiteral(".tmp");

    auto cleanUp = [&]() {
        ops.remove(fresh);
        ops.remove(previousTmp);
    };

    if (!ops.exists(current))
        return failed(UpdateText::NoProgramFile, current);
    // Clears leftovers from an interrupted earlier run, since keepAs needs previousTmp not to
    // exist.
    if (!ops.remove(fresh) || !ops.remove(previousTmp))
        return failed(UpdateText::OldFileNotRemoved, fresh);
    if (!ops.write(fresh, program)) {
        cleanUp();
        return failed(UpdateText::NotWritten, fresh);
    }
    QByteArray written;
    // Reading the file back and comparing hashes catches a file system that accepted the write but
    // stored other bytes, before anything is renamed.
    if (!ops.read(fresh, written) || Sha256(written) != Sha256(program)) {
        cleanUp();
        return failed(UpdateText::WrittenDiffers, fresh);
    }
    if (!ops.setExecutable(fresh)) {
        cleanUp();
        return failed(UpdateText::NotExecutable, fresh);
    }
    // The hard link keeps the running build's bytes under a second name without copying them;
    // current itself is not touched yet.
    if (!ops.keepAs(current, previousTmp)) {
        cleanUp();
        return failed(UpdateText::PreviousNotKept, previousTmp);
    }
    // From here on the new build is the executable; the rename replaces it in one step.
    if (!ops.replace(fresh, current)) {
        cleanUp();
        return failed(UpdateText::NewNotPlaced, current);
    }
    // Only now does the kept copy take the previous name, replacing any older one there.
    if (!ops.replace(previousTmp, previous)) {
        // Without a copy to roll back to, go back to the build that was running.
        if (ops.replace(previousTmp, current))
            return failed(UpdateText::PreviousNotKept, previous);
        // The new build stays in place and runs; only the rollback copy is an older one.
        ops.remove(previousTmp);
    }
    // An empty string means every step succeeded.
    return {};
}

QString RestorePreviousProgram(FileOps& ops, const QString& folder)
{
    const QString current = folder + ProgramFileName::Current;
    const QString fresh = folder + ProgramFileName::Downloaded;
    const QString previous = folder + ProgramFileName::Previous;
    const QString currentTmp = current + QStringLiteral(".tmp");

    // Clears both target names so that keepAs and copy find them absent.
    if (!ops.remove(fresh) || !ops.remove(currentTmp))
        return failed(UpdateText::OldFileNotRemoved, fresh);
    if (!ops.exists(previous))
        return failed(UpdateText::NoPrevious, previous);
    if (!ops.exists(current))
        return failed(UpdateText::NoProgramFile, current);
    auto cleanUp = [&]() {
        ops.remove(currentTmp);
        ops.remove(fresh);
    };
    // Linking current to fresh before touching current means any failure below leaves the
    // executable unchanged.
    if (!ops.keepAs(current, fresh)) {
        cleanUp();
        return failed(UpdateText::CurrentNotKept, fresh);
    }
    // A copy gives currentTmp its own inode, so setExecutable below changes only the new file and
    // not previous.
    if (!ops.copy(previous, currentTmp)) {
        cleanUp();
        return failed(UpdateText::PreviousNotCopied, currentTmp);
    }
    if (!ops.setExecutable(currentTmp)) {
        cleanUp();
        return failed(UpdateText::NotExecutable, currentTmp);
    }
    if (!ops.replace(currentTmp, current)) {
        cleanUp();
        return failed(UpdateText::PreviousNotPlaced, current);
    }
    return {};
}

bool StartProgramDetached(const QString& folder)
{
    // The name is resolved against folder, and folder also becomes the new process's working
    // directory.
    const QString program = QDir(folder).absoluteFilePath(ProgramFileName::Current);
    return QProcess::startDetached(program, {}, folder);
}
