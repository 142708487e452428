/*
 * Imports statement files into the vipiski table. ImportStatements lists the folder once for each
 * ticked kind and skips files whose name date is at or before that kind's cut-off. It then picks,
 * in the order the kinds were given, the first kind whose content fits, and passes the file to
 * ImportStatementFile; ImportStatementFiles does the same for chosen files with no cut-off.
 * ImportStatementFile parses the file, drops documents at or before the cut-off, and numbers
 * identical documents. It adds bank-commission expenses derived from income purposes, then stores
 * only the keys not yet present, while holding a torv_locks row inside a transaction. A file that
 * fails in the database stops the run.
 */
#include "bank/statement_import.h"

#include "bank/texts.h"
#include "core/interaction.h"
#include "db/bulk_insert.h"
#include "db/connection.h"
#include "documents/date_words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

// The row of `torv_locks` every import locks (FOR UPDATE) while it stores a file, so two
// workstations importing at once store each line once.
const QString kLockName = QStringLiteral("vipiski");

// The same cap the parser applies: a commission above it is not made.
const Amount kMaxAmount = Amount::fromRaw(999999999900LL);

// Both a file's candidates and the stored rows are keyed this way, so the comparison depends on
// the stored summa reading back to the same raw amount. The ordinal 0 serves as the ordinal-free
// key used to count identical documents.
QString KeyOf(const QDate& date, qint64 number, int type, qint64 unp, const Amount& sum, int seq)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(date.toJulianDay())
        .arg(number)
        .arg(type)
        .arg(unp)
        .arg(sum.raw())
        .arg(seq);
}

QString FolderPath(QString folder)
{
    // Backslashes become "/" so a folder typed with either separator is accepted by QDir.
    folder.replace(u'\\', u'/');
    return folder;
}

// Two workstations may make it at once: the second finds it there.
void EnsureLockRow(Database& db)
{
    // ON DUPLICATE KEY UPDATE name=name turns the insert into a no-op when the row already exists,
    // so both racing workstations succeed.
    db.exec(QStringLiteral("INSERT INTO torv_locks (name) VALUES (?) ON DUPLICATE KEY UPDATE name=name"), {kLockName});
}

struct Candidate {
    TVipiski record;
    // The 1-based ordinal among documents of the file that share date, number, type, UNP and
    // amount; stored as the seq column.
    int seq = 1;
    // Marks a generated commission expense, which is counted in commissions rather than in stored.
    bool commission = false;
    // An income's bank commission: made only when the income itself is new.
    Amount fee;
    int feeSeq = 0;
};

} // namespace

// Commission lines are not included; they are listed per file in commissions.
int StatementImportReport::stored() const
{
    int n = 0;
    for (const StatementFileReport& f : files)
        n += f.stored;
    return n;
}

int StatementImportReport::lineProblems() const
{
    int n = 0;
    for (const StatementFileReport& f : files)
        n += int(f.notStored.size());
    return n;
}

// True for a run-level error or for any file whose outcome is Failed; skipped files do not count.
bool StatementImportReport::anyFailed() const
{
    if (!error.isEmpty())
        return true;
    for (const StatementFileReport& f : files)
        if (f.outcome == StatementFileReport::Outcome::Failed)
            return true;
    return false;
}

// Broader than anyFailed: skipped files and files with line problems count as well.
bool StatementImportReport::needsAttention() const
{
    if (!error.isEmpty())
        return true;
    for (const StatementFileReport& f : files)
        if (f.outcome != StatementFileReport::Outcome::Imported || !f.notStored.isEmpty())
            return true;
    return false;
}

// A file that was not imported shows only its problem. Otherwise its summary is followed by one
// line for each commission made and for each line not stored.
QStringList StatementImportReport::textLines() const
{
    QStringList out;
    for (const StatementFileReport& f : files) {
        const QString name = QFileInfo(f.path).fileName();
        if (f.outcome != StatementFileReport::Outcome::Imported) {
            out << name + QStringLiteral(": ") + f.problem;
            continue;
        }
        out << name + QStringLiteral(": ")
                   + BankText::FileSummary(f.stored, f.duplicates, f.older, int(f.commissions.size()),
                                           int(f.notStored.size()));
        for (const QString& c : f.commissions)
            out << QStringLiteral("  ") + BankText::CommissionMade(c);
        for (const StatementLineProblem& p : f.notStored)
            out << QStringLiteral("  строка %1: %2").arg(p.line).arg(p.reason);
    }
    bool errorShown = false;
    // ImportStatements copies a failed file's problem into error, so the run error is appended
    // only when no file already shows that same text.
    for (const StatementFileReport& f : files)
        errorShown = errorShown || (!error.isEmpty() && f.problem == error);
    if (!error.isEmpty() && !errorShown)
        out << error;
    return out;
}

QDate StatementFileDate(int kind, const QString& fileName)
{
    // The last four characters, the extension with its dot, are removed before the name is read as
    // a date. A name of four characters or fewer gives an invalid date.
    const QString base = fileName.size() > 4 ? fileName.left(fileName.size() - 4) : QString();
    if (kind == 1)
        return QDate::fromString(base, QStringLiteral("yyyyMMdd"));
    if (kind == 2)
        return QDate::fromString(base, QStringLiteral("ddMMyyyy"));
    // Kinds without a date in their names get a fixed valid date, so they are never counted as
    // undated and their cut-off is applied per document.
    return QDate(2222, 1, 1);
}

// Entries are sorted by name. A file whose name gives no date for the kind goes to notDated, when
// that list is given, and never into the result. An invalid since keeps every dated file. The
// folder is tested as typed for being blank, and after separator conversion for existing.
std::optional<QStringList> ListStatementFiles(const QString& folder, int kind, const QDate& since, QString* error,
                                              QStringList* notDated)
{
    const QDir dir(FolderPath(folder));
    if (folder.trimmed().isEmpty() || !dir.exists()) {
        if (error)
            *error = BankText::FolderMissing(folder);
        return std::nullopt;
    }
    QStringList files;
    const QFileInfoList entries = dir.entryInfoList({StatementKindMask(kind)}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QDate date = StatementFileDate(kind, info.fileName());
        if (!date.isValid()) {
            if (notDated)
                *notDated << info.filePath();
            continue;
        }
        if (!since.isValid() || date > since)
            files << info.filePath();
    }
    return files;
}

// Compares without seq, so any stored identical document of the kind counts. An unset number is
// compared as 0, and the amount as two-decimal text.
bool IsDuplicateStatement(Database& db, const TVipiski& record, int kind)
{
    return db
        .scalar(QStringLiteral("SELECT id FROM vipiski WHERE ibs=? AND date=? AND nomer=? AND type=? AND unp=? "
                               "AND summa=? LIMIT 1"),
                {kind, record.Mdate, record.nom.value_or(0), int(record.type_op), record.unp,
                 record.summ.toPlainText(2)})
        .isValid();
}

// At least two of the listed words must appear in the purpose, compared in lower case. The amount
// is then read from the text after the last "-"; for kind 3, only from the part after the first
// ";" in that text, with any further ";" read as a decimal separator. Digits are kept and "." or
// "," become "."; every other character is dropped. For example, "... - 2,50" gives 2.50, while
// "1.234,50" has two separators and gives nothing.
Amount BankCommission(const QString& purpose, int kind, const QStringList& words)
{
    const QString lower = LowerText(purpose);
    int found = 0;
    for (const QString& w : words) {
        const QString word = LowerText(w.trimmed());
        if (!word.isEmpty() && lower.contains(word))
            ++found;
    }
    if (found < 2)
        return {};
    QString tail = purpose.mid(purpose.lastIndexOf(u'-') + 1);
    if (kind == 3) {
        tail.remove(0, tail.indexOf(u';') + 1);
        tail.replace(u';', u',');
    }
    QString number;
    int separators = 0;
    for (QChar c : tail) {
        if (c >= u'0' && c <= u'9') {
            number += c;
        } else if (c == u'.' || c == u',') {
            number += u'.';
            ++separators;
        }
    }
    if (separators > 1)
        return {};
    const std::optional<Amount> a = Amount::parse(number);
    if (!a || *a <= Amount())
        return {};
    const Amount rounded = a->roundedHalfEven(2);
    return rounded > Amount() && rounded <= kMaxAmount ? rounded : Amount();
}

QDate StatementCutOff(Database& db, int kind, int recheckDays)
{
    // Dates after today are left out, so a future-dated document does not push the cut-off ahead.
    const QVariant latest = db.scalar(
        QStringLiteral("SELECT MAX(date) FROM vipiski WHERE ibs=? AND imported=1 AND date<=CURDATE()"), {kind});
    const QDate d = latest.toDate();
    // The cut-off is the latest imported date moved back by recheckDays, with a negative value
    // taken as 0. With recheckDays 3, documents dated more than three days before the latest
    // import are skipped. When no import exists, the invalid date means no cut-off.
    return d.isValid() ? d.addDays(-qint64(std::max(0, recheckDays))) : QDate();
}

StatementFileReport ImportStatementFile(Database& db, const QString& path, const QByteArray& bytes, int kind,
                                        const QDate& since, const QStringList& commissionWords)
{
    StatementFileReport rep;
    rep.path = path;
    rep.kind = kind;
    const StatementParse parse = ParseStatements(kind, bytes);
    rep.notStored = parse.problems;

    // Identical documents of one file are told apart by their ordinal.
    QList<Candidate> candidates;
    QHash<QString, int> seen;
    QDate first, last;
    for (const ParsedStatement& p : parse.records) {
        const TVipiski& r = p.record;
        // A document on the cut-off day itself counts as older; only later dates are imported.
        if (since.isValid() && r.Mdate <= since) {
            ++rep.older;
            continue;
        }
        Candidate c{r, 0, false, {}, 0};
        // At most 255 characters of the purpose are kept.
        c.record.kom = c.record.kom.left(255);
        // The first of several identical documents gets 1 and the next gets 2. Both are then
        // stored, and a re-import matches each to its own stored row.
        c.seq = ++seen[KeyOf(r.Mdate, *r.nom, r.type_op, r.unp, r.summ, 0)];
        candidates.append(c);
        if (!first.isValid() || r.Mdate < first)
            first = r.Mdate;
        if (!last.isValid() || r.Mdate > last)
            last = r.Mdate;
    }
    // Commission lines are numbered after the file's own identical expenses, in the order of
    // their incomes in the file, whichever of those incomes are stored already.
    QHash<QString, int> commissionSeen = seen;
    for (Candidate& c : candidates) {
        const TVipiski& r = c.record;
        if (r.type_op != 2)
            continue;
        c.fee = BankCommission(r.kom, kind, commissionWords);
        if (!c.fee.isZero())
            c.feeSeq = ++commissionSeen[KeyOf(r.Mdate, *r.nom, 1, r.unp, c.fee, 0)];
    }

    if (candidates.isEmpty())
        return rep; // nothing to store: no transaction, no lock
    try {
        // A database that never imported has no lock row yet: it is made once, outside
        // the file's transaction, and the file is tried again.
        bool locked = false;
        // The first pass only tries the lock. If the row is missing, the SELECT returns nothing
        // and the transaction body stops. The second pass creates the row first and tries again.
        for (int pass = 0; pass < 2 && !locked; ++pass) {
            if (pass > 0)
                EnsureLockRow(db);
            RunInTransaction(db, [&] {
                // These counts are reset at the start of each pass, so a pass that finds no lock
                // row leaves nothing behind.
                rep.stored = 0;
                rep.duplicates = 0;
                rep.commissions.clear();
                // FOR UPDATE keeps a second workstation waiting here until this transaction ends,
                // so its read of stored keys below sees this file's rows.
                locked = db.exec(QStringLiteral("SELECT name FROM torv_locks WHERE name=? FOR UPDATE"), {kLockName})
                             .next();
                if (!locked)
                    return;
                QSet<QString> stored;
                // Stored keys are read only within the file's own date span, and each includes its
                // seq.
                QSqlQuery q = db.exec(QStringLiteral("SELECT date, nomer, type, unp, summa, seq FROM vipiski "
                                                     "WHERE ibs=? AND date BETWEEN ? AND ?"),
                                      {kind, first, last});
                while (q.next())
                    stored.insert(KeyOf(q.value(0).toDate(), q.value(1).toLongLong(), q.value(2).toInt(),
                                        q.value(3).toLongLong(), AmountValue(q, 4), q.value(5).toInt()));

                QList<Candidate> fresh;
                for (const Candidate& c : candidates) {
                    const TVipiski& r = c.record;
                    if (stored.contains(KeyOf(r.Mdate, *r.nom, r.type_op, r.unp, r.summ, c.seq))) {
                        ++rep.duplicates;
                        continue;
                    }
                    fresh.append(c);
                    // A commission is considered only for an income that is new. It is skipped
                    // when its own key, with its ordinal, is already stored.
                    if (c.fee.isZero() || stored.contains(KeyOf(r.Mdate, *r.nom, 1, r.unp, c.fee, c.feeSeq)))
                        continue;
                    // The commission copies the income's date, number and UNP, with type 1, the
                    // fee as amount and fixed text.
                    Candidate f{r, c.feeSeq, true, {}, 0};
                    f.record.type_op = 1;
                    f.record.summ = c.fee;
                    f.record.kom = BankText::CommissionText;
                    fresh.append(f);
                }
                if (fresh.isEmpty())
                    return;

                // The counterparties of the file's taxpayer numbers, in one query.
                QHash<qint64, int> clients;
                QVariantList unps;
                QStringList marks;
                for (const Candidate& c : fresh)
                    if (c.record.unp != 0 && !clients.contains(c.record.unp)) {
                        clients.insert(c.record.unp, 0);
                        unps << c.record.unp;
                        marks << QStringLiteral("?");
                    }
                if (!unps.isEmpty()) {
                    // One "?" is built for each distinct UNP, and the numbers themselves are bound
                    // as values.
                    QSqlQuery k = db.exec(QStringLiteral("SELECT unn, MIN(id) FROM klients WHERE unn IN (%1) GROUP BY unn")
                                              .arg(marks.join(u',')),
                                          unps);
                    while (k.next())
                        clients.insert(k.value(0).toLongLong(), k.value(1).toInt());
                }

                // Rows are sent in batches of 500. A row that collides with an existing unique key
                // is left as it is instead of failing the batch.
                BulkInsert insert(db, QStringLiteral("vipiski"),
                                  {QStringLiteral("id_klients"), QStringLiteral("ibs"), QStringLiteral("nomer"),
                                   QStringLiteral("date"), QStringLiteral("unp"), QStringLiteral("summa"),
                                   QStringLiteral("komment"), QStringLiteral("type"), QStringLiteral("status"),
                                   QStringLiteral("imported"), QStringLiteral("seq")},
                                  500, QStringLiteral(" ON DUPLICATE KEY UPDATE id=id"));
                for (const Candidate& c : fresh) {
                    const TVipiski& r = c.record;
                    // imported=1 marks these rows for StatementCutOff on the next run.
                    insert.add({clients.value(r.unp, 0), kind, *r.nom, r.Mdate, r.unp, r.summ.toPlainText(2), r.kom,
                                int(r.type_op), 1, 1, c.seq});
                    if (c.commission)
                        rep.commissions << r.summ.toText(2);
                    else
                        ++rep.stored;
                }
                // Writes the last rows that did not fill a batch before the transaction ends.
                insert.flush();
            });
        }
        // Still no row after creating it: reported as a database failure like any other.
        if (!locked)
            throw DbError(QStringLiteral("no lock row for the statement import"));
    } catch (const DbError& e) {
        rep.outcome = StatementFileReport::Outcome::Failed;
        rep.problem = BankText::DatabaseFailed(e.text());
        // The counts are zeroed, so a failed file reports nothing stored.
        rep.stored = 0;
        rep.duplicates = 0;
        rep.commissions.clear();
    }
    return rep;
}

namespace {

// A failure to open and a failure while reading both give the device's error text.
bool ReadFile(const QString& path, QByteArray& bytes, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = f.errorString();
        return false;
    }
    return true;
}

StatementFileReport FileProblem(const QString& path, int kind, StatementFileReport::Outcome outcome,
                                const QString& problem)
{
    StatementFileReport r;
    r.path = path;
    r.kind = kind;
    r.outcome = outcome;
    r.problem = problem;
    return r;
}

} // namespace

StatementImportReport ImportStatements(Database& db, const StatementImportOptions& options, Interaction& ui)
{
    StatementImportReport report;
    // With no kinds ticked, nothing is listed or read.
    if (options.kinds.isEmpty()) {
        report.error = BankText::NoKindsTicked;
        return report;
    }
    QHash<int, QDate> since;
    QStringList order;
    QHash<QString, QList<int>> kindsOf;
    QSet<QString> undatedFor;
    try {
        // Each kind gets its cut-off and its full file list, undated names included. A path
        // matched by several kinds, such as "*.txt" for kinds 1, 3, 5 and 6, collects all of them
        // in kindsOf, in the order given. Order keeps each path once.
        for (int kind : options.kinds) {
            since.insert(kind, StatementCutOff(db, kind, options.recheckDays));
            QString error;
            QStringList notDated;
            // Every file of the mask: the date filter is applied below, once the kind is known.
            const std::optional<QStringList> files = ListStatementFiles(options.folder, kind, QDate(), &error, &notDated);
            if (!files) {
                report.error = error;
                return report;
            }
            for (const QString& path : *files + notDated) {
                if (!kindsOf.contains(path))
                    order << path;
                kindsOf[path].append(kind);
            }
            // Records which kinds found no date in which names, so a file is reported as undated
            // only for the kind finally chosen.
            for (const QString& path : notDated)
                undatedFor.insert(path + u'|' + QString::number(kind));
        }
    } catch (const DbError& e) {
        report.error = BankText::DatabaseFailed(e.text());
        return report;
    }
    // Files are handled in order of their full path, whatever order the kinds listed them in.
    order.sort();

    WaitScope wait(ui, BankText::WaitLoading, int(order.size()));
    int done = 0;
    for (const QString& path : order) {
        wait.progress(done++);
        const QList<int>& kinds = kindsOf.value(path);
        const QString name = QFileInfo(path).fileName();
        // Kinds whose file names carry the date skip files up to the cut-off unread.
        QSet<int> old;
        bool anyLive = false;
        // A kind whose name date is at or before its cut-off marks the file as old. Any other
        // valid name date makes it live. A kind whose name gives no date is neither.
        for (int kind : kinds) {
            const QDate d = StatementFileDate(kind, name);
            if (d.isValid() && since.value(kind).isValid() && d <= since.value(kind))
                old.insert(kind);
            else if (d.isValid())
                anyLive = true;
        }
        // A file that no kind wants is silent when some kind found it old, and reported as undated
        // otherwise.
        if (!anyLive) {
            if (old.isEmpty())
                report.files << FileProblem(path, kinds.first(), StatementFileReport::Outcome::Skipped,
                                            BankText::NameNotDate);
            continue;
        }
        QByteArray bytes;
        QString readError;
        if (!ReadFile(path, bytes, readError)) {
            report.files << FileProblem(path, kinds.first(), StatementFileReport::Outcome::Failed,
                                        BankText::CannotRead(readError));
            continue;
        }
        int chosen = 0;
        // The first kind, in the order given, whose content fits wins.
        for (int kind : kinds)
            if (StatementContentFits(kind, bytes)) {
                chosen = kind;
                break;
            }
        if (chosen == 0) {
            report.files << FileProblem(path, kinds.first(), StatementFileReport::Outcome::Skipped,
                                        BankText::FitsNoKind);
            continue;
        }
        // Old for the chosen kind: skipped without a report line.
        if (old.contains(chosen))
            continue;
        if (undatedFor.contains(path + u'|' + QString::number(chosen))) {
            report.files << FileProblem(path, chosen, StatementFileReport::Outcome::Skipped, BankText::NameNotDate);
            continue;
        }
        // Kinds 1 and 2 are cut off by the file name; the others per document.
        const QDate cut = chosen == 1 || chosen == 2 ? QDate() : since.value(chosen);
        const StatementFileReport r = ImportStatementFile(db, path, bytes, chosen, cut, options.commissionWords);
        report.files << r;
        if (r.outcome == StatementFileReport::Outcome::Failed) {
            report.error = r.problem;
            break; // the connection may be gone: the rest waits for the next run
        }
    }
    wait.progress(done);
    return report;
}

// A kind of 0 recognises each file from its content. No cut-off is applied, so each document is
// checked only against stored keys. A file that cannot be read or recognised is reported and the
// next one is tried; only a failed import stops the run.
StatementImportReport ImportStatementFiles(Database& db, const QStringList& files, int kind,
                                           const QStringList& commissionWords, Interaction& ui)
{
    StatementImportReport report;
    WaitScope wait(ui, BankText::WaitLoading, int(files.size()));
    int done = 0;
    for (const QString& path : files) {
        wait.progress(done++);
        QByteArray bytes;
        QString readError;
        if (!ReadFile(path, bytes, readError)) {
            report.files << FileProblem(path, kind, StatementFileReport::Outcome::Failed,
                                        BankText::CannotRead(readError));
            continue;
        }
        const int k = kind != 0 ? kind : RecogniseStatementKind(bytes);
        if (k == 0) {
            report.files << FileProblem(path, 0, StatementFileReport::Outcome::Failed, BankText::KindNotRecognised);
            continue;
        }
        const StatementFileReport r = ImportStatementFile(db, path, bytes, k, QDate(), commissionWords);
        report.files << r;
        if (r.outcome == StatementFileReport::Outcome::Failed) {
            report.error = r.problem;
            break;
        }
    }
    return report;
}
