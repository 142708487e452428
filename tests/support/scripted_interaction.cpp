/*
 * A test double for Interaction that records what the code shows and answers from queues the test
 * filled. Each override appends a "kind: text" line to log. Methods that need an answer take the
 * front of their own deque. When that deque is empty, they set unansweredQuestion, add a non-fatal
 * test failure and return a refusal or cancel. Answers are used strictly in the order they were
 * queued, one per call.
 */
#include "support/scripted_interaction.h"

#include <gtest/gtest.h>

void ScriptedInteraction::information(const QString&, const QString& text)
{
    log << QStringLiteral("info: ") + text;
}

void ScriptedInteraction::error(const QString&, const QString& text)
{
    log << QStringLiteral("error: ") + text;
}

bool ScriptedInteraction::yesNo(const QString&, const QString& text)
{
    log << QStringLiteral("yesno: ") + text;
    if (yesNo_.empty()) {
        unansweredQuestion = true;
        ADD_FAILURE() << "unexpected Yes/No question: " << text.toStdString();
        // Answers No, so the code under test carries on along its refusal path.
        return false;
    }
    const bool a = yesNo_.front();
    yesNo_.pop_front();
    return a;
}

Interaction::Answer ScriptedInteraction::question(const QString& text, const std::optional<QString>& input, bool)
{
    log << QStringLiteral("question: ") + text;
    // The preset is recorded before the queue check, so questionInputs grows even for unanswered
    // questions.
    questionInputs << input.value_or(QString());
    if (questions_.empty()) {
        unansweredQuestion = true;
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        // A default Answer is returned in place of a dialog result.
        return {};
    }
    Answer a = questions_.front();
    questions_.pop_front();
    return a;
}

void ScriptedInteraction::notify(const QString& title, const QString& text)
{
    log << QStringLiteral("notify: ") + title + QStringLiteral(" | ") + text;
}

void ScriptedInteraction::beginWait(const QString& message, int)
{
    // Nested waits raise the depth; balanced begin/end calls leave it at 0.
    ++waitDepth;
    log << QStringLiteral("wait: ") + message;
}

void ScriptedInteraction::setWaitProgress(int value)
{
    // Progress values are only collected in progress and never written to log.
    progress << value;
}

void ScriptedInteraction::endWait()
{
    --waitDepth;
}

std::optional<int> ScriptedInteraction::pick(const QString& caption, const QStringList&, int)
{
    log << QStringLiteral("pick: ") + caption;
    if (picks_.empty()) {
        unansweredQuestion = true;
        ADD_FAILURE() << "unexpected pick: " << caption.toStdString();
        return std::nullopt;
    }
    auto a = picks_.front();
    picks_.pop_front();
    return a;
}

std::optional<Interaction::Period> ScriptedInteraction::choosePeriod(int year, int quarter, bool, bool lockYear)
{
    log << QStringLiteral("period: %1 %2%3").arg(year).arg(quarter).arg(lockYear ? QStringLiteral(" locked") : QString());
    if (periods_.empty()) {
        unansweredQuestion = true;
        ADD_FAILURE() << "unexpected period picker";
        return std::nullopt;
    }
    auto a = periods_.front();
    periods_.pop_front();
    return a;
}

std::optional<QString> ScriptedInteraction::saveFileName(const QString&, const QString& proposed, const QString& filter)
{
    log << QStringLiteral("save: ") + proposed + QStringLiteral(" | ") + filter;
    if (saveFiles_.empty()) {
        unansweredQuestion = true;
        ADD_FAILURE() << "unexpected save dialog: " << proposed.toStdString();
        return std::nullopt;
    }
    const auto [chosen, path] = saveFiles_.front();
    saveFiles_.pop_front();
    // A queued cancel (answerSaveFile with nullopt) is stored as chosen=false and returned as
    // nullopt.
    if (!chosen)
        return std::nullopt;
    return path;
}

QStringList ScriptedInteraction::messages() const
{
    QStringList out;
    for (const QString& l : log) {
        // Wait, pick, period and save lines are dropped; "open: " lines are not filtered and stay
        // in the output.
        if (l.startsWith(QStringLiteral("wait: ")) || l.startsWith(QStringLiteral("pick: "))
            || l.startsWith(QStringLiteral("period: ")) || l.startsWith(QStringLiteral("save: ")))
            continue;
        // Cuts at the first ": ", e.g. "notify: Title | body" becomes "Title | body".
        out << l.mid(l.indexOf(QStringLiteral(": ")) + 2);
    }
    return out;
}

bool ScriptedInteraction::openDocument(const QString& path)
{
    log << QStringLiteral("open: ") + path;
    opened << path;
    // Every path is recorded, whatever opens tells the caller.
    return opens;
}
