/*
 * A dialog listing templates: ask() selects the first row, runs modally and returns the chosen row
 * index, accepted by OK or a double click.
 */
#include "documents/ui/templates_window.h"

#include "ui_templates_window.h"

TTemplatesForm::TTemplatesForm(QWidget* parent) : QDialog(parent), ui_(new Ui::TTemplatesForm)
{
    ui_->setupUi(this);
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TTemplatesForm::~TTemplatesForm() { delete ui_; }

int TTemplatesForm::current() const { return ui_->list->currentRow(); }

std::optional<int> TTemplatesForm::ask()
{
    ui_->list->setCurrentRow(0);
    // currentRow is -1 when the list is empty or nothing is selected, which also yields nullopt.
    if (exec() != QDialog::Accepted || current() < 0)
        return std::nullopt;
    return current();
}
