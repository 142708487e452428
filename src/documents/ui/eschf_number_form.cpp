#include "documents/ui/eschf_number_form.h"

#include "ui_eschf_number_form.h"

#include "core/interaction.h"
#include "documents/doc_texts.h"

#include <QFocusEvent>
#include <QTimer>

namespace {

constexpr char16_t kBlank = u'_';

} // namespace

TESCHFnomForm::TESCHFnomForm(Interaction& ui, QWidget* parent)
    : QDialog(parent), ui_(new Ui::TESCHFnomForm), interaction_(ui)
{
    ui_->setupUi(this);
    ui_->promptLabel->setText(ui_->promptLabel->text() + QStringLiteral("<a href=\"%1\">%1</a>").arg(EschfPortalAddress));
    ui_->numberEdit->setInputMask(EschfInputMask());
    ui_->numberEdit->installEventFilter(this);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

TESCHFnomForm::~TESCHFnomForm()
{
    delete ui_;
}

void TESCHFnomForm::setNumber(const QString& text)
{
    QString masked = text.left(EschfNumberLength);
    masked.replace(u' ', kBlank);
    ui_->numberEdit->setText(masked);
}

QString TESCHFnomForm::numberText() const
{
    // text() drops unfilled positions; the shown text keeps them, as the blank character.
    QString shown = ui_->numberEdit->displayText();
    shown.replace(kBlank, u' ');
    return shown.leftJustified(EschfNumberLength, u' ', true);
}

bool TESCHFnomForm::numberComplete() const
{
    return ui_->numberEdit->hasAcceptableInput();
}

void TESCHFnomForm::setDate(const QDate& date)
{
    ui_->dateEdit->setDate(date);
}

QDate TESCHFnomForm::date() const
{
    return ui_->dateEdit->date();
}

std::optional<EschfEntry> TESCHFnomForm::ask(const EschfEntry& preset)
{
    setNumber(preset.number);
    setDate(preset.date.isValid() ? preset.date : QDate::currentDate());
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return EschfEntry{numberText(), date()};
}

void TESCHFnomForm::numberLeft()
{
    if (closing_ || !isVisible() || numberComplete())
        return;
    interaction_.information(DocTexts::EschfCaption, DocTexts::EschfBadNumber);
    ui_->numberEdit->setFocus();
}

void TESCHFnomForm::reject()
{
    closing_ = true;
    QDialog::reject();
}

void TESCHFnomForm::showEvent(QShowEvent* event)
{
    closing_ = false;
    QDialog::showEvent(event);
    ui_->numberEdit->setFocus();
}

bool TESCHFnomForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->numberEdit && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window is not leaving the field. The check waits for the
        // event loop, so that a click that closes the window (OK, Esc, the title bar's
        // close) is not answered by a message about a window already gone.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, [this] { numberLeft(); });
    }
    return QDialog::eventFilter(watched, event);
}
