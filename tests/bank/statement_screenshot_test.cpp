/*
 * Saves pictures of the statements page in the options tab and of an import report, for a person
 * to inspect. It runs only when TORV_SCREENSHOT_DIR names a folder. The test builds settings with
 * two client-bank kinds, a statements folder and commission words, plus an admin session bound to
 * the test database. An OptionsTab is put into the main window's options page before the
 * statements page is shown and saved. It then copies three sample files and one bad file into the
 * import folder, runs the import so the report list opens, sizes it and saves it.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "bank/statement_import.h"
#include "bank/ui/statement_report.h"
#include "core/codec.h"
#include "core/session.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/options_tab.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

void Settle()
{
    // Several passes of the event loop let deferred layout and paint events run before a widget is
    // grabbed.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void Save(QWidget& w, const QString& folder, const QString& name)
{
    Settle();
    const QString path = QDir(folder).filePath(name);
    // A failed save is recorded as a test failure with the path, so a missing picture does not
    // pass unnoticed.
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
}

// Pictures of the options page "Выписки" and of an import report, for a person to look
// at; runs only when TORV_SCREENSHOT_DIR names the folder (under a real display server).
class StatementScreenshot : public DbTest {};

TEST_F(StatementScreenshot, OptionsPageAndReport)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    QTemporaryDir in;
    Settings settings;
    settings.setClientBank(2, true);
    settings.setClientBank(5, true);
    settings.setText(SettingKey::StatementsFolder, in.path() + u'/');
    settings.setLines(LineFile::CommissionWords,
                      {QStringLiteral("комисс"), QStringLiteral("банк"), QStringLiteral("договор")});
    Session session;
    session.CurrentUserId = 1;
    session.CurrentUserGroup = GroupAdmin;
    session.AdminMode = true;
    session.DbConnection = &db();
    ScriptedInteraction ui;

    TForm1 main;
    main.setUserCaption(QStringLiteral("Администратор"));
    // The tab is created with the options page as parent and also added to that page's layout, so
    // it fills the page when shown.
    auto* options = new OptionsTab(settings, session, ui, main.tabPage(TabOptions));
    main.tabPage(TabOptions)->layout()->addWidget(options);
    // Loads the settings into the page's controls before the window is shown and captured.
    options->reload();
    main.show();
    main.tabs()->setCurrentIndex(TabOptions);
    options->pages()->setCurrentIndex(OptionsTab::PageStatements);
    Save(main, folder, QStringLiteral("statements_options.png"));

    const QString data = QStringLiteral(TORV_SHARED_DATA "/bank/");
    for (const char* name : {"demo-type3-vpsk.txt", "demo-prior-cny.txt", "demo-1c-exchange.txt"})
        QFile::copy(data + QString::fromLatin1(name), in.path() + u'/' + QString::fromLatin1(name));
    QFile bad(in.path() + QStringLiteral("/zz-bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // One document with 31 February and one whose number is "x", so the report has refusals to
    // list beside the samples.
    bad.write(EncodeText(QStringLiteral("^DocDate=31.02.2024^\n^Num=7^\n^Db=1.00^\n^DocDate=01.03.2024^\n^Num=x^\n"),
                         TextCodec::Windows1251));
    bad.close();
    TFSpis list(&main);
    RunStatementImport(db(), settings, ui, &list, in.path(), QStringLiteral("admin"));
    ASSERT_TRUE(list.isVisible());
    list.resize(900, 360);
    list.fitColumns();
    Save(list, folder, QStringLiteral("statements_report.png"));
}

} // namespace
