/*
 * Edits the serial numbers of one goods item in a grid of id, serial, comment and status. load
 * reads the serials and adds one blank row, and typing a serial into the last row adds a new blank
 * row. The id of the current row is mirrored into the id field, which run returns on OK. accept
 * gathers every grid row and saves them under the goods id that load stored.
 */
#include "warehouse/ui/serial_window.h"

#include "core/interaction.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "ui_serial_window.h"
#include "warehouse/serial_numbers.h"
#include "warehouse/stock_texts.h"

#include <QCursor>
#include <QHeaderView>

TSerialF::TSerialF(Database& db, Interaction& ui, QWidget* parent)
    : QDialog(parent), db_(db), ui_(ui), form_(std::make_unique<Ui::TSerialF>())
{
    form_->setupUi(this);
    form_->grid->setColumnCount(4);
    form_->grid->setHorizontalHeaderLabels(
        {StockText::ColumnId, StockText::ColumnSerial, StockText::ColumnComment, StockText::ColumnStatus});
    form_->grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    form_->grid->verticalHeader()->hide();
    // The first argument is the new current row; -1 (no current cell) clears the id field.
    connect(form_->grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem* id = row >= 0 ? form_->grid->item(row, 0) : nullptr;
        form_->idEdit->setText(id ? id->text() : QString());
    });
    connect(form_->grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        const int last = form_->grid->rowCount() - 1;
        const QTableWidgetItem* ser = form_->grid->item(last, 1);
        // A new row is added only for a non-blank serial in the last row, so editing earlier rows
        // or the comment column adds nothing.
        if (row == last && column == 1 && ser && !ser->text().trimmed().isEmpty())
            addEmptyRow();
    });
    connect(form_->okButton, &QPushButton::clicked, this, &TSerialF::accept);
    connect(form_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TSerialF::~TSerialF() = default;

void TSerialF::addEmptyRow()
{
    // Signals are blocked so inserting the new items does not fire cellChanged and add more rows.
    const QSignalBlocker block(form_->grid);
    const int row = form_->grid->rowCount();
    form_->grid->insertRow(row);
    auto* id = new QTableWidgetItem();
    // New rows have an empty id, which accept reads as 0.
    id->setFlags(id->flags() & ~Qt::ItemIsEditable); // ids are the database's
    form_->grid->setItem(row, 0, id);
    for (int c = 1; c < 4; ++c)
        form_->grid->setItem(row, c, new QTableWidgetItem());
}

void TSerialF::load(int goodsId)
{
    // Read before anything changes, so if LoadSerials throws, the grid and goodsId_ keep the
    // previous item.
    const QList<SerialRow> rows = LoadSerials(db_, goodsId);
    goodsId_ = goodsId;
    {
        const QSignalBlocker block(form_->grid);
        form_->grid->setRowCount(0);
    }
    for (const SerialRow& r : rows) {
        addEmptyRow();
        const int row = form_->grid->rowCount() - 1;
        // Blocked while filling, so setting the serial of the row just added (the last row) does
        // not add a blank row.
        const QSignalBlocker block(form_->grid);
        form_->grid->item(row, 0)->setText(QString::number(r.id));
        form_->grid->item(row, 1)->setText(r.ser);
        form_->grid->item(row, 2)->setText(r.dopinf);
        form_->grid->item(row, 3)->setText(QString::number(r.status));
    }
    // The trailing blank row lets the user type a new serial.
    addEmptyRow();
    form_->idEdit->clear();
}

int TSerialF::chosenSerialId() const
{
    // An empty or non-numeric id gives 0.
    return form_->idEdit->text().toInt();
}

int TSerialF::run()
{
    // The dialog's top-left corner goes to the mouse position.
    move(QCursor::pos());
    return exec() == QDialog::Accepted ? chosenSerialId() : 0;
}

void TSerialF::accept()
{
    QList<SerialRow> rows;
    // Every row is collected, the trailing blank one too; a missing item reads as empty text.
    for (int r = 0; r < form_->grid->rowCount(); ++r) {
        auto text = [&](int c) { return form_->grid->item(r, c) ? form_->grid->item(r, c)->text() : QString(); };
        rows.append({text(0).toInt(), text(1), text(2), int(ParseInteger(text(3)))});
    }
    try {
        SaveSerials(db_, goodsId_, rows);
    } catch (const DbError& e) {
        ui_.error(StockText::ErrorCaption, e.text());
        // On a failed save the error is shown and the dialog stays open with the edits.
        return;
    }
    QDialog::accept();
}
