/*
 * Runs the import-statements console command. It parses --kind and the file arguments, connects to
 * the database named in the saved settings, and imports bank statements either from the named
 * files or from the configured export folder. Dialogs are answered by a silent stub, and the
 * import's report is printed line by line. The exit status is 1 when a file or the database
 * failed, 2 when only some lines could not be read, and 0 otherwise.
 */
#include "bank/ctl_import.h"

#include "bank/statement_import.h"
#include "bank/statement_options.h"
#include "bank/texts.h"
#include "core/interaction.h"
#include "db/connection.h"
#include "shell/settings.h"

#include <QDate>

namespace {

// Nobody to ask: the import only shows its wait window, which a console does without.
class QuietInteraction : public Interaction {
public:
    void information(const QString&, const QString&) override {}
    void error(const QString&, const QString&) override {}
    // Every yes/no question is answered no, and every question or pick gets nothing, so the import
    // never waits for input.
    bool yesNo(const QString&, const QString&) override { return false; }
    Answer question(const QString&, const std::optional<QString>&, bool) override { return {}; }
    void notify(const QString&, const QString&) override {}
    void beginWait(const QString&, int) override {}
    void setWaitProgress(int) override {}
    void endWait() override {}
    std::optional<int> pick(const QString&, const QStringList&, int) override { return std::nullopt; }
};

const char* const kUsage = "Использование: torvctl import-statements [--kind N] [ФАЙЛ...]\n";

} // namespace

int CtlImportStatements(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    // 0 means no kind was given, and a given kind must lie in 1..StatementKindCount. When --kind
    // is repeated, the last value wins.
    int kind = 0;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString value;
        if (a == QLatin1String("--kind")) {
            if (i + 1 >= args.size()) {
                err << kUsage;
                return 2;
            }
            value = args.at(++i);
        } else if (a.startsWith(QLatin1String("--kind="))) {
            // Skips the seven characters of "--kind=", so "--kind=3" yields "3".
            value = a.mid(7);
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "Неизвестный параметр: " << a << '\n' << kUsage;
            return 2;
        } else {
            files << a;
            continue;
        }
        bool ok = false;
        kind = value.toInt(&ok);
        if (!ok || kind < 1 || kind > StatementKindCount) {
            err << "Тип Клиент-Банка должен быть от 1 до " << StatementKindCount << ": " << value << '\n';
            return 2;
        }
    }

    Settings settings;
    settings.load(programFolder, QDate::currentDate());
    QString error;
    std::unique_ptr<Database> db = ConnectDatabase(settings.sqlSettings(), &error);
    if (!db) {
        err << "Нет соединения с базой: " << error << '\n';
        return 1;
    }
    QuietInteraction quiet;
    StatementImportReport report;
    // Named files are imported as given. Otherwise the options from the settings are used,
    // narrowed to the one kind when --kind was given.
    if (!files.isEmpty()) {
        report = ImportStatementFiles(*db, files, kind, settings.lines(LineFile::CommissionWords), quiet);
    } else {
        StatementImportOptions options = StatementOptionsFrom(settings);
        if (kind != 0)
            options.kinds = {kind};
        report = ImportStatements(*db, options, quiet);
    }
    // Only imported files whose kind is above zero get a line with the caption of their kind.
    for (const StatementFileReport& f : report.files)
        if (f.kind > 0 && f.outcome == StatementFileReport::Outcome::Imported)
            out << f.path << " — " << StatementKindCaption(f.kind) << '\n';
    for (const QString& line : report.textLines())
        out << line << '\n';
    if (!report.error.isEmpty())
        err << report.error << '\n';
    out << BankText::Loaded(report.stored()) << '\n';
    if (report.anyFailed())
        return 1;
    return report.lineProblems() > 0 ? 2 : 0;
}
