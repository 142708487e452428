/*
 * Shows the retail price register for the waybill open in the editor. The model stores string rows
 * whose first entry is the caption row, not shown as data, so view row n is stored row n + 1. The
 * tab builds the rows from the editor's line cells through FillRetailPriceRegister and sets a
 * caption with the waybill number and date. Users may edit cells in place: sort reorders the
 * stored rows and keeps those edits, while refresh rebuilds everything from the editor and
 * discards them.
 */
#include "warehouse/ui/retail_register_tab.h"

#include "ui_retail_register_tab.h"
#include "warehouse/retail_register.h"
#include "warehouse/ui/waybill_entry_tab.h"
#include "warehouse/waybill_lines_model.h"

#include <QHeaderView>

void RetailRegisterModel::setRows(QList<QStringList> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int RetailRegisterModel::rowCount(const QModelIndex& parent) const
{
    // The caption row is not counted, e.g. five stored rows give four view rows; an empty list or
    // one that holds only the caption gives none.
    return parent.isValid() || rows_.isEmpty() ? 0 : int(rows_.size()) - 1;
}

int RetailRegisterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RrcColumnCount;
}

QVariant RetailRegisterModel::data(const QModelIndex& index, int role) const
{
    // The + 1 skips the caption row, so the bound is checked against the stored index.
    if (!index.isValid() || index.row() + 1 >= rows_.size())
        return {};
    // value() gives an empty string for a column past the end of a short row.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return rows_.at(index.row() + 1).value(index.column());
    // Every column other than name, serial and waybill is right-aligned as a number.
    if (role == Qt::TextAlignmentRole && index.column() != RrcName && index.column() != RrcSerial
        && index.column() != RrcWaybill)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool RetailRegisterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() + 1 >= rows_.size())
        return false;
    rows_[index.row() + 1][index.column()] = value.toString();
    // Only the one cell is signalled; nothing is written back to the editor.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags RetailRegisterModel::flags(const QModelIndex& index) const
{
    // Every cell is editable, including the number column.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant RetailRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return RetailRegisterCaptions().value(section);
    // Vertical headers fall back to the default, though the view hides them.
    return QAbstractTableModel::headerData(section, orientation, role);
}

RetailRegisterTab::RetailRegisterTab(WaybillEntryTab* editor, std::function<bool()> noVat, QWidget* parent)
    : QWidget(parent), editor_(editor), noVat_(std::move(noVat)), form_(std::make_unique<Ui::RetailRegisterTab>()),
      model_(new RetailRegisterModel(this))
{
    form_->setupUi(this);
    form_->grid->setModel(model_);
    form_->grid->verticalHeader()->hide();
    // Row height is the font height plus 6 pixels.
    form_->grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    form_->grid->horizontalHeader()->setDefaultSectionSize(84);
    form_->grid->setColumnWidth(RrcNumber, 36);
    form_->grid->setColumnWidth(RrcName, 300);
    form_->grid->setColumnWidth(RrcSerial, 110);
    form_->grid->setColumnWidth(RrcWaybill, 100);
    connect(form_->printButton, &QPushButton::clicked, this, [this] {
        if (print)
            print();
    });
    // The grid is filled once on construction; later changes to the editor show up only after
    // refresh.
    refresh();
}

RetailRegisterTab::~RetailRegisterTab() = default;

QTableView* RetailRegisterTab::view() const
{
    return form_->grid;
}

QString RetailRegisterTab::waybillNumber() const
{
    // Without an editor the number is empty and the date invalid, so the caption stays blank.
    return editor_ ? editor_->waybillNumber() : QString();
}

QDate RetailRegisterTab::waybillDate() const
{
    return editor_ ? editor_->waybillDate() : QDate();
}

void RetailRegisterTab::refresh()
{
    // With no editor, FillRetailPriceRegister gets an empty list.
    const QList<QStringList> editorRows = editor_ ? editor_->model()->rowsCells() : QList<QStringList>();
    model_->setRows(FillRetailPriceRegister(editorRows, waybillNumber(), noVat_ && noVat_()));
    const QString number = waybillNumber();
    // No caption is shown until the waybill has a number.
    form_->captionLabel->setText(number.isEmpty() ? QString()
                                                  : QStringLiteral("Накладная № %1 от %2")
                                                        .arg(number, waybillDate().toString(QStringLiteral("dd.MM.yyyy"))));
}

void RetailRegisterTab::sort()
{
    // The full stored list, caption row included, is handed to SortRetailRegister, and the current
    // cell edits go with it.
    QList<QStringList> rows = model_->rows();
    SortRetailRegister(rows);
    model_->setRows(std::move(rows));
}
