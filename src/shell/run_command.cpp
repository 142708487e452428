#include "shell/run_command.h"

#include <QProcess>
#include <stdexcept>

void RunCommand(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (!QProcess::startDetached(program, arguments, workingFolder))
        throw std::runtime_error(QStringLiteral("Не удалось запустить %1").arg(program).toStdString());
}
