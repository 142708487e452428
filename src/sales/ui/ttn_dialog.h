#pragma once

#include "sales/basket_waybill.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TTNkorz;
}

// "ТН/ТТН": the series, number and date of the waybill the business writes out for a basket.
class TTNkorz : public QDialog {
    Q_OBJECT
public:
    explicit TTNkorz(QWidget* parent = nullptr);
    ~TTNkorz() override;

    // Modal, filled with `initial`; nullopt on Cancel.
    std::optional<WaybillNumberInput> ask(const WaybillNumberInput& initial);
    Ui::TTNkorz* form() const { return form_.get(); }

private:
    std::unique_ptr<Ui::TTNkorz> form_;
};
