#pragma once

#include "shell/notes.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSet>
#include <QWidget>
#include <memory>

namespace Ui {
class NotesTab;
}

class Interaction;
class Settings;
class TForm1;
struct Session;

// The notes list: id, date, text, addressee, importance, author; every other row in the
// list colour of the options.
class NotesListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<NoteRow> rows);
    const QList<NoteRow>& rows() const { return rows_; }
    // -1 when the note is not listed.
    int rowOfId(int id) const;
    void setAlternateColour(const QColor& colour);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<NoteRow> rows_;
    QColor alternate_ = Qt::white;
};

// The tab "Заметки": the note being edited, its importance and addressee, and the list
// of the notes the user sees. With the main window given, it follows the tab's
// activation, fills the status bar and comes forward for very important notes.
class NotesTab : public QWidget {
    Q_OBJECT
public:
    NotesTab(Settings& settings, Session& session, Interaction& ui, TForm1* main = nullptr, QWidget* parent = nullptr);
    ~NotesTab() override;

    // After each log-in: the addressees, the list, and the very important notes told.
    void afterLogin();
    // The tab came forward: the next save writes a new note.
    void activate();
    // Fills the list again, keeping the selected note when it is still there.
    void refresh();
    // "Сохранить" while the tab is active.
    void saveNote();
    // "Удалить/Закрыть".
    void deleteOrClose();
    // The "Заметка для:" list: everybody, then the users (the dismissed ones too when
    // the options say so).
    void fillAddressees();

    // The note being edited; 0 = a new one.
    int noteId() const { return noteId_; }
    NotesListModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteSelected();
    void selectAddressee(int userId, const QString& name);
    void selectNote(int id);
    void clearEditor();
    void updateLength();
    void updateListColour();
    bool isActiveTab() const;

    std::unique_ptr<Ui::NotesTab> ui_;
    Settings& settings_;
    Session& session_;
    Interaction& interaction_;
    TForm1* main_ = nullptr;
    NotesListModel* model_ = nullptr;
    QSet<int> announced_;
    int noteId_ = 0;
    int listener_ = 0;
    bool loading_ = false;
};
