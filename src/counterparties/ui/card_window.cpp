/*
 * Shows the session's ActiveDiscountCard in a modal window and changes it, either by a typed
 * number or by a private person picked from the register. The dialog edits the shared card in
 * place, so the caller sees each change at once. choose is the entry point, and pickClient is the
 * slot behind the pick button.
 */
#include "counterparties/ui/card_window.h"

#include "ui_card_window.h"

#include "core/interaction.h"
#include "counterparties/client_search.h"
#include "counterparties/discount_cards.h"
#include "counterparties/texts.h"
#include "counterparties/ui/clients_window.h"
#include "db/connection.h"

TDCardForm::TDCardForm(Database& db, const Clock& clock, Interaction& ui, ActiveDiscountCard& card, Tklients* clients,
                       QWidget* parent)
    : QDialog(parent), ui_(new Ui::TDCardForm), db_(db), clock_(clock), interaction_(ui), card_(card), clients_(clients)
{
    ui_->setupUi(this);
    connect(ui_->pickButton, &QPushButton::clicked, this, &TDCardForm::pickClient);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    showActiveCard();
}

TDCardForm::~TDCardForm()
{
    delete ui_;
}

void TDCardForm::showActiveCard()
{
    ui_->cardIdEdit->setText(QString::number(card_.cardId));
    // Without a card the number field shows "0", matching the id field.
    ui_->numberEdit->setText(card_.isSet() ? card_.number : QStringLiteral("0"));
    ui_->percentEdit->setText(QString::number(card_.percent));
    ui_->ownerLabel->setText(card_.ownerName.isEmpty() ? ClientText::NoOwner : card_.ownerName);
}

QString TDCardForm::numberText() const
{
    return ui_->numberEdit->text();
}

void TDCardForm::setNumberText(const QString& number)
{
    ui_->numberEdit->setText(number);
}

void TDCardForm::pickClient()
{
    if (!clients_)
        return;
    const std::optional<ClientPick> chosen = clients_->pick(FilterPrivateClients);
    // A cancelled pick, or one returning id 0, leaves the card untouched.
    if (!chosen || chosen->id == 0)
        return;
    try {
        LoadClientCard(db_, clock_, chosen->id, card_);
    } catch (const DbError& e) {
        interaction_.error(ClientText::CardCaption, e.text());
    }
    showActiveCard();
    // Overrides the "0" set by showActiveCard, so a person without a card leaves the number field
    // empty.
    ui_->numberEdit->setText(card_.number);
}

int TDCardForm::choose()
{
    // Refreshes the fields before showing, because the card may have changed or been reset since
    // the last call.
    showActiveCard();
    if (exec() != QDialog::Accepted)
        return 0;
    int id = 0;
    try {
        // The typed number decides which card becomes active, even after a pick. An error is shown
        // and 0 is returned.
        id = LookupDiscountCard(db_, clock_, ui_->numberEdit->text(), card_);
    } catch (const DbError& e) {
        interaction_.error(ClientText::CardCaption, e.text());
    }
    return id;
}

void TDCardForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui_->numberEdit->setFocus();
    // Selecting the whole number lets a new number be typed straight over it.
    ui_->numberEdit->selectAll();
}
