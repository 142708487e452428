#pragma once

#include "core/interaction.h"

#include <QDate>
#include <QTextStream>

// For torvctl commands run from scripts: messages go to the streams as they are, errors to
// the error stream; there is nobody to answer a question, so every one is answered "no".
class StreamInteraction : public Interaction {
public:
    StreamInteraction(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    void information(const QString&, const QString& text) override { out_ << text << '\n'; }
    void error(const QString&, const QString& text) override { err_ << text << '\n'; }
    bool yesNo(const QString&, const QString&) override { return false; }
    Answer question(const QString&, const std::optional<QString>&, bool) override { return {}; }
    void notify(const QString&, const QString& text) override { out_ << text << '\n'; }
    void beginWait(const QString&, int) override {}
    void setWaitProgress(int) override {}
    void endWait() override {}
    std::optional<int> pick(const QString&, const QStringList&, int) override { return std::nullopt; }

private:
    QTextStream& out_;
    QTextStream& err_;
};

// A date typed on the command line: ДД.ММ.ГГГГ or ГГГГ-ММ-ДД; invalid when neither.
inline QDate CtlDate(const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}
