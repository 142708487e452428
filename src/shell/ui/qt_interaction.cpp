/*
 * Implements Interaction with Qt message boxes and the program's own question and wait windows.
 * Message boxes get their parent from parentWidget, so they stack above an open modal dialog or
 * over the visible main window. Their texts pass through lines() so that stored CR breaks become
 * LF. question and secretQuestion reuse the one TMDialog, and each call leaves its input line
 * hidden and unmasked again. Notifications, error logging and period picking go to callbacks set
 * on the object. While those callbacks are unset, notify does nothing and choosePeriod returns
 * nothing.
 */
#include "shell/ui/qt_interaction.h"

#include <QDesktopServices>
#include <QUrl>

#include "shell/ui/question_dialog.h"
#include "shell/ui/wait_window.h"
#include "shell/texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Message texts keep the CR line breaks of the stored texts; Qt breaks lines at LF.
QString lines(QString text)
{
    // CRLF must be replaced first, otherwise each CRLF pair would become two LF and leave an empty
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QtInteraction::QtInteraction(QWidget* mainWindow, TMDialog* question, TForm4* wait)
    : main_(mainWindow), question_(question), wait_(wait)
{
}

QWidget* QtInteraction::parentWidget() const
{
    // The active modal widget comes first, so a box raised from inside a dialog sits above that
    // dialog rather than behind it.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    // The main window serves as parent only while it is visible. main_ is a QPointer, so it reads
    // null once that window is deleted.
    if (main_ && main_->isVisible())
        return main_;
    return nullptr;
}

void QtInteraction::information(const QString& caption, const QString& text)
{
    // An empty caption is shown as "Torv".
    QMessageBox::information(parentWidget(), caption.isEmpty() ? QStringLiteral("Torv") : caption, lines(text));
}

void QtInteraction::error(const QString& caption, const QString& text)
{
    // The text is logged before the box opens, so the log holds it even while the modal box is
    // still waiting.
    if (logger_)
        logger_(text);
    QMessageBox::warning(parentWidget(), caption.isEmpty() ? ShellText::CaptionError : caption, lines(text));
}

bool QtInteraction::yesNo(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, lines(text), QMessageBox::Yes | QMessageBox::No, parentWidget());
    // "No" is the default, so pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::No);
    // Russian whether or not Qt's own translations are installed.
    box.button(QMessageBox::Yes)->setText(ShellText::ButtonYes);
    box.button(QMessageBox::No)->setText(ShellText::ButtonNo);
    return box.exec() == QMessageBox::Yes;
}

Interaction::Answer QtInteraction::question(const QString& text, const std::optional<QString>& input, bool selectInput)
{
    question_->setMessage(lines(text));
    question_->setInputVisible(input.has_value());
    // Without an input value the line is hidden and its text cleared, so an earlier answer never
    // shows through.
    question_->setInput(input.value_or(QString()), selectInput);
    Answer a;
    a.accepted = question_->exec() == QDialog::Accepted;
    // The input is read even when the line was hidden or the dialog was refused; callers must
    // check accepted first.
    a.input = question_->input();
    question_->setInputVisible(false);
    return a;
}

Interaction::Answer QtInteraction::secretQuestion(const QString& text)
{
    // The mask is set before the question is asked. Passing an empty QString makes the input line
    // visible and empty. Afterwards the field is cleared and unmasked, so the typed secret stays
    // only in the returned answer.
    question_->setInputMasked(true);
    Answer a = question(text, QString(), false);
    question_->setInput(QString(), false);
    question_->setInputMasked(false);
    return a;
}

void QtInteraction::notify(const QString& title, const QString& text)
{
    if (notifier_)
        notifier_(title, text);
}

void QtInteraction::beginWait(const QString& message, int maximum)
{
    wait_->begin(message, maximum);
}

void QtInteraction::setWaitProgress(int value)
{
    wait_->setProgress(value);
}

void QtInteraction::endWait()
{
    wait_->end();
}

std::optional<int> QtInteraction::pick(const QString& caption, const QStringList& items, int current)
{
    bool ok = false;
    // A negative current value selects the first item. The list is not editable, and the caption
    // serves as both title and label.
    const QString chosen = QInputDialog::getItem(parentWidget(), caption, caption, items, current < 0 ? 0 : current, false, &ok);
    if (!ok)
        return std::nullopt;
    // The index is found from the text, so with duplicate texts the first one's index is returned.
    return int(items.indexOf(chosen));
}

bool QtInteraction::openDocument(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int QtInteraction::choose(const QString& caption, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Warning, caption, QString(text).replace(u'\r', u'\n'), QMessageBox::NoButton,
                    parentWidget());
    QList<QAbstractButton*> added;
    for (const QString& b : buttons)
        added << box.addButton(b, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

std::optional<Interaction::Period> QtInteraction::choosePeriod(int year, int quarter, bool withKind, bool lockYear)
{
    if (!periodPicker_)
        return std::nullopt;
    return periodPicker_(year, quarter, withKind, lockYear);
}

std::optional<QString> QtInteraction::saveFileName(const QString& caption, const QString& proposed, const QString& filter)
{
    QFileDialog dialog(parentWidget(), caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(proposed);
    // A name typed without an extension gets the filter's ("*.txt").
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    if (m.hasMatch())
        dialog.setDefaultSuffix(m.captured(1));
    // An accepted dialog that reports no file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
