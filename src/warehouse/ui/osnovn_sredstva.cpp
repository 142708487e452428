/*
 * Shows the fixed assets in a read-only table of six text columns and the depreciation sum of one
 * tax-book quarter. FixedAssetModel only holds the rows; TOsnovnSredstva reads them from the
 * database in fill and replaces the whole list each time. fill stores the year and quarter, so the
 * "show all" check box and the export button act on the period last filled. run fills, shows the
 * dialog modally and returns the id of the current row.
 */
#include "warehouse/ui/osnovn_sredstva.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "ui_osnovn_sredstva.h"

#include <QHeaderView>

void FixedAssetModel::setRows(QList<FixedAssetRow> rows)
{
    // A model reset makes the attached view drop its selection and current index, so selectedId
    // gives 0 until a row is picked again.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int FixedAssetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int FixedAssetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant FixedAssetModel::data(const QModelIndex& index, int role) const
{
    // Only the display role carries data, so the cells get no alignment or tooltip.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size())
        return {};
    const FixedAssetRow& r = rows_[index.row()];
    switch (index.column()) {
    case 0: return QString::number(r.goodsId);
    case 1: return r.code;
    case 2: return r.name;
    case 3: return r.monthly;
    case 4: return r.putIntoService;
    case 5: return r.lastDate;
    }
    return {};
}

QVariant FixedAssetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return FixedAssetHeaders().value(section);
    return {};
}

TOsnovnSredstva::TOsnovnSredstva(Database& db, const Clock& serverClock, Interaction& ui, std::function<bool()> noVat,
                                 QWidget* parent)
    : QDialog(parent), db_(db), clock_(serverClock), ui_(ui), noVat_(std::move(noVat)),
      form_(std::make_unique<Ui::TOsnovnSredstva>()), model_(new FixedAssetModel(this))
{
    form_->setupUi(this);
    form_->list->setModel(model_);
    form_->list->setSelectionBehavior(QAbstractItemView::SelectRows);
    form_->list->setSelectionMode(QAbstractItemView::SingleSelection);
    form_->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form_->list->verticalHeader()->hide();
    form_->list->horizontalHeader()->setStretchLastSection(false);
    form_->list->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #87CEEB; selection-color: black; }"));
    // Refills with the stored period; the check box decides whether ReadFixedAssets gets every
    // asset or not.
    connect(form_->showAllCheck, &QCheckBox::toggled, this, [this] { fill(year_, quarter_); });
    connect(form_->okButton, &QPushButton::clicked, this, [this] {
        // OK with no current row does nothing, so the dialog stays open instead of returning 0.
        if (selectedId() != 0)
            accept();
    });
    connect(form_->list, &QTableView::doubleClicked, this, [this] {
        if (selectedId() != 0)
            accept();
    });
    connect(form_->excelButton, &QPushButton::clicked, this, [this] {
        if (exportList)
            exportList(year_, quarter_);
    });
}

TOsnovnSredstva::~TOsnovnSredstva() = default;

// The period is stored before any read, so a later toggle or export uses it even when this fill
// fails.
void TOsnovnSredstva::fill(int year, int quarterIndex)
{
    year_ = year;
    quarter_ = quarterIndex;
    // Checked on every fill, so setting exportList after construction still enables the button.
    form_->excelButton->setEnabled(bool(exportList));
    // A missing noVat callback counts as false.
    const bool noVat = noVat_ && noVat_();
    try {
        model_->setRows(ReadFixedAssets(db_, form_->showAllCheck->isChecked(), noVat, clock_.today()));
        form_->quarterSum->setText(GroupThousands(QuarterDepreciation(db_, year, quarterIndex, noVat).toPlainText()));
    } catch (const DbError& e) {
        // Either read can throw here; if the quarter sum fails after the list loaded, the list is
        // still emptied, and the sum label keeps its previous text.
        model_->setRows({});
        ui_.error(windowTitle(), e.text());
    }
    form_->list->resizeColumnsToContents();
    // Column 2 (the name) is set to stretch after the sizing to contents, so the name takes up the
    // spare width.
    form_->list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

std::optional<int> TOsnovnSredstva::run(int year, int quarterIndex)
{
    fill(year, quarterIndex);
    // Cancel or closing the window gives nullopt; OK and a double click accept only when a row was
    // current.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return selectedId();
}

int TOsnovnSredstva::selectedId() const
{
    const QModelIndex i = form_->list->currentIndex();
    // Returns 0 when there is no current index, or when it points past the rows.
    if (!i.isValid() || i.row() >= model_->rows().size())
        return 0;
    return model_->rows()[i.row()].assetId;
}
