/*
 * Backs the users window: it reads users into list rows and a form, checks edited forms, and
 * writes new users, changes, deletions or dismissals and warehouse access. Each database write
 * runs in RunInTransaction, first locking the rows its checks rely on with FOR UPDATE or LOCK IN
 * SHARE MODE, and a failed check throws Refusal so the transaction is undone and refuse() shows
 * the text. DbError is logged and shown by fail(), except a duplicate key in apply() or add(),
 * which is reported as a taken login. The editor keeps the selected id, the form, the loaded rows
 * and the warehouse checks; checks made with nothing selected stay in a pending set until add()
 * stores them. apply(), add() and a successful remove() end with refresh() and onUsersChanged when
 * it is set.
 */
#include "shell/users.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/password.h"
#include "db/connection.h"
#include "db/lookups.h"
#include "core/rights.h"
#include "shell/users_texts.h"
#include "shell/texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Limits are compared with QString::size(), that is UTF-16 code units, on the trimmed values in
// checkForm, before any query runs.
constexpr int kNameLimit = 255;
constexpr int kNumberLimit = 14;
constexpr int kLoginLimit = 50;
constexpr int kPositionLimit = 100;
// The native error code apply() and add() read as a unique-key clash; they then show LoginTaken as
// a refusal instead of logging a failure.
constexpr int kDuplicateKey = 1062;

// A refusal raised inside a transaction: the guard rolls back, the caller shows the text.
struct Refusal {
    QString text;
};

// A user who can log in and run everything. Dismissal does not stop an administrator
// from logging in, but a dismissed one is no longer counted as the one who keeps the
// program administrable.
const QString kWorkingAdmin = QStringLiteral(
    "usergroup=0 AND COALESCE(status,1)<>0 AND login IS NOT NULL AND login<>'' AND pass IS NOT NULL AND pass<>''");

// No login and no password are stored as NULL: several employees may have no login
// under a unique key, and NULL never matches a typed password.
QVariant textOrNull(const QString& s)
{
    // A null QVariant of QString type binds as SQL NULL, so a login of "  ", trimmed to empty by
    // checkForm, is stored as NULL rather than ''.
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

// The form as it will be stored.
struct CheckedForm {
    // All text fields are trimmed by checkForm; lnom is also upper-cased, so "ab12" is stored as
    // "AB12".
    QString name;
    QString lnom;
    QString login;
    QString passwordHash; // empty: keep (apply) or none (add)
    int group = GroupTrainee;
    QString position;
    Amount bonusSales;
    Amount bonusServices;
    bool dismissed = false;
};

// Blank text means no bonus (a default Amount); any other text must parse, round and fall in
// range, or the result is empty and checkForm refuses the form.
std::optional<Amount> parseBonus(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Amount();
    auto a = Amount::parse(t);
    if (!a)
        return std::nullopt;
    // Rounding comes before the range check, so the bound is tested on the value that will be
    // stored; a value of 12.345 becomes 12.35.
    const Amount rounded = a->roundedHalfUp(2);
    // DECIMAL(5,2), and a percent of sales is never negative.
    if (rounded.isNegative() || rounded > Amount::fromRaw(999'9900))
        return std::nullopt;
    return rounded;
}

// The first failing check sets `problem` and ends the call, in this order: lengths, group,
// bonuses; the password is hashed last, so a refused form costs no hashing.
std::optional<CheckedForm> checkForm(const UserForm& f, QString& problem)
{
    CheckedForm c;
    c.name = f.name.trimmed();
    c.lnom = f.lnom.trimmed().toUpper();
    c.login = f.login.trimmed();
    c.position = f.position.trimmed();
    // The entries hold references into `c`, so lengths are measured after trimming and
    // upper-casing, not on the raw form text.
    const struct {
        const QString& value;
        const QString& field;
        int limit;
    } lengths[] = {
        {c.name, UsersText::FieldName, kNameLimit},
        {c.lnom, UsersText::FieldNumber, kNumberLimit},
        {c.login, UsersText::FieldLogin, kLoginLimit},
        {c.position, UsersText::FieldPosition, kPositionLimit},
    };
    for (const auto& l : lengths) {
        if (l.value.size() > l.limit) {
            problem = UsersText::TooLong(l.field, l.limit);
            return std::nullopt;
        }
    }
    // Only codes from GroupAdmin through GroupTrainee inclusive pass.
    if (f.group < GroupAdmin || f.group > GroupTrainee) {
        problem = UsersText::BadGroup;
        return std::nullopt;
    }
    c.group = f.group;
    const auto sales = parseBonus(f.bonusSales);
    const auto services = parseBonus(f.bonusServices);
    if (!sales || !services) {
        problem = UsersText::BadBonus;
        return std::nullopt;
    }
    c.bonusSales = *sales;
    c.bonusServices = *services;
    c.dismissed = f.dismissed;
    // Only a typed password is hashed; an empty one leaves passwordHash empty, which apply() reads
    // as keep and add() stores as NULL.
    if (!f.password.isEmpty())
        c.passwordHash = HashPassword(f.password);
    return c;
}

bool loginTakenByOther(Database& db, const QString& login, int userId)
{
    // An empty login is stored as NULL, so it can never clash.
    if (login.isEmpty())
        return false;
    // Locks the rows read, so a second workstation checking the same login waits for
    // this transaction instead of passing the check too.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id FROM users WHERE login=? AND id<>? ORDER BY id FOR UPDATE"),
                          {login, userId});
    // add() passes 0 as userId, so every existing row with that login counts.
    return q.next();
}

bool otherWorkingAdminExists(Database& db, int userId)
{
    // FOR UPDATE keeps the administrator rows this check relies on from changing until the calling
    // transaction ends.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id FROM users WHERE ") + kWorkingAdmin +
                              QStringLiteral(" AND id<>? ORDER BY id FOR UPDATE"),
                          {userId});
    return q.next();
}

// The locked row of a user, for the checks of a change.
struct LockedUser {
    // workingAdmin is kWorkingAdmin evaluated on the row before the change; hasPassword reads NULL
    // pass as none and dismissed reads NULL status as working.
    bool workingAdmin = false;
    bool hasPassword = false;
    bool dismissed = false;
    QString name;
};

// Locks the user's row for the rest of the transaction and throws Refusal when it is gone, so any
// change to a user deleted at another workstation is undone and reported as UserGone.
LockedUser lockUser(Database& db, int userId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT (") + kWorkingAdmin +
                              QStringLiteral("), COALESCE(pass,'')<>'', COALESCE(status,1)=0, name "
                                             "FROM users WHERE id=? FOR UPDATE"),
                          {userId});
    if (!q.next())
        throw Refusal{UsersText::UserGone};
    // Each SQL condition comes back as 0 or 1, hence the toInt() != 0 conversions.
    return {q.value(0).toInt() != 0, q.value(1).toInt() != 0, q.value(2).toInt() != 0, q.value(3).toString()};
}

// What the user is named on; deleting him would leave those rows without their author.
QStringList recordsOf(Database& db, int userId)
{
    // Table names are fixed here and put into the query with arg(); only the user id is bound.
    // Notes in zametki are not listed, because remove() deletes them with the user.
    const struct {
        const char* table;
        const QString& label;
    } tables[] = {
        {"zarplata", UsersText::RecordPayroll}, {"prodal", UsersText::RecordSales},
        {"rabota", UsersText::RecordServices},  {"korzsp", UsersText::RecordBaskets},
        {"zakazi", UsersText::RecordOrders},
    };
    QStringList found;
    for (const auto& t : tables) {
        // LIMIT 1 stops at the first row; no row gives an invalid value, so the label is not
        // added.
        if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE id_users=? LIMIT 1").arg(QLatin1String(t.table)), {userId})
                .isValid())
            found << t.label;
    }
    // Labels follow the table order, e.g. payroll and sales found give ("зарплата", "продажи"),
    // which remove() joins with ", ".
    return found;
}

QString statusText(const QVariant& v)
{
    // A NULL status shows as an empty cell here, while UserInfo reads NULL as working.
    if (v.isNull())
        return {};
    switch (v.toInt()) {
    case 0:
        return UsersText::StatusDismissed;
    case 1:
        return UsersText::StatusWorking;
    default:
        return {};
    }
}

} // namespace

std::optional<TUserINFO> UserInfo(Database& db, int userId)
{
    // Id 0 means no user and is answered without a query.
    if (userId == 0)
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, lnom, doljnost, login, pass, bonus_prod, bonus_uslugi, status, "
                                         "usergroup FROM users WHERE id=?"),
                          {userId});
    if (!q.next())
        return std::nullopt;
    TUserINFO u;
    u.name = q.value(0).toString();
    u.LNom = q.value(1).toString();
    u.doljn = q.value(2).toString();
    u.login = q.value(3).toString();
    u.pass = q.value(4).toString();
    u.bonus_prod = AmountValue(q, 5);
    u.bonus_usl = AmountValue(q, 6);
    // NULL status counts as working, as COALESCE(status,1) does in kWorkingAdmin.
    u.status = q.value(7).isNull() ? 1 : quint8(q.value(7).toInt());
    u.group = quint8(q.value(8).toInt());
    return u;
}

int FindLoginId(Database& db, const QString& login)
{
    const QString l = login.trimmed();
    if (l.isEmpty())
        return 0;
    // With several rows for one login the lowest id wins; no row gives an invalid value whose
    // toInt() is 0.
    return db.scalar(QStringLiteral("SELECT id FROM users WHERE login=? ORDER BY id LIMIT 1"), {l}).toInt();
}

QList<UserListRow> RefreshUsersList(Database& db)
{
    QList<UserListRow> rows;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT id, name, login, usergroup, doljnost, bonus_prod, bonus_uslugi, status FROM users ORDER BY id"));
    while (q.next()) {
        UserListRow r;
        r.id = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.login = q.value(2).toString();
        r.group = q.value(3).toInt();
        r.position = q.value(4).toString();
        r.bonusSales = AmountValue(q, 5).toText();
        r.bonusServices = AmountValue(q, 6).toText();
        r.status = statusText(q.value(7));
        rows << r;
    }
    return rows;
}

UsersEditor::UsersEditor(Database& db, const Session& session, Interaction& ui) : db_(db), session_(session), ui_(ui)
{
}

// Returns false so callers can end with `return fail(...)`; the log entry names the current user
// and the operation.
bool UsersEditor::fail(const QString& operation, const QString& text)
{
    AppendLog(session_.ProgramFolder, session_.CurrentUserName, operation, text);
    ui_.error(ShellText::CaptionError, text);
    return false;
}

// Refusals are shown as information and, unlike fail(), are not logged.
bool UsersEditor::refuse(const QString& text)
{
    ui_.information(UsersText::Caption, text);
    return false;
}

bool UsersEditor::adminOnly()
{
    if (IsAdmin(session_))
        return true;
    return refuse(RightsText::AdminOnly);
}

bool UsersEditor::refresh()
{
    try {
        rows_ = RefreshUsersList(db_);
        // Drops the selection when another workstation deleted the user, so loadWarehouses() then
        // shows the pending checks instead of that user's stored access.
        bool stillThere = false;
        for (const UserListRow& r : rows_)
            stillThere = stillThere || r.id == selectedId_;
        if (!stillThere)
            selectedId_ = 0;
        // The result of refresh() is that of the warehouse reload, so a failure there also gives
        // false.
        return loadWarehouses();
    } catch (const DbError& e) {
        return fail(UsersText::LogList, e.text());
    }
}

bool UsersEditor::loadWarehouses()
{
    try {
        QSet<int> allowed;
        // With a user selected the checks come from access_sklad; otherwise they are the pending
        // checks kept for add().
        if (selectedId_ != 0) {
            QSqlQuery q = db_.exec(QStringLiteral("SELECT id_skladname FROM access_sklad WHERE id_users=?"), {selectedId_});
            while (q.next())
                allowed.insert(q.value(0).toInt());
        } else {
            allowed = pendingWarehouses_;
        }
        warehouses_.clear();
        // Rows follow WarehousePickItems; stored access to a warehouse missing from that list is
        // not shown.
        for (const PickItem& w : WarehousePickItems(db_))
            warehouses_.append({w.id, w.name, allowed.contains(w.id)});
        return true;
    } catch (const DbError& e) {
        return fail(UsersText::LogWarehouses, e.text());
    }
}

bool UsersEditor::select(int userId)
{
    // Selecting 0 clears everything like the "Сброс" button and cannot fail.
    if (userId == 0) {
        reset();
        return true;
    }
    std::optional<TUserINFO> u;
    try {
        u = UserInfo(db_, userId);
    } catch (const DbError& e) {
        return fail(UsersText::LogSelect, e.text());
    }
    if (!u) {
        // Reloads first so the vanished user leaves the list before the refusal is shown.
        refresh();
        return refuse(UsersText::UserGone);
    }
    selectedId_ = userId;
    // Pending checks belong to a user yet to be added; once a user is selected, checks are stored
    // at once.
    pendingWarehouses_.clear();
    // A fresh form leaves the password field empty, which apply() reads as keep the stored
    // password.
    form_ = UserForm();
    form_.name = u->name;
    form_.lnom = u->LNom;
    form_.login = u->login;
    // The stored hash is never shown: an empty field keeps it.
    form_.group = u->group;
    form_.position = u->doljn;
    form_.bonusSales = u->bonus_prod.toText();
    form_.bonusServices = u->bonus_usl.toText();
    form_.dismissed = u->status == 0;
    return loadWarehouses();
}

void UsersEditor::reset()
{
    // Unchecks the rows without a query, so the check list matches the now empty pending set.
    selectedId_ = 0;
    form_ = UserForm();
    pendingWarehouses_.clear();
    for (WarehouseAccessRow& w : warehouses_)
        w.allowed = false;
}

bool UsersEditor::apply()
{
    if (!adminOnly())
        return false;
    // Form checks and the selection test run before any transaction, so a refused form touches no
    // row.
    if (selectedId_ == 0)
        return refuse(UsersText::SelectUser);
    QString problem;
    const std::optional<CheckedForm> c = checkForm(form_, problem);
    if (!c)
        return refuse(problem);
    const int id = selectedId_;
    try {
        RunInTransaction(db_, [&] {
            // Locking the edited row first serialises two workstations changing the same user; a
            // deleted user aborts here with UserGone.
            const LockedUser before = lockUser(db_, id);
            if (loginTakenByOther(db_, c->login, id))
                throw Refusal{UsersText::LoginTaken};
            // A stored password counts unless a new one replaces it: an administrator with a
            // stored password and an empty field keeps one.
            const bool hasPassword = !c->passwordHash.isEmpty() || before.hasPassword;
            const bool staysAdmin = c->group == GroupAdmin && !c->dismissed && !c->login.isEmpty() && hasPassword;
            // The only working administrator ticking "dismissed", clearing the login or changing
            // group gets LastAdmin and the whole update is rolled back.
            if (before.workingAdmin && !staysAdmin && !otherWorkingAdminExists(db_, id))
                throw Refusal{UsersText::LastAdmin};
            QString sql = QStringLiteral("UPDATE users SET name=?, lnom=?, login=?, usergroup=?, doljnost=?, "
                                         "bonus_prod=?, bonus_uslugi=?, status=?");
            // Bonuses are written as plain text with two decimals; status 0 marks dismissal and 1
            // a working user.
            QVariantList params{c->name, c->lnom, textOrNull(c->login), c->group, c->position,
                                c->bonusSales.toPlainText(2),
                                c->bonusServices.toPlainText(2), c->dismissed ? 0 : 1};
            // pass is changed only when a new password was typed; otherwise the stored hash stays.
            if (!c->passwordHash.isEmpty()) {
                sql += QStringLiteral(", pass=?");
                params << c->passwordHash;
            }
            sql += QStringLiteral(" WHERE id=?");
            params << id;
            db_.execute(sql, params);
        });
    } catch (const Refusal& r) {
        return refuse(r.text);
    } catch (const DbError& e) {
        if (e.nativeCode() == kDuplicateKey)
            return refuse(UsersText::LoginTaken);
        return fail(UsersText::LogApply, e.text());
    }
    // Clearing the password field keeps a second Apply from hashing and storing it again; login
    // and number take the stored, normalised values.
    form_.password.clear();
    form_.login = c->login;
    form_.lnom = c->lnom;
    refresh();
    if (onUsersChanged)
        onUsersChanged();
    return true;
}

int UsersEditor::add()
{
    // 0 is the result of every refusal or failure, since no user has id 0.
    if (!adminOnly())
        return 0;
    QString problem;
    const std::optional<CheckedForm> c = checkForm(form_, problem);
    if (!c) {
        refuse(problem);
        return 0;
    }
    // Checks made while no user was selected belong to the new user (with a user
    // selected, checks were stored for that user at once).
    QList<int> warehouses = selectedId_ == 0 ? pendingWarehouses_.values() : QList<int>();
    // Sorted, so the warehouses are checked and inserted in ascending id order.
    std::sort(warehouses.begin(), warehouses.end());
    qint64 newId = 0;
    try {
        RunInTransaction(db_, [&] {
            if (loginTakenByOther(db_, c->login, 0))
                throw Refusal{UsersText::LoginTaken};
            // A new user is always stored as working (status 1) whatever the form's dismissed box;
            // no typed password stores NULL.
            newId = db_.insert(QStringLiteral("INSERT INTO users (name,lnom,login,pass,usergroup,doljnost,bonus_prod,"
                                              "bonus_uslugi,status) VALUES (?,?,?,?,?,?,?,?,1)"),
                               {c->name, c->lnom, textOrNull(c->login), textOrNull(c->passwordHash), c->group,
                                c->position,
                                c->bonusSales.toPlainText(2), c->bonusServices.toPlainText(2)});
            // LOCK IN SHARE MODE keeps the warehouse from being deleted before its access row is
            // inserted.
            for (int w : warehouses) {
                // A warehouse deleted meanwhile is simply not granted.
                if (db_.scalar(QStringLiteral("SELECT id FROM skladname WHERE id=? LOCK IN SHARE MODE"), {w}).isValid())
                    db_.exec(QStringLiteral("INSERT INTO access_sklad (id_users, id_skladname) VALUES (?,?)"),
                             {newId, w});
            }
        });
    } catch (const Refusal& r) {
        refuse(r.text);
        return 0;
    } catch (const DbError& e) {
        if (e.nativeCode() == kDuplicateKey)
            refuse(UsersText::LoginTaken);
        else
            fail(UsersText::LogAdd, e.text());
        return 0;
    }
    // The new user becomes the selection, so that "Применить" next changes him and
    // not the user selected before.
    selectedId_ = int(newId);
    // The pending checks are now stored for the new user, who is selected, so later checks go
    // straight to the database.
    pendingWarehouses_.clear();
    form_.password.clear();
    form_.login = c->login;
    form_.lnom = c->lnom;
    form_.dismissed = false;
    refresh();
    if (onUsersChanged)
        onUsersChanged();
    return int(newId);
}

bool UsersEditor::remove()
{
    if (!adminOnly())
        return false;
    if (selectedId_ == 0)
        return refuse(UsersText::SelectUser);
    const int id = selectedId_;
    // User 1 and the logged-in user are refused before anything is read.
    if (id == 1)
        return refuse(RightsText::ProtectedUser);
    if (id == session_.CurrentUserId)
        return refuse(UsersText::CannotDeleteSelf);
    try {
        // Re-read for the name in the question and the status that decides between refusing and
        // offering dismissal.
        std::optional<TUserINFO> u = UserInfo(db_, id);
        if (!u) {
            refresh();
            return refuse(UsersText::UserGone);
        }
        const QStringList records = recordsOf(db_, id);
        if (!records.isEmpty()) {
            const QString list = records.join(QStringLiteral(", "));
            // A user with records who is already dismissed has nothing left to do, so deletion is
            // refused outright.
            if (u->status == 0)
                return refuse(UsersText::HasRecords(list));
            if (!ui_.yesNo(UsersText::Caption, UsersText::HasRecordsOfferDismissal(list)))
                return false;
            // Dismissal still keeps the last-administrator rule, since a dismissed administrator
            // no longer counts as working.
            RunInTransaction(db_, [&] {
                const LockedUser before = lockUser(db_, id);
                if (before.workingAdmin && !otherWorkingAdminExists(db_, id))
                    throw Refusal{UsersText::LastAdmin};
                db_.execute(QStringLiteral("UPDATE users SET status=0 WHERE id=?"), {id});
            });
            form_.dismissed = true;
        } else {
            if (!ui_.yesNo(UsersText::Caption, UsersText::ConfirmDelete(u->name)))
                return false;
            // The question above is asked outside any transaction, which is why the records are
            // counted again under the lock.
            RunInTransaction(db_, [&] {
                const LockedUser before = lockUser(db_, id);
                // Checked again under the lock: a sale may have been recorded meanwhile.
                const QStringList now = recordsOf(db_, id);
                if (!now.isEmpty())
                    throw Refusal{UsersText::HasRecords(now.join(QStringLiteral(", ")))};
                if (before.workingAdmin && !otherWorkingAdminExists(db_, id))
                    throw Refusal{UsersText::LastAdmin};
                // Notes and access rows go first, then the user, so no row is left naming a
                // deleted user.
                db_.execute(QStringLiteral("DELETE FROM zametki WHERE create_user=?"), {id});
                db_.execute(QStringLiteral("DELETE FROM access_sklad WHERE id_users=?"), {id});
                db_.execute(QStringLiteral("DELETE FROM users WHERE id=?"), {id});
            });
            // The deleted user can no longer be the selection.
            reset();
        }
    } catch (const Refusal& r) {
        // Refreshes so the list shows what another workstation changed, e.g. a user deleted there.
        refresh();
        return refuse(r.text);
    } catch (const DbError& e) {
        return fail(UsersText::LogDelete, e.text());
    }
    refresh();
    if (onUsersChanged)
        onUsersChanged();
    return true;
}

bool UsersEditor::setWarehouseAccess(int warehouseId, bool allowed)
{
    if (!adminOnly())
        return false;
    // With nothing selected only the pending set and the visible row change; add() stores them
    // later.
    if (selectedId_ == 0) {
        if (allowed)
            pendingWarehouses_.insert(warehouseId);
        else
            pendingWarehouses_.remove(warehouseId);
        for (WarehouseAccessRow& w : warehouses_)
            if (w.id == warehouseId)
                w.allowed = allowed;
        return true;
    }
    const int id = selectedId_;
    try {
        RunInTransaction(db_, [&] {
            // The user's row serialises two workstations toggling the same access, so
            // neither can leave a doubled row behind.
            lockUser(db_, id);
            // Deleting before inserting leaves at most one row per pair, even when the same check
            // is set twice.
            db_.execute(QStringLiteral("DELETE FROM access_sklad WHERE id_users=? AND id_skladname=?"), {id, warehouseId});
            if (allowed) {
                if (!db_.scalar(QStringLiteral("SELECT id FROM skladname WHERE id=? LOCK IN SHARE MODE"), {warehouseId})
                         .isValid())
                    throw Refusal{UsersText::WarehouseGone};
                db_.exec(QStringLiteral("INSERT INTO access_sklad (id_users, id_skladname) VALUES (?,?)"),
                         {id, warehouseId});
            }
        });
    } catch (const Refusal& r) {
        refresh();
        return refuse(r.text);
    } catch (const DbError& e) {
        // Reloads so the check list shows what is actually stored after the failure.
        loadWarehouses();
        return fail(UsersText::LogAccess, e.text());
    }
    return loadWarehouses();
}
