/*
 * Drives the TUsersForm widgets the way a person would: list columns, filling the form on row
 * clicks, the reset, apply and add buttons, immediate storage of warehouse checks, picker mode,
 * and the admin check on the "Пользователи" menu command. SetUp seeds two users and a second
 * warehouse, grants that warehouse to Petrov, then shows the window. Helpers find child widgets by
 * object name and send QTest mouse events, so clicks go through the view's own selection handling.
 * Outcomes are read from the database and the view's model, and messages from the
 * ScriptedInteraction log.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "modal_answers.h"
#include "print_qstring.h"

#include "core/password.h"
#include "core/rights.h"
#include "shell/ui/application.h"
#include "shell/ui/main_window.h"
#include "shell/ui/users_window.h"
#include "shell/users_texts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

class UsersWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // ProgramFolder is the temporary directory with a trailing '/'.
        admin.CurrentUserId = 1;
        admin.CurrentUserName = QStringLiteral("Администратор");
        admin.CurrentUserGroup = GroupAdmin;
        admin.AdminMode = true;
        admin.ProgramFolder = dir.path() + u'/';
        // Petrov is a working seller whose bonuses are stored as the strings "12.50" and "7.00";
        // Sidorova is a dismissed trainee with no password.
        petrov = int(db().insert(QStringLiteral("INSERT INTO users (name, lnom, login, pass, usergroup, doljnost, "
                                                "bonus_prod, bonus_uslugi, status) VALUES (?,?,?,?,?,?,?,?,1)"),
                                 {QStringLiteral("Петров Пётр"), QStringLiteral("3010180A001PB1"), QStringLiteral("petrov"),
                                  HashPassword(QStringLiteral("pw")), int(GroupSeller), QStringLiteral("Продавец-консультант"),
                                  QStringLiteral("12.50"), QStringLiteral("7.00")}));
        sidorova = int(db().insert(QStringLiteral("INSERT INTO users (name, login, usergroup, status) VALUES (?,?,?,0)"),
                                   {QStringLiteral("Сидорова Анна"), QStringLiteral("anna"), int(GroupTrainee)}));
        secondWarehouse = int(db().insert(QStringLiteral("INSERT INTO skladname (naim) VALUES (?)"), {QStringLiteral("Склад №2")}));
        db().exec(QStringLiteral("INSERT INTO access_sklad (id_users, id_skladname) VALUES (?,?)"), {petrov, secondWarehouse});
        // The window is built after seeding, so its first load shows three users and two
        // warehouses; processEvents lets the show complete.
        window = std::make_unique<TUsersForm>(db(), admin, ui);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture tears down the database it was built
        // over.
        window.reset();
        DbTest::TearDown();
    }

    template <typename W>
    W* field(const char* name)
    {
        // When no child has that object name, this records a non-fatal failure and returns null.
        W* w = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) { return field<QLineEdit>(name)->text(); }
    void type(const char* name, const QString& value) { field<QLineEdit>(name)->setText(value); }
    void press(const char* name) { QTest::mouseClick(field<QPushButton>(name), Qt::LeftButton); }

    int rowOf(int userId) const
    {
        const QAbstractItemModel* m = window->view()->model();
        // Finds the row by the user id shown in column 0 and returns -1 when the id is absent.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toInt() == userId)
                return r;
        return -1;
    }
    QPoint rowPoint(int userId) const
    {
        // Clicks aim at the center of column 1 in the user's row, a point inside the viewport.
        const QModelIndex index = window->view()->model()->index(rowOf(userId), 1);
        return window->view()->visualRect(index).center();
    }
    void clickRow(int userId) { QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, {}, rowPoint(userId)); }
    // As a person does it: the first click of a double click selects the row.
    void doubleClickRow(int userId)
    {
        clickRow(userId);
        QTest::mouseDClick(window->view()->viewport(), Qt::LeftButton, {}, rowPoint(userId));
    }
    int currentRowId() const
    {
        const QModelIndex current = window->view()->selectionModel()->currentIndex();
        // Returns 0 when nothing is selected, even if the view still has a current index, so a
        // cleared selection reads as no user.
        return window->view()->selectionModel()->hasSelection() ? current.siblingAtColumn(0).data().toInt() : 0;
    }

    QTreeWidgetItem* warehouseItem(int id) const
    {
        QTreeWidget* list = window->warehouseList();
        // Warehouse rows are matched by the id shown as text in column 0, and null is returned
        // when none matches.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toInt() == id)
                return list->topLevelItem(i);
        return nullptr;
    }
    // Checks the row as a click on its box would, then lets the list be rebuilt.
    void toggleWarehouse(int id, bool on)
    {
        QTreeWidgetItem* item = warehouseItem(id);
        ASSERT_NE(item, nullptr);
        // setCheckState raises the same item change a box click does; processEvents then runs any
        // work the window queued in response.
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        QCoreApplication::processEvents();
    }
    bool shownChecked(int id) const
    {
        QTreeWidgetItem* item = warehouseItem(id);
        return item && item->checkState(0) == Qt::Checked;
    }
    int accessRows(int userId, int warehouseId)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM access_sklad WHERE id_users=? AND id_skladname=?"),
                           {userId, warehouseId})
            .toInt();
    }

    QTemporaryDir dir;
    Session admin;
    ScriptedInteraction ui;
    std::unique_ptr<TUsersForm> window;
    int petrov = 0;
    int sidorova = 0;
    int secondWarehouse = 0;
};

TEST_F(UsersWindowTest, ListShowsEveryUserWithItsColumns)
{
    EXPECT_EQ(window->windowTitle(), UsersText::Caption);
    const QAbstractItemModel* m = window->view()->model();
    ASSERT_EQ(m->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    // Besides the headers, Petrov's row shows the group as the number 2 and the bonuses "12.50"
    // and "7.00" as "12,5" and "7".
    EXPECT_EQ(headers, (QStringList{"id", "ФИО", "Логин", "Группа", "Должность", "% прод.", "% услуг", "Статус"}));
    QStringList petrovRow;
    for (int c = 0; c < m->columnCount(); ++c)
        petrovRow << m->index(rowOf(petrov), c).data().toString();
    EXPECT_EQ(petrovRow, (QStringList{QString::number(petrov), "Петров Пётр", "petrov", "2", "Продавец-консультант",
                                      "12,5", "7", "Работает"}));
    EXPECT_EQ(m->index(rowOf(sidorova), 7).data().toString(), UsersText::StatusDismissed);
    EXPECT_EQ(window->warehouseList()->topLevelItemCount(), 2);
}

TEST_F(UsersWindowTest, SelectingARowFillsTheFormAndResetLeavesNothingToOverwrite)
{
    clickRow(petrov);
    EXPECT_EQ(window->selectedId(), petrov);
    EXPECT_EQ(text("nameEdit"), QStringLiteral("Петров Пётр"));
    EXPECT_EQ(text("lnomEdit"), QStringLiteral("3010180A001PB1"));
    EXPECT_EQ(text("loginEdit"), QStringLiteral("petrov"));
    EXPECT_EQ(text("positionEdit"), QStringLiteral("Продавец-консультант"));
    EXPECT_EQ(text("bonusSalesEdit"), QStringLiteral("12,5"));
    EXPECT_EQ(text("bonusServicesEdit"), QStringLiteral("7"));
    EXPECT_EQ(field<QComboBox>("groupCombo")->currentText(), QStringLiteral("Продавец"));
    // The stored hash is never shown; the empty field says it keeps the password.
    EXPECT_TRUE(text("passwordEdit").isEmpty());
    EXPECT_FALSE(field<QLineEdit>("passwordEdit")->placeholderText().isEmpty());
    EXPECT_FALSE(field<QCheckBox>("dismissedCheck")->isChecked());
    // Warehouse 1 is unchecked and the second warehouse checked, matching the single grant seeded
    // for Petrov.
    EXPECT_FALSE(shownChecked(1));
    EXPECT_TRUE(shownChecked(secondWarehouse));

    clickRow(sidorova);
    EXPECT_TRUE(field<QCheckBox>("dismissedCheck")->isChecked());
    EXPECT_EQ(field<QComboBox>("groupCombo")->currentText(), QStringLiteral("Стажер"));
    EXPECT_FALSE(shownChecked(secondWarehouse));

    // The personal number is upper-cased when the field is left.
    type("lnomEdit", QStringLiteral("ab12"));
    // setText does not emit editingFinished, so the test emits it to stand for leaving the field.
    emit field<QLineEdit>("lnomEdit")->editingFinished();
    EXPECT_EQ(text("lnomEdit"), QStringLiteral("AB12"));

    // Reset empties every text field, shows the trainee group, unchecks dismissed and clears the
    // view's selection.
    press("resetButton");
    for (const char* f : {"nameEdit", "lnomEdit", "loginEdit", "passwordEdit", "positionEdit", "bonusSalesEdit",
                          "bonusServicesEdit"})
        EXPECT_TRUE(text(f).isEmpty()) << f;
    EXPECT_EQ(field<QComboBox>("groupCombo")->currentText(), QStringLiteral("Стажер"));
    EXPECT_FALSE(field<QCheckBox>("dismissedCheck")->isChecked());
    EXPECT_EQ(currentRowId(), 0);

    // "Применить" after "Сброс" must not write the blank form over the user selected before.
    type("nameEdit", QStringLiteral("Чужое имя"));
    type("loginEdit", QStringLiteral("anna2"));
    press("applyButton");
    // With nothing selected, apply refuses with SelectUser, so neither Sidorova's name nor the
    // user count changes.
    EXPECT_EQ(ui.messages(), QStringList{UsersText::SelectUser});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT name FROM users WHERE id=?"), {sidorova}).toString(),
              QStringLiteral("Сидорова Анна"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 3);
}

TEST_F(UsersWindowTest, AddingSelectsTheNewUserWithTheWarehousesCheckedBefore)
{
    clickRow(petrov);
    press("resetButton");
    type("nameEdit", QStringLiteral("Новикова Ольга"));
    // Lower-case letters here, without an editingFinished, check that the stored and shown number
    // is upper-cased by add itself.
    type("lnomEdit", QStringLiteral("4020290b002pb2"));
    type("loginEdit", QStringLiteral("olga"));
    type("passwordEdit", QStringLiteral("секрет 1"));
    // The combo is set by index GroupSeller, so the test relies on its items being in group-number
    // order.
    field<QComboBox>("groupCombo")->setCurrentIndex(GroupSeller);
    type("bonusSalesEdit", QStringLiteral("3,5"));
    // With nothing selected the check is only held; the grant is written once add creates the
    // user.
    toggleWarehouse(secondWarehouse, true);
    EXPECT_TRUE(shownChecked(secondWarehouse));
    press("addButton");
    // An empty log means add neither refused nor asked anything.
    ASSERT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();

    const int olga = db().scalar(QStringLiteral("SELECT id FROM users WHERE login='olga'")).toInt();
    ASSERT_GT(olga, 0);
    EXPECT_EQ(window->selectedId(), olga);
    EXPECT_EQ(currentRowId(), olga);
    EXPECT_EQ(window->view()->model()->rowCount(), 4);
    EXPECT_EQ(accessRows(olga, secondWarehouse), 1);
    EXPECT_EQ(accessRows(olga, 1), 0);
    EXPECT_TRUE(shownChecked(secondWarehouse));
    EXPECT_TRUE(text("passwordEdit").isEmpty());
    EXPECT_EQ(text("lnomEdit"), QStringLiteral("4020290B002PB2"));
    EXPECT_TRUE(VerifyPasswordHash(db().scalar(QStringLiteral("SELECT pass FROM users WHERE id=?"), {olga}).toString(),
                                   QStringLiteral("секрет 1")));

    // The next "Применить" changes the new user, not the one selected before "Сброс".
    type("positionEdit", QStringLiteral("Кассир"));
    press("applyButton");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT doljnost FROM users WHERE id=?"), {olga}).toString(), QStringLiteral("Кассир"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT doljnost FROM users WHERE id=?"), {petrov}).toString(),
              QStringLiteral("Продавец-консультант"));

    // A taken login is refused and nothing is added.
    press("resetButton");
    type("nameEdit", QStringLiteral("Двойник"));
    // "PETROV " equals "petrov" after trimming and ignoring case, so add refuses and the count
    // stays at 4.
    type("loginEdit", QStringLiteral("PETROV "));
    press("addButton");
    EXPECT_EQ(ui.messages().value(0), UsersText::LoginTaken);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 4);
}

TEST_F(UsersWindowTest, WarehouseChecksAreStoredAtOnce)
{
    clickRow(petrov);
    toggleWarehouse(1, true);
    EXPECT_EQ(accessRows(petrov, 1), 1);
    EXPECT_TRUE(shownChecked(1));
    toggleWarehouse(secondWarehouse, false);
    EXPECT_EQ(accessRows(petrov, secondWarehouse), 0);
    EXPECT_FALSE(shownChecked(secondWarehouse));

    // Another workstation deleted the warehouse meanwhile: refused, and the list
    // shows what is stored.
    db().exec(QStringLiteral("DELETE FROM skladname WHERE id=?"), {secondWarehouse});
    toggleWarehouse(secondWarehouse, true);
    EXPECT_EQ(ui.messages(), QStringList{UsersText::WarehouseGone});
    EXPECT_EQ(accessRows(petrov, secondWarehouse), 0);
    EXPECT_EQ(warehouseItem(secondWarehouse), nullptr);
    EXPECT_EQ(accessRows(sidorova, 1), 0);
}

TEST_F(UsersWindowTest, PickerReturnsTheUserDoubleClicked)
{
    // pickUser runs the window modally, so this timer fires inside that modal loop; with the
    // window as context, the timer is dropped if the window is destroyed first.
    window->hide();
    QTimer::singleShot(50, window.get(), [this] {
        EXPECT_EQ(QApplication::activeModalWidget(), window.get());
        EXPECT_EQ(currentRowId(), petrov); // the preselected user
        doubleClickRow(sidorova);
        // If the double click did not close the picker, reject ends the modal loop so the test
        // cannot hang.
        if (window->isVisible())
            window->reject();
    });
    // petrov is preselected; the double-clicked Sidorova is returned and the window is hidden.
    EXPECT_EQ(window->pickUser(petrov), std::optional<int>(sidorova));
    EXPECT_FALSE(window->isVisible());

    QTimer::singleShot(50, window.get(), [this] { window->reject(); });
    // A rejected picker returns no user.
    EXPECT_EQ(window->pickUser(), std::nullopt);

    // Outside the picker a double click only selects.
    window->show();
    doubleClickRow(petrov);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->selectedId(), petrov);
}

TEST_F(UsersWindowTest, UsersCommandOpensTheWindowForAnAdministratorOnly)
{
    QTemporaryDir folder;
    TorvShell shell(folder.path() + u'/', false);
    // The command is given a factory returning the fixture's window, so its visibility shows
    // whether the handler opened it.
    InstallUsersCommand(shell, [this] { return window.get(); });
    window->hide();
    QAction* command = shell.mainWindow()->action(QStringLiteral("Пользователи"));
    ASSERT_NE(command, nullptr);

    // The tab is activated while the session has administrator rights; the rights are then dropped
    // before the command is triggered.
    shell.session().AdminMode = true;
    shell.session().CurrentUserGroup = GroupAdmin;
    shell.activateTab();
    // The handler itself refuses, whatever state the menu is in.
    shell.session().AdminMode = false;
    shell.session().CurrentUserGroup = GroupSeller;
    {
        // ModalAnswers records the text of each modal box shown while it is in scope; exactly one
        // box, prefixed with the program caption, must appear.
        ModalAnswers answers;
        command->trigger();
        EXPECT_EQ(answers.seen, QStringList{QStringLiteral("Torv: ") + RightsText::AdminOnly});
    }
    EXPECT_FALSE(window->isVisible());

    shell.session().AdminMode = true;
    shell.session().CurrentUserGroup = GroupAdmin;
    // With administrator rights restored, the same trigger shows the window.
    command->trigger();
    EXPECT_TRUE(window->isVisible());
}

} // namespace
