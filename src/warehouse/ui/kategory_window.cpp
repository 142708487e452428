/*
 * One dialog both edits the category and warehouse lists and picks a target from them. The kind
 * box selects the list, and reload() refills the table from the database. Selecting a row copies
 * its id and name into the edit fields, and chosenId() reads the id from there. The edit buttons
 * run through a guard that reloads after a successful change, selects the previously chosen id
 * again and reports DbError. choose() disables those buttons and returns the picked id.
 */
#include "warehouse/ui/kategory_window.h"

#include "core/interaction.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "ui_kategory_window.h"
#include "warehouse/stock_texts.h"

#include <QHeaderView>
#include <QKeyEvent>

TSkladKategoryForm::TSkladKategoryForm(Database& db, const Session& session, Interaction& ui, QWidget* parent)
    : QDialog(parent), db_(db), session_(session), ui_(ui), form_(std::make_unique<Ui::TSkladKategoryForm>())
{
    form_->setupUi(this);
    // The item order fixes the index mapping used by kind() and setKind(): 0 means categories, 1
    // means warehouses.
    form_->kindBox->addItems({StockText::KindCategories, StockText::KindWarehouses});
    form_->list->setColumnCount(2);
    form_->list->setHorizontalHeaderLabels({StockText::ColumnId, StockText::ColumnName});
    form_->list->horizontalHeader()->setStretchLastSection(true);
    form_->list->verticalHeader()->hide();
    // Switching the list reloads it, which also empties the id and name fields.
    connect(form_->kindBox, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    connect(form_->list, &QTableWidget::currentCellChanged, this, [this](int row) { selectRow(row); });
    connect(form_->list, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    connect(form_->okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(form_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The guard reads the chosen id before the action because reload() clears idEdit. Afterwards,
    // the row with that id is selected again if it is still listed. An action that returns false
    // skips the reload, but the reselection loop still runs.
    auto guarded = [this](auto&& action) {
        try {
            const int id = chosenId();
            if (action())
                reload();
            for (int r = 0; r < form_->list->rowCount(); ++r)
                if (form_->list->item(r, 0)->text().toInt() == id)
                    form_->list->selectRow(r);
        } catch (const DbError& e) {
            ui_.error(StockText::ErrorCaption, e.text());
        }
    };
    connect(form_->applyButton, &QPushButton::clicked, this, [this, guarded] {
        // The typed name is trimmed before it is passed to the rename; the add button does the
        // same.
        guarded([this] { return RenameKategoryItem(db_, session_, ui_, kind(), chosenId(), form_->nameEdit->text().trimmed()); });
    });
    connect(form_->addButton, &QPushButton::clicked, this, [this, guarded] {
        guarded([this] { return AddKategoryItem(db_, session_, ui_, kind(), form_->nameEdit->text().trimmed()); });
    });
    connect(form_->deleteButton, &QPushButton::clicked, this, [this, guarded] {
        guarded([this] { return DeleteKategoryItem(db_, session_, ui_, kind(), chosenId()); });
    });
}

TSkladKategoryForm::~TSkladKategoryForm() = default;

KategoryKind TSkladKategoryForm::kind() const
{
    return form_->kindBox->currentIndex() == 1 ? KategoryKind::Warehouses : KategoryKind::Categories;
}

void TSkladKategoryForm::setKind(KategoryKind kind)
{
    form_->kindBox->setCurrentIndex(kind == KategoryKind::Warehouses ? 1 : 0);
    reload();
}

void TSkladKategoryForm::reload()
{
    QList<PickItem> items;
    try {
        // On DbError the message is shown and items stays empty, so the table is emptied rather
        // than left showing the old list.
        items = kind() == KategoryKind::Warehouses ? WarehousePickItems(db_) : CategoryPickItems(db_);
    } catch (const DbError& e) {
        ui_.error(StockText::ErrorCaption, e.text());
    }
    // Setting the row count to 0 first discards every old item before the table is resized for the
    // new list.
    form_->list->setRowCount(0);
    form_->list->setRowCount(int(items.size()));
    for (int r = 0; r < items.size(); ++r) {
        form_->list->setItem(r, 0, new QTableWidgetItem(QString::number(items.at(r).id)));
        form_->list->setItem(r, 1, new QTableWidgetItem(items.at(r).name));
    }
    form_->idEdit->clear();
    form_->nameEdit->clear();
}

void TSkladKategoryForm::selectRow(int row)
{
    // currentCellChanged reports -1 when there is no current cell; that case, and any row past the
    // end, is ignored.
    if (row < 0 || row >= form_->list->rowCount())
        return;
    form_->idEdit->setText(form_->list->item(row, 0)->text());
    form_->nameEdit->setText(form_->list->item(row, 1)->text());
}

int TSkladKategoryForm::chosenId() const
{
    // Empty or non-numeric text gives 0, the value treated everywhere as "nothing chosen".
    return form_->idEdit->text().toInt();
}

void TSkladKategoryForm::edit()
{
    picker_ = false;
    form_->applyButton->setEnabled(true);
    form_->addButton->setEnabled(true);
    form_->deleteButton->setEnabled(true);
    form_->kindBox->setEnabled(true);
    reload();
    exec();
}

int TSkladKategoryForm::choose(KategoryKind kind)
{
    picker_ = true;
    wanted_ = kind;
    form_->applyButton->setEnabled(false);
    form_->addButton->setEnabled(false);
    form_->deleteButton->setEnabled(false);
    // setKind also reloads, so the picker always opens on a fresh list of the requested kind.
    setKind(kind);
    if (exec() != QDialog::Accepted)
        return 0;
    // choose() leaves the kind box enabled, so the user can switch lists. A choice from the other
    // list is refused with a message and gives 0.
    if (this->kind() != wanted_) {
        ui_.information(StockText::MessageCaption, wanted_ == KategoryKind::Warehouses ? StockText::GroupIntoWarehouse
                                                                                      : StockText::WarehouseIntoGroup);
        return 0;
    }
    return chosenId();
}

void TSkladKategoryForm::accept()
{
    // In the picker, OK and double-click do nothing until a row with a nonzero id is chosen. The
    // editor closes regardless.
    if (picker_ && chosenId() == 0)
        return;
    QDialog::accept();
}
