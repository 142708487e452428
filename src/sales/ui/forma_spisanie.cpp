/*
 * Asks how a direct write-off is booked: plainly, as a fixed asset with a term and a six-digit
 * code, or as consumables. `ask` resets the widgets, enables the fixed-asset controls only when
 * `FixedAssetOffered` allows it, runs the modal loop and returns `choice()`. `termFinished` passes
 * the typed term through `ApplyTermRule` and checks the radio of the kind that comes back.
 * `adjusting_` is set around every change the code makes itself, so the radios' handlers do not
 * rewrite the term during it.
 */
#include "sales/ui/forma_spisanie.h"

#include "core/interaction.h"
#include "sales/texts.h"
#include "shell/ui/help_window.h"
#include "ui_forma_spisanie.h"
#include "warehouse/fixed_assets.h"

#include <QRegularExpressionValidator>

TFormaSpisanie::TFormaSpisanie(Interaction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), form_(std::make_unique<Ui::TFormaSpisanie>())
{
    form_->setupUi(this);
    // The validator accepts zero to six digits, so an empty field passes here; rejecting it is
    // left to `ParseAssetCode` in `choice`.
    form_->codeEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), this));
    connect(form_->termSpin, &QSpinBox::editingFinished, this, &TFormaSpisanie::termFinished);
    // Picking a kind by hand moves the term through `TermForKind`. This is skipped while
    // `adjusting_` is set, so the radio checked by `termFinished` or `ask` leaves the term alone.
    connect(form_->assetRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !adjusting_)
            form_->termSpin->setValue(TermForKind(WriteOffKind::FixedAsset, form_->termSpin->value()));
    });
    connect(form_->consumablesRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !adjusting_)
            form_->termSpin->setValue(TermForKind(WriteOffKind::Consumables, form_->termSpin->value()));
    });
    connect(form_->helpButton, &QToolButton::clicked, this, &TFormaSpisanie::showCodeHelp);
    // OK closes the dialog only when `choice()` yields a value. On a bad code `choice` has already
    // shown its message, and the dialog stays open for correction.
    connect(form_->okButton, &QPushButton::clicked, this, [this] {
        if (choice())
            accept();
    });
}

TFormaSpisanie::~TFormaSpisanie() = default;

void TFormaSpisanie::termFinished()
{
    // The term spinner is disabled when the fixed asset is not offered. In that case a finished
    // edit changes nothing.
    if (!form_->termSpin->isEnabled())
        return;
    const TermChoice t = ApplyTermRule(form_->termSpin->value());
    // Both the term and the radio are set under `adjusting_`. Without it, checking the radio would
    // feed the new term through `TermForKind` a second time.
    adjusting_ = true;
    form_->termSpin->setValue(t.term);
    (t.kind == WriteOffKind::FixedAsset ? form_->assetRadio : form_->consumablesRadio)->setChecked(true);
    adjusting_ = false;
}

std::optional<WriteOffChoice> TFormaSpisanie::choice()
{
    WriteOffChoice c;
    // The fixed-asset branch needs the radio to be both checked and enabled. Otherwise the
    // consumables test runs, and failing that the default-constructed choice is returned.
    if (form_->assetRadio->isChecked() && form_->assetRadio->isEnabled()) {
        const std::optional<int> code = ParseAssetCode(form_->codeEdit->text());
        if (!code) {
            ui_.information(SaleText::Attention, WriteOffText::BadCode);
            return std::nullopt;
        }
        c.kind = WriteOffChoice::FixedAsset;
        // The same two steps as `termFinished` followed by the asset radio's handler. The stored
        // term therefore matches what the window would show, even when the term's editing was
        // never finished.
        c.termMonths = TermForKind(WriteOffKind::FixedAsset, ApplyTermRule(form_->termSpin->value()).term);
        c.code = *code;
    } else if (form_->consumablesRadio->isChecked()) {
        c.kind = WriteOffChoice::Consumables;
        // Consumables are always booked with a one-month term, whatever the spinner shows.
        c.termMonths = 1;
    }
    return c;
}

std::optional<WriteOffChoice> TFormaSpisanie::ask(const Amount& quantity)
{
    const bool one = FixedAssetOffered(quantity);
    // The reset runs under `adjusting_`, so checking the plain radio and setting the starting term
    // 13 fire no term rewriting.
    adjusting_ = true;
    form_->plainRadio->setChecked(true);
    form_->termSpin->setValue(13);
    form_->codeEdit->clear();
    adjusting_ = false;
    // Enabling happens after the reset, so a window reused for several quantities starts each time
    // from the plain choice.
    form_->assetRadio->setEnabled(one);
    form_->termSpin->setEnabled(one);
    form_->codeEdit->setEnabled(one);
    // Any way of closing other than accept gives nullopt. After OK, `choice()` runs again on the
    // same widget values that the OK handler has just validated.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return choice();
}

void TFormaSpisanie::showCodeHelp()
{
    // The help window is modal over this dialog and lives only for this call.
    ThtmlForm help(this);
    help.showHtml(WriteOffText::CodeHelpTitle, WriteOffText::CodeHelp);
    help.exec();
}
