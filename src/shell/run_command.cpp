/*
 * Starts a program detached and turns a failed start into a std::runtime_error carrying the
 * CannotStart message.
 */
#include "shell/run_command.h"

#include "shell/texts.h"

#include <QProcess>
#include <stdexcept>

void RunCommand(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (!QProcess::startDetached(program, arguments, workingFolder))
        throw std::runtime_error(ShellText::CannotStart(program).toStdString());
}
