/*
 * Writes PNG pictures of the options pages, the notes tab and the notification popup for a person
 * to look at, using a seeded test database and a logged-in admin session. Each picture is taken
 * only after settle has let pending events run, so layout and style changes have been painted.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/session.h"
#include "shell/commands.h"
#include "shell/notes.h"
#include "shell/settings.h"
#include "shell/ui/main_window.h"
#include "shell/ui/notes_tab.h"
#include "shell/ui/notify.h"
#include "shell/ui/options_tab.h"
#include "shell/ui/popup_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Pictures of the options and notes tabs for a person to look at; runs only when
// TORV_SCREENSHOT_DIR names the folder to write them to (under a real display server).
class OptionsScreenshot : public DbTest {
protected:
    static void settle()
    {
        // Five rounds of event processing let posted layout and paint events finish before the
        // grab.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    static void save(QWidget& w, const QString& folder, const QString& name)
    {
        settle();
        const QString path = QDir(folder).filePath(name);
        // A failed save is reported, but the remaining pictures are still taken.
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    }
};

TEST_F(OptionsScreenshot, SavesTabImages)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    // The program folder is a fresh temporary folder, removed when the test ends.
    QTemporaryDir programFolder;

    const int boris = int(db().insert(QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) "
                                                     "VALUES ('Борисов Андрей', 'boris', '', 2, 1)")));
    // Each row is status, addressee flag and text: a flag of 0 makes a note for everybody, any
    // other value a note for user 1, and the added user is the author.
    const char* const notes[][3] = {
        {"3", "1", "Позвонить поставщику насчёт накладной ТН 0123456 — не хватает двух коробок"},
        {"2", "0", "Инвентаризация склада в пятницу, всем быть к 9:00"},
        {"1", "1", "Обновить ценники на новую партию"},
        {"1", "0", "Кофемашина на кухне снова работает"},
    };
    for (const auto& n : notes)
        db().insert(QStringLiteral("INSERT INTO zametki (date, for_user, create_user, zametka, status) "
                                   "VALUES (CURDATE(), ?, ?, ?, ?)"),
                    {QString::fromLatin1(n[1]).toInt() == 0 ? 0 : 1, boris, QString::fromUtf8(n[2]),
                     QString::fromLatin1(n[0]).toInt()});

    Settings settings;
    Session session;
    session.ProgramFolder = programFolder.path() + u'/';
    session.CurrentUserId = 1;
    session.CurrentUserGroup = GroupAdmin;
    session.AdminMode = true;
    session.DbConnection = &db();
    ScriptedInteraction ui;
    settings.setClientBank(1, true);

    TForm1 main;
    main.setUserCaption(QStringLiteral("Администратор"));
    auto* options = new OptionsTab(settings, session, ui, main.tabPage(TabOptions));
    main.tabPage(TabOptions)->layout()->addWidget(options);
    options->setAdminMode(true);
    auto* notesTab = new NotesTab(settings, session, ui, &main, main.tabPage(TabNotes));
    main.tabPage(TabNotes)->layout()->addWidget(notesTab);
    main.show();

    main.tabs()->setCurrentIndex(TabOptions);
    // The file names follow the options pages by index, 0 to 4.
    const char* const pages[] = {"options_main.png", "options_sql.png", "options_statements.png", "options_tags.png",
                                 "options_receipt.png"};
    for (int i = 0; i < 5; ++i) {
        options->pages()->setCurrentIndex(i);
        save(main, folder, QString::fromLatin1(pages[i]));
    }

    // One of the colour schemes, chosen as the user would.
    QComboBox* styles = options->findChild<QComboBox*>(QStringLiteral("programStyle"));
    const int luna = styles->findText(QStringLiteral("Luna"));
    ASSERT_GE(luna, 0);
    styles->setCurrentIndex(luna);
    // setCurrentIndex does not emit activated, so the signal is sent by hand to make the tab store
    // and apply the scheme as for a user's choice.
    emit styles->activated(luna);
    options->pages()->setCurrentIndex(OptionsTab::PageMain);
    save(main, folder, QStringLiteral("options_main_scheme.png"));

    // afterLogin loads the seeded notes before the notes tab is pictured.
    notesTab->afterLogin();
    main.tabs()->setCurrentIndex(TabNotes);
    notesTab->findChild<QPlainTextEdit*>(QStringLiteral("noteText"))->setPlainText(QStringLiteral("Новая заметка"));
    save(main, folder, QStringLiteral("notes_tab.png"));

    TPopupForm popup;
    popup.showNotification(QStringLiteral("Torv - информация"), QStringLiteral("База сохранена."));
    save(popup, folder, QStringLiteral("popup.png"));
}

} // namespace
