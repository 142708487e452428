/*
 * Backs the price-tag preparation list as a Qt table model. setRows replaces all rows with a full
 * model reset. countChanged edits the count of the chosen row from the quantity field. data and
 * headerData show the rows using the texts from PriceTagText. The print check counts tags only
 * when the copies option is on.
 */
#include "sales/price_tag_list.h"

#include "core/interaction.h"
#include "db/value_helpers.h"
#include "sales/price_tag_texts.h"

void PriceTagListModel::setRows(QList<PriceTagRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

PriceTagListModel::CountChange PriceTagListModel::countChanged(int selected, const QString& text, Interaction& ui)
{
    CountChange c;
    c.fieldText = text;
    // An index of -1 or one past the end gets only the notice. The returned change keeps the typed
    // text, and applied stays false.
    if (selected < 0 || selected >= rows_.size()) {
        ui.notify(PriceTagText::InfoTitle, PriceTagText::ChooseGoodsFirst);
        return c;
    }
    // A text that reads as 0 is replaced, so "0" becomes "1" and this field never stores a zero
    // count. Any other text is stored exactly as typed.
    if (ParseInteger(text) == 0) {
        c.fieldText = QStringLiteral("1");
        c.selectText = true;
    }
    rows_[selected].count = c.fieldText;
    c.applied = true;
    // Only the count cell of the edited row is reported as changed.
    const QModelIndex i = index(selected, TagColumnCount);
    emit dataChanged(i, i);
    return c;
}

int PriceTagListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int PriceTagListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TagColumnTotal;
}

QVariant PriceTagListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const PriceTagRow& r = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case TagColumnId: return QString::number(r.id);
        case TagColumnName: return r.name;
        case TagColumnCount: return r.count;
        case TagColumnPrice: return r.price.toText(2);
        case TagColumnWaybill: {
            // The stored waybill has a carriage return before its date line. It becomes a space,
            // and simplified() folds the double space, so the cell shows "number от dd.MM.yyyy" on
            // one line.
            QString w = r.waybill;
            w.replace(u'\r', u' ');
            return w.simplified();
        }
        default: return {};
        }
    }
    // Id, count and price are right-aligned. Name and waybill keep the view's default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != TagColumnName && index.column() != TagColumnWaybill)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant PriceTagListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < TagColumnTotal)
        return PriceTagText::Columns[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ConfirmListPrint(Interaction& ui, const QList<PriceTagRow>& rows, bool copies)
{
    // Without copies, each row makes one tag and nothing is asked. With copies, the summed counts
    // of the rows go to the paper question.
    return !copies || ConfirmTagCount(ui, TagTotal(rows, true));
}
