/*
 * Prices one waybill line from a wanted retail price. prepare stores the purchase price and VAT
 * and the purchase price with VAT, and seeds the wanted price. Each edit of the wanted price runs
 * PreviewFit, which fills the markup and amount fields and can send a percent to onPreview.
 */
#include "warehouse/ui/rascenka_form.h"

#include "core/interaction.h"
#include "db/value_helpers.h"
#include "warehouse/waybill_entry_texts.h"

#include "ui_rascenka_form.h"

TRascenkaForm::TRascenkaForm(Interaction& ui, QWidget* parent)
    : QDialog(parent), ui_(new Ui::TRascenkaForm), interaction_(ui)
{
    ui_->setupUi(this);
    // textEdited fires only for the user's typing, not for setText, which is why setWantedText
    // calls update itself.
    connect(ui_->wantedEdit, &QLineEdit::textEdited, this, [this] { update(); });
    connect(ui_->helpButton, &QPushButton::clicked, this, &TRascenkaForm::showHelp);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TRascenkaForm::~TRascenkaForm()
{
    // The generated form is held by a raw pointer and owned here.
    delete ui_;
}

void TRascenkaForm::prepare(const QString& goodsName, const Amount& s, const Amount& n, const Amount& currentRetail)
{
    s_ = s;
    n_ = n;
    e_ = PurchaseWithVat(s, n);
    ui_->goodsLabel->setText(WaybillEntryText::FitGoods(goodsName));
    ui_->purchaseEdit->setText(e_.toText(2));
    // The wanted field keeps the text left from the last line unless that parses below the
    // purchase price with VAT. For example, with e_ at 120.00 and 100.00 left in the field, the
    // current retail price replaces it.
    if (wanted() < e_)
        ui_->wantedEdit->setText(currentRetail.toText(2));
    // prepare does not call update, so the markup and amount stay blank until the first keystroke
    // or setWantedText.
    ui_->markupEdit->clear();
    ui_->amountEdit->clear();
    ui_->wantedEdit->selectAll();
    ui_->wantedEdit->setFocus();
}

Amount TRascenkaForm::wanted() const
{
    return ParseDecimal(ui_->wantedEdit->text());
}

void TRascenkaForm::setWantedText(const QString& text)
{
    ui_->wantedEdit->setText(text);
    update();
}

QString TRascenkaForm::goodsText() const
{
    return ui_->goodsLabel->text();
}

QString TRascenkaForm::purchaseText() const
{
    return ui_->purchaseEdit->text();
}

QString TRascenkaForm::markupText() const
{
    return ui_->markupEdit->text();
}

QString TRascenkaForm::amountText() const
{
    return ui_->amountEdit->text();
}

void TRascenkaForm::showHelp()
{
    interaction_.information(WaybillEntryText::FitCaption, WaybillEntryText::FitHelp);
}

void TRascenkaForm::update()
{
    const FitPreview p = PreviewFit(s_, n_, wanted(), WaybillEntryText::FitTooLow);
    ui_->markupEdit->setText(p.markup);
    ui_->amountEdit->setText(p.amount);
    // When PreviewFit gives no percent, onPreview is not called at all, so the grid keeps whatever
    // it last previewed.
    if (p.percent && onPreview)
        onPreview(p.percent);
}
