#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// Everything a logic routine may ask of or tell the person at the screen. Windows
// implement it with real dialogs; tests script the answers.
class Interaction {
public:
    virtual ~Interaction() = default;

    // Modal message box with one OK button.
    virtual void information(const QString& caption, const QString& text) = 0;
    // Modal message box for an error (the text is also logged by the caller).
    virtual void error(const QString& caption, const QString& text) = 0;
    // Yes/No question box; true for Yes.
    virtual bool yesNo(const QString& caption, const QString& text) = 0;

    // The question dialog ("Внимание!!!", buttons "Ага" and "Не"). With `input` set the
    // input line is shown holding that text (selected when `selectInput`).
    struct Answer {
        bool accepted = false; // "Ага"
        QString input;         // the input line's text as typed
    };
    virtual Answer question(const QString& text, const std::optional<QString>& input = std::nullopt,
                            bool selectInput = false) = 0;

    // The question dialog with an empty input line whose text is not shown (a password).
    virtual Answer secretQuestion(const QString& text) { return question(text, QString(), false); }

    // A message with a button for each of `buttons`: the index of the one pressed, or -1
    // when the window was closed. Without a window of its own it is a pick list.
    virtual int choose(const QString& caption, const QString& text, const QStringList& buttons)
    {
        const std::optional<int> i = pick(caption + QStringLiteral(": ") + text, buttons, 0);
        return i ? *i : -1;
    }

    // Non-modal notification (title begins "Torv - ").
    virtual void notify(const QString& title, const QString& text) = 0;

    // Wait window with a message and a progress gauge 0..maximum (0 = no gauge).
    virtual void beginWait(const QString& message, int maximum = 0) = 0;
    virtual void setWaitProgress(int value) = 0;
    virtual void endWait() = 0;

    // A choice from a list; the chosen index, or nullopt when cancelled.
    virtual std::optional<int> pick(const QString& caption, const QStringList& items, int current = -1) = 0;

    // Hands a produced file to the desktop (the office suite opens it); false when
    // nothing could open it.
    virtual bool openDocument(const QString& path) { (void)path; return false; }
    // The period picker ("Период"): a year, a quarter (0-based) and two dates.
    struct Period {
        QDate first;
        QDate last;
        int year = 0;
        int quarter = 0;
        bool detailed = true; // "Подробный" (only when asked `withKind`)
    };
    // Opens showing `year` and `quarter`; `lockYear` keeps the year as given. nullopt
    // when cancelled (also where no picker is wired).
    virtual std::optional<Period> choosePeriod(int year, int quarter, bool withKind = false, bool lockYear = false)
    {
        (void)year, (void)quarter, (void)withKind, (void)lockYear;
        return std::nullopt;
    }

    // The save dialog: `proposed` is the path offered, `filter` e.g. "Пачка ФСЗН (*.txt)".
    // The chosen path, or nullopt when cancelled.
    virtual std::optional<QString> saveFileName(const QString& caption, const QString& proposed, const QString& filter)
    {
        (void)caption, (void)proposed, (void)filter;
        return std::nullopt;
    }
};

// Shows the wait window for the lifetime of the object.
class WaitScope {
public:
    WaitScope(Interaction& ui, const QString& message, int maximum = 0) : ui_(ui) { ui_.beginWait(message, maximum); }
    ~WaitScope() { ui_.endWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    void progress(int value) { ui_.setWaitProgress(value); }

private:
    Interaction& ui_;
};
