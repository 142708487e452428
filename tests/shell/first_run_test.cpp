#include "support/scripted_interaction.h"

#include "shell/first_run.h"

#include <gtest/gtest.h>

namespace {

TEST(FirstRun, AnswersChangeOnlyWhatWasAcceptedAndNoPasswordCreatesNothing)
{
    const DbSettings current{QStringLiteral("old-host"), QStringLiteral("OldBase"), QStringLiteral("u"), QStringLiteral("p")};
    {
        ScriptedInteraction ui;
        ui.answerYesNo(false);
        const FirstRunResult r = FirstRunSetup(current, 400, QString(), ui);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(r.settings.server, current.server);
        EXPECT_TRUE(ui.allAnswersUsed());
    }
    {
        ScriptedInteraction ui;
        ui.answerYesNo(true);
        ui.answerQuestion(true, QStringLiteral(" db.shop:3307 "));
        ui.answerQuestion(false, QStringLiteral("ignored"));
        ui.answerQuestion(false);
        const FirstRunResult r = FirstRunSetup(current, 400, QString(), ui);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(r.settings.server, QStringLiteral("db.shop:3307"));
        EXPECT_EQ(r.settings.database, QStringLiteral("OldBase"));
        EXPECT_EQ(ui.questionInputs, (QStringList{QStringLiteral("localhost"), QStringLiteral("OldBase"), QString()}));
    }
}

} // namespace
