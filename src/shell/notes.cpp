/*
 * Reads, counts and writes the notes kept in the zametki table. RefreshNotes turns each row into a
 * display row, naming its importance through NoteStatusName. VeryImportantCount counts over those
 * rows, and AnnounceVeryImportantNotes shows that count once per user. LoadNote fetches one note
 * for the editor. SaveNote and DeleteOrCloseNote first check the stored author and addressee
 * before they change a row, and they report refusals and database errors through the Interaction
 * passed in.
 */
#include "shell/notes.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "shell/notes_texts.h"

#include <QSqlQuery>

namespace {

// Shared by both list queries; the visibility condition is appended.
const QString kListColumns = QStringLiteral(
    "SELECT id, DATE_FORMAT(date,'%d.%m.%Y') AS date, zametka, status, "
    "(SELECT name FROM users WHERE id=zametki.create_user) AS sozdal, for_user, "
    "(SELECT name FROM users WHERE id=zametki.for_user) AS foruser FROM zametki ");

// Counts Unicode code points, so a character written as two UTF-16 units counts once against
// NoteTextLimit.
int characterCount(const QString& text)
{
    // The column counts characters, not UTF-16 units.
    return int(text.toUcs4().size());
}

} // namespace

QString NoteStatusName(int status)
{
    // A code outside the name list, such as 5 or -1, is shown as the number itself.
    if (status >= 0 && status < NotesText::StatusNames.size())
        return NotesText::StatusNames.at(status);
    return QString::number(status);
}

QList<NoteRow> RefreshNotes(Database& db, int userId, bool includeClosed)
{
    // The parentheses make the status test apply to all three visibility conditions; without them
    // it would bind only to for_user=0.
    const QString where = includeClosed
        ? QStringLiteral("WHERE create_user=? OR for_user=? OR for_user=0 ")
        : QStringLiteral("WHERE (create_user=? OR for_user=? OR for_user=0) AND status<>0 ");
    // Both placeholders take the same user id. Descending status puts very important notes first
    // and closed ones, status 0, last.
    QSqlQuery q = db.exec(kListColumns + where + QStringLiteral("ORDER BY status DESC, id"), {userId, userId});
    QList<NoteRow> rows;
    while (q.next()) {
        NoteRow r;
        // Indexes follow kListColumns: 4 is the author's name, 5 the addressee id, 6 the
        // addressee's name.
        r.id = q.value(0).toInt();
        r.date = q.value(1).toString();
        r.text = q.value(2).toString();
        r.status = q.value(3).toInt();
        r.statusName = NoteStatusName(r.status);
        r.author = q.value(4).toString();
        r.forUser = q.value(5).toInt();
        // A note for a user who has since been deleted must not pass for one for everybody.
        if (r.forUser == 0)
            r.forUserName = NotesText::Everybody;
        else if (q.value(6).isNull())
            r.forUserName = QString::number(r.forUser);
        else
            r.forUserName = q.value(6).toString();
        rows.append(r);
    }
    return rows;
}

int VeryImportantCount(const QList<NoteRow>& rows, int userId)
{
    int count = 0;
    for (const NoteRow& r : rows)
        if (r.status == NoteVeryImportant && r.forUser == userId && userId != 0)
            ++count;
    return count;
}

bool AnnounceVeryImportantNotes(Session& session, QSet<int>& announced, int count, Interaction& ui)
{
    // Nothing is shown when the count is not positive, nobody is logged in, or this user was
    // already told.
    if (count <= 0 || !session.loggedIn() || announced.contains(session.CurrentUserId))
        return false;
    announced.insert(session.CurrentUserId);
    session.VeryImportantShown = true;
    ui.information(NotesText::Caption, NotesText::VeryImportant(count));
    return true;
}

std::optional<NoteRecord> LoadNote(Database& db, int id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, date, zametka, status, for_user, "
                                         "(SELECT name FROM users WHERE id=zametki.for_user) FROM zametki WHERE id=?"),
                          {id});
    if (!q.next())
        return std::nullopt;
    NoteRecord r;
    r.id = q.value(0).toInt();
    // Here the date is a QDate, not formatted text. A deleted addressee's name comes back empty.
    r.date = q.value(1).toDate();
    r.text = q.value(2).toString();
    r.status = q.value(3).toInt();
    r.forUser = q.value(4).toInt();
    r.forUserName = q.value(5).toString();
    return r;
}

std::optional<int> SaveNote(Database& db, const Session& session, Interaction& ui, const QDate& today,
                            const NoteInput& note)
{
    // Whitespace-only text counts as empty; both checks run before any query.
    if (note.text.trimmed().isEmpty()) {
        ui.information(NotesText::Caption, NotesText::EmptyNote);
        return std::nullopt;
    }
    const int length = characterCount(note.text);
    if (length > NoteTextLimit) {
        ui.information(NotesText::Caption, NotesText::TooLong(length, NoteTextLimit));
        return std::nullopt;
    }
    // An importance outside 0..3, say 7, is saved as 1; a negative addressee becomes 0, everybody.
    const int status = (note.status >= NoteClosed && note.status <= NoteVeryImportant) ? note.status : NoteForInfo;
    const int forUser = note.forUser < 0 ? 0 : note.forUser;
    try {
        if (note.id != 0) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT for_user, create_user FROM zametki WHERE id=?"), {note.id});
            // A note that has gone has no author: it is refused like someone else's.
            if (!q.next() || (q.value(1).toInt() != session.CurrentUserId && q.value(0).toInt() == 0)) {
                ui.information(NotesText::Caption, NotesText::ForeignCommonNote);
                return std::nullopt;
            }
            // create_user is not touched, so an edit keeps the author while the date becomes
            // today.
            db.execute(QStringLiteral("UPDATE zametki SET date=?, for_user=?, zametka=?, status=? WHERE id=?"),
                       {today, forUser, note.text, status, note.id});
            return note.id;
        }
        return int(db.insert(QStringLiteral("INSERT INTO zametki (date, for_user, create_user, zametka, status) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {today, forUser, session.CurrentUserId, note.text, status}));
    } catch (const DbError& e) {
        ui.error(NotesText::ErrorCaption, e.text());
        return std::nullopt;
    }
}

NoteRemoval DeleteOrCloseNote(Database& db, const Session& session, Interaction& ui, int id)
{
    if (id == 0)
        return NoteRemoval::Nothing;
    try {
        QSqlQuery q = db.exec(QStringLiteral("SELECT for_user, create_user FROM zametki WHERE id=?"), {id});
        if (!q.next())
            return NoteRemoval::Nothing;
        const int forUser = q.value(0).toInt();
        const int author = q.value(1).toInt();
        // The author deletes whatever the addressee. Anyone else may only close a personal note,
        // which keeps the row with status 0.
        if (author == session.CurrentUserId) {
            db.execute(QStringLiteral("DELETE FROM zametki WHERE id=?"), {id});
            return NoteRemoval::Deleted;
        }
        if (forUser != 0) {
            db.execute(QStringLiteral("UPDATE zametki SET status=0 WHERE id=?"), {id});
            return NoteRemoval::Closed;
        }
        ui.information(NotesText::Caption, NotesText::ForeignCommonNote);
        return NoteRemoval::Refused;
    } catch (const DbError& e) {
        ui.error(NotesText::ErrorCaption, e.text());
        return NoteRemoval::Failed;
    }
}
