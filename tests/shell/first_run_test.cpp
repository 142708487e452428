/*
 * Tests the first-run dialogue and the connection made at start-up. ScriptedInteraction hands out
 * queued answers in order. Its log keeps the texts it showed, questionInputs keeps the text each
 * question opened with, and allAnswersUsed confirms no answer was left unread. FirstRunSetup asks
 * one yes/no question and then one question per setting. ConnectAtStart decides between a first
 * run and a server failure; a failure offers retry, settings or exit.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "shell/first_run.h"

#include <gtest/gtest.h>

namespace {

TEST(FirstRun, AnswersChangeOnlyWhatWasAcceptedAndNoPasswordCreatesNothing)
{
    // The four fields here are server, database, user and password.
    const DbSettings current{QStringLiteral("old-host"), QStringLiteral("OldBase"), QStringLiteral("u"), QStringLiteral("p")};
    {
        ScriptedInteraction ui;
        ui.answerYesNo(false);
        // Declining the opening yes/no question returns the current settings unchanged and creates
        // nothing.
        const FirstRunResult r = FirstRunSetup(current, 400, QString(), ui);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(r.settings.server, current.server);
        EXPECT_TRUE(ui.allAnswersUsed());
    }
    {
        ScriptedInteraction ui;
        ui.answerYesNo(true);
        // An accepted answer is trimmed, so " db.shop:3307 " is stored as "db.shop:3307".
        ui.answerQuestion(true, QStringLiteral(" db.shop:3307 "));
        // A declined question keeps the old value even though text was typed, which is why the
        // database stays OldBase.
        ui.answerQuestion(false, QStringLiteral("ignored"));
        // The third question is declined, and r.created stays false.
        ui.answerQuestion(false);
        const FirstRunResult r = FirstRunSetup(current, 400, QString(), ui);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(r.settings.server, QStringLiteral("db.shop:3307"));
        EXPECT_EQ(r.settings.database, QStringLiteral("OldBase"));
        // The server field comes preset with the configured server.
        EXPECT_EQ(ui.questionInputs, (QStringList{QStringLiteral("old-host"), QStringLiteral("OldBase"), QString()}));
    }
}

class StartConnectionTest : public DbTest {};

TEST_F(StartConnectionTest, OnlyAMissingDatabaseIsAFirstRun)
{
    // Nothing configured, or the server says the database does not exist: first run.
    {
        ScriptedInteraction ui;
        // With false as the second argument, a first run is reported without any message being
        // shown.
        const StartConnection c = ConnectAtStart(settings(), false, ui);
        EXPECT_TRUE(c.firstRun);
        EXPECT_FALSE(c.db);
        EXPECT_TRUE(ui.log.isEmpty());
    }
    {
        DbSettings missing = settings();
        missing.database = QStringLiteral("torv_no_such_base");
        ScriptedInteraction ui;
        // When the server reports that the named database does not exist, this also counts as a
        // first run and shows nothing.
        const StartConnection c = ConnectAtStart(missing, true, ui);
        EXPECT_TRUE(c.firstRun);
        EXPECT_TRUE(ui.log.isEmpty());
    }
    // A server that is down: its reason with "Повторить" and the settings, never the
    // first-run question.
    DbSettings down = settings();
    // Connections to port 1 on the loopback address are refused, which makes this server
    // unreachable.
    down.server = QStringLiteral("127.0.0.1:1");
    {
        ScriptedInteraction ui;
        ui.answerPick(0);  // Повторить
        ui.answerPick(2);  // Выход
        int splashGone = 0;
        // The callback hides the splash, and it runs once even though the refusal is shown twice.
        const StartConnection c = ConnectAtStart(down, true, ui, [&] { ++splashGone; });
        EXPECT_FALSE(c.firstRun);
        EXPECT_FALSE(c.db);
        EXPECT_EQ(splashGone, 1);
        EXPECT_TRUE(ui.allAnswersUsed());
        // Only the first 40 characters are compared because the server's own reason follows them
        // and may vary. The two matches are one prompt before the retry and one after it.
        const QStringList asked = ui.log.filter(StartText::ServerRefused(down.server, down.database, {}).left(40));
        EXPECT_EQ(asked.size(), 2) << qPrintable(ui.log.join(u'\n'));
        EXPECT_TRUE(ui.log.join(u'\n').contains(QStringLiteral("Ответ сервера: ")));
        EXPECT_FALSE(c.settingsChanged);
    }
    // The way to the settings: the right server is typed in, and the program goes on.
    {
        ScriptedInteraction ui;
        // Picking 1 opens the settings questions for server, database, user and password, in that
        // order.
        ui.answerPick(1);
        ui.answerQuestion(true, settings().server);
        ui.answerQuestion(true, settings().database);
        ui.answerQuestion(true, settings().user);
        ui.answerQuestion(true, QString()); // the password stays
        const StartConnection c = ConnectAtStart(down, true, ui);
        ASSERT_TRUE(c.db);
        EXPECT_TRUE(c.settingsChanged);
        EXPECT_EQ(c.settings.server, settings().server);
        // The server question opens with the server that failed.
        EXPECT_EQ(ui.questionInputs.first(), down.server);
        EXPECT_TRUE(ui.allAnswersUsed());
    }
}

} // namespace
