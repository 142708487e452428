#pragma once

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the program's modal windows as they appear: each new modal window is
// recorded ("title: text") and handed to the next step; without steps left it is
// closed. Lives for one flow of a test.
class ModalAnswers : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    explicit ModalAnswers(QList<Step> steps = {}) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
    }

    // The text a modal window shows: a message box's text or the question dialog's message.
    static QString textOf(QWidget* w)
    {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            return box->text();
        if (auto* message = w->findChild<QLabel*>(QStringLiteral("message")))
            return message->text();
        return {};
    }

    // Clicks the button of that object name ("yesButton" = "Ага", "noButton" = "Не").
    static Step click(const char* buttonName)
    {
        return [buttonName](QWidget* w) {
            if (auto* b = w->findChild<QPushButton*>(QString::fromLatin1(buttonName)))
                b->click();
            else
                w->close();
        };
    }

    QStringList seen;

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_)
            return;
        last_ = w;
        seen << w->windowTitle() + QStringLiteral(": ") + textOf(w);
        if (steps_.isEmpty())
            w->close();
        else
            steps_.takeFirst()(w);
        if (!w->isVisible())
            last_ = nullptr; // answered: the same window may come back for the next question
    }

    QList<Step> steps_;
    QTimer timer_;
    QPointer<QWidget> last_;
};
