#pragma once

#include "sales/sale.h"

#include <QDialog>
#include <memory>

class Interaction;
namespace Ui {
class TFormaSpisanie;
}

// "Списывание товара": how a direct write-off is booked. Asked before anything is written.
class TFormaSpisanie : public QDialog {
    Q_OBJECT
public:
    explicit TFormaSpisanie(Interaction& ui, QWidget* parent = nullptr);
    ~TFormaSpisanie() override;

    // Starts from "Просто списать"; the fixed asset, the term and the code only for exactly
    // one unit. The choice on OK, nullopt when closed any other way.
    std::optional<WriteOffChoice> ask(const Amount& quantity);
    // The choice the window holds now, the term rule applied; nullopt when the code is not
    // digits (a message is shown).
    std::optional<WriteOffChoice> choice();
    // What finishing the term's editing does (also called by tests).
    void termFinished();
    Ui::TFormaSpisanie* form() const { return form_.get(); }

private:
    void showCodeHelp();
    Interaction& ui_;
    std::unique_ptr<Ui::TFormaSpisanie> form_;
    bool adjusting_ = false;
};
