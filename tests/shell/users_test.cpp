/*
 * Exercises the user-administration layer against the fixture database: login lookup, single-user
 * reads, the formatted user list, and the UsersEditor that adds, applies, removes and grants
 * warehouse access. Each test builds an editor over db() with an administrator Session and a
 * ScriptedInteraction that logs messages and feeds queued yes/no answers. refresh() runs before
 * select, add or apply. Results are checked by reading the tables directly through the column and
 * count helpers rather than the editor's own view. The tests rely on the fixture already holding
 * user 1 with login "admin", one warehouse and one access grant.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/password.h"
#include "core/rights.h"
#include "shell/users.h"
#include "shell/users_texts.h"

#include <QSqlQuery>

namespace {

class UsersTest : public DbTest {
protected:
    // Returns early when the base setup skipped or failed, so the session is only filled over a
    // usable database; user 1 is the seeded administrator, so every editor built from admin acts
    // with admin rights.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        admin.CurrentUserId = 1;
        admin.CurrentUserGroup = GroupAdmin;
        admin.AdminMode = true;
    }
    // Inserts straight into the table, bypassing every UsersEditor check, so tests can create rows
    // the editor would refuse, such as a login containing '%'; pass is stored exactly as given, so
    // callers hash it themselves when a real password is needed; returns the new id.
    int addUser(const QString& login, int group = GroupSeller, int status = 1, const QString& pass = QStringLiteral("x"))
    {
        return int(db().insert(
            QStringLiteral("INSERT INTO users (name, login, pass, usergroup, status) VALUES (?,?,?,?,?)"),
            {QStringLiteral("Сотрудник ") + login, login, pass, group, status}));
    }
    // col is pasted into the SQL text, so only fixed column names from the tests go here; the
    // delete tests treat an invalid result as "no such row".
    QVariant column(int userId, const QString& col)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM users WHERE id=?").arg(col), {userId});
    }
    // Returns the first value of the first row as an int, so it serves COUNT(*) queries and also
    // single-value selects such as an id_skladname.
    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    // Fills only name, login and the seller group; every other field keeps its UserForm default,
    // so each case changes just the field it tests.
    UserForm formFor(const QString& login)
    {
        UserForm f;
        f.name = QStringLiteral("Иванов Иван");
        f.login = login;
        f.group = GroupSeller;
        return f;
    }

    Session admin;
    ScriptedInteraction ui;
};

TEST_F(UsersTest, FindLoginIdComparesWholeTrimmedLogins)
{
    // A login containing '%' makes pattern matching visible: "a%" must resolve to this user
    // exactly, while "adm%" and "%" must not reach "admin".
    const int percent = addUser(QStringLiteral("a%"));
    struct Case {
        const char* typed;
        int expected;
    };
    // Expected 0 means "no such user"; after trimming, " admin  " becomes "admin", and empty or
    // blank-only input finds nobody.
    const Case cases[] = {
        {"admin", 1},  {" admin  ", 1}, {"ADMIN", 1}, // the column's collation ignores case
        {"adm%", 0},   {"adm_n", 0},    {"%", 0},     // no wildcards
        {"a%", percent}, {"", 0},       {"   ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLoginId(db(), QString::fromUtf8(c.typed)), c.expected) << c.typed;
}

TEST_F(UsersTest, UserInfoAndTheList)
{
    // Petrov is dismissed (status 0) and has two-decimal bonuses; the second user has a NULL
    // login, NULL status and no bonus values, to show how the list renders missing data.
    db().exec(QStringLiteral("INSERT INTO users (name, lnom, login, pass, usergroup, doljnost, bonus_prod, bonus_uslugi, "
                             "status) VALUES ('Петров П.', 'AB123', 'petrov', 'h', 2, 'Продавец', 12.50, 7.25, 0)"));
    db().exec(QStringLiteral("INSERT INTO users (name, login, usergroup, status) VALUES ('Без статуса', NULL, 3, NULL)"));

    // Petrov is user 2 because the seeded administrator holds id 1.
    const auto u = UserInfo(db(), 2);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->name, QStringLiteral("Петров П."));
    EXPECT_EQ(u->LNom, QStringLiteral("AB123"));
    EXPECT_EQ(u->doljn, QStringLiteral("Продавец"));
    EXPECT_EQ(u->bonus_prod, Amount::parse(u"12.5"));
    EXPECT_EQ(u->bonus_usl, Amount::parse(u"7.25"));
    EXPECT_EQ(u->status, 0);
    EXPECT_EQ(u->group, GroupSeller);
    // Both id 0 and an id with no row give an empty result.
    EXPECT_FALSE(UserInfo(db(), 0));
    EXPECT_FALSE(UserInfo(db(), 99));

    // Rows come in id order: admin, Petrov, the NULL-status user. Bonuses use a decimal comma and
    // drop trailing zeros, so 12.50 shows as "12,5". A NULL status shows as an empty string, and a
    // row inserted without bonuses shows "0".
    const QList<UserListRow> rows = RefreshUsersList(db());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].bonusSales, QStringLiteral("1"));
    EXPECT_EQ(rows[0].status, UsersText::StatusWorking);
    EXPECT_EQ(rows[1].bonusSales, QStringLiteral("12,5"));
    EXPECT_EQ(rows[1].bonusServices, QStringLiteral("7,25"));
    EXPECT_EQ(rows[1].status, UsersText::StatusDismissed);
    EXPECT_EQ(rows[1].group, GroupSeller);
    EXPECT_EQ(rows[2].status, QString());
    EXPECT_EQ(rows[2].bonusSales, QStringLiteral("0"));
}

TEST_F(UsersTest, AddStoresTrimmedLoginHashAndPendingWarehouses)
{
    // These add two warehouses to the seeded one, making three, so ids 2 and 3 can be toggled.
    db().exec(QStringLiteral("INSERT INTO skladname (naim) VALUES ('Второй'), ('Третий')"));
    UsersEditor ed(db(), admin, ui);
    ASSERT_TRUE(ed.refresh());
    ASSERT_EQ(ed.warehouses().size(), 3);
    ed.reset();
    ed.form() = formFor(QStringLiteral("  petrov "));
    ed.form().lnom = QStringLiteral("ab12");
    // A password with blanks, quotes and '&;$%' must survive hashing unchanged.
    ed.form().password = QStringLiteral("p a&;$%'\"q");
    ed.form().dismissed = true; // a new user is working whatever the box says
    ed.form().bonusSales = QStringLiteral("12,5");
    // With no user selected, toggles are only held in the editor. Checking 3 and then unchecking
    // it leaves warehouse 2 pending, and the table still has only the seeded grant.
    ASSERT_TRUE(ed.setWarehouseAccess(2, true));
    ASSERT_TRUE(ed.setWarehouseAccess(3, true));
    ASSERT_TRUE(ed.setWarehouseAccess(3, false));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM access_sklad")), 1) << "nothing stored before the user exists";

    // add trims the login to "petrov" and upper-cases lnom to "AB12". It stores status 1 despite
    // the dismissed box, reads "12,5" as 12.5 and stores a hash rather than the text. It then
    // writes the pending grant and selects the new user.
    const int id = ed.add();
    ASSERT_GT(id, 1);
    EXPECT_EQ(ed.selectedId(), id);
    EXPECT_EQ(column(id, QStringLiteral("login")).toString(), QStringLiteral("petrov"));
    EXPECT_EQ(column(id, QStringLiteral("lnom")).toString(), QStringLiteral("AB12"));
    EXPECT_EQ(column(id, QStringLiteral("status")).toInt(), 1);
    EXPECT_EQ(AmountValue(column(id, QStringLiteral("bonus_prod"))), Amount::parse(u"12.5"));
    const QString hash = column(id, QStringLiteral("pass")).toString();
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_TRUE(VerifyPasswordHash(hash, QStringLiteral("p a&;$%'\"q")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM access_sklad WHERE id_users=?"), {id}), 1);
    // The single grant row's id_skladname is 2, the only pending toggle that survived.
    EXPECT_EQ(count(QStringLiteral("SELECT id_skladname FROM access_sklad WHERE id_users=?"), {id}), 2);
    ASSERT_EQ(ed.warehouses().size(), 3);
    // Index 1 is warehouse 2 in list order, now shown as allowed; the form's password is emptied
    // once stored.
    EXPECT_TRUE(ed.warehouses()[1].allowed);
    EXPECT_TRUE(ed.form().password.isEmpty());

    // An employee without login or password: neither can ever match a log-in.
    ed.reset();
    // A null login stores NULL for both login and pass; a second blank-only login also adds, so
    // empty logins do not clash with each other.
    ed.form() = formFor(QString());
    const int employee = ed.add();
    ASSERT_GT(employee, id);
    EXPECT_TRUE(column(employee, QStringLiteral("login")).isNull());
    EXPECT_TRUE(column(employee, QStringLiteral("pass")).isNull());
    ed.reset();
    ed.form() = formFor(QStringLiteral("   "));
    EXPECT_GT(ed.add(), employee) << "several employees may have no login";
}

TEST_F(UsersTest, FormChecksRefuseBeforeWriting)
{
    // With "a%" present, " a% " must count as taken after trimming, while "adm%" and "adm_n" must
    // not match "admin".
    addUser(QStringLiteral("a%"));
    UsersEditor ed(db(), admin, ui);
    ed.refresh();
    struct Case {
        const char* login;
        int group;
        const char* bonus;
        QString message; // empty: accepted
    };
    // Each case gives a login, group, services bonus and the expected refusal, empty when
    // accepted. Groups 4 and -1 are out of range. "1000", "-1" and "abc" are refused, while
    // "999,99" and "999,994" (rounded) are accepted.
    const Case cases[] = {
        {"ADMIN ", GroupSeller, "", UsersText::LoginTaken},
        {" a% ", GroupSeller, "", UsersText::LoginTaken},
        {"adm%", GroupSeller, "", {}},  // LIKE would have matched "admin"
        {"adm_n", GroupSeller, "", {}},
        {"u1", 4, "", UsersText::BadGroup},
        {"u2", -1, "", UsersText::BadGroup},
        {"u3", GroupSeller, "1000", UsersText::BadBonus},
        {"u4", GroupSeller, "-1", UsersText::BadBonus},
        {"u5", GroupSeller, "abc", UsersText::BadBonus},
        {"u6", GroupSeller, "999,99", {}},
        {"u7", GroupSeller, "999,994", {}}, // rounds into the column
    };
    for (const Case& c : cases) {
        ui.log.clear();
        ed.reset();
        ed.form() = formFor(QString::fromUtf8(c.login));
        ed.form().group = c.group;
        ed.form().bonusServices = QString::fromUtf8(c.bonus);
        // A refused add must leave the user count unchanged, so every check runs before anything
        // is inserted.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM users"));
        const int id = ed.add();
        if (c.message.isEmpty()) {
            // On an unexpected refusal the interaction log is printed to show which message
            // stopped it.
            EXPECT_GT(id, 0) << c.login << " " << ui.log.join(u'|').toStdString();
        } else {
            EXPECT_EQ(id, 0) << c.login;
            EXPECT_EQ(ui.messages(), QStringList{c.message}) << c.login;
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM users")), before);
        }
    }
    ed.reset();
    ed.form() = formFor(QStringLiteral("long"));
    // Fifteen digits exceed the 14-character limit for the personal number, and the message names
    // both the field and the limit.
    ed.form().lnom = QString(15, u'1');
    ui.log.clear();
    EXPECT_EQ(ed.add(), 0);
    EXPECT_EQ(ui.messages(), QStringList{UsersText::TooLong(UsersText::FieldNumber, 14)});
}

TEST_F(UsersTest, ApplyChangesOnlyTheSelectedUser)
{
    // The seller's pass is a real hash of "old", so an apply with an empty password field can be
    // checked to keep that exact hash.
    const int seller = addUser(QStringLiteral("seller"), GroupSeller, 1, HashPassword(QStringLiteral("old")));
    UsersEditor ed(db(), admin, ui);
    ed.refresh();

    // Changing only the capitalisation of one's own login is no clash.
    ASSERT_TRUE(ed.select(seller));
    EXPECT_TRUE(ed.form().password.isEmpty());
    const QString oldHash = column(seller, QStringLiteral("pass")).toString();
    // The clash check excludes the edited user itself: "Seller " trims to "Seller", which differs
    // from "seller" only in case, so it is accepted and stored as "Seller".
    ed.form().login = QStringLiteral("Seller ");
    ed.form().position = QStringLiteral("Старший продавец");
    ASSERT_TRUE(ed.apply());
    EXPECT_EQ(column(seller, QStringLiteral("login")).toString(), QStringLiteral("Seller"));
    EXPECT_EQ(column(seller, QStringLiteral("pass")).toString(), oldHash) << "an empty password field keeps it";

    // Another user's login, whatever its case and blanks.
    ed.form().login = QStringLiteral(" Admin");
    ui.log.clear();
    EXPECT_FALSE(ed.apply());
    EXPECT_EQ(ui.messages(), QStringList{UsersText::LoginTaken});
    EXPECT_EQ(column(seller, QStringLiteral("login")).toString(), QStringLiteral("Seller"));

    ed.form().login = QStringLiteral("seller");
    ed.form().password = QStringLiteral("new");
    // A non-empty password field replaces the hash, and the dismissed box stores status 0.
    ed.form().dismissed = true;
    ASSERT_TRUE(ed.apply());
    EXPECT_TRUE(VerifyPasswordHash(column(seller, QStringLiteral("pass")).toString(), QStringLiteral("new")));
    EXPECT_EQ(column(seller, QStringLiteral("status")).toInt(), 0);

    // "Сброс" leaves nothing selected, so "Применить" cannot overwrite the seller.
    ed.reset();
    EXPECT_EQ(ed.selectedId(), 0);
    ed.form() = formFor(QStringLiteral("someone"));
    ui.log.clear();
    EXPECT_FALSE(ed.apply());
    EXPECT_EQ(ui.messages(), QStringList{UsersText::SelectUser});
    EXPECT_EQ(column(seller, QStringLiteral("login")).toString(), QStringLiteral("seller"));

    // "Добавить" after editing a selected user creates a new one and selects it.
    ASSERT_TRUE(ed.select(seller));
    ed.form().login = QStringLiteral("copy");
    const int copy = ed.add();
    ASSERT_GT(copy, seller);
    ed.form().position = QStringLiteral("Кассир");
    ASSERT_TRUE(ed.apply());
    EXPECT_EQ(column(copy, QStringLiteral("doljnost")).toString(), QStringLiteral("Кассир"));
    EXPECT_EQ(column(seller, QStringLiteral("doljnost")).toString(), QStringLiteral("Старший продавец"));
}

TEST_F(UsersTest, TheLastWorkingAdministratorStays)
{
    UsersEditor ed(db(), admin, ui);
    ed.refresh();
    // Reselects user 1 on every attempt, so each change starts from the stored values, and returns
    // apply's result.
    const auto attempt = [&](const std::function<void(UserForm&)>& change) {
        EXPECT_TRUE(ed.select(1));
        change(ed.form());
        ui.log.clear();
        return ed.apply();
    };
    // Each change would leave no working administrator with a login: moving user 1 to the chief
    // group, dismissing it, or blanking its login.
    const std::function<void(UserForm&)> lockouts[] = {
        [](UserForm& f) { f.group = GroupChief; },
        [](UserForm& f) { f.dismissed = true; },
        [](UserForm& f) { f.login = QStringLiteral("  "); },
    };
    for (const auto& change : lockouts) {
        EXPECT_FALSE(attempt(change));
        EXPECT_EQ(ui.messages(), QStringList{UsersText::LastAdmin});
    }
    EXPECT_EQ(column(1, QStringLiteral("usergroup")).toInt(), GroupAdmin);
    EXPECT_EQ(column(1, QStringLiteral("status")).toInt(), 1);
    EXPECT_EQ(column(1, QStringLiteral("login")).toString(), QStringLiteral("admin"));

    // A dismissed administrator or one without a password does not keep the program administrable.
    const int dismissedAdmin = addUser(QStringLiteral("old"), GroupAdmin, 0);
    const int noPassword = addUser(QStringLiteral("nopass"), GroupAdmin, 1, QString());
    EXPECT_FALSE(attempt([](UserForm& f) { f.group = GroupSeller; }));

    // With a second working administrator the first may step down...
    const int second = addUser(QStringLiteral("admin2"), GroupAdmin);
    EXPECT_TRUE(attempt([](UserForm& f) { f.group = GroupChief; }));
    // ...and the second, now the last one, may not be deleted.
    ASSERT_TRUE(ed.select(second));
    ui.log.clear();
    // A Yes is queued so the refusal comes from the last-administrator rule, not from a declined
    // confirmation; the refusal is checked as the last message logged.
    ui.answerYesNo(true);
    EXPECT_FALSE(ed.remove());
    EXPECT_EQ(ui.messages().last(), UsersText::LastAdmin);
    EXPECT_TRUE(column(second, QStringLiteral("id")).isValid());
    EXPECT_TRUE(column(dismissedAdmin, QStringLiteral("id")).isValid());
    EXPECT_TRUE(column(noPassword, QStringLiteral("id")).isValid());
}

TEST_F(UsersTest, DeletingAsksAndRefusesWhereDataWouldBeLost)
{
    const int plain = addUser(QStringLiteral("plain"));
    const int seller = addUser(QStringLiteral("seller"));
    const int paid = addUser(QStringLiteral("paid"));
    // The seller has a sale and "paid" has a salary record; "plain" has only a note it created and
    // one warehouse grant.
    db().exec(QStringLiteral("INSERT INTO prodal (id_ttn, id_users, kol, dateprod, typeprod) VALUES (1, ?, 1, '2024-01-10', 1)"),
              {seller});
    db().exec(QStringLiteral("INSERT INTO zarplata (id_users, date_zp) VALUES (?, '2024-01-31')"), {paid});
    db().exec(QStringLiteral("INSERT INTO zametki (date, for_user, create_user, zametka, status) VALUES "
                             "('2024-01-10', 1, ?, 'note', 0)"),
              {plain});
    db().exec(QStringLiteral("INSERT INTO access_sklad (id_users, id_skladname) VALUES (?, 1)"), {plain});

    UsersEditor ed(db(), admin, ui);
    ed.refresh();
    // removeAs selects the id, or resets for 0, queues the answer if one is given, and checks
    // every queued answer was used, so a case that refuses without asking must be given no answer.
    const auto removeAs = [&](int id, std::optional<bool> answer) {
        ui.log.clear();
        if (id)
            EXPECT_TRUE(ed.select(id));
        else
            ed.reset();
        if (answer)
            ui.answerYesNo(*answer);
        const bool done = ed.remove();
        EXPECT_TRUE(ui.allAnswersUsed());
        return done;
    };

    EXPECT_FALSE(removeAs(0, std::nullopt));
    EXPECT_EQ(ui.messages(), QStringList{UsersText::SelectUser});
    // User 1 is protected and refused before any question is asked.
    EXPECT_FALSE(removeAs(1, std::nullopt));
    EXPECT_EQ(ui.messages(), QStringList{RightsText::ProtectedUser});

    // Sales: dismissal offered instead; "No" changes nothing, "Yes" dismisses.
    EXPECT_FALSE(removeAs(seller, false));
    EXPECT_EQ(ui.messages(), QStringList{UsersText::HasRecordsOfferDismissal(UsersText::RecordSales)});
    EXPECT_EQ(column(seller, QStringLiteral("status")).toInt(), 1);
    EXPECT_TRUE(removeAs(seller, true));
    EXPECT_EQ(column(seller, QStringLiteral("status")).toInt(), 0);
    // Once the user is dismissed, a further delete only reports the records and asks nothing.
    EXPECT_FALSE(removeAs(seller, std::nullopt));
    EXPECT_EQ(ui.messages(), QStringList{UsersText::HasRecords(UsersText::RecordSales)});
    // Salary records behave the same way: Yes dismisses, and both the user row and the salary row
    // remain.
    EXPECT_TRUE(removeAs(paid, true));
    EXPECT_TRUE(column(paid, QStringLiteral("id")).isValid());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zarplata")), 1);

    // A user without records: asked first, then deleted with his notes and grants.
    EXPECT_FALSE(removeAs(plain, false));
    EXPECT_TRUE(column(plain, QStringLiteral("id")).isValid());
    EXPECT_TRUE(removeAs(plain, true));
    EXPECT_FALSE(column(plain, QStringLiteral("id")).isValid());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zametki")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM access_sklad WHERE id_users=?"), {plain}), 0);
    EXPECT_EQ(ed.selectedId(), 0);
    for (const UserListRow& r : ed.rows())
        EXPECT_NE(r.id, plain);

    // Nobody deletes himself.
    Session other = admin;
    // The copied session's current user becomes a fresh administrator, so selecting and removing
    // itself is refused.
    other.CurrentUserId = addUser(QStringLiteral("admin2"), GroupAdmin);
    UsersEditor self(db(), other, ui);
    self.refresh();
    ASSERT_TRUE(self.select(other.CurrentUserId));
    ui.log.clear();
    EXPECT_FALSE(self.remove());
    EXPECT_EQ(ui.messages(), QStringList{UsersText::CannotDeleteSelf});
}

TEST_F(UsersTest, OnlyAnAdministratorChangesUsers)
{
    const int seller = addUser(QStringLiteral("seller"));
    // The chief session leaves AdminMode at its default. refresh and select still work, but apply,
    // add, remove and the toggle each refuse with one AdminOnly message. The two users and the
    // single seeded grant stay as they were.
    Session chief;
    chief.CurrentUserId = seller;
    chief.CurrentUserGroup = GroupChief;
    UsersEditor ed(db(), chief, ui);
    ASSERT_TRUE(ed.refresh());
    ASSERT_TRUE(ed.select(1)); // the picker may still show and select users
    ed.form().group = GroupTrainee;
    EXPECT_FALSE(ed.apply());
    EXPECT_EQ(ed.add(), 0);
    EXPECT_FALSE(ed.remove());
    EXPECT_FALSE(ed.setWarehouseAccess(1, false));
    EXPECT_EQ(ui.messages(), QStringList(4, RightsText::AdminOnly));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM users")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM access_sklad")), 1);
}

TEST_F(UsersTest, TwoWorkstationsTogglingWarehouseAccess)
{
    db().exec(QStringLiteral("INSERT INTO skladname (naim) VALUES ('Второй')"));
    const int seller = addUser(QStringLiteral("seller"));
    // A second connection stands in for another workstation sharing the same database; both
    // editors load their views before any change.
    auto second = openSecondConnection();
    ScriptedInteraction ui2;
    UsersEditor a(db(), admin, ui);
    UsersEditor b(*second, admin, ui2);
    a.refresh();
    b.refresh();
    ASSERT_TRUE(a.select(seller));
    ASSERT_TRUE(b.select(seller));
    const auto grants = [&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM access_sklad WHERE id_users=? AND id_skladname=2"), {seller});
    };

    // Both check the same warehouse from stale views: one grant, not two.
    ASSERT_TRUE(a.setWarehouseAccess(2, true));
    ASSERT_TRUE(b.setWarehouseAccess(2, true));
    EXPECT_EQ(grants(), 1);
    // One unchecks while the other still shows it checked; the other's view follows.
    ASSERT_TRUE(a.setWarehouseAccess(2, false));
    EXPECT_EQ(grants(), 0);
    ASSERT_TRUE(b.setWarehouseAccess(1, true));
    EXPECT_FALSE(b.warehouses()[1].allowed);
    EXPECT_TRUE(b.warehouses()[0].allowed);

    // The user deleted at one workstation: the other's toggle is refused, nothing stored.
    ui.answerYesNo(true);
    ASSERT_TRUE(a.remove());
    EXPECT_FALSE(b.setWarehouseAccess(2, true));
    EXPECT_EQ(ui2.messages().last(), UsersText::UserGone);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM access_sklad WHERE id_users=?"), {seller}), 0);
    EXPECT_EQ(b.selectedId(), 0);
}

} // namespace
