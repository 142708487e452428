/*
 * Shows tag rows in a `PriceTagListModel` and lets the user set the count of the current row.
 * Moving the current row copies its id into the hidden id field and its count into the count
 * field. Each count change, whether typed or set by the code, goes through `countEdited` to the
 * model's `countChanged`, which returns the text the field should show and whether to select it.
 * Print hides the window first, then passes all rows to the `print` callback.
 */
#include "sales/ui/print_ceni.h"

#include "sales/price_tag_list.h"
#include "ui_print_ceni.h"

#include <QHeaderView>

TPrintCeni::TPrintCeni(Interaction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), form_(std::make_unique<Ui::TPrintCeni>()), model_(new PriceTagListModel(this))
{
    form_->setupUi(this);
    setWindowModality(Qt::WindowModal);
    form_->idEdit->hide();
    form_->list->setModel(model_);
    form_->list->verticalHeader()->hide();
    // Rows are six pixels taller than the font height.
    form_->list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    form_->list->setColumnWidth(TagColumnId, 60);
    form_->list->setColumnWidth(TagColumnName, 330);
    form_->list->setColumnWidth(TagColumnCount, 90);
    form_->list->setColumnWidth(TagColumnPrice, 80);
    form_->list->horizontalHeader()->setStretchLastSection(true);
    // An invalid current index, for example after the model is emptied, leaves the fields as they
    // are.
    connect(form_->list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid())
            return;
        // The view has no sorting proxy, so a view row number indexes the model's rows directly.
        const PriceTagRow& r = model_->rows().at(current.row());
        form_->idEdit->setText(QString::number(r.id));
        // Going through `setCount` sends the row's own count to the model, as if it had been
        // typed.
        setCount(r.count);
    });
    connect(form_->KolEdit, &QLineEdit::textEdited, this, &TPrintCeni::countEdited);
    // The button and a double click both set the current row's count to one.
    connect(form_->oneButton, &QPushButton::clicked, this, [this] { setCount(QStringLiteral("1")); });
    connect(form_->list, &QTableView::doubleClicked, this, [this] { setCount(QStringLiteral("1")); });
    connect(form_->printButton, &QPushButton::clicked, this, [this] {
        hide();
        if (print)
            print(model_->rows());
    });
}

TPrintCeni::~TPrintCeni() = default;

void TPrintCeni::showRows(QList<PriceTagRow> rows)
{
    // The old rows and fields are dropped before the new rows come, so nothing from the previous
    // list stays selected or shown.
    model_->setRows({});
    form_->idEdit->clear();
    form_->KolEdit->clear();
    model_->setRows(std::move(rows));
    show();
    raise();
    activateWindow();
}

int TPrintCeni::selectedRow() const
{
    const QModelIndex i = form_->list->selectionModel()->currentIndex();
    // -1 when there is no current row; that value is passed on to `countChanged` unchanged.
    return i.isValid() ? i.row() : -1;
}

void TPrintCeni::selectRow(int row)
{
    form_->list->selectRow(row);
    // The current index is set along with the selection, because `selectedRow` reads the current
    // index.
    form_->list->setCurrentIndex(model_->index(row, 0));
}

// The field set by the program counts as changed, as typing does.
void TPrintCeni::setCount(const QString& text)
{
    form_->KolEdit->setText(text);
    countEdited(text);
}

void TPrintCeni::countEdited(const QString& text)
{
    // A call made while another one is running returns at once. This keeps the code's own
    // `setText` below from being treated as a new edit.
    if (setting_)
        return;
    setting_ = true;
    const PriceTagListModel::CountChange c = model_->countChanged(selectedRow(), text, ui_);
    // The field is rewritten only when the model's text differs, since `setText` moves the cursor
    // to the end.
    if (c.fieldText != form_->KolEdit->text())
        form_->KolEdit->setText(c.fieldText);
    if (c.selectText)
        form_->KolEdit->selectAll();
    setting_ = false;
}
