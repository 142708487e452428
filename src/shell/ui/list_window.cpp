/*
 * Backs a dialog's table with a text-only model whose rows are padded or cut to the column count,
 * and sends a chosen row to the action registered for the dialog's current mode. The dialog wires
 * its table so that moving the current row copies that row's first cell into the panel edit, while
 * a double click or Return/Enter calls chooseRow. Columns can be replaced at any time, and
 * existing rows are resized to match so that data() can index any column.
 */
#include "shell/ui/list_window.h"

#include "shell/texts.h"
#include "ui_list_window.h"

#include <QHeaderView>
#include <QKeyEvent>

void ListWindowModel::setColumns(const QStringList& captions)
{
    beginResetModel();
    columns_ = captions;
    // Each stored row is resized to the new width, so data() never reads past a row's end; going
    // from 3 columns to 2 drops each row's third cell.
    for (QStringList& r : rows_)
        r.resize(columns_.size());
    endResetModel();
}

void ListWindowModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ListWindowModel::append(const QStringList& cells)
{
    QStringList r = cells;
    // Short input is padded with empty strings and long input is cut, so two cells under three
    // columns are stored as three.
    r.resize(columns_.size());
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    rows_.append(r);
    endInsertRows();
}

int ListWindowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ListWindowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ListWindowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // The tool tip shows the same text as the cell, so a cut-off cell can be read in full.
    return rows_.at(index.row()).at(index.column());
}

QVariant ListWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
        return columns_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

TFSpis::TFSpis(QWidget* parent) : QDialog(parent), ui_(new Ui::TFSpis), model_(new ListWindowModel(this))
{
    ui_->setupUi(this);
    model_->setColumns(ShellText::ListColumns);
    ui_->listView->setModel(model_);
    ui_->listView->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    ui_->listView->installEventFilter(this);
    connect(ui_->listView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // value(0) yields an empty string instead of failing when the model has no
                // columns.
                if (current.isValid())
                    ui_->panelEdit->setText(model_->row(current.row()).value(0));
            });
    connect(ui_->listView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { chooseRow(index.row()); });
}

TFSpis::~TFSpis()
{
    delete ui_;
}

void TFSpis::clear()
{
    model_->clear();
    ui_->panelEdit->clear();
    mode_.clear();
}

void TFSpis::setColumns(const QStringList& captions)
{
    model_->setColumns(captions);
}

QStringList TFSpis::columns() const
{
    return model_->columns();
}

void TFSpis::setMode(const QString& mode)
{
    mode_ = mode;
}

void TFSpis::setModeAction(const QString& mode, ChooseAction action)
{
    actions_.insert(mode, std::move(action));
}

void TFSpis::setPanelText(const QString& text)
{
    ui_->panelEdit->setText(text);
}

QString TFSpis::panelText() const
{
    return ui_->panelEdit->text();
}

void TFSpis::addRow(const QStringList& cells)
{
    model_->append(cells);
}

int TFSpis::rowCount() const
{
    return model_->rowCount();
}

QStringList TFSpis::row(int r) const
{
    return model_->row(r);
}

QString TFSpis::cell(int r, int column) const
{
    return model_->row(r).value(column);
}

int TFSpis::selectedRow() const
{
    const QModelIndex current = ui_->listView->selectionModel()->currentIndex();
    // A current index can remain on a row after the selection is cleared, so the row must also be
    // selected to count.
    return current.isValid() && ui_->listView->selectionModel()->isRowSelected(current.row()) ? current.row() : -1;
}

void TFSpis::selectRow(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    ui_->listView->selectionModel()->setCurrentIndex(model_->index(r, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_->listView->scrollTo(model_->index(r, 0));
}

void TFSpis::chooseRow(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    const auto action = actions_.constFind(mode_);
    // With no action for the mode, or an empty function stored for it, choosing does nothing.
    if (action == actions_.constEnd() || !*action)
        return;
    // The action may refill this list: hand it a copy of the callable.
    const ChooseAction run = *action;
    run(*this, r);
}

void TFSpis::fitColumns()
{
    // The last column stretches to the window's edge.
    for (int c = 0; c + 1 < model_->columnCount(); ++c)
        ui_->listView->resizeColumnToContents(c);
}

void TFSpis::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitColumns();
}

QTableView* TFSpis::view() const
{
    return ui_->listView;
}

bool TFSpis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->listView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return or Enter chooses the selected row or passes -1, which chooseRow ignores; the
            // key is consumed either way, so the table never handles it.
            chooseRow(selectedRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
