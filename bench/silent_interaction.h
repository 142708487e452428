#pragma once

#include "core/interaction.h"

#include <QTextStream>

// What the timed operations show the person goes to stderr; questions are declined, so
// an operation that would wait for a person fails instead of hanging.
class SilentInteraction : public Interaction {
public:
    void information(const QString& caption, const QString& text) override
    {
        if (showInformation)
            say(caption, text);
    }
    void error(const QString& caption, const QString& text) override
    {
        say(caption, text);
        ++errors;
    }
    bool yesNo(const QString& caption, const QString& text) override
    {
        say(caption, text);
        return false;
    }
    Answer question(const QString& text, const std::optional<QString>&, bool) override
    {
        say(QStringLiteral("?"), text);
        return {acceptQuestions, {}};
    }
    void notify(const QString& title, const QString& text) override { say(title, text); }
    void beginWait(const QString&, int) override {}
    void setWaitProgress(int) override {}
    void endWait() override {}
    std::optional<int> pick(const QString& caption, const QStringList&, int) override
    {
        say(caption, QStringLiteral("(список)"));
        return std::nullopt;
    }

    int errors = 0;
    // Off where a message would print a secret (the new account's password).
    bool showInformation = true;
    // "Ага" to the question dialog, for operations that confirm before they write.
    bool acceptQuestions = false;

private:
    static void say(const QString& caption, const QString& text)
    {
        QTextStream(stderr) << "  [" << caption << "] " << QString(text).replace(u'\r', u' ') << Qt::endl;
    }
};
