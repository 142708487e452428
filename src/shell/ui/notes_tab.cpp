/*
 * Notes tab: a list model of note rows and a widget that edits one note at a time, tracked by
 * noteId_ (0 for a new note). Selecting a list row loads that note from the database into the
 * editor; saving sends the editor's text, status and addressee, then refreshes the list and
 * reselects the saved note. The loading_ flag is raised around programmatic changes to the list so
 * that noteSelected does not reload the editor partway through. Database errors are reported
 * through the interaction object and leave the view unchanged.
 */
#include "shell/ui/notes_tab.h"

#include "ui_notes_tab.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "db/value_helpers.h"
#include "shell/commands.h"
#include "shell/notes_texts.h"
#include "shell/settings.h"
#include "shell/ui/main_window.h"

#include <QScopedValueRollback>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTabWidget>

namespace {

// Column order of the list; ColumnCount is the number of columns.
enum Column { ColId, ColDate, ColText, ColFor, ColStatus, ColAuthor, ColumnCount };

} // namespace

// --- NotesListModel ------------------------------------------------------------------

void NotesListModel::setRows(QList<NoteRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int NotesListModel::rowOfId(int id) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return int(i);
    return -1;
}

void NotesListModel::setAlternateColour(const QColor& colour)
{
    alternate_ = colour;
    // Only the background role is marked changed, across every cell; with no rows there is nothing
    // to repaint.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

int NotesListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int NotesListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NotesListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const NoteRow& r = rows_[index.row()];
    if (role == Qt::BackgroundRole)
        return index.row() % 2 == 0 ? QColor(Qt::white) : alternate_;
    if (role == Qt::ToolTipRole && index.column() == ColText)
        return r.text;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColId:
        return r.id;
    case ColDate:
        return r.date;
    case ColText:
        // One line in the list; the whole text is in the editor and the tool tip.
        return QString(r.text).replace(u'\n', u' ');
    case ColFor:
        return r.forUserName;
    case ColStatus:
        return r.statusName;
    case ColAuthor:
        return r.author;
    default:
        return {};
    }
}

QVariant NotesListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections outside NotesText::Columns fall back to the base header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < NotesText::Columns.size())
        return NotesText::Columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// --- NotesTab ------------------------------------------------------------------------

NotesTab::NotesTab(Settings& settings, Session& session, Interaction& ui, TForm1* main, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::NotesTab>()), settings_(settings), session_(session),
      interaction_(ui), main_(main)
{
    ui_->setupUi(this);
    ui_->noteStatus->addItems(NotesText::StatusNames);
    // The status combo's index is stored as the note status; NoteForInfo is the default for a new
    // note.
    ui_->noteStatus->setCurrentIndex(NoteForInfo);
    ui_->noteFor->addItem(NotesText::EverybodyItem);

    model_ = new NotesListModel(this);
    ui_->notesList->setModel(model_);
    ui_->notesList->verticalHeader()->hide();
    ui_->notesList->verticalHeader()->setDefaultSectionSize(ui_->notesList->fontMetrics().height() + 6);
    QHeaderView* header = ui_->notesList->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The text column takes the spare width, and the user can drag the other columns from their
    // set widths.
    header->setSectionResizeMode(ColText, QHeaderView::Stretch);
    ui_->notesList->setColumnWidth(ColId, 50);
    ui_->notesList->setColumnWidth(ColDate, 90);
    ui_->notesList->setColumnWidth(ColFor, 160);
    ui_->notesList->setColumnWidth(ColStatus, 110);
    ui_->notesList->setColumnWidth(ColAuthor, 160);
    // Clicks on empty space below the rows arrive at the viewport, not the table.
    ui_->notesList->viewport()->installEventFilter(this);
    updateListColour();
    updateLength();

    connect(ui_->notesList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &NotesTab::noteSelected);
    connect(ui_->showClosed, &QCheckBox::clicked, this, &NotesTab::refresh);
    connect(ui_->deleteButton, &QPushButton::clicked, this, &NotesTab::deleteOrClose);
    connect(ui_->noteText, &QPlainTextEdit::textChanged, this, &NotesTab::updateLength);
    // A change to the list colour or to the dismissed-users option updates the tab; the
    // subscription id is kept so the destructor can unsubscribe.
    listener_ = settings_.subscribe([this](SettingKey key) {
        if (key == SettingKey::ListColour)
            updateListColour();
        else if (key == SettingKey::ShowDismissedUsers)
            fillAddressees();
    });
    if (main_)
        connect(main_, &TForm1::tabActivated, this, [this](int tab) {
            if (tab == TabNotes)
                activate();
        });
}

NotesTab::~NotesTab()
{
    // Unsubscribing stops the settings from calling back into a destroyed tab.
    settings_.unsubscribe(listener_);
}

bool NotesTab::isActiveTab() const
{
    return main_ && main_->activeTab() == TabNotes;
}

void NotesTab::afterLogin()
{
    // Told at this log-in or not: the shell opens the warehouse tab only when not.
    session_.VeryImportantShown = false;
    fillAddressees();
    clearEditor();
    refresh();
}

void NotesTab::activate()
{
    // The editor text stays while noteId_ is dropped, so the next save creates a new note from
    // that text.
    noteId_ = 0;
    refresh();
}

void NotesTab::fillAddressees()
{
    Database* db = session_.DbConnection;
    if (!db)
        return;
    QList<PickItem> users;
    try {
        users = UserPickItems(*db, settings_.boolValue(SettingKey::ShowDismissedUsers));
    } catch (const DbError& e) {
        interaction_.error(NotesText::ErrorCaption, e.text());
        return;
    }
    QScopedValueRollback<bool> g(loading_, true);
    const QString current = ui_->noteFor->currentText();
    ui_->noteFor->clear();
    ui_->noteFor->addItem(NotesText::EverybodyItem);
    for (const PickItem& u : users)
        ui_->noteFor->addItem(PickListItem(u.id, u.name));
    // The previous addressee is restored by its exact item text; if it has gone, for example a
    // dismissed user now hidden, the choice falls back to everybody at index 0.
    const int again = ui_->noteFor->findText(current);
    ui_->noteFor->setCurrentIndex(again >= 0 ? again : 0);
}

void NotesTab::refresh()
{
    Database* db = session_.DbConnection;
    if (!db || !session_.loggedIn())
        return;
    QList<NoteRow> rows;
    try {
        rows = RefreshNotes(*db, session_.CurrentUserId, ui_->showClosed->isChecked());
    } catch (const DbError& e) {
        interaction_.error(NotesText::ErrorCaption, e.text());
        return;
    }
    // Counted before the rows are moved into the model.
    const int count = VeryImportantCount(rows, session_.CurrentUserId);
    {
        // The model reset and the reselection change the selection; loading_ keeps noteSelected
        // from reloading the editor, so unsaved edits survive a refresh.
        QScopedValueRollback<bool> g(loading_, true);
        model_->setRows(std::move(rows));
        // Keep the note being edited selected when it is still listed.
        const int row = model_->rowOfId(noteId_);
        if (row >= 0)
            ui_->notesList->selectRow(row);
    }
    // The status bar belongs to the active tab, so the panels are written only while this tab is
    // active.
    if (isActiveTab()) {
        main_->setStatusPanel(0, NotesText::RecordCount(model_->rowCount()));
        main_->setStatusPanel(1, QString());
        main_->setStatusPanel(2, QString());
    }
    // Switching to the notes tab emits tabActivated when the index actually changes, which runs
    // activate and another refresh.
    if (AnnounceVeryImportantNotes(session_, announced_, count, interaction_) && main_)
        main_->tabs()->setCurrentIndex(TabNotes);
}

void NotesTab::selectNote(int id)
{
    const int row = model_->rowOfId(id);
    if (row < 0)
        return;
    ui_->notesList->selectRow(row);
    ui_->notesList->scrollTo(model_->index(row, 0));
}

void NotesTab::noteSelected()
{
    // Ignored during programmatic changes here and while the session's loading flag is set.
    if (loading_ || session_.LoadingFlag)
        return;
    const QModelIndexList selected = ui_->notesList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    if (row < 0 || row >= model_->rowCount())
        return;
    Database* db = session_.DbConnection;
    if (!db)
        return;
    QScopedValueRollback<bool> g(loading_, true);
    noteId_ = model_->rows().at(row).id;
    std::optional<NoteRecord> note;
    try {
        note = LoadNote(*db, noteId_);
    } catch (const DbError& e) {
        interaction_.error(NotesText::ErrorCaption, e.text());
        return;
    }
    if (!note)
        return;
    // An out-of-range stored status falls back to NoteForInfo instead of leaving the combo's
    // previous value.
    ui_->noteStatus->setCurrentIndex(note->status >= 0 && note->status < ui_->noteStatus->count() ? note->status : NoteForInfo);
    ui_->noteText->setPlainText(note->text);
    selectAddressee(note->forUser, note->forUserName);
}

void NotesTab::selectAddressee(int userId, const QString& name)
{
    for (int i = 0; i < ui_->noteFor->count(); ++i) {
        // Items are matched on the id part of their text, so user 12 matches the item that
        // PickListItem(12, name) built.
        if (PickListId(ui_->noteFor->itemText(i)) == QString::number(userId)) {
            ui_->noteFor->setCurrentIndex(i);
            return;
        }
    }
    // A dismissed or deleted addressee: kept as an item of its own so that saving the
    // note does not hand it to whoever happened to be selected.
    ui_->noteFor->addItem(PickListItem(userId, name.isEmpty() ? NotesText::UnknownUser : name));
    ui_->noteFor->setCurrentIndex(ui_->noteFor->count() - 1);
}

void NotesTab::clearEditor()
{
    QScopedValueRollback<bool> g(loading_, true);
    noteId_ = 0;
    ui_->notesList->clearSelection();
    ui_->noteText->clear();
    ui_->noteStatus->setCurrentIndex(NoteForInfo);
    ui_->noteFor->setCurrentIndex(0);
}

void NotesTab::saveNote()
{
    Database* db = session_.DbConnection;
    if (!db || !session_.loggedIn())
        return;
    NoteInput note;
    note.id = noteId_;
    note.forUser = int(ParseInteger(PickListId(ui_->noteFor->currentText())));
    note.text = ui_->noteText->toPlainText();
    note.status = ui_->noteStatus->currentIndex();
    // SaveNote returns the saved id, or nothing when it did not save; in that case the editor is
    // left as it is.
    const std::optional<int> saved = SaveNote(*db, session_, interaction_, QDate::currentDate(), note);
    if (!saved)
        return;
    noteId_ = *saved;
    refresh();
    // refresh has already selected the saved note under loading_; this call scrolls it into view.
    selectNote(*saved);
}

void NotesTab::deleteOrClose()
{
    Database* db = session_.DbConnection;
    if (!db || !session_.loggedIn())
        return;
    const NoteRemoval done = DeleteOrCloseNote(*db, session_, interaction_, noteId_);
    if (done == NoteRemoval::Deleted || done == NoteRemoval::Closed)
        clearEditor(); // the next save writes a new note rather than reviving this one
    refresh();
}

void NotesTab::updateLength()
{
    // Counted in code points, so a character outside the Basic Multilingual Plane counts once, not
    // as two UTF-16 units.
    const int length = int(ui_->noteText->toPlainText().toUcs4().size());
    ui_->noteLength->setText(QStringLiteral("%1 / %2").arg(length).arg(NoteTextLimit));
    // Over the limit the counter turns red; otherwise an empty style sheet restores the default
    // look.
    ui_->noteLength->setStyleSheet(length > NoteTextLimit ? QStringLiteral("color: #c00000;") : QString());
}

void NotesTab::updateListColour()
{
    // A negative result from BgrHexToRgb means there is no usable colour, so white is used.
    const int rgb = BgrHexToRgb(settings_.colour(SettingKey::ListColour));
    model_->setAlternateColour(rgb < 0 ? QColor(Qt::white) : QColor::fromRgb(QRgb(rgb)));
}

bool NotesTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->notesList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* click = static_cast<QMouseEvent*>(event);
        // A press on empty space clears the selection and makes the next save a new note; loading_
        // stops noteSelected from running, and the event still passes on.
        if (!ui_->notesList->indexAt(click->position().toPoint()).isValid()) {
            QScopedValueRollback<bool> g(loading_, true);
            ui_->notesList->clearSelection();
            noteId_ = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}
