// torv_bench: the benchmark of the program on a generated business database.
//   torv_bench prepare --folder DIR --server HOST:PORT [--scale 5y|small] [--last-day YYYY-MM-DD]
//   torv_bench run --folder DIR [--repeat N] [--heavy-repeat N] [--only key,key] [--output FILE]
//   torv_bench op KEY --folder DIR [--repeat N]      (one operation; used by run)
//   torv_bench list                                  (the operations)
// bench/run does all of it with a private server.

#include "commands.h"
#include "operations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("prepare | run | op | list"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Папка данных замера."), QStringLiteral("dir"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Сервер host:port."), QStringLiteral("server"),
                                    QStringLiteral("127.0.0.1"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Масштаб: 5y или small."), QStringLiteral("name"),
                                   QStringLiteral("5y"));
    const QCommandLineOption lastDay(QStringLiteral("last-day"), QStringLiteral("Последний день данных."), QStringLiteral("date"));
    const QCommandLineOption repeat(QStringLiteral("repeat"), QStringLiteral("Повторов."), QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption heavyRepeat(QStringLiteral("heavy-repeat"), QStringLiteral("Повторов тяжёлых операций."),
                                         QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Только эти операции."), QStringLiteral("keys"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("Файл для таблицы."), QStringLiteral("file"));
    parser.addOptions({folder, server, scale, lastDay, repeat, heavyRepeat, only, output});
    parser.addHelpOption();
    // process() handles --help and rejects unknown options before any command runs.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    QString dir = parser.value(folder);
    // The folder is made absolute and given a trailing '/', because the BenchFiles path helpers
    // append file names to it directly.
    if (!dir.isEmpty()) {
        dir = QDir(dir).absolutePath();
        if (!dir.endsWith(u'/'))
            dir += u'/';
    }
    QTextStream err(stderr);
    // The list command needs no folder. An operation's missing text, when present, is shown in
    // parentheses after its title.
    if (command == QLatin1String("list")) {
        QTextStream out(stdout);
        for (const BenchOperation& op : BenchOperations())
            out << op.key << '\t' << op.title << (op.missing.isEmpty() ? QString() : QStringLiteral(" (") + op.missing + u')')
                << Qt::endl;
        return 0;
    }
    // Every other command needs --folder; without it the exit code is 2.
    if (dir.isEmpty()) {
        err << "Нужна --folder" << Qt::endl;
        return 2;
    }
    // A missing or malformed --last-day reaches PrepareCommand as an invalid QDate.
    if (command == QLatin1String("prepare"))
        return PrepareCommand(dir, parser.value(server), parser.value(scale),
                              QDate::fromString(parser.value(lastDay), Qt::ISODate));
    if (command == QLatin1String("op"))
        return OperationCommand(dir, args.value(1), qMax(1, parser.value(repeat).toInt()));
    if (command == QLatin1String("run")) {
        RunOptions o;
        o.folder = dir;
        o.repeat = qMax(1, parser.value(repeat).toInt());
        o.heavyRepeat = qMax(1, parser.value(heavyRepeat).toInt());
        // Without --only the list stays empty, which means every operation. SkipEmptyParts turns
        // "a,,b" into a and b.
        if (parser.isSet(only))
            o.only = parser.value(only).split(u',', Qt::SkipEmptyParts);
        o.output = parser.value(output);
        return RunCommand(o);
    }
    // An empty or unknown command prints help and exits with code 2.
    parser.showHelp(2);
}
