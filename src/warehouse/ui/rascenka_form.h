#pragma once

#include "warehouse/waybill_pricing.h"

#include <QDialog>
#include <functional>
#include <optional>

class Interaction;

namespace Ui {
class TRascenkaForm;
}

// "Расценка товара": the wanted retail price of one line, the markup percent fitted to it
// shown as it is typed.
class TRascenkaForm : public QDialog {
    Q_OBJECT
public:
    explicit TRascenkaForm(Interaction& ui, QWidget* parent = nullptr);
    ~TRascenkaForm() override;

    // For the line of purchase price `s`, VAT `n` and retail price `currentRetail`: the
    // wanted price stays as it was unless it is below the purchase price with VAT.
    void prepare(const QString& goodsName, const Amount& s, const Amount& n, const Amount& currentRetail);
    Amount purchaseWithVat() const { return e_; }
    Amount wanted() const;
    void setWantedText(const QString& text); // as if typed
    QString goodsText() const;
    QString purchaseText() const;
    QString markupText() const;
    QString amountText() const;

    // Each typed key: the percent to preview in the grid (none when the price does not fit).
    std::function<void(std::optional<MarkupPercent>)> onPreview;

public slots:
    void showHelp();

private:
    void update();

    Ui::TRascenkaForm* ui_;
    Interaction& interaction_;
    Amount s_;
    Amount n_;
    Amount e_;
};
