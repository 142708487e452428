/*
 * Makes and restores database backups. A backup runs the dump tool into a temporary SQL file and
 * zips it under a temporary name, with AES-256 when there is a password. The archive is read back
 * and checked for the completion mark, then renamed over the day's archive. A restore first
 * extracts and checks the dump, asking again for the password when that is the problem, and
 * refuses while other connections use the database. It then saves a safety copy, drops the
 * database and loads the dump with the client tool, reloading the safety dump if that load fails.
 * A folder lock (a lock file plus a process-wide flag) makes backups and restores of one folder
 * run one at a time, and passwords reach the tools only through an owner-only option file.
 */
#include "db/backup.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/backup_texts.h"
#include "core/rights.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <zip.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A dump counts as whole only when its last non-blank line starts with this text.
const QByteArray kCompletionMark = QByteArrayLiteral("-- Dump completed");
// Only this many bytes at the end of a dump are kept and searched for the completion mark, so the
// mark line must fall within them.
constexpr qint64 kTailBytes = 4096;
// Thirty minutes of waiting for another program's lock on the folder before giving up.
constexpr int kLockWaitMs = 30 * 60 * 1000;

// A configured path wins outright: if it is not executable the result is empty, and PATH is not
// searched. Otherwise the first of `names` found on PATH, in the order given, is returned, or
// empty when none is found.
QString findTool(const QString& configured, const QStringList& names)
{
    if (!configured.isEmpty())
        return QFileInfo(configured).isExecutable() ? configured : QString();
    for (const QString& n : names) {
        const QString p = QStandardPaths::findExecutable(n);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

// The password reaches the tools in an option file only its owner can read, never on
// their command line. --defaults-file makes the tools read that file alone, so a
// personal ~/.my.cnf cannot put another account or password in.
class OptionFile {
public:
    // With an empty password no file is made and the call still succeeds; callers then pass
    // --no-defaults instead of this file's path. The file lives as long as the OptionFile, which
    // must outlast the tool run.
    bool create(const QString& password, QString* error)
    {
        if (password.isEmpty())
            return true;
        file_.setFileTemplate(QDir::tempPath() + QStringLiteral("/torv-XXXXXX.cnf"));
        if (!file_.open()) {
            *error = file_.errorString();
            return false;
        }
        // The permissions are narrowed before the password is written.
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QByteArray escaped;
        for (char c : password.toUtf8()) {
            switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '"':
                escaped += "\\\"";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                escaped += c;
            }
        }
        file_.write("[client]\npassword=\"" + escaped + "\"\n");
        if (!file_.flush()) {
            *error = file_.errorString();
            return false;
        }
        // Closing flushes the file for the tool to read but does not remove it; the QTemporaryFile
        // removes it when destroyed.
        file_.close();
        return true;
    }
    QString path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

// Options common to the dump tool and the client: the option file must come first.
QStringList connectionArgs(const DbSettings& sql, const OptionFile& options, bool withPassword)
{
    QStringList args;
    // This option must be the first argument for the tools to honour it, which is why it leads the
    // list.
    args << (withPassword ? QStringLiteral("--defaults-file=") + options.path() : QStringLiteral("--no-defaults"));
    QString host;
    int port = 0;
    SplitServer(sql.server, host, port);
    // An empty host becomes localhost, and a port of 0 or less is left out so the tool uses its
    // default.
    args << QStringLiteral("--host=") + (host.isEmpty() ? QStringLiteral("localhost") : host);
    if (port > 0)
        args << QStringLiteral("--port=%1").arg(port);
    if (!sql.user.isEmpty())
        args << QStringLiteral("--user=") + sql.user;
    return args;
}

// When `started` is false, `startError` holds the reason and the other fields keep their defaults.
struct ToolRun {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString output; // what the tool said (its error output)
    QString startError;
};

// Runs a tool from an argument list and waits for it while the event loop keeps the
// windows painted (input is held back, so no command can start meanwhile).
ToolRun runTool(const QString& program, const QStringList& args, const QString& stdinFile,
                const QByteArray& stdinData, const QString& stdoutFile, const QString& workDir = {})
{
    ToolRun r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Variables that could give the tools a password, host or socket are removed, so only the
    // argument list decides the connection.
    for (const char* name : {"MYSQL_PWD", "MYSQL_HOST", "MYSQL_TCP_PORT", "MYSQL_UNIX_PORT"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    // With stdout sent to a file, the error output stays separate and is read at the end; without
    // one, both channels are merged and read together.
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile, QIODevice::Truncate);
    else
        p.setProcessChannelMode(QProcess::MergedChannels);

    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // A failure to start never emits finished, so it also has to end the loop.
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    p.start();
    if (!p.waitForStarted(-1)) {
        r.startError = p.errorString();
        return r;
    }
    r.started = true;
    // With no input file, any given data is written and the channel closed, so a tool reading its
    // input sees the end; arj gets its password this way.
    if (stdinFile.isEmpty()) {
        if (!stdinData.isEmpty())
            p.write(stdinData);
        p.closeWriteChannel();
    }
    if (p.state() != QProcess::NotRunning) {
        // Without an application object (no event loop to run) the wait blocks instead.
        if (QCoreApplication::instance())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        else
            p.waitForFinished(-1);
    }
    // Makes sure the process has stopped before its exit status and code are read.
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(-1);
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    // When stdout went to a file only the error output is left to read; otherwise the merged
    // output is read.
    const QByteArray out = stdoutFile.isEmpty() ? p.readAll() : p.readAllStandardError();
    r.output = QString::fromUtf8(out).trimmed();
    return r;
}

// A crash is reported with exit code -1, and the tool's output is cut to 2000 characters.
QString toolError(const QString& program, const ToolRun& r)
{
    const QString name = QFileInfo(program).fileName();
    if (!r.started)
        return BackupText::ToolNotStarted(name, r.startError);
    return BackupText::ToolFailed(name, r.crashed ? -1 : r.exitCode, r.output.left(2000));
}

// After trimming, the text after the last newline is checked; with no newline lastIndexOf gives
// -1, so the whole tail is checked from position 0.
bool tailIsComplete(QByteArray tail)
{
    tail = tail.trimmed();
    const qsizetype lineStart = tail.lastIndexOf('\n') + 1;
    return tail.mid(lineStart).startsWith(kCompletionMark);
}

// Backups of one folder run one at a time: across programs by a lock file, within
// this program by a flag (a nested wait could never end).
class BackupFolderLock {
public:
    // The lock file's path is the folder string with .lock appended.
    explicit BackupFolderLock(const QString& folder) : lock_(folder + QStringLiteral(".lock"))
    {
        // A dump may take long; only a dead owner makes the lock stale.
        lock_.setStaleLockTime(0);
    }
    // Releases the file lock only if it was taken, and clears the process-wide flag only if this
    // object set it, so a refused nested attempt leaves the running one's flag alone.
    ~BackupFolderLock()
    {
        if (held_)
            lock_.unlock();
        if (owner_)
            busy_ = false;
    }
    // The flag is set before the wait, so a backup started by events processed during the wait is
    // refused with AlreadyRunning instead of nesting. The lock is tried every 100 ms; any error
    // other than being held elsewhere, or waiting past kLockWaitMs, ends in failure.
    bool acquire(QString* error)
    {
        if (busy_) {
            *error = BackupText::AlreadyRunning;
            return false;
        }
        busy_ = owner_ = true;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (lock_.tryLock(100)) {
                held_ = true;
                return true;
            }
            if (lock_.error() != QLockFile::LockFailedError) {
                *error = BackupText::LockFailed(lock_.fileName());
                break;
            }
            if (waited.elapsed() > kLockWaitMs) {
                *error = BackupText::LockTimeout;
                break;
            }
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // Cleared on failure so the destructor leaves the flag alone and a later attempt can run.
        busy_ = owner_ = false;
        return false;
    }

private:
    // Shared by every BackupFolderLock in the process.
    static inline bool busy_ = false;
    QLockFile lock_;
    bool held_ = false;
    bool owner_ = false;
};

bool ensureFolder(const QString& folder, QString* error)
{
    // mkpath also succeeds when the folder already exists.
    if (QDir().mkpath(folder))
        return true;
    *error = BackupText::ArchiveNotWritten(folder);
    return false;
}

QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString zipErrorText(zip_error_t* e)
{
    return QString::fromUtf8(zip_error_strerror(e));
}

// Outcomes of reading a zip dump; readStatusText turns each into the message shown.
enum class ReadStatus { Ok, WrongPassword, WrongPasswordOrDamaged, Damaged, NotOneDump, Incomplete, WriteFailed };

// Reads the single .sql member of a zip archive into `sink` (or only checks it when
// `sink` is null).
ReadStatus readZipDump(const QString& archivePath, const QString& password, QFile* sink, QString* detail)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open.
    zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        *detail = zipErrorText(code);
        return ReadStatus::Damaged;
    }
    // zip_discard closes the read-only archive on every return path without writing anything.
    const auto closer = std::unique_ptr<zip_t, void (*)(zip_t*)>(za, [](zip_t* z) { zip_discard(z); });
    // The archive must hold exactly one member whose name ends in .sql, in any case; anything else
    // is NotOneDump.
    if (zip_get_num_entries(za, 0) != 1)
        return ReadStatus::NotOneDump;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, 0, 0, &st) != 0) {
        *detail = zipErrorText(zip_get_error(za));
        return ReadStatus::Damaged;
    }
    if (!QString::fromUtf8(st.name).endsWith(QStringLiteral(".sql"), Qt::CaseInsensitive))
        return ReadStatus::NotOneDump;
    const QByteArray pw = password.toUtf8();
    // Encryption counts only when the stat field is valid and names a method; an encrypted member
    // with no password is WrongPassword without being opened.
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    if (encrypted && pw.isEmpty())
        return ReadStatus::WrongPassword;
    zip_file_t* f = encrypted ? zip_fopen_index_encrypted(za, 0, 0, pw.constData()) : zip_fopen_index(za, 0, 0);
    if (!f) {
        const int ze = zip_error_code_zip(zip_get_error(za));
        // A missing or rejected password is told apart from other open failures, which become
        // Damaged with libzip's text.
        if (ze == ZIP_ER_WRONGPASSWD || ze == ZIP_ER_NOPASSWD)
            return ReadStatus::WrongPassword;
        *detail = zipErrorText(zip_get_error(za));
        return ReadStatus::Damaged;
    }
    // The member is read in 256 KiB chunks.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    QByteArray tail;
    zip_uint64_t total = 0;
    ReadStatus status = ReadStatus::Ok;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            // A wrong password can slip past the two-byte check; the checksum then fails.
            status = encrypted ? ReadStatus::WrongPasswordOrDamaged : ReadStatus::Damaged;
            *detail = zipErrorText(zip_file_get_error(f));
            break;
        }
        if (n == 0)
            break;
        total += zip_uint64_t(n);
        if (sink && sink->write(buffer.constData(), n) != n) {
            *detail = sink->errorString();
            status = ReadStatus::WriteFailed;
            break;
        }
        // Keeps only the last kTailBytes across chunk boundaries, so a mark split between two
        // reads is still found.
        tail = (tail + buffer.left(int(n))).right(kTailBytes);
    }
    zip_fclose(f);
    if (status != ReadStatus::Ok)
        return status;
    // When the archive records the member's size, a different byte count means Damaged, with both
    // numbers in the detail.
    if ((st.valid & ZIP_STAT_SIZE) && total != st.size) {
        *detail = BackupText::WrongSize(total, st.size);
        return ReadStatus::Damaged;
    }
    // The completion mark is checked last, after the data has passed its checksum and size checks.
    if (!tailIsComplete(tail))
        return ReadStatus::Incomplete;
    return ReadStatus::Ok;
}

// Ok gives an empty text; Damaged falls through to ArchiveDamaged with libzip's detail.
QString readStatusText(ReadStatus status, const QString& detail)
{
    switch (status) {
    case ReadStatus::Ok:
        return {};
    case ReadStatus::WrongPassword:
        return BackupText::WrongPassword;
    case ReadStatus::WrongPasswordOrDamaged:
        return BackupText::WrongPasswordOrDamaged;
    case ReadStatus::NotOneDump:
        return BackupText::NotOneDump;
    case ReadStatus::Incomplete:
        return BackupText::DumpIncomplete;
    case ReadStatus::WriteFailed:
        return BackupText::ArchiveNotWritten(detail);
    case ReadStatus::Damaged:
        break;
    }
    return BackupText::ArchiveDamaged(detail);
}

bool syncFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The file is opened only to get a descriptor; fsync pushes its data to disk. Failing to open
    // or sync gives false.
    return ::fsync(f.handle()) == 0;
}

// Dumps the database into `dumpPath` and checks that the dump is whole.
bool dumpDatabase(const BackupSettings& s, const QString& dumpPath, QString* error)
{
    // Only an exit code of 0 and a dump ending in the completion mark count as success; the tool's
    // error output becomes the error text.
    const QString tool = DumpToolPath(s);
    if (tool.isEmpty()) {
        *error = BackupText::ToolMissing(QStringLiteral("mariadb-dump"));
        return false;
    }
    OptionFile options;
    if (!options.create(s.sql.password, error))
        return false;
    QStringList args = connectionArgs(s.sql, options, !s.sql.password.isEmpty());
    // --single-transaction dumps transactional tables from one consistent snapshot, and --hex-blob
    // writes binary columns as hex so they survive the character set.
    args << QStringLiteral("--single-transaction") << QStringLiteral("--default-character-set=utf8mb4")
         << QStringLiteral("--hex-blob") << s.sql.database;
    const ToolRun r = runTool(tool, args, {}, {}, dumpPath);
    if (!r.started || r.crashed || r.exitCode != 0) {
        *error = toolError(tool, r);
        return false;
    }
    if (!DumpIsComplete(dumpPath)) {
        *error = BackupText::DumpIncomplete;
        return false;
    }
    return true;
}

// Writes the archive under a temporary name, reads it back whole, and only then puts
// it in place of `archivePath`.
bool archiveDump(const BackupSettings& s, const QString& dumpPath, const QString& archivePath, QString* error)
{
    const QFileInfo target(archivePath);
    // A hidden file in the target's own folder, so the final rename stays on one filesystem. For
    // /b/x.zip and process 42 it is /b/.x.zip.42.part.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    // A leftover from an earlier run with the same process id is removed first.
    QFile::remove(temp);
    const QString member = s.sql.database + QStringLiteral(".sql");
    if (!WriteDumpArchive(dumpPath, member, temp, s.archivePassword(), error)) {
        QFile::remove(temp);
        return false;
    }
    QString detail;
    // The new archive is read back without a sink, checking password, size and completion mark,
    // and is then synced to disk before it may replace anything.
    const ReadStatus check = readZipDump(temp, s.archivePassword(), nullptr, &detail);
    if (check != ReadStatus::Ok || !syncFile(temp)) {
        QFile::remove(temp);
        *error = BackupText::ArchiveNotWritten(check != ReadStatus::Ok ? readStatusText(check, detail) : temp);
        return false;
    }
    // rename replaces an existing archive of the same name in one step, so the previous archive
    // stays until the new one is whole.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(archivePath).constData()) != 0) {
        QFile::remove(temp);
        *error = BackupText::ArchiveNotWritten(archivePath);
        return false;
    }
    return true;
}

// A dump takes about as much room again as the archive it becomes, and the archive of
// the day is replaced only once the new one is whole: room for twice the last archive.
bool enoughRoom(const BackupSettings& s, QString* error)
{
    QDir dir(s.backupFolder());
    // Sorted newest first, so only the most recent archive's size is used; with no archives there
    // is nothing to measure and the backup proceeds.
    const QFileInfoList archives = dir.entryInfoList({QStringLiteral("*.zip")}, QDir::Files, QDir::Time);
    if (archives.isEmpty())
        return true;
    const qint64 needed = 2 * archives.first().size();
    // The settings' freeSpace hook is used when set. A negative answer means the room is unknown
    // and the backup goes ahead; otherwise a last archive of 300 MB requires 600 MB free.
    const qint64 available = s.freeSpace ? s.freeSpace(s.backupFolder())
                                         : QStorageInfo(s.backupFolder()).bytesAvailable();
    if (available < 0 || available >= needed)
        return true;
    *error = BackupText::NoRoom(needed, available);
    return false;
}

// The caller must hold the folder lock. With `keepDumpAt` the checked dump is moved there instead
// of being deleted with the temporary file.
BackupOutcome backupUnlocked(const BackupSettings& s, const QString& archivePath, const QString& keepDumpAt = {})
{
    BackupOutcome out;
    out.archive = archivePath;
    if (!ensureFolder(s.backupFolder(), &out.error))
        return out;
    if (!enoughRoom(s, &out.error))
        return out;
    // The dump file is created beside the archives and removed when `dump` goes out of scope,
    // unless it is kept.
    QTemporaryFile dump(s.backupFolder() + QStringLiteral(".dump-XXXXXX.sql"));
    if (!dump.open()) {
        out.error = BackupText::ArchiveNotWritten(dump.errorString());
        return out;
    }
    // Closed so the dump tool can write the file by name; the name stays reserved until `dump` is
    // destroyed.
    dump.close();
    if (!dumpDatabase(s, dump.fileName(), &out.error) || !archiveDump(s, dump.fileName(), archivePath, &out.error))
        return out;
    if (!keepDumpAt.isEmpty()) {
        QFile::remove(keepDumpAt);
        if (!dump.rename(keepDumpAt)) {
            out.error = BackupText::ArchiveNotWritten(keepDumpAt);
            return out;
        }
        // Auto-removal is turned off so the destructor does not delete the kept dump under its new
        // name.
        dump.setAutoRemove(false);
    }
    out.ok = true;
    // When no backup password is set and a keepArchivePassword callback is given, the password
    // used for this archive is passed to it.
    if (s.backupPassword.isEmpty() && s.keepArchivePassword)
        s.keepArchivePassword(s.archivePassword());
    return out;
}

// Safety copies beyond the newest kSafetyCopiesKept are removed.
void pruneSafetyCopies(const BackupSettings& s)
{
    QDir dir(s.backupFolder());
    // Newest first, so copies from index kSafetyCopiesKept onward are the oldest; with five copies
    // and a limit of three, the two oldest are removed.
    const QFileInfoList copies = dir.entryInfoList({QStringLiteral("*") + BackupText::SafetySuffix + QStringLiteral(".zip")},
                                                   QDir::Files, QDir::Time);
    for (int i = kSafetyCopiesKept; i < copies.size(); ++i)
        QFile::remove(copies.at(i).absoluteFilePath());
}

bool extractArj(const BackupSettings& s, const QString& archivePath, const QString& destination, QString* error)
{
    const QString tool = ArjToolPath(s);
    if (tool.isEmpty()) {
        *error = BackupText::ToolMissing(QStringLiteral("arj"));
        return false;
    }
    // Extraction goes into a fresh temporary folder inside the backup folder, removed with
    // everything left in it when `dir` goes out of scope.
    QTemporaryDir dir(s.backupFolder() + QStringLiteral(".arj-XXXXXX"));
    if (!dir.isValid()) {
        *error = BackupText::ArchiveNotWritten(dir.errorString());
        return false;
    }
    const QString password = s.archivePassword();
    // "e" extracts without stored paths and "-y" answers yes to any question, so the tool never
    // waits for input.
    QStringList args{QStringLiteral("e"), QStringLiteral("-y")};
    QByteArray input;
    if (!password.isEmpty()) {
        // "-g?" makes arj read the password from its input instead of the command line.
        args << QStringLiteral("-g?");
        input = password.toUtf8() + '\n';
    }
    // The trailing slash makes the tool take the destination as a folder.
    args << QFileInfo(archivePath).absoluteFilePath() << dir.path() + u'/';
    const ToolRun r = runTool(tool, args, {}, input, {}, dir.path());
    if (!r.started) {
        *error = toolError(tool, r);
        return false;
    }
    // Any failing exit is reported as a wrong password or a damaged archive.
    if (r.crashed || r.exitCode != 0) {
        *error = BackupText::WrongPasswordOrDamaged;
        return false;
    }
    // Hidden files count too, so the folder must hold exactly one file and it must end in .sql.
    const QFileInfoList files = QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    if (files.size() != 1 || files.first().suffix().compare(QStringLiteral("sql"), Qt::CaseInsensitive) != 0) {
        *error = BackupText::NotOneDump;
        return false;
    }
    QFile::remove(destination);
    if (!QFile::rename(files.first().absoluteFilePath(), destination)) {
        *error = BackupText::ArchiveNotWritten(destination);
        return false;
    }
    QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A dump without the completion mark is removed, so no incomplete dump is left at
    // `destination`.
    if (!DumpIsComplete(destination)) {
        QFile::remove(destination);
        *error = BackupText::DumpIncomplete;
        return false;
    }
    return true;
}

// Backticks inside the name are doubled and the whole is wrapped in backticks; a`b becomes `a``b`.
QString quotedIdentifier(const QString& name)
{
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

// Drops and recreates the database and loads a dump into it with the client tool.
bool reloadDatabase(Database& db, const BackupSettings& s, const QString& dumpPath, QString* error)
{
    const QString name = quotedIdentifier(s.sql.database);
    try {
        // IF EXISTS lets this also run after the restore has already dropped the database, as when
        // reloading the safety dump.
        db.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        db.exec(QStringLiteral("CREATE DATABASE ") + name +
                QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"));
    } catch (const DbError& e) {
        *error = e.text();
        return false;
    }
    const QString tool = ClientToolPath(s);
    OptionFile options;
    if (!options.create(s.sql.password, error))
        return false;
    QStringList args = connectionArgs(s.sql, options, !s.sql.password.isEmpty());
    args << QStringLiteral("--default-character-set=utf8mb4") << s.sql.database;
    // The dump file is fed to the client tool as its standard input.
    const ToolRun r = runTool(tool, args, dumpPath, {}, {});
    if (!r.started || r.crashed || r.exitCode != 0) {
        *error = toolError(tool, r);
        return false;
    }
    return true;
}

// Every error reported this way is also appended to the log with the user and operation.
void report(Interaction& ui, const QString& programFolder, const QString& user, const QString& operation,
            const QString& text)
{
    AppendLog(programFolder, user, operation, text);
    ui.error(BackupText::CaptionError, text);
}

} // namespace

QString DumpToolPath(const BackupSettings& s)
{
    // The configured tool, otherwise the first of these names found on PATH.
    return findTool(s.dumpTool, {QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
}

QString ClientToolPath(const BackupSettings& s)
{
    return findTool(s.clientTool, {QStringLiteral("mariadb"), QStringLiteral("mysql")});
}

QString ArjToolPath(const BackupSettings& s)
{
    return findTool(s.arjTool, {QStringLiteral("arj")});
}

QString BackupArchiveName(const QDate& day)
{
    // One archive per day: a second backup on the same day replaces that day's archive.
    return day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".zip");
}

bool DumpIsComplete(const QString& dumpFile)
{
    QFile f(dumpFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only the last kTailBytes are read, or the whole file when it is smaller; an unreadable file
    // counts as incomplete.
    if (f.size() > kTailBytes)
        f.seek(f.size() - kTailBytes);
    return tailIsComplete(f.readAll());
}

bool WriteDumpArchive(const QString& dumpFile, const QString& memberName, const QString& archivePath,
                      const QString& password, QString* error)
{
    int code = 0;
    // ZIP_TRUNCATE starts the archive empty even if the file exists; nothing reaches the file
    // before zip_close.
    zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        *error = BackupText::ArchiveNotWritten(zipErrorText(code));
        return false;
    }
    // Each failure discards the archive handle, so no partial archive is written by libzip.
    const auto fail = [&](const QString& text) {
        *error = BackupText::ArchiveNotWritten(text);
        zip_discard(za);
        return false;
    };
    // The length is given: what 0 means differs between libzip versions.
    const qint64 size = QFileInfo(dumpFile).size();
    zip_source_t* src = zip_source_file(za, QFile::encodeName(dumpFile).constData(), 0, size);
    if (!src)
        return fail(zipErrorText(zip_get_error(za)));
    const zip_int64_t index = zip_file_add(za, memberName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // libzip takes the source only when the add succeeds, so on failure it is freed here.
    if (index < 0) {
        zip_source_free(src);
        return fail(zipErrorText(zip_get_error(za)));
    }
    const auto i = zip_uint64_t(index);
    // Deflate at level 6; AES-256 encryption is set only for a non-empty password.
    if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 6) != 0)
        return fail(zipErrorText(zip_get_error(za)));
    if (!password.isEmpty()) {
        const QByteArray pw = password.toUtf8();
        if (zip_file_set_encryption(za, i, ZIP_EM_AES_256, pw.constData()) != 0)
            return fail(zipErrorText(zip_get_error(za)));
    }
    // The dump is read and compressed during zip_close, so read or write errors of the data
    // surface here.
    if (zip_close(za) != 0)
        return fail(zipErrorText(zip_get_error(za)));
    QFile::setPermissions(archivePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// The folder is made before locking because the lock file is placed next to it.
BackupOutcome MakeBackupTo(const BackupSettings& s, const QString& archivePath)
{
    BackupOutcome out;
    out.archive = archivePath;
    if (!ensureFolder(s.backupFolder(), &out.error))
        return out;
    BackupFolderLock lock(s.backupFolder());
    if (!lock.acquire(&out.error))
        return out;
    return backupUnlocked(s, archivePath);
}

BackupOutcome MakeBackup(const BackupSettings& s, const QDate& day)
{
    return MakeBackupTo(s, s.backupFolder() + BackupArchiveName(day));
}

bool ExtractBackupDump(const BackupSettings& s, const QString& archivePath, const QString& destination, QString* error)
{
    // An .arj name, in any case, goes to the external arj tool; everything else is read as zip.
    if (archivePath.endsWith(QStringLiteral(".arj"), Qt::CaseInsensitive))
        return extractArj(s, archivePath, destination, error);
    QFile sink(destination);
    if (!sink.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = BackupText::ArchiveNotWritten(sink.errorString());
        return false;
    }
    // The destination is made owner-only before any dump data is written to it, and removed again
    // when reading fails.
    sink.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString detail;
    const ReadStatus status = readZipDump(archivePath, s.archivePassword(), &sink, &detail);
    sink.close();
    if (status != ReadStatus::Ok) {
        QFile::remove(destination);
        *error = readStatusText(status, detail);
        return false;
    }
    return true;
}

QList<BackupListItem> ListBackups(const BackupSettings& s)
{
    QStringList patterns{QStringLiteral("*.zip")};
    // arj archives are listed only when the arj tool can be found to open them.
    if (!ArjToolPath(s).isEmpty())
        patterns << QStringLiteral("*.arj");
    QDir dir(s.backupFolder());
    dir.setNameFilters(patterns);
    QList<BackupListItem> items;
    int number = 0;
    // Newest first, numbered from 1.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Time)) {
        BackupListItem item;
        item.number = ++number;
        item.fileName = fi.fileName();
        item.path = fi.absoluteFilePath();
        // Megabytes rounded half up to three decimals.
        const qint64 thousandths = (fi.size() * 2000 + 1024 * 1024) / (2 * 1024 * 1024);
        item.sizeText = Amount::fromRaw(thousandths * 10).toText() + BackupText::ListSizeSuffix;
        items << item;
    }
    return items;
}

QStringList OtherProgramConnections(Database& db)
{
    // Other sessions of the same account name on the same database, excluding this connection.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT HOST FROM information_schema.PROCESSLIST WHERE USER=SUBSTRING_INDEX(USER(),'@',1) "
        "AND DB=DATABASE() AND ID<>CONNECTION_ID() ORDER BY ID"));
    QStringList hosts;
    while (q.next()) {
        QString host = q.value(0).toString();
        const int colon = host.lastIndexOf(u':');
        // The trailing :port is cut from each host, for example host:51234 becomes host, except
        // for bracketed hosts.
        if (colon > 0 && !host.startsWith(u'['))
            host = host.left(colon);
        hosts << host;
    }
    return hosts;
}

RestoreOutcome RestoreBackup(Database& db, const Session& session, const BackupSettings& s,
                             const QString& archivePath, Interaction& ui, bool confirm)
{
    RestoreOutcome out;
    const QString operation = BackupText::CommandRestore;
    // Restoring is for administrators only; others get a notice, not an error report.
    if (!IsAdmin(session)) {
        ui.information(QStringLiteral("Torv"), RightsText::AdminOnly);
        return out;
    }
    if (ClientToolPath(s).isEmpty()) {
        report(ui, s.programFolder, session.CurrentUserName, operation, BackupText::ToolMissing(QStringLiteral("mariadb")));
        return out;
    }
    QString error;
    if (!ensureFolder(s.backupFolder(), &error)) {
        report(ui, s.programFolder, session.CurrentUserName, operation, error);
        return out;
    }
    // Held until return, so no backup of the same folder can start during the restore.
    BackupFolderLock lock(s.backupFolder());
    if (!lock.acquire(&error)) {
        report(ui, s.programFolder, session.CurrentUserName, operation, error);
        return out;
    }

    // The dump to load: taken out and checked before anything is touched.
    QTemporaryFile incoming(s.backupFolder() + QStringLiteral(".restore-XXXXXX.sql"));
    if (!incoming.open()) {
        report(ui, s.programFolder, session.CurrentUserName, operation, BackupText::ArchiveNotWritten(incoming.errorString()));
        return out;
    }
    incoming.close();
    // An archive made before the archive password was kept (or on another workstation)
    // may need another password than the stored one: it is asked, masked.
    BackupSettings opened = s;
    // Repeats extraction with each newly entered password; ends on success, on any other error, or
    // when the question is cancelled or answered empty.
    for (;;) {
        bool extracted = false;
        {
            WaitScope wait(ui, BackupText::Checking);
            extracted = ExtractBackupDump(opened, archivePath, incoming.fileName(), &error);
        }
        if (extracted)
            break;
        // A password problem is recognised by comparing the error text with the two password
        // messages.
        const bool passwordProblem = error == BackupText::WrongPassword || error == BackupText::WrongPasswordOrDamaged;
        if (passwordProblem) {
            const Interaction::Answer a = ui.secretQuestion(BackupText::AskArchivePassword(QFileInfo(archivePath).fileName()));
            if (a.accepted && !a.input.isEmpty()) {
                opened.backupPassword = a.input;
                continue;
            }
        }
        report(ui, s.programFolder, session.CurrentUserName, operation, error);
        return out;
    }

    try {
        // The restore is refused while other connections of the same user work in this database.
        const QStringList others = OtherProgramConnections(db);
        if (!others.isEmpty()) {
            ui.information(QStringLiteral("Torv"), BackupText::OtherConnections(others.join(QStringLiteral(", "))));
            return out;
        }
    } catch (const DbError& e) {
        report(ui, s.programFolder, session.CurrentUserName, operation, e.text());
        return out;
    }

    // With `confirm` false the question is skipped.
    if (confirm && !ui.question(BackupText::ConfirmRestore).accepted)
        return out;

    // The database as it is now, kept as an archive and as a dump to fall back on.
    const QString safetyDump = s.backupFolder() + QStringLiteral(".safety-%1.sql").arg(QCoreApplication::applicationPid());
    // The date and time plus SafetySuffix keep the safety copy from replacing a daily archive and
    // let pruneSafetyCopies find it.
    out.safetyArchive = s.backupFolder() + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + u'-' +
                        QTime::currentTime().toString(QStringLiteral("HHmmss")) + BackupText::SafetySuffix +
                        QStringLiteral(".zip");
    {
        WaitScope wait(ui, BackupText::SavingCurrent);
        // backupUnlocked is used because this function already holds the folder lock; acquiring it
        // again would be refused as already running.
        const BackupOutcome safety = backupUnlocked(s, out.safetyArchive, safetyDump);
        if (!safety.ok) {
            out.safetyArchive.clear();
            report(ui, s.programFolder, session.CurrentUserName, operation, BackupText::SafetyBackupFailed(safety.error));
            return out;
        }
    }
    // The safety dump is removed on every later return, while the safety archive stays.
    const auto removeSafetyDump = qScopeGuard([&] { QFile::remove(safetyDump); });
    // Pruning runs after the new safety copy exists, so it is one of the copies kept.
    pruneSafetyCopies(s);

    try {
        // If the drop fails the database is untouched, and the restore stops without asking the
        // program to quit.
        db.exec(QStringLiteral("DROP DATABASE ") + quotedIdentifier(s.sql.database));
    } catch (const DbError& e) {
        report(ui, s.programFolder, session.CurrentUserName, operation, BackupText::DropFailed(e.text()));
        return out;
    }
    // From here the database has been dropped, so the caller must quit whatever the outcome.
    out.mustQuit = true;
    {
        WaitScope wait(ui, BackupText::Dropped);
        if (reloadDatabase(db, s, incoming.fileName(), &error)) {
            out.restored = true;
        } else {
            QString again;
            const QString safetyName = QFileInfo(out.safetyArchive).fileName();
            // When the chosen dump fails to load, the safety dump is loaded instead; the message
            // says whether the previous data came back or is only kept in the safety archive.
            if (reloadDatabase(db, s, safetyDump, &again)) {
                report(ui, s.programFolder, session.CurrentUserName, operation,
                       BackupText::LoadFailedPreviousBack(error, safetyName));
            } else {
                report(ui, s.programFolder, session.CurrentUserName, operation,
                       BackupText::LoadFailedPreviousKept(error + QStringLiteral("\r") + again, safetyName));
            }
            return out;
        }
    }
    // Only a successful restore is logged, with the archive's file name.
    AppendLog(s.programFolder, session.CurrentUserName, operation, QFileInfo(archivePath).fileName());
    ui.information(QStringLiteral("Torv"), BackupText::Restored);
    return out;
}

// Shows a wait notice during the backup; only a failure is logged, and both outcomes are reported
// by notification.
bool BackupCommand(const BackupSettings& s, const QDate& today, Interaction& ui, const QString& userName)
{
    BackupOutcome r;
    {
        WaitScope wait(ui, BackupText::Saving);
        r = MakeBackup(s, today);
    }
    if (r.ok) {
        ui.notify(BackupText::InfoTitle, BackupText::Saved);
        return true;
    }
    AppendLog(s.programFolder, userName, BackupText::CommandBackup, r.error);
    ui.notify(BackupText::ErrorTitle, BackupText::NotSaved(r.error));
    return false;
}

bool DailyBackupDue(bool optionOn, const QDate& today, const QDate& lastRunDate)
{
    // Due when the option is on and the last run was on another day; with a last run of yesterday
    // it is due, with one of today it is not.
    return optionOn && today != lastRunDate;
}

// Runs without a wait notice; success is silent, and a failure is logged under the daily option
// and notified.
bool RunDailyBackup(const BackupSettings& s, const QDate& today, Interaction& ui, const QString& userName)
{
    const BackupOutcome r = MakeBackup(s, today);
    if (r.ok)
        return true;
    AppendLog(s.programFolder, userName, BackupText::DailyOption, r.error);
    ui.notify(BackupText::ErrorTitle, BackupText::NotSaved(r.error));
    return false;
}

bool DailyBackupOptionAllowed(const BackupSettings& s, Interaction& ui)
{
    // The daily option may be turned on only when a dump tool can be found.
    if (!DumpToolPath(s).isEmpty())
        return true;
    ui.information(BackupText::CaptionAttention, BackupText::ToolMissing(QStringLiteral("mariadb-dump")));
    return false;
}

// Makes the same rights and tool checks as RestoreBackup, for use before an archive is chosen.
bool RestoreCommandAllowed(const Session& session, const BackupSettings& s, Interaction& ui)
{
    if (!IsAdmin(session)) {
        ui.information(QStringLiteral("Torv"), RightsText::AdminOnly);
        return false;
    }
    if (ClientToolPath(s).isEmpty()) {
        ui.information(BackupText::CaptionAttention, BackupText::ToolMissing(QStringLiteral("mariadb")));
        return false;
    }
    return true;
}
