/*
 * Implements torvctl create-db and upgrade, plus helpers to read and store a program folder's SQL
 * settings. CtlCreateDb parses "--key value" options, reads the root password from the environment
 * or the terminal with echo off, creates the database and stores the new settings with auto-login
 * "admin". CtlUpgrade opens the database from stored settings, wraps the caller's hooks so each
 * step and action is printed before being forwarded, runs UpgradeSchema, saves settings if the
 * commission words changed, and maps the outcome to an exit status. Both use a ConsoleInteraction
 * that prints messages and answers no.
 */
#include "app/ctl_db.h"

#include "core/interaction.h"
#include "db/creation.h"
#include "db/texts.h"
#include "shell/settings.h"
#include "version.h"

#include <QHash>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Messages of the routines, printed; questions are answered "no" (nobody to ask).
class ConsoleInteraction : public Interaction {
public:
    ConsoleInteraction(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}

    void information(const QString&, const QString& text) override { out_ << flat(text) << '\n'; }
    void error(const QString&, const QString& text) override { err_ << flat(text) << '\n'; }
    // The question is printed so the output shows what was declined.
    bool yesNo(const QString&, const QString& text) override
    {
        out_ << flat(text) << '\n';
        return false;
    }
    Answer question(const QString& text, const std::optional<QString>&, bool) override
    {
        out_ << flat(text) << '\n';
        return {};
    }
    void notify(const QString& title, const QString& text) override { out_ << title << ": " << flat(text) << '\n'; }
    void beginWait(const QString& message, int) override { out_ << message << '\n'; }
    void setWaitProgress(int) override {}
    void endWait() override {}
    std::optional<int> pick(const QString&, const QStringList&, int) override { return std::nullopt; }

private:
    // CRLF is replaced first so it gives one newline; a lone CR then becomes a newline: "a\r\nb"
    // and "a\rb" both print as "a\nb".
    static QString flat(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'); }
    QTextStream& out_;
    QTextStream& err_;
};

// "--key value" and "--key=value"; false on anything else.
bool ParseOptions(const QStringList& args, const QStringList& known, QHash<QString, QString>& values)
{
    // "--name=shop" splits at the first '='; "--name shop" takes the next word. An unknown key, a
    // word without "--", or a last key with no value returns false; a repeated key keeps the later
    // value.
    for (int i = 0; i < args.size(); ++i) {
        QString key = args.at(i);
        QString value;
        const int eq = key.indexOf(u'=');
        if (eq > 0) {
            value = key.mid(eq + 1);
            key = key.left(eq);
        } else {
            if (i + 1 >= args.size())
                return false;
            value = args.at(++i);
        }
        if (!key.startsWith(QStringLiteral("--")) || !known.contains(key.mid(2)))
            return false;
        values.insert(key.mid(2), value);
    }
    return true;
}

QString ReadRootPassword(QTextStream& err)
{
    // A set variable wins even when empty, since only its presence is tested.
    if (qEnvironmentVariableIsSet("TORV_ROOT_PASSWORD"))
        return qEnvironmentVariable("TORV_ROOT_PASSWORD");
    // Only a terminal gets the prompt and has echo turned off; piped input is read silently from
    // the first line.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err << DbText::CtlRootPasswordPrompt;
        err.flush();
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (terminal) {
        // Restores the saved terminal attributes and prints the newline the unechoed Enter did
        // not.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << '\n';
    }
    return password;
}

} // namespace

DbSettings LoadSqlSettings(const QString& programFolder)
{
    Settings settings;
    settings.load(programFolder);
    return settings.sqlSettings();
}

bool StoreSqlSettings(const QString& programFolder, const DbSettings& sql, QString* error)
{
    Settings settings;
    settings.load(programFolder);
    settings.setSqlSettings(sql);
    // Returns false with error filled when saving fails; other settings in the folder are kept.
    return settings.save(programFolder, QDate::currentDate(), error);
}

int CtlCreateDb(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    QHash<QString, QString> options;
    // server and name are required and non-empty; root-user and account are optional and otherwise
    // keep the request's defaults.
    if (!ParseOptions(args, {QStringLiteral("server"), QStringLiteral("name"), QStringLiteral("root-user"),
                             QStringLiteral("account")},
                      options) ||
        options.value(QStringLiteral("server")).isEmpty() || options.value(QStringLiteral("name")).isEmpty()) {
        err << DbText::CtlCreateUsage << '\n';
        return 2;
    }
    CreateDatabaseRequest request;
    request.server = options.value(QStringLiteral("server"));
    request.database = options.value(QStringLiteral("name"));
    if (options.contains(QStringLiteral("root-user")))
        request.rootUser = options.value(QStringLiteral("root-user"));
    if (options.contains(QStringLiteral("account")))
        request.account = options.value(QStringLiteral("account"));
    request.programBuild = TORV_BUILD;
    request.programFolder = programFolder;
    // The name is checked before the password is asked for, so a bad name never prompts.
    if (!IsValidDatabaseName(request.database)) {
        err << DbText::BadDatabaseName(request.database) << '\n';
        return 2;
    }
    request.rootPassword = ReadRootPassword(err);
    // An existing program account keeps its password; torvctl cannot ask for it.
    if (!qEnvironmentVariableIsEmpty("TORV_ACCOUNT_PASSWORD"))
        request.accountPassword = qEnvironmentVariable("TORV_ACCOUNT_PASSWORD");

    ConsoleInteraction ui(out, err);
    const CreateDatabaseResult result = CreateDatabase(request, ui);
    // Creation failures return 1; their messages come through the interaction.
    if (!result.created)
        return 1;
    QString error;
    // The next start shows the login window with the administrator's login filled in.
    Settings stored;
    // Loads the folder's settings afresh and replaces only the SQL part and the auto-login user.
    stored.load(programFolder);
    stored.setSqlSettings(result.settings);
    stored.setText(SettingKey::AutoLoginUser, QStringLiteral("admin"));
    if (!stored.save(programFolder, QDate::currentDate(), &error)) {
        err << DbText::CtlSettingsNotSaved(error) << '\n';
        return 1;
    }
    return 0;
}

int CtlUpgrade(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err,
               const UpgradeHooks& givenHooks)
{
    if (!args.isEmpty()) {
        err << DbText::CtlUpgradeUsage << '\n';
        return 2;
    }
    Settings settings;
    settings.load(programFolder);
    const DbSettings sql = settings.sqlSettings();
    std::unique_ptr<Database> db;
    try {
        db = Database::open(sql);
    } catch (const DbError& e) {
        err << DbText::ConnectFailed(sql.database) << '\n' << e.text() << '\n';
        return 1;
    }

    // A copy, so the wrappers below can still call the caller's own hooks.
    UpgradeHooks hooks = givenHooks;
    bool settingsChanged = false;
    // The default hook edits the settings loaded above; they are marked changed only when
    // AddCommissionWord reports a change, and saved after the upgrade.
    if (!hooks.addCommissionWord)
        hooks.addCommissionWord = [&] {
            QStringList words = settings.lines(LineFile::CommissionWords);
            if (AddCommissionWord(words)) {
                settings.setLines(LineFile::CommissionWords, words);
                settingsChanged = true;
            }
        };
    // Prints each step before forwarding it to the caller's hook, if any.
    hooks.stepStarted = [&](int version) {
        out << DbText::CtlStep(version) << '\n';
        if (givenHooks.stepStarted)
            givenHooks.stepStarted(version);
    };
    hooks.actionDone = [&](const QString& action, bool skipped) {
        out << (skipped ? DbText::CtlActionSkipped(action) : DbText::CtlActionDone(action)) << '\n';
        if (givenHooks.actionDone)
            givenHooks.actionDone(action, skipped);
    };

    ConsoleInteraction ui(out, err);
    UpgradeResult result;
    try {
        result = UpgradeSchema(*db, TORV_BUILD, programFolder, ui, hooks);
    } catch (const DbError& e) {
        err << DbText::UpgradeFailed << '\n' << e.text() << '\n';
        return 1;
    }
    // Saved whatever the outcome, even Failed; a save error is printed but leaves the status as
    // the outcome gives it.
    if (settingsChanged) {
        QString error;
        if (!settings.save(programFolder, QDate::currentDate(), &error))
            err << DbText::CtlSettingsNotSaved(error) << '\n';
    }
    switch (result.outcome) {
    case UpgradeOutcome::Current:
        out << DbText::CtlSchemaCurrent(result.storedVersion) << '\n';
        return 0;
    case UpgradeOutcome::Upgraded:
        out << DbText::CtlSchemaUpgraded(result.foundVersion, result.storedVersion) << '\n';
        return 0;
    case UpgradeOutcome::Failed:
        // A failure with a negative failedStep prints nothing here.
        if (result.failedStep >= 0)
            err << DbText::CtlUpgradeStopped(result.failedStep, result.storedVersion, result.error) << '\n';
        return 1;
    // NewerUpdated counts as success; NewerRefused returns its own status, 3.
    case UpgradeOutcome::NewerUpdated:
        return 0;
    case UpgradeOutcome::NewerRefused:
        return 3;
    }
    // Reached only for an outcome outside the listed values.
    return 1;
}
