/*
 * Qt models that present one payroll year held in year_. The pay grid and the timesheet each have
 * twelve month rows, and the statistics grid has five rows. An edit goes through setData to
 * SetPayCell or SetDayCell, which may refuse it. An accepted edit then emits dataChanged for the
 * edited month's row and passes the 1-based month number to the optional edited callback. reset
 * and monthsChanged let the owner announce changes made to year_ from outside. TimesheetDelegate
 * paints each day cell in its legend code's colour, using the model's month length.
 */
#include "payroll/ui/payroll_models.h"

#include "db/value_helpers.h"
#include "payroll/texts.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>

namespace {

// The fill of a selected or focused cell, and the grid line drawn around every timesheet cell.
const QColor kSkyBlue(166, 202, 240);
const QColor kSilver(192, 192, 192);

} // namespace

// --- PayGridModel ---------------------------------------------------------------------

void PayGridModel::reset()
{
    // An empty begin and end still make attached views reread every cell after year_ has changed.
    beginResetModel();
    endResetModel();
}

void PayGridModel::monthsChanged(const QList<int>& months)
{
    // Months are 1-based, so month 3 refreshes row 2 across all columns.
    for (int m : months)
        emit dataChanged(index(m - 1, 0), index(m - 1, PayColumnCount - 1));
}

int PayGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 12;
}

int PayGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : PayColumnCount;
}

QVariant PayGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const PayMonth& m = year_.months[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A month without a row shows empty cells until something is typed into it.
        if (!m.stored && !m.edited)
            return QString();
        return m.value(index.column()).toText(2);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Computed columns get the button colour. Typed columns alternate white and table_,
        // starting with white for January in row 0.
        if (!IsTypedPayColumn(index.column()))
            return QApplication::palette().color(QPalette::Button);
        return index.row() % 2 == 0 ? QColor(Qt::white) : table_;
    default:
        return {};
    }
}

QVariant PayGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return PayText::PayColumns.value(section);
    return PayText::MonthNames().value(section);
}

Qt::ItemFlags PayGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only typed columns become editable, and only while editable is set.
    if (editable && IsTypedPayColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool PayGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !editable)
        return false;
    // SetPayCell takes the 1-based month. When it refuses the text, nothing is signalled and the
    // view keeps the old value.
    if (!SetPayCell(year_, index.row() + 1, index.column(), value.toString()))
        return false;
    monthsChanged({index.row() + 1});
    if (edited)
        edited({index.row() + 1});
    return true;
}

// --- TimesheetModel -------------------------------------------------------------------

void TimesheetModel::reset()
{
    beginResetModel();
    endResetModel();
}

void TimesheetModel::monthsChanged(const QList<int>& months)
{
    for (int m : months)
        emit dataChanged(index(m - 1, 0), index(m - 1, TabelFieldCount - 1));
}

int TimesheetModel::daysIn(int row) const
{
    // A year of 0 or less falls back to 2000, a leap year, so February then allows 29 days.
    return QDate(year_.year > 0 ? year_.year : 2000, row + 1, 1).daysInMonth();
}

int TimesheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 12;
}

int TimesheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TabelFieldCount;
}

QVariant TimesheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return year_.months[index.row()].tabel.value(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    return {};
}

QVariant TimesheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return PayText::MonthNames().value(section);
    // Columns 0 to 30 are headed "1" to "31"; the three total columns follow them.
    if (section < TabelDayCount)
        return QString::number(section + 1);
    if (section == TabelHoursField)
        return PayText::TotalHours;
    if (section == TabelNormField)
        return PayText::NormHours;
    return PayText::DaysPresent;
}

Qt::ItemFlags TimesheetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only day columns within the month can be edited. For a 30-day month, columns 30 to 33 stay
    // read-only, so the totals are never typed.
    if (editable && index.column() < daysIn(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TimesheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !editable)
        return false;
    // Both month and day are passed 1-based, so column 0 is day 1.
    if (!SetDayCell(year_, index.row() + 1, index.column() + 1, value.toString()))
        return false;
    monthsChanged({index.row() + 1});
    if (edited)
        edited({index.row() + 1});
    return true;
}

// --- TimesheetDelegate ----------------------------------------------------------------

QColor TimesheetDelegate::cellColour(const QString& text, int row, int column, int daysInMonth, const QColor& table)
{
    // Total columns and days past the month's end share the button colour, as do the non-editable
    // cells of the pay grid.
    if (column >= TabelDayCount || column >= daysInMonth)
        return QApplication::palette().color(QPalette::Button);
    const QString code = DayCellCode(text);
    if (code == QStringLiteral("В"))
        return QColor(255, 198, 179);
    if (code == QStringLiteral("О"))
        return QColor(152, 251, 152);
    if (code == QStringLiteral("О*"))
        return QColor(102, 255, 108);
    if (code == QStringLiteral("Б"))
        return QColor(230, 230, 250);
    if (code == QStringLiteral("К"))
        return QColor(221, 173, 175);
    // Months are numbered from 1: odd months white.
    return row % 2 == 0 ? QColor(Qt::white) : table;
}

void TimesheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Without a TimesheetModel, a 31-day month is assumed, so every day column is coloured.
    const auto* model = qobject_cast<const TimesheetModel*>(index.model());
    const QString text = index.data().toString();
    // Both selection and focus take the highlight, whatever the cell holds.
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const QColor back = selected ? kSkyBlue
                                 : cellColour(text, index.row(), index.column(), model ? model->daysIn(index.row()) : 31,
                                              tableColour);
    painter->save();
    painter->fillRect(option.rect, back);
    painter->setPen(kSilver);
    // The rectangle is shrunk by one pixel, so the right and bottom border lines stay inside the
    // cell.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->setPen(Qt::black);
    painter->drawText(option.rect.adjusted(3, 3, -1, -1), Qt::AlignCenter, text);
    painter->restore();
}

// --- StatGridModel --------------------------------------------------------------------

void StatGridModel::setSummary(const YearSummary& s)
{
    beginResetModel();
    summary_ = s;
    endResetModel();
}

int StatGridModel::rowCount(const QModelIndex& parent) const
{
    // Five rows (four quarters and the year) and four columns, matching StatRows and StatColumns.
    return parent.isValid() ? 0 : 5;
}

int StatGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant StatGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const StatRow& r = summary_.stats[index.row()];
    // The same order as StatColumns: accrued, tax, social fund plus pension, and insurance.
    const Amount values[] = {r.nachisleno, r.nalog, r.fsznPens, r.strahovka};
    // Two decimals, with thousands grouped for reading.
    return GroupThousands(values[index.column()].toPlainText(2));
}

QVariant StatGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? PayText::StatColumns.value(section) : PayText::StatRows.value(section);
}
