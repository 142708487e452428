/*
 * Checks the note functions directly against a test database, with no widgets: which notes
 * RefreshNotes returns to each user, how SaveNote and DeleteOrCloseNote treat authors, addressees
 * and notes for everybody, the text limits and the very-important announcement. User 1 is taken as
 * already present, and the fixture adds two more users in group 2. as builds a session for any of
 * them, and notes carry a fixed date so the shown date can be compared.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/session.h"
#include "shell/notes.h"
#include "shell/notes_texts.h"
#include "print_qstring.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

class NotesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        b = addUser(QStringLiteral("Борисов"));
        c = addUser(QStringLiteral("Цветкова"));
    }
    int addUser(const QString& name)
    {
        return int(db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,'',2,1)"),
                               {name, name}));
    }
    Session as(int user)
    {
        Session s;
        s.CurrentUserId = user;
        // Only user 1 gets the admin group; the visibility cases below show it does not widen what
        // RefreshNotes returns.
        s.CurrentUserGroup = user == a ? GroupAdmin : GroupSeller;
        return s;
    }
    int addNote(int author, int forUser, int status, const QString& text = QStringLiteral("заметка"))
    {
        return int(db().insert(QStringLiteral("INSERT INTO zametki (date, for_user, create_user, zametka, status) "
                                              "VALUES ('2024-01-10', ?, ?, ?, ?)"),
                               {forUser, author, text, status}));
    }
    // Sorted so the comparisons ignore the importance order RefreshNotes returns.
    QList<int> visibleIds(int user, bool closed)
    {
        QList<int> ids;
        for (const NoteRow& r : RefreshNotes(db(), user, closed))
            ids << r.id;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QVariant column(int note, const char* col)
    {
        // The column name is pasted into the SQL, so only literal names are passed; when the row
        // is gone the result is an invalid QVariant, which the delete check relies on.
        return db().scalar(QStringLiteral("SELECT %1 FROM zametki WHERE id=?").arg(QLatin1String(col)), {note});
    }

    const int a = 1;
    int b = 0;
    int c = 0;
    ScriptedInteraction ui;
    const QDate today{2024, 5, 20};
};

TEST_F(NotesTest, EachUserSeesOwnAddressedAndCommonNotes)
{
    const int common = addNote(a, 0, NoteForInfo);
    const int aToB = addNote(a, b, NoteImportant);
    const int bToA = addNote(b, a, NoteVeryImportant);
    const int closedAToB = addNote(a, b, NoteClosed);
    const int cOwn = addNote(c, c, NoteForInfo);
    const int cToB = addNote(c, b, NoteForInfo);

    struct Case {
        int user;
        bool closed;
        QList<int> expected;
    };
    // a wrote aToB and is addressed by bToA, so it sees both plus the common note, and the closed
    // one only when closed notes are asked for; b also sees cToB; c sees its own note and cToB and
    // no closed one, since none concerns it. Author or addressee decides, not the admin group.
    const Case cases[] = {
        {a, false, {common, aToB, bToA}},
        {a, true, {common, aToB, bToA, closedAToB}},
        {b, false, {common, aToB, bToA, cToB}},
        {b, true, {common, aToB, bToA, closedAToB, cToB}},
        {c, false, {common, cOwn, cToB}},
        {c, true, {common, cOwn, cToB}},
    };
    for (const Case& k : cases) {
        QList<int> expected = k.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(visibleIds(k.user, k.closed), expected) << "user " << k.user << " closed " << k.closed;
    }

    // Most important first; names, "Всем" and the status name filled in.
    const QList<NoteRow> rows = RefreshNotes(db(), b, false);
    ASSERT_FALSE(rows.isEmpty());
    // bToA is the only very important note b can see, so it comes first.
    EXPECT_EQ(rows.first().id, bToA);
    EXPECT_EQ(rows.first().statusName, QStringLiteral("ОЧЕНЬ ВАЖНО"));
    EXPECT_EQ(rows.first().author, QStringLiteral("Борисов"));
    EXPECT_EQ(rows.first().date, QStringLiteral("10.01.2024"));
    const auto commonRow = std::find_if(rows.begin(), rows.end(), [&](const NoteRow& r) { return r.id == common; });
    ASSERT_NE(commonRow, rows.end());
    EXPECT_EQ(commonRow->forUserName, QStringLiteral("Всем"));
    // for_user 0 shows as Всем, and the author's name comes from the users table.
    EXPECT_EQ(commonRow->author, QStringLiteral("Администратор"));
}

TEST_F(NotesTest, NoteForDeletedUserIsNotShownAsCommon)
{
    const int ghost = addUser(QStringLiteral("Уволенный"));
    const int note = addNote(a, ghost, NoteForInfo);
    db().execute(QStringLiteral("DELETE FROM users WHERE id=?"), {ghost});
    // The addressee is gone from users; user 1 still sees the note as its author, and the name
    // falls back to the bare id instead of Всем.
    const QList<NoteRow> rows = RefreshNotes(db(), a, false);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, note);
    EXPECT_EQ(rows[0].forUserName, QString::number(ghost));
}

TEST_F(NotesTest, SaveCreatesAndEditsWithTheRightsOfTheTab)
{
    // A new note: its id is the inserted row's.
    const std::optional<int> created = SaveNote(db(), as(a), ui, today, {0, 0, QStringLiteral("Для всех"), NoteImportant});
    ASSERT_TRUE(created);
    EXPECT_EQ(column(*created, "zametka").toString(), QStringLiteral("Для всех"));
    EXPECT_EQ(column(*created, "create_user").toInt(), a);
    EXPECT_EQ(column(*created, "date").toDate(), today);

    // B may neither edit nor close A's note for everybody.
    EXPECT_FALSE(SaveNote(db(), as(b), ui, today, {*created, 0, QStringLiteral("правка"), NoteClosed}));
    EXPECT_EQ(DeleteOrCloseNote(db(), as(b), ui, *created), NoteRemoval::Refused);
    EXPECT_EQ(ui.messages(), QStringList(2, NotesText::ForeignCommonNote));
    EXPECT_EQ(column(*created, "zametka").toString(), QStringLiteral("Для всех"));
    EXPECT_EQ(column(*created, "status").toInt(), NoteImportant);

    // The author edits his own; the date moves, the author stays.
    const int personal = addNote(a, b, NoteForInfo);
    // b is the addressee here, and the save returns the same id it was given.
    EXPECT_EQ(SaveNote(db(), as(b), ui, today, {personal, c, QStringLiteral("передано"), NoteVeryImportant}), personal);
    EXPECT_EQ(column(personal, "create_user").toInt(), a);
    EXPECT_EQ(column(personal, "for_user").toInt(), c);
    EXPECT_EQ(column(personal, "status").toInt(), NoteVeryImportant);
    EXPECT_EQ(column(personal, "date").toDate(), today);

    // A note that has gone is refused with the same message, and nothing is written.
    ui.log.clear();
    const int rows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM zametki")).toInt();
    // Id 9999 matches no row, so the save is refused instead of inserting.
    EXPECT_FALSE(SaveNote(db(), as(a), ui, today, {9999, 0, QStringLiteral("x"), NoteForInfo}));
    EXPECT_EQ(ui.messages(), QStringList{NotesText::ForeignCommonNote});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zametki")).toInt(), rows);
}

TEST_F(NotesTest, DeleteOrCloseFollowsTheAuthor)
{
    const int aToB = addNote(a, b, NoteImportant);
    // b is only the addressee, so the note is closed: it drops out of b's list and comes back when
    // closed notes are included.
    EXPECT_EQ(DeleteOrCloseNote(db(), as(b), ui, aToB), NoteRemoval::Closed);
    EXPECT_EQ(column(aToB, "status").toInt(), NoteClosed);
    EXPECT_FALSE(visibleIds(b, false).contains(aToB));
    EXPECT_TRUE(visibleIds(b, true).contains(aToB));

    // Saving a closed note with another status opens it again.
    EXPECT_TRUE(SaveNote(db(), as(b), ui, today, {aToB, b, QStringLiteral("снова"), NoteForInfo}));
    EXPECT_TRUE(visibleIds(b, false).contains(aToB));

    // a wrote the note, so it is deleted outright and no row is left.
    EXPECT_EQ(DeleteOrCloseNote(db(), as(a), ui, aToB), NoteRemoval::Deleted);
    EXPECT_FALSE(column(aToB, "id").isValid());

    // Id 0 and an already deleted id both give Nothing, with no message.
    EXPECT_EQ(DeleteOrCloseNote(db(), as(a), ui, 0), NoteRemoval::Nothing);
    EXPECT_EQ(DeleteOrCloseNote(db(), as(a), ui, aToB), NoteRemoval::Nothing);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(NotesTest, TextLimitsAndRoundTrip)
{
    // 255 Cyrillic characters holding a quote, an apostrophe and a backslash.
    QString text = QStringLiteral("Проверка \"кавычек\" и 'апострофа' и \\обратной\\ черты; ");
    // Padding with one letter brings the text to exactly NoteTextLimit; the quotes and backslash
    // must come back unchanged from LoadNote.
    while (text.size() < NoteTextLimit)
        text += QStringLiteral("ж");
    ASSERT_EQ(text.size(), NoteTextLimit);
    const std::optional<int> id = SaveNote(db(), as(a), ui, today, {0, b, text, NoteForInfo});
    ASSERT_TRUE(id);
    const std::optional<NoteRecord> loaded = LoadNote(db(), *id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->text, text);
    EXPECT_EQ(loaded->forUser, b);
    EXPECT_EQ(loaded->forUserName, QStringLiteral("Борисов"));

    const int before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM zametki")).toInt();
    // One character over the limit, an empty text and whitespace only: the first gives TooLong
    // with the length 256 and the limit, the other two EmptyNote, and none adds a row.
    for (const QString& refused : {text + QStringLiteral("ж"), QString(), QStringLiteral("  \n ")})
        EXPECT_FALSE(SaveNote(db(), as(a), ui, today, {0, 0, refused, NoteForInfo}));
    EXPECT_EQ(ui.messages(), (QStringList{NotesText::TooLong(256, NoteTextLimit), NotesText::EmptyNote, NotesText::EmptyNote}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zametki")).toInt(), before);
    EXPECT_FALSE(LoadNote(db(), 9999));
}

TEST_F(NotesTest, VeryImportantNotesAnnouncedOncePerUserAndRun)
{
    addNote(a, b, NoteVeryImportant);
    addNote(c, b, NoteVeryImportant);
    addNote(a, 0, NoteVeryImportant); // for everybody: not counted
    addNote(b, a, NoteImportant);
    // Only very important notes addressed to the user count: b has two, the one for everybody is
    // left out, and a's only note is merely important.
    EXPECT_EQ(VeryImportantCount(RefreshNotes(db(), b, false), b), 2);
    EXPECT_EQ(VeryImportantCount(RefreshNotes(db(), a, false), a), 0);

    QSet<int> announced;
    Session sb = as(b);
    // announced is shared by the calls and stands for the run: the first call for b announces and
    // sets VeryImportantShown, the second finds b already announced. A count of 0 announces
    // nothing and leaves the flag false.
    EXPECT_TRUE(AnnounceVeryImportantNotes(sb, announced, 2, ui));
    EXPECT_TRUE(sb.VeryImportantShown);
    EXPECT_FALSE(AnnounceVeryImportantNotes(sb, announced, 2, ui));
    Session sa = as(a);
    EXPECT_FALSE(AnnounceVeryImportantNotes(sa, announced, 0, ui));
    EXPECT_FALSE(sa.VeryImportantShown);
    // Another user logging in later in the same run is told about his own.
    Session sc = as(c);
    EXPECT_TRUE(AnnounceVeryImportantNotes(sc, announced, 1, ui));
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("У Вас 2 ОЧЕНЬ ВАЖНЫХ заметок (Сообщений)"),
                                          QStringLiteral("У Вас 1 ОЧЕНЬ ВАЖНЫХ заметок (Сообщений)")}));
}

} // namespace
