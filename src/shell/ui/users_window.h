#pragma once

#include "shell/users.h"

#include <QDialog>
#include <functional>
#include <optional>

class Database;
class Interaction;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TorvShell;
class UsersListModel;
struct Session;

namespace Ui {
class TUsersForm;
}

// "Пользователи / Сотрудники": the list of users and the form an administrator keeps
// them in; also the modal user picker of other windows. The window only gathers the
// form and shows what UsersEditor decided.
class TUsersForm : public QDialog {
    Q_OBJECT
public:
    TUsersForm(Database& db, const Session& session, Interaction& ui, QWidget* parent = nullptr);
    ~TUsersForm() override;

    // Shows the window modally with `preselectId` selected; the user chosen by a double
    // click, nothing when the window was closed.
    std::optional<int> pickUser(int preselectId = 0);

    // Reloads the list and the warehouse check list (done on every showing).
    void refreshList();
    // Selects the row of a user (and fills the form from the stored user).
    void selectUser(int userId);

    int selectedId() const { return editor_.selectedId(); }
    UsersEditor& editor() { return editor_; }
    QTableView* view() const;
    QTreeWidget* warehouseList() const;

    // After users were added, changed or deleted: the user pick lists are refilled.
    std::function<void()> onUsersChanged;

public slots:
    void apply();      // "Применить"
    void add();        // "Добавить"
    void removeUser(); // "Удалить"
    void reset();      // "Сброс"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void gatherForm();
    void showForm();
    void showWarehouses();
    void showRows();
    void warehouseToggled(QTreeWidgetItem* item);
    void rowDoubleClicked(int row);

    Ui::TUsersForm* ui_;
    UsersEditor editor_;
    UsersListModel* model_;
    bool loading_ = false;
    bool picking_ = false;
    int picked_ = 0;
};

// "Пользователи": opens the window of the session (`window` gives none while nobody
// is logged in).
void InstallUsersCommand(TorvShell& shell, std::function<TUsersForm*()> window);
