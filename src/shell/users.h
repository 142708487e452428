#pragma once

#include "core/amount.h"
#include "core/session.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class Database;
class Interaction;

// One user as the other subsystems read it.
struct TUserINFO {
    QString name;
    QString LNom;
    QString doljn;  // position
    QString login;
    QString pass;   // the stored text: an Argon2id string (empty when the user has no password)
    Amount bonus_prod;
    Amount bonus_usl; // services bonus
    quint8 status = 1;
    quint8 group = GroupTrainee;
};

// Nothing for id 0 or a missing user. Throws DbError.
std::optional<TUserINFO> UserInfo(Database& db, int userId);

// The id of the user whose login equals `login` (blanks around it ignored, case as
// the column's collation compares), 0 when there is none or the login is empty.
// Throws DbError.
int FindLoginId(Database& db, const QString& login);

// One row of the users list, as shown.
struct UserListRow {
    int id = 0;
    QString name;
    QString login;
    int group = 0;         // the stored code
    QString position;
    QString bonusSales;    // "12,5", "1"
    QString bonusServices;
    QString status;        // "Работает", "Уволен" or empty
};

// Every user, by id. Throws DbError.
QList<UserListRow> RefreshUsersList(Database& db);

// One row of the warehouse check list.
struct WarehouseAccessRow {
    int id = 0;
    QString name;
    bool allowed = false;
};

// The fields of the users window.
struct UserForm {
    QString name;
    QString lnom;
    QString login;
    QString password;      // empty = keep the stored password
    int group = GroupTrainee;
    QString position;
    QString bonusSales;
    QString bonusServices;
    bool dismissed = false;
};

// The users window's state and commands. The window shows rows(), warehouses() and
// form(), and calls the commands; every refusal and error is shown through `ui`
// (errors are also logged). Changes need an administrator.
class UsersEditor {
public:
    UsersEditor(Database& db, const Session& session, Interaction& ui);

    // Reloads the list and the warehouse check list (keeps the selection while the
    // user exists). False after a database error.
    bool refresh();

    const QList<UserListRow>& rows() const { return rows_; }
    const QList<WarehouseAccessRow>& warehouses() const { return warehouses_; }
    UserForm& form() { return form_; }
    const UserForm& form() const { return form_; }
    int selectedId() const { return selectedId_; }

    // Fills the form and the warehouse checks from the stored user.
    bool select(int userId);
    // "Сброс": empty form, no selection, no warehouse checked.
    void reset();
    // "Применить": stores the form into the selected user.
    bool apply();
    // "Добавить": a new working user from the form, with the checked warehouses;
    // the new user becomes the selection. Returns its id, 0 when refused.
    int add();
    // "Удалить": asks first; a user with payroll, sales, baskets or orders is offered
    // dismissal instead.
    bool remove();
    // A warehouse row checked or unchecked: stored at once for the selected user,
    // kept in the form (and stored by add()) while no user is selected.
    bool setWarehouseAccess(int warehouseId, bool allowed);

    // Called after users were added, changed or deleted (the user pick lists of the
    // other windows refill themselves).
    std::function<void()> onUsersChanged;

private:
    bool adminOnly();
    bool fail(const QString& operation, const QString& text);
    bool refuse(const QString& text);
    bool loadWarehouses();

    Database& db_;
    const Session& session_;
    Interaction& ui_;
    QList<UserListRow> rows_;
    QList<WarehouseAccessRow> warehouses_;
    UserForm form_;
    int selectedId_ = 0;
    QSet<int> pendingWarehouses_; // checks made while no user is selected
};
