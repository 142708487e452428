/*
 * Declares QtInteraction, an Interaction built on windows passed in at construction. The question
 * dialog and the wait window are held as raw pointers. They must be non-null and must outlive this
 * object whenever question, secretQuestion or the wait methods run. The main window is held
 * through a QPointer, so it may be destroyed first. Three callbacks supply period picking,
 * notifications and error logging; each setter can replace its callback at any time.
 */
#pragma once

#include "core/interaction.h"

#include <QPointer>
#include <functional>

class QWidget;
class TForm4;
class TMDialog;

// Interaction through the program's real windows.
class QtInteraction : public Interaction {
public:
    QtInteraction(QWidget* mainWindow, TMDialog* question, TForm4* wait);

    void information(const QString& caption, const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    bool yesNo(const QString& caption, const QString& text) override;
    Answer question(const QString& text, const std::optional<QString>& input, bool selectInput) override;
    Answer secretQuestion(const QString& text) override;
    void notify(const QString& title, const QString& text) override;
    void beginWait(const QString& message, int maximum) override;
    void setWaitProgress(int value) override;
    void endWait() override;
    std::optional<int> pick(const QString& caption, const QStringList& items, int current) override;
    bool openDocument(const QString& path) override;
    int choose(const QString& caption, const QString& text, const QStringList& buttons) override;
    std::optional<Period> choosePeriod(int year, int quarter, bool withKind, bool lockYear) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& proposed, const QString& filter) override;

    // The period picker window (owned by the documents subsystem, wired by the program).
    using PeriodPicker = std::function<std::optional<Period>(int year, int quarter, bool withKind, bool lockYear)>;
    // Until a picker is set, choosePeriod returns nothing.
    void setPeriodPicker(PeriodPicker picker) { periodPicker_ = std::move(picker); }

    // Where notifications go (the notification service is wired by its owner).
    void setNotifier(std::function<void(const QString&, const QString&)> notifier) { notifier_ = std::move(notifier); }
    // Where shown errors are logged (time, user, operation).
    void setErrorLogger(std::function<void(const QString&)> logger) { logger_ = std::move(logger); }

private:
    QWidget* parentWidget() const;

    // A QPointer, so parentWidget sees null after the main window is deleted.
    QPointer<QWidget> main_;
    TMDialog* question_;
    TForm4* wait_;
    // While this is empty, notify drops the message.
    std::function<void(const QString&, const QString&)> notifier_;
    // Called with the error text alone, before its box appears.
    std::function<void(const QString&)> logger_;
    // Empty until setPeriodPicker is called.
    PeriodPicker periodPicker_;
};
