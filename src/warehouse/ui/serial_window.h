#pragma once

#include <QDialog>
#include <memory>

class Database;
class Interaction;
namespace Ui {
class TSerialF;
}

// "Серийные номера товара": the serial numbers of one item. OK saves them under the
// item the window loaded, whatever the warehouse tab shows by then.
class TSerialF : public QDialog {
    Q_OBJECT
public:
    TSerialF(Database& db, Interaction& ui, QWidget* parent = nullptr);
    ~TSerialF() override;

    // Fills the grid from the item's serials (and one empty row). Throws DbError.
    void load(int goodsId);
    int goodsId() const { return goodsId_; }
    // Modal at the mouse position; the chosen serial's id (0 when cancelled or none).
    int run();
    // The id field: the serial of the selected row.
    int chosenSerialId() const;

    // OK: saves (errors shown) and closes.
    void accept() override;

private:
    void addEmptyRow();

    Database& db_;
    Interaction& ui_;
    std::unique_ptr<Ui::TSerialF> form_;
    int goodsId_ = 0;
};
