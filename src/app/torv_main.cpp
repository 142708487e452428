#include "core/program_folder.h"
#include "shell/ui/application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torv"));
    QStringList args = app.arguments();
    const QString home = TakeHomeOption(args);
    const ProgramFolderChoice folder = ResolveProgramFolder(home, QCoreApplication::applicationDirPath());

    TorvShell shell(folder.folder, folder.portable);
    if (!shell.start())
        return 0;
    return app.exec();
}
