#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class Database;
class Interaction;
struct Session;

// Importance of a note (zametki.status).
enum NoteStatus : int {
    NoteClosed = 0,        // "Закрыта"
    NoteForInfo = 1,       // "К сведению"
    NoteImportant = 2,     // "Важно"
    NoteVeryImportant = 3, // "ОЧЕНЬ ВАЖНО"
};

// zametki.zametka is varchar(255).
inline constexpr int NoteTextLimit = 255;

// The name of an importance code; the number itself for a code the list does not know.
QString NoteStatusName(int status);

// One row of the notes list, as shown.
struct NoteRow {
    int id = 0;
    QString date;        // dd.mm.yyyy
    QString text;
    int forUser = 0;     // 0 = everybody
    QString forUserName; // "Всем" for everybody
    int status = NoteForInfo;
    QString statusName;
    QString author;
};

// The notes `userId` sees: his own, those addressed to him and those for everybody,
// most important first; closed ones only with `includeClosed`. Throws DbError.
QList<NoteRow> RefreshNotes(Database& db, int userId, bool includeClosed);

// "ОЧЕНЬ ВАЖНО" notes addressed to the user himself (notes for everybody do not count).
int VeryImportantCount(const QList<NoteRow>& rows, int userId);

// Tells the user about his very important notes, at most once per user and run:
// `announced` remembers who has been told. Sets VeryImportantShown when it does.
// True when the message was shown (the caller then brings the notes tab forward).
bool AnnounceVeryImportantNotes(Session& session, QSet<int>& announced, int count, Interaction& ui);

// One note as the editor loads it.
struct NoteRecord {
    int id = 0;
    QDate date;
    QString text;
    int status = NoteForInfo;
    int forUser = 0;
    QString forUserName; // empty when the addressee no longer exists
};
// Nothing when the note is gone. Throws DbError.
std::optional<NoteRecord> LoadNote(Database& db, int id);

// The editor's fields.
struct NoteInput {
    int id = 0;      // 0 = a new note
    int forUser = 0; // 0 = everybody
    QString text;
    int status = NoteForInfo;
};

// Stores a new note or the edit of one (its date becomes `today`, its author stays).
// Another user's note for everybody, or a note that no longer exists, is refused.
// Returns the note's id; nothing when it was refused or failed (the reason is shown
// through `ui`).
std::optional<int> SaveNote(Database& db, const Session& session, Interaction& ui, const QDate& today,
                            const NoteInput& note);

enum class NoteRemoval {
    Nothing, // no note, or it is gone
    Deleted, // the author removed his own note
    Closed,  // someone else's personal note was closed (status 0)
    Refused, // someone else's note for everybody
    Failed,  // a database error, shown through `ui`
};
// "Удалить/Закрыть".
NoteRemoval DeleteOrCloseNote(Database& db, const Session& session, Interaction& ui, int id);
