/*
 * Drives the notes tab inside a real main window against a test database. The fixture seeds one
 * active user and one with status 0, logs in as user 1 in the admin group and puts a NotesTab on
 * the notes page. Each test calls afterLogin first so the list is loaded, then checks the widgets,
 * found by object name, and the zametki table directly.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/session.h"
#include "shell/commands.h"
#include "shell/notes.h"
#include "shell/settings.h"
#include "shell/ui/main_window.h"
#include "shell/ui/notes_tab.h"
#include "print_qstring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

class NotesTabTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        boris = addUser(QStringLiteral("Борисов"), 1);
        gone = addUser(QStringLiteral("Уволенный"), 0);
        session.CurrentUserId = 1;
        session.CurrentUserGroup = GroupAdmin;
        session.DbConnection = &db();
        main = std::make_unique<TForm1>();
        tab = new NotesTab(settings, session, ui, main.get(), main->tabPage(TabNotes));
        main->tabPage(TabNotes)->layout()->addWidget(tab);
    }
    void TearDown() override
    {
        // The window, and the tab placed on one of its pages, go first, while the database the
        // session points to is still open.
        main.reset();
        DbTest::TearDown();
    }
    // Group 2, an empty password and the name doubling as login; status 0 is what these tests
    // treat as a dismissed user. Returns the new row's id.
    int addUser(const QString& name, int status)
    {
        return int(db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,'',2,?)"),
                               {name, name, status}));
    }
    // Binds for_user, create_user, zametka and status in the column order of the statement;
    // for_user 0 makes a note for everybody, and the date is the server's current day.
    int addNote(int author, int forUser, int status, const QString& text)
    {
        return int(db().insert(QStringLiteral("INSERT INTO zametki (date, for_user, create_user, zametka, status) "
                                              "VALUES (CURDATE(), ?, ?, ?, ?)"),
                               {forUser, author, text, status}));
    }
    template <typename T>
    T* child(const char* name)
    {
        T* w = tab->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void select(int noteId)
    {
        // rowOfId gives a negative row when the note is not in the model; the fatal assertion then
        // leaves only this helper, so the caller goes on with nothing selected.
        const int row = tab->model()->rowOfId(noteId);
        ASSERT_GE(row, 0) << noteId;
        child<QTableView>("notesList")->selectRow(row);
    }

    Settings settings;
    Session session;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> main;
    NotesTab* tab = nullptr;
    int boris = 0;
    int gone = 0;
};

TEST_F(NotesTabTest, LoginTellsAboutVeryImportantNotesAndBringsTheTabForward)
{
    addNote(boris, 1, NoteVeryImportant, QStringLiteral("Срочно позвонить"));
    addNote(boris, 1, NoteVeryImportant, QStringLiteral("Сдать отчёт"));
    // Of the three very important notes only the two addressed to user 1 are counted in the
    // message, while the one for everybody still appears among the three rows.
    addNote(boris, 0, NoteVeryImportant, QStringLiteral("Всем: собрание"));
    // Another tab is made current first so the test can see afterLogin bring the notes tab
    // forward.
    main->tabs()->setCurrentIndex(TabWarehouse);

    tab->afterLogin();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("У Вас 2 ОЧЕНЬ ВАЖНЫХ заметок (Сообщений)")});
    EXPECT_TRUE(session.VeryImportantShown);
    EXPECT_EQ(main->activeTab(), int(TabNotes));
    EXPECT_EQ(main->statusPanel(0), QStringLiteral("Записей: 3"));
    EXPECT_EQ(tab->model()->rowCount(), 3);

    // Later refreshes of the same run say nothing more.
    ui.log.clear();
    main->tabs()->setCurrentIndex(TabWarehouse);
    // A second afterLogin in the same run announces nothing, and the flag is cleared when nothing
    // is announced.
    tab->afterLogin();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(session.VeryImportantShown);
}

TEST_F(NotesTabTest, NewNoteIsSelectedAndTheNextSaveEditsIt)
{
    tab->afterLogin();
    main->tabs()->setCurrentIndex(TabNotes);
    EXPECT_EQ(tab->noteId(), 0);
    QComboBox* forUser = child<QComboBox>("noteFor");
    EXPECT_EQ(forUser->itemText(0), QStringLiteral("0 - Всем"));
    // Entries read as id, a dash and the name; the status-0 user has no entry.
    EXPECT_EQ(forUser->findText(QStringLiteral("%1 - Уволенный").arg(gone)), -1); // dismissed ones are hidden
    forUser->setCurrentIndex(forUser->findText(QStringLiteral("%1 - Борисов").arg(boris)));
    child<QComboBox>("noteStatus")->setCurrentIndex(NoteImportant);
    child<QPlainTextEdit>("noteText")->setPlainText(QStringLiteral("Заказать бумагу"));
    tab->saveNote();

    ASSERT_EQ(tab->model()->rowCount(), 1);
    const NoteRow row = tab->model()->rows().first();
    // Saving a new note selects the inserted row, so noteId now holds its id.
    EXPECT_EQ(tab->noteId(), row.id);
    EXPECT_EQ(row.forUserName, QStringLiteral("Борисов"));
    EXPECT_EQ(row.statusName, QStringLiteral("Важно"));
    EXPECT_EQ(main->statusPanel(0), QStringLiteral("Записей: 1"));

    child<QPlainTextEdit>("noteText")->setPlainText(QStringLiteral("Заказать бумагу и тонер"));
    // With noteId set, this save updates the same row, and the table still holds a single note.
    tab->saveNote();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM zametki")).toInt(), 1);
    EXPECT_EQ(tab->model()->rows().first().text, QStringLiteral("Заказать бумагу и тонер"));

    // A click below the rows starts a new note.
    QTableView* list = child<QTableView>("notesList");
    list->resize(600, 300);
    // The list is 300 pixels high and holds one row, so a click at y 280 lands below the rows and
    // drops back to noteId 0.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 280));
    EXPECT_EQ(tab->noteId(), 0);
}

TEST_F(NotesTabTest, SelectingLoadsTheNoteAndKeepsAnAddresseeMissingFromTheList)
{
    // Written by user 1 for the status-0 user, whom the addressee combo otherwise leaves out.
    const int note = addNote(1, gone, NoteForInfo, QStringLiteral("Вернуть пропуск"));
    tab->afterLogin();
    select(note);
    EXPECT_EQ(tab->noteId(), note);
    EXPECT_EQ(child<QPlainTextEdit>("noteText")->toPlainText(), QStringLiteral("Вернуть пропуск"));
    // Loading puts that user into the combo as the current entry, so the save below keeps for_user
    // while only the status changes.
    EXPECT_EQ(child<QComboBox>("noteFor")->currentText(), QStringLiteral("%1 - Уволенный").arg(gone));

    child<QComboBox>("noteStatus")->setCurrentIndex(NoteImportant);
    tab->saveNote();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT for_user FROM zametki WHERE id=?"), {note}).toInt(), gone);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM zametki WHERE id=?"), {note}).toInt(), int(NoteImportant));
}

TEST_F(NotesTabTest, ClosingHidesTheNoteUnlessClosedOnesAreShown)
{
    const int note = addNote(boris, 1, NoteForInfo, QStringLiteral("Проверить кассу"));
    tab->afterLogin();
    select(note);
    // User 1 is the addressee here, not the author, so the button closes the note instead of
    // deleting it, and the closed note leaves the list.
    child<QPushButton>("deleteButton")->click();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM zametki WHERE id=?"), {note}).toInt(), int(NoteClosed));
    EXPECT_EQ(tab->noteId(), 0);
    EXPECT_EQ(tab->model()->rowCount(), 0);

    child<QCheckBox>("showClosed")->click();
    ASSERT_EQ(tab->model()->rowCount(), 1);
    EXPECT_EQ(tab->model()->rows().first().statusName, QStringLiteral("Закрыта"));
}

} // namespace
