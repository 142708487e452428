#include "version.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QTextStream out(stdout);
    if (args.isEmpty() || args.first() == QStringLiteral("version")) {
        out << "torv " << TORV_VERSION << " (ProgramBuild " << TORV_BUILD << ")\n";
        return 0;
    }
    QTextStream(stderr) << "Неизвестная команда: " << args.first() << "\n";
    return 2;
}
