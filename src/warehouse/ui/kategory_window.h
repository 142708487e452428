#pragma once

#include "warehouse/categories.h"

#include <QDialog>
#include <memory>

class Database;
class Interaction;
struct Session;
namespace Ui {
class TSkladKategoryForm;
}

// "Категории (группы) товара / Склады": the editor of both lists, and the picker of a
// target for moves and groups (the picker only chooses).
class TSkladKategoryForm : public QDialog {
    Q_OBJECT
public:
    TSkladKategoryForm(Database& db, const Session& session, Interaction& ui, QWidget* parent = nullptr);
    ~TSkladKategoryForm() override;

    // The editor, modal.
    void edit();
    // Shows `kind` for a choice; the chosen id, or 0 when cancelled or the other kind
    // was chosen (the refusal is shown).
    int choose(KategoryKind kind);

    KategoryKind kind() const;
    void setKind(KategoryKind kind);
    void reload();
    // OK: in the picker only with a row chosen.
    void accept() override;

private:
    void selectRow(int row);
    int chosenId() const;

    Database& db_;
    const Session& session_;
    Interaction& ui_;
    std::unique_ptr<Ui::TSkladKategoryForm> form_;
    bool picker_ = false;
    KategoryKind wanted_ = KategoryKind::Categories;
};
