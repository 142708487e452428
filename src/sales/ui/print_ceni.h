#pragma once

#include "sales/price_tags.h"

#include <QDialog>
#include <functional>
#include <memory>

class Interaction;
class PriceTagListModel;
namespace Ui {
class TPrintCeni;
}

// "Ценники - подготовка к печати": the goods of the warehouse list with the number of tags
// each gets. Window-modal over the main window while it is shown.
class TPrintCeni : public QDialog {
    Q_OBJECT
public:
    TPrintCeni(Interaction& ui, QWidget* parent = nullptr);
    ~TPrintCeni() override;

    // Empties the list, fills it with `rows` and shows the window.
    void showRows(QList<PriceTagRow> rows);
    PriceTagListModel* model() const { return model_; }
    Ui::TPrintCeni* form() const { return form_.get(); }
    int selectedRow() const;
    void selectRow(int row);

    // "Печать": the window is hidden first; then this runs with every row of the list.
    std::function<void(const QList<PriceTagRow>& rows)> print;

private:
    void countEdited(const QString& text);
    void setCount(const QString& text);

    Interaction& ui_;
    std::unique_ptr<Ui::TPrintCeni> form_;
    PriceTagListModel* model_;
    bool setting_ = false;
};
