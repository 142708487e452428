/*
 * Runs the benchmark from two sides of one executable. RunCommand reads the connection settings,
 * writes a header about the server and the data, then starts this same program with the "op"
 * command once for each selected operation and builds a Markdown report from what comes back.
 * OperationCommand is the child side: it runs one operation the requested number of times and
 * writes one record per line to stdout, beginning with "setup", "run", "sql" or "fail".
 * MeasureInChild reads those records. After each "sql" record it times that query on a connection
 * of its own, then writes a newline to the child's stdin, which the child waits for before it goes
 * on. The report goes to stdout and, when an output path is given, also to that file.
 */
#include "bench_files.h"
#include "commands.h"
#include "operations.h"

#include "version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <sys/resource.h>

namespace {

// One stdout stream, built on first use and shared by every caller. The child's record lines and
// the parent's report both go through it.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// Progress and error text go here. A child's stderr is forwarded to the harness's stderr, so
// stdout carries only record lines.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Largest resident size of this process so far, KiB.
long PeakKiB()
{
    // On Linux ru_maxrss is in kilobytes and never decreases. Each "run" record therefore carries
    // the peak up to that run, not the peak of that run alone.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The reader splits records on '\n', so error text and SQL must fit on one line. Both LF and CR
// become spaces.
QString OneLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ');
}

// Returns a pointer into ops, usable only while that vector lives. If several entries share a key,
// the first one wins. Returns nullptr when no key matches.
const BenchOperation* FindOperation(const std::vector<BenchOperation>& ops, const QString& key)
{
    for (const BenchOperation& op : ops)
        if (op.key == key)
            return &op;
    return nullptr;
}

// The vector is taken by value, so sorting leaves the caller's order alone. An empty input gives
// 0. An even count averages the two middle values: {4,1,3,2} sorts to {1,2,3,4} and gives (2+3)/2
// = 2.5.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// From 100 ms up the decimal is dropped: 123.46 prints as "123", while 12.34 prints as "12.3".
QString Ms(double ms)
{
    return ms >= 100 ? QString::number(ms, 'f', 0) : QString::number(ms, 'f', 1);
}

// ms and statements get one entry per "run" record. peakKiB is the largest peak reported. setupKiB
// is the peak after prepare. rows keeps the last run's count, or -1 if no run reported one. A
// non-empty failure turns the row into an error row. queryMs gets one comparison time per "sql"
// record.
struct Measured {
    const BenchOperation* op = nullptr;
    std::vector<double> ms;
    std::vector<double> statements;
    long peakKiB = 0;
    long setupKiB = 0;
    int rows = -1;
    QString sql;
    QString failure;
    std::vector<double> queryMs;
};

// Declared here because MeasureInChild, defined first, calls it.
std::vector<double> TimeQuery(Database& db, const QString& sql, int repeat);

// Runs the operation in a process of its own, so that its peak memory is its own. After each
// run of a list the child hands over its minimal query; it is timed on a connection of the
// harness before the child goes on. That connection is opened only for a list: a restore
// refuses while another connection is open.
Measured MeasureInChild(const BenchOperation& op, const QString& folder, int repeat, const DbSettings& settings)
{
    // The comparison connection is opened lazily, on the first "sql" record. After one database
    // error, referenceFailed stops all further attempts, while the program runs are still
    // recorded.
    std::unique_ptr<Database> reference;
    bool referenceFailed = false;
    Measured m;
    m.op = &op;
    QProcess child;
    // Only stdout is read by the harness. The child's stderr messages pass straight through to the
    // terminal.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child gets the "op" command with the operation key and the --folder and --repeat options
    // that OperationCommand receives.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("op"), op.key, QStringLiteral("--folder"), folder, QStringLiteral("--repeat"), QString::number(repeat)});
    if (!child.waitForStarted()) {
        m.failure = QStringLiteral("процесс замера не запустился");
        return m;
    }
    QByteArray pending;
    // Hands out one '\n'-terminated line from pending, reading more from the child when no full
    // line is buffered. It blocks with no timeout while the child runs. Once the child has stopped
    // and nothing is left, a trailing fragment with no newline is returned as a last line. It
    // returns false only when the buffer is empty too.
    const auto nextLine = [&](QString& line) {
        for (;;) {
            const qsizetype end = pending.indexOf('\n');
            if (end >= 0) {
                line = QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
                return true;
            }
            if (child.state() == QProcess::NotRunning && child.bytesAvailable() == 0)
                break;
            // Blocks with no timeout. If the child exits instead, the wait returns and the state
            // check at the top of the loop ends reading.
            if (child.bytesAvailable() == 0)
                child.waitForReadyRead(-1);
            pending += child.readAllStandardOutput();
            // A second read once the child is seen stopped collects output that may have come in
            // after the first read.
            if (child.state() == QProcess::NotRunning)
                pending += child.readAllStandardOutput();
        }
        if (pending.isEmpty())
            return false;
        line = QString::fromUtf8(pending);
        pending.clear();
        return true;
    };
    QString line;
    // Each record is "<kind> <rest>". Empty lines and unknown kinds are skipped.
    while (nextLine(line)) {
        if (line.isEmpty())
            continue;
        const QString kind = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        if (kind == QLatin1String("run")) {
            // Fields are milliseconds, statement count, peak KiB and rows. A missing field reads
            // as 0. For example, "run 12.345 7 51200 50" adds 12.345 ms and 7 statements, raises
            // the peak to at least 51200, and sets rows to 50.
            const QStringList f = rest.split(u' ');
            m.ms.push_back(f.value(0).toDouble());
            m.statements.push_back(f.value(1).toDouble());
            m.peakKiB = std::max(m.peakKiB, f.value(2).toLong());
            m.rows = f.value(3).toInt();
        } else if (kind == QLatin1String("setup")) {
            m.setupKiB = rest.toLong();
        } else if (kind == QLatin1String("sql")) {
            // The query is timed once per "sql" record, so queryMs grows in step with the
            // program's runs and both medians cover the same moments.
            m.sql = rest;
            if (!referenceFailed) {
                try {
                    if (!reference)
                        reference = Database::open(settings);
                    const std::vector<double> t = TimeQuery(*reference, rest, 1);
                    m.queryMs.insert(m.queryMs.end(), t.begin(), t.end());
                } catch (const DbError& e) {
                    err() << "   запрос для сравнения: " << e.text() << Qt::endl;
                    referenceFailed = true;
                }
            }
            // The newline releases the child, which blocks reading stdin after each "sql" line. It
            // is sent even when timing failed, because without it the child would never continue.
            child.write("\n");
            child.waitForBytesWritten(-1);
        } else if (kind == QLatin1String("fail")) {
            m.failure = rest;
        }
    }
    // A "fail" record's text takes precedence. A crash or a nonzero exit with no "fail" record
    // gets a generic message holding the exit code.
    child.waitForFinished(-1);
    if (m.failure.isEmpty() && (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0))
        m.failure = QStringLiteral("процесс замера завершился с кодом %1").arg(child.exitCode());
    return m;
}

// The same list read by its one minimal query on a connection of the harness, through
// the driver the program uses, every row fetched: the query alone. (Timing it with the
// mariadb client would add the client's own start, some 7 ms, and flatter short lists.)
std::vector<double> TimeQuery(Database& db, const QString& sql, int repeat)
{
    // Each repeat runs the query afresh and reads every column of every row, so fetching and
    // conversion count as well as execution. Nanoseconds are turned into milliseconds.
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q = db.exec(sql);
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                q.value(c);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return times;
}

// Builds one line of text: the CPU model from /proc/cpuinfo, the number of logical cores, and
// total memory in GiB. If a file cannot be opened, the defaults stay: a "not determined" text for
// the CPU and 0.0 for memory.
QString Machine()
{
    // Files under /proc report no size: they are read whole, not line by line to the end.
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QString& line : QString::fromUtf8(info.readAll()).split(u'\n')) {
            if (line.startsWith(QStringLiteral("model name"))) {
                cpu = line.section(u':', 1).trimmed();
                break;
            }
        }
    }
    double memGiB = 0;
    QFile mem(QStringLiteral("/proc/meminfo"));
    if (mem.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The first line is taken as MemTotal. simplified() collapses the spaces, so field 1 is
        // the number in kB: "MemTotal: 16318480 kB" gives 16318480/1024/1024 ≈ 15.6 GiB.
        const QString first = QString::fromUtf8(mem.readAll()).section(u'\n', 0, 0).simplified(); // MemTotal: N kB
        memGiB = first.section(u' ', 1, 1).toDouble() / 1024.0 / 1024.0;
    }
    return QStringLiteral("%1; ядер: %2; память: %3 ГиБ")
        .arg(cpu.isEmpty() ? QStringLiteral("процессор не определён") : cpu)
        .arg(QThread::idealThreadCount())
        .arg(memGiB, 0, 'f', 1);
}

} // namespace

// Child side of the protocol. It exits with 2 when the key is unknown or the operation has no run.
// It exits with 1, after a "fail" record, when the connection file is missing or anything throws
// or reports an error. It exits with 0 after all runs. prepare runs once and beforeEach before
// every run, both outside the timer.
int OperationCommand(const QString& folder, const QString& key, int repeat)
{
    const std::vector<BenchOperation> ops = BenchOperations();
    const BenchOperation* op = FindOperation(ops, key);
    // Placeholder operations are built without run, so they end here too.
    if (!op || !op->run) {
        out() << "fail нет такой операции: " << key << Qt::endl;
        return 2;
    }
    OpContext c;
    c.folder = folder;
    c.programFolder = BenchFiles::ProgramFolder(folder);
    if (!BenchFiles::ReadConnection(folder, c.settings)) {
        out() << "fail нет " << BenchFiles::ConnectionFile(folder) << ": сначала prepare" << Qt::endl;
        return 1;
    }
    try {
        c.db = Database::open(c.settings);
        if (op->prepare)
            op->prepare(c);
        // Peak memory after connecting and preparing, before the first run. The report shows it in
        // parentheses.
        out() << "setup " << PeakKiB() << Qt::endl;
        QString sql;
        for (int i = 0; i < repeat; ++i) {
            if (op->beforeEach)
                op->beforeEach(c);
            QElapsedTimer t;
            t.start();
            const OpRun r = op->run(c);
            // Milliseconds with sub-millisecond precision; printed with three decimals.
            const double ms = t.nsecsElapsed() / 1e6;
            if (!r.error.isEmpty()) {
                out() << "fail " << OneLine(r.error) << Qt::endl;
                return 1;
            }
            out() << "run " << QString::number(ms, 'f', 3) << ' ' << r.statements << ' ' << PeakKiB() << ' ' << r.rows << Qt::endl;
            sql = r.comparisonSql;
            // The harness times the minimal query right after each run, while this process
            // waits: both figures come from the same moment of a machine whose speed drifts.
            if (!sql.isEmpty()) {
                out() << "sql " << OneLine(sql) << Qt::endl;
                QTextStream(stdin).readLine();
            }
        }
    } catch (const DbError& e) {
        out() << "fail " << OneLine(e.text()) << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        out() << "fail " << OneLine(QString::fromUtf8(e.what())) << Qt::endl;
        return 1;
    }
    return 0;
}

// Parent side. It reads the settings, collects the header figures on a short-lived connection,
// measures each selected operation in its own child process, then prints the report and writes it
// to options.output if one is set. It returns 1 if setup fails, if the file cannot be written, or
// if any operation failed.
int RunCommand(const RunOptions& options)
{
    DbSettings settings;
    if (!BenchFiles::ReadConnection(options.folder, settings)) {
        err() << "Нет " << BenchFiles::ConnectionFile(options.folder) << ": сначала prepare" << Qt::endl;
        return 1;
    }
    QStringList dataLines;
    QString server;
    try {
        // This connection exists only inside the try block. It is closed before any child starts,
        // since a restore refuses while another connection is open.
        auto db = Database::open(settings);
        server = QStringLiteral("MariaDB %1, innodb_buffer_pool_size %2 МиБ")
                     .arg(db->scalar(QStringLiteral("SELECT VERSION()")).toString().section(u'-', 0, 0))
                     .arg(db->scalar(QStringLiteral("SELECT @@innodb_buffer_pool_size")).toLongLong() / 1048576);
        // One "name count" pair per table, joined into a single "Строк:" line of the report.
        const char* tables[] = {"klients", "ttnsp", "ttn", "prodal", "korzsp", "korzina", "zakazi", "rabota", "rashodi",
                                "vipiski", "kkassira", "zarplata", "serial"};
        QStringList counts;
        for (const char* t : tables)
            counts << QStringLiteral("%1 %2").arg(QLatin1String(t)).arg(
                          db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t)).toLongLong());
        dataLines << QStringLiteral("Строк: ") + counts.join(QStringLiteral(", ")) + u'.';
        // SUM over an empty schema is NULL, which converts to 0 here.
        const qint64 bytes = db->scalar(QStringLiteral("SELECT SUM(DATA_LENGTH+INDEX_LENGTH) FROM information_schema.TABLES "
                                                       "WHERE TABLE_SCHEMA=DATABASE()"))
                                 .toLongLong();
        dataLines << QStringLiteral("Объём базы: %1 МиБ.").arg(bytes / 1048576);
    } catch (const DbError& e) {
        err() << "Нет соединения с базой: " << e.text() << Qt::endl;
        return 1;
    }
    // Values missing from the generation file show as "?" in the report.
    QMap<QString, QString> generation;
    BenchFiles::ReadValues(BenchFiles::GenerationFile(options.folder), generation);

    std::vector<Measured> results;
    const std::vector<BenchOperation> ops = BenchOperations();
    for (const BenchOperation& op : ops) {
        // An empty only-list measures every operation; otherwise only the listed keys are run.
        if (!options.only.isEmpty() && !options.only.contains(op.key))
            continue;
        // Operations marked missing are never started. They get a row holding only their missing
        // text.
        if (!op.missing.isEmpty()) {
            Measured m;
            m.op = &op;
            results.push_back(m);
            continue;
        }
        // Heavy operations use their own, usually smaller, repeat count.
        const int repeat = op.heavy ? options.heavyRepeat : options.repeat;
        err() << "== " << op.title << " (" << op.key << ", " << repeat << " раз)" << Qt::endl;
        Measured m = MeasureInChild(op, options.folder, repeat, settings);
        if (!m.failure.isEmpty())
            err() << "   ОШИБКА: " << m.failure << Qt::endl;
        else
            err() << "   медиана " << Ms(Median(m.ms)) << " мс" << Qt::endl;
        results.push_back(m);
    }

    QStringList table;
    table << QStringLiteral("| Операция | Медиана, мс | Разброс, мс | Запросов | Пик памяти, МиБ | Строк | Запрос, мс | Отношение |")
          << QStringLiteral("|---|---:|---:|---:|---:|---:|---:|---:|");
    bool failed = false;
    for (const Measured& m : results) {
        if (!m.op->missing.isEmpty()) {
            table << QStringLiteral("| %1 | %2 | | | | | | |").arg(m.op->title, m.op->missing);
            continue;
        }
        if (!m.failure.isEmpty()) {
            failed = true;
            table << QStringLiteral("| %1 | ошибка: %2 | | | | | | |").arg(m.op->title, m.failure);
            continue;
        }
        // The range column shows the fastest and slowest run.
        const auto [lo, hi] = std::minmax_element(m.ms.begin(), m.ms.end());
        const double median = Median(m.ms);
        QString client, ratio;
        // The ratio is the program's median over the query median. For example, 30 ms against 12
        // ms gives "2.50". It is left blank when there was no comparison query or its median was
        // 0.
        if (!m.queryMs.empty()) {
            const double c = Median(m.queryMs);
            client = Ms(c);
            if (c > 0)
                ratio = QString::number(median / c, 'f', 2);
        }
        // Memory is shown as the run peak followed by the setup peak, in whole MiB: 51200 KiB
        // prints as "50". The rows cell is blank when no run reported rows.
        table << QStringLiteral("| %1 | %2 | %3–%4 | %5 | %6 (%7) | %8 | %9 | %10 |")
                     .arg(m.op->title, Ms(median), Ms(*lo), Ms(*hi), QString::number(Median(m.statements), 'f', 0))
                     .arg(m.peakKiB / 1024.0, 0, 'f', 0)
                     .arg(m.setupKiB / 1024.0, 0, 'f', 0)
                     .arg(m.rows >= 0 ? QString::number(m.rows) : QString(), client, ratio);
    }

    // The header gives the time of measurement, the program version and build, the machine, the
    // server, the generation values, table counts, database size and repeat counts, followed by
    // the table and an explanation of its columns.
    QStringList doc;
    doc << QStringLiteral("Замер от %1, программа %2 (сборка %3).")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral(TORV_VERSION))
               .arg(TORV_BUILD)
        << QString()
        << QStringLiteral("- Машина: %1.").arg(Machine())
        << QStringLiteral("- Сервер: %1, на той же машине (127.0.0.1).").arg(server)
        << QStringLiteral("- Данные: масштаб «%1», генератор версии %2, последний день %3; загрузка заняла %4 с.")
               .arg(generation.value(QStringLiteral("scale"), QStringLiteral("?")),
                    generation.value(QStringLiteral("generator"), QStringLiteral("?")),
                    generation.value(QStringLiteral("last_day"), QStringLiteral("?")),
                    generation.value(QStringLiteral("seconds"), QStringLiteral("?")))
        << QStringLiteral("- ") + dataLines.join(u' ')
        << QStringLiteral("- Повторов: %1, тяжёлых операций (обновление, копия, восстановление): %2.")
               .arg(options.repeat)
               .arg(options.heavyRepeat)
        << QString() << table << QString()
        << QStringLiteral("Время — по часам, от вызова до возврата. «Запросов» — сколько запросов отправила программа за "
                          "один прогон по своему соединению (mariadb-dump и mariadb при копировании и восстановлении "
                          "не считаются). «Пик памяти» — наибольший резидентный размер процесса, который выполнял только "
                          "эту операцию, а в скобках — тот же размер после подготовки, до первого прогона. «Запрос» — "
                          "медиана времени, за которое тот же список читает один минимальный запрос по отдельному "
                          "соединению через тот же драйвер (все строки выбраны; без запуска какого-либо клиента), "
                          "замеренный сразу после каждого прогона программы, пока она ждёт; "
                          "«Отношение» — медиана программы, делённая на неё.");
    const QString text = doc.join(u'\n') + u'\n';
    out() << text;
    out().flush();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier report in place. Only the file gets the leading title line.
    if (!options.output.isEmpty()) {
        QSaveFile f(options.output);
        const QByteArray file = QStringLiteral("# Замер скорости Torv\n\n").toUtf8() + text.toUtf8();
        if (!f.open(QIODevice::WriteOnly) || f.write(file) < 0 || !f.commit()) {
            err() << "Не записан " << options.output << Qt::endl;
            return 1;
        }
    }
    // Failed operations make the exit code 1. Rows for missing operations do not.
    return failed ? 1 : 0;
}
