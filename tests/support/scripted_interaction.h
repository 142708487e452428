#pragma once

#include "core/interaction.h"

#include <QList>
#include <QStringList>
#include <deque>

// An Interaction whose answers are queued by the test and whose messages are recorded.
// Asking a question that has no queued answer fails the test (and answers No).
class ScriptedInteraction : public Interaction {
public:
    // Queue answers in the order the routine will ask.
    void answerYesNo(bool yes) { yesNo_.push_back(yes); }
    void answerQuestion(bool accepted, const QString& input = {}) { questions_.push_back({accepted, input}); }
    void answerPick(std::optional<int> index) { picks_.push_back(index); }
    void answerPeriod(std::optional<Period> period) { periods_.push_back(std::move(period)); }
    // A path, or nullopt for Cancel.
    void answerSaveFile(const std::optional<QString>& path) { saveFiles_.push_back({path.has_value(), path.value_or(QString())}); }

    void information(const QString& caption, const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    bool yesNo(const QString& caption, const QString& text) override;
    Answer question(const QString& text, const std::optional<QString>& input, bool selectInput) override;
    void notify(const QString& title, const QString& text) override;
    void beginWait(const QString& message, int maximum) override;
    void setWaitProgress(int value) override;
    void endWait() override;
    std::optional<int> pick(const QString& caption, const QStringList& items, int current) override;
    // Records "open: path"; answers `opens`.
    bool openDocument(const QString& path) override;
    bool opens = true;
    QStringList opened;
    // Record "period: year quarter [locked]" and "save: proposed | filter".
    std::optional<Period> choosePeriod(int year, int quarter, bool withKind, bool lockYear) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& proposed, const QString& filter) override;

    // Every text shown, in order, as "kind: text" (kinds: info, error, yesno, question, notify, wait).
    QStringList log;
    // Texts of message boxes, questions and notifications only (no kind prefix).
    QStringList messages() const;
    QList<int> progress;
    int waitDepth = 0;
    bool unansweredQuestion = false;
    // Presets the question dialog showed in its input line.
    QStringList questionInputs;

    bool allAnswersUsed() const
    {
        return yesNo_.empty() && questions_.empty() && picks_.empty() && periods_.empty() && saveFiles_.empty();
    }

private:
    std::deque<bool> yesNo_;
    std::deque<Answer> questions_;
    std::deque<std::optional<int>> picks_;
    std::deque<std::optional<Period>> periods_;
    std::deque<std::pair<bool, QString>> saveFiles_; // chosen, path
};
