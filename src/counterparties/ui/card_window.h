#pragma once

#include <QDialog>

class Clock;
class Database;
class Interaction;
class Tklients;
struct ActiveDiscountCard;

namespace Ui {
class TDCardForm;
}

// The discount-card window ("Дисконтная (скидочная) карта клиента"): the active card's id,
// number, percent and owner; "..." takes the card of a private person from the register.
class TDCardForm : public QDialog {
    Q_OBJECT
public:
    TDCardForm(Database& db, const Clock& clock, Interaction& ui, ActiveDiscountCard& card, Tklients* clients,
               QWidget* parent = nullptr);
    ~TDCardForm() override;

    // "Карта клиента (F3)": shows the window modally and, on OK, makes the typed number the
    // active card. The card id, 0 when cancelled or when there is no such card; the
    // caller recomputes the basket for an id above 0.
    int choose();
    // Shows the active card in the fields.
    void showActiveCard();
    QString numberText() const;
    void setNumberText(const QString& number);

public slots:
    void pickClient(); // "..."

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TDCardForm* ui_;
    Database& db_;
    const Clock& clock_;
    Interaction& interaction_;
    ActiveDiscountCard& card_;
    Tklients* clients_;
};
