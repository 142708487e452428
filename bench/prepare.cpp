/*
 * Prepares the benchmark database for a named scale. A stored database is reused when its
 * connection file names the same database and its settings hold the marker for this scale and
 * generator version; its schema is upgraded when needed. Otherwise the root account drops and
 * recreates the database, the generator fills it, and the checks run. The marker is inserted only
 * after the checks pass, so a failed or interrupted generation is never reused. The command
 * returns 0 on success, 2 for an unknown scale and 1 for every other failure.
 */
#include "bench_files.h"
#include "commands.h"
#include "generator/bench_account.h"
#include "silent_interaction.h"

#include "db/connection.h"
#include "db/consistency.h"
#include "db/creation.h"
#include "generator/generator.h"
#include "db/upgrade.h"
#include "version.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

QTextStream& err()
{
    // One static stream on stderr serves all messages of this file.
    static QTextStream s(stderr);
    return s;
}

QString Marker(const GeneratorScale& scale)
{
    // A scale named "small" with GeneratorVersion 3 gives "small/g3". A change to either value
    // makes the stored data unusable.
    return scale.name + QStringLiteral("/g") + QString::number(GeneratorVersion);
}

// The stored connection; when the server rejects its password (another data folder has
// since set the shared account's password), the root account sets it back.
std::unique_ptr<Database> OpenStored(const DbSettings& settings, const QString& rootPassword)
{
    try {
        return Database::open(settings);
    } catch (const DbError& e) {
        // Only an access-denied error leads to the repair; any other error goes to the caller, and
        // Reusable turns it into false.
        if (!IsAccessDenied(e))
            throw;
        auto root = Database::open({settings.server, QStringLiteral("mysql"), QStringLiteral("root"), rootPassword});
        // When the password cannot be set back, the original access-denied error is rethrown.
        if (!RestoreBenchAccountPassword(*root, settings))
            throw;
        err() << "Пароль учётной записи " << settings.user << " восстановлен." << Qt::endl;
        return Database::open(settings);
    }
}

// The stored database when it was made by this generator at this scale; brought up to the
// program's schema when an interrupted run left it behind.
bool Reusable(const QString& folder, const QString& databaseName, const QString& marker, const QString& rootPassword)
{
    DbSettings settings;
    // A missing connection file, or one naming another scale's database, means the data must be
    // generated.
    if (!BenchFiles::ReadConnection(folder, settings) || settings.database != databaseName)
        return false;
    try {
        auto db = OpenStored(settings, rootPassword);
        // The marker is written only after generation and the checks succeed, so a missing or
        // different marker means the data is incomplete or from another generator.
        if (db->scalar(QStringLiteral("SELECT value FROM settings WHERE param='bench_data'")).toString() != marker)
            return false;
        // The database keeps the last upgrade step applied, not a build number: only
        // missing steps run, and a database already at this build's level is used as it is.
        SilentInteraction ui;
        const UpgradeOutcome outcome = UpgradeSchema(*db, TORV_BUILD, BenchFiles::ProgramFolder(folder), ui).outcome;
        // Any other upgrade outcome sends the caller on to full regeneration.
        return outcome == UpgradeOutcome::Current || outcome == UpgradeOutcome::Upgraded;
    } catch (const DbError&) {
        return false;
    }
}

// The checks "Проверить ошибки" makes and the generator's own rules; prints what fails.
bool DataSound(Database& db)
{
    const QList<ConsistencyFinding> found = RunConsistencyChecks(db, false);
    const QStringList problems = GeneratedDataProblems(db);
    for (const ConsistencyFinding& f : found)
        err() << "  Проверить ошибки: " << f.check << " " << f.id << " " << f.explanation << Qt::endl;
    for (const QString& p : problems)
        err() << "  " << p << Qt::endl;
    err() << "Проверка данных (" << ConsistencyCheckCount << " проверок «Проверить ошибки» и правила генератора): "
          << (found.isEmpty() && problems.isEmpty() ? "пройдена" : "НЕ пройдена") << Qt::endl;
    // The data counts as sound only when both the consistency findings and the generator's
    // problems are empty.
    return found.isEmpty() && problems.isEmpty();
}

} // namespace

int PrepareCommand(const QString& folder, const QString& server, const QString& scaleName, const QDate& lastDay)
{
    const std::optional<GeneratorScale> scale = GeneratorScale::named(scaleName);
    if (!scale) {
        err() << "Неизвестный масштаб: " << scaleName << Qt::endl;
        return 2;
    }
    // mkpath creates the benchmark folder along with the program folder inside it.
    if (!QDir().mkpath(BenchFiles::ProgramFolder(folder))) {
        err() << "Не удалось создать папку " << folder << Qt::endl;
        return 1;
    }
    // The folder is made owner-only because the connection file written into it holds the
    // account's password.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString databaseName = QStringLiteral("torv_bench_") + scale->name;
    const QString marker = Marker(*scale);
    const QString rootPassword = qEnvironmentVariable("TORV_BENCH_ROOT_PASSWORD");
    // A reusable database ends the command at once with 0, and nothing is generated.
    if (Reusable(folder, databaseName, marker, rootPassword)) {
        err() << "База " << databaseName << " уже сгенерирована (" << marker << "), используется она." << Qt::endl;
        return 0;
    }

    const QString account = QStringLiteral("TorvBench");
    std::optional<QString> accountPassword;
    SilentInteraction ui;
    try {
        auto root = Database::open({server, QStringLiteral("mysql"), QStringLiteral("root"), rootPassword});
        root->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + QuoteIdentifier(databaseName));
        // An account left by an earlier preparation is used again, with a password that works.
        DbSettings stored;
        BenchFiles::ReadConnection(folder, stored);
        // The stored password is offered only when the stored connection used this same account;
        // otherwise an empty string is passed.
        accountPassword = BenchAccountPassword(*root, server, account, stored.user == account ? stored.password : QString());
    } catch (const DbError& e) {
        err() << "Нет доступа к серверу как root: " << e.text() << Qt::endl;
        return 1;
    }
    CreateDatabaseRequest request;
    request.server = server;
    request.database = databaseName;
    request.rootPassword = rootPassword;
    request.account = account;
    request.accountPassword = accountPassword;
    request.programBuild = TORV_BUILD;
    request.programFolder = BenchFiles::ProgramFolder(folder);
    // Information stays off during creation so that the new account's password is not printed. It
    // is switched back on right after.
    ui.showInformation = false;
    const CreateDatabaseResult created = CreateDatabase(request, ui);
    ui.showInformation = true;
    QString error;
    // Either failure ends the command. created.error and the write error are printed together, and
    // whichever did not occur adds nothing.
    if (!created.created || !BenchFiles::WriteConnection(folder, created.settings, &error)) {
        err() << "База не создана: " << created.error << error << Qt::endl;
        return 1;
    }

    try {
        auto db = Database::open(created.settings);
        GeneratorOptions options;
        options.scale = *scale;
        // An invalid last day falls back to today.
        options.lastDay = lastDay.isValid() ? lastDay : QDate::currentDate();
        QElapsedTimer table;
        table.start();
        // restart() returns the time since the previous table and starts timing again, so each
        // line shows only that table's time. The name is left-aligned in a 14-character field.
        options.progress = [&](const QString& name, qint64 rows) {
            err() << QStringLiteral("  %1: %2 строк, %3 с").arg(name, -14).arg(rows).arg(table.restart() / 1000.0, 0, 'f', 1)
                  << Qt::endl;
        };
        err() << "Генерация масштаба «" << scale->name << "» по " << options.lastDay.toString(Qt::ISODate) << "..." << Qt::endl;
        QElapsedTimer total;
        total.start();
        const GeneratorReport report = GenerateBusiness(*db, options);
        const double seconds = total.elapsed() / 1000.0;
        err() << QStringLiteral("Загружено за %1 с, запросов: %2").arg(seconds, 0, 'f', 1).arg(report.statements) << Qt::endl;
        // Failed checks leave no marker, so the next prepare regenerates.
        if (!DataSound(*db))
            return 1;
        db->exec(QStringLiteral("INSERT INTO settings (param, value) VALUES ('bench_data', ?)"), {marker});

        QString info = QStringLiteral("scale=%1\ngenerator=%2\nlast_day=%3\nseconds=%4\nstatements=%5\n")
                           .arg(scale->name)
                           .arg(GeneratorVersion)
                           .arg(options.lastDay.toString(Qt::ISODate))
                           .arg(seconds, 0, 'f', 1)
                           .arg(report.statements);
        // Adds one "rows.<table>=<count>" line for each table in the report.
        for (auto it = report.rows.begin(); it != report.rows.end(); ++it)
            info += QStringLiteral("rows.%1=%2\n").arg(it.key()).arg(it.value());
        // A failed summary write is only reported; the command still returns 0.
        if (!BenchFiles::WritePrivate(BenchFiles::GenerationFile(folder), info.toUtf8(), &error))
            err() << "Не записан " << BenchFiles::GenerationFile(folder) << ": " << error << Qt::endl;
    } catch (const std::exception& e) {
        err() << "Генерация не удалась: " << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
    return 0;
}
