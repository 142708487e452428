#include "core/clock.h"
#include "core/session.h"
#include "counterparties/discount_cards.h"
#include "counterparties/texts.h"
#include "counterparties/ui/card_window.h"
#include "counterparties/ui/client_list_model.h"
#include "counterparties/ui/clients_window.h"
#include "core/rights.h"
#include "shell/ui/list_window.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class ClientWindowTest : public DbTest {
protected:
    Session session;
    ScriptedInteraction ui;
    ActiveDiscountCard card;
    FixedClock clock{QDateTime(QDate(2024, 6, 15), QTime(10, 0))};
    int ivanov = 0, romashka = 0, petrova = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        session.CurrentUserId = 1;
        session.CurrentUserGroup = GroupAdmin;
        session.AdminMode = true;
        ivanov = add(ClientPrivate, QStringLiteral("Иванов Иван"), QString(), QStringLiteral("+375 29 1"));
        romashka = add(ClientLegal, QStringLiteral("Сидоров"), QStringLiteral("ООО Ромашка"), QStringLiteral("2"), 190000001);
        petrova = add(ClientPrivate, QStringLiteral("Петрова Анна"), QString(), QStringLiteral("3"));
    }
    int add(int type, const QString& fio, const QString& organization, const QString& phone, qint64 unn = 0)
    {
        return int(db().insert(
            QStringLiteral("INSERT INTO klients (type_client, fio, organization, phone, unn) VALUES (?,?,?,?,?)"),
            {type, fio, organization, phone, unn}));
    }
    std::unique_ptr<Tklients> window()
    {
        auto w = std::make_unique<Tklients>(db(), session, ui, card, clock);
        w->resize(1000, 500);
        return w;
    }
    template <class T>
    static T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Typed as key presses carrying the text, so that non-ASCII letters reach the field too.
    static void typeText(QWidget* field, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }
    static QList<int> listedIds(Tklients& w)
    {
        QList<int> ids;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            ids << w.model()->idAt(r);
        return ids;
    }
};

TEST_F(ClientWindowTest, SearchFilterAndSelectionLoadTheForm)
{
    auto w = window();
    w->show();
    // Opened from the menu, the register shows its first rows at once.
    EXPECT_GE(w->model()->rowCount(), 3);
    child<QLineEdit>(*w, "searchEdit")->setText(QStringLiteral("ов"));
    w->search();
    // Organization descending, then the private persons by id descending.
    EXPECT_EQ(listedIds(*w), (QList<int>{romashka, petrova, ivanov}));
    EXPECT_EQ(w->currentId(), romashka);
    EXPECT_EQ(w->formRecord().organization, QStringLiteral("ООО Ромашка"));
    EXPECT_TRUE(child<QLineEdit>(*w, "unpEdit")->isEnabled());

    // Changing the filter searches again; the legal fields follow the loaded type.
    child<QComboBox>(*w, "typeFilterCombo")->setCurrentIndex(FilterPrivateClients);
    EXPECT_EQ(listedIds(*w), (QList<int>{petrova, ivanov}));
    EXPECT_EQ(w->currentId(), petrova);
    EXPECT_FALSE(child<QLineEdit>(*w, "unpEdit")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(*w, "phoneEdit")->isEnabled());

    // Down in the search field goes to the first row; a click beside the rows clears the id.
    child<QComboBox>(*w, "typeFilterCombo")->setCurrentIndex(FilterAllClients);
    child<QTableView>(*w, "clientView")->selectRow(2);
    EXPECT_EQ(w->currentId(), ivanov);
    QTest::keyClick(child<QLineEdit>(*w, "searchEdit"), Qt::Key_Down);
    EXPECT_EQ(w->currentId(), romashka);
    QWidget* viewport = child<QTableView>(*w, "clientView")->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 3));
    EXPECT_EQ(w->currentId(), 0);
    EXPECT_EQ(w->formRecord().organization, QStringLiteral("ООО Ромашка")); // the text stays, as a new entry
}

TEST_F(ClientWindowTest, HeaderClicksReverseTheOrder)
{
    auto w = window();
    w->show();
    w->search();
    QHeaderView* header = child<QTableView>(*w, "clientView")->horizontalHeader();
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    clickHeader(ClientColumnFio); // a new column, the direction reversed: ascending
    EXPECT_EQ(w->model()->query().sortColumn, ClientColumnFio);
    EXPECT_FALSE(w->model()->query().descending);
    EXPECT_EQ(listedIds(*w), (QList<int>{ivanov, petrova, romashka, OwnClientId}));
    clickHeader(ClientColumnFio);
    EXPECT_TRUE(w->model()->query().descending);
    clickHeader(ClientColumnId);
    EXPECT_FALSE(w->model()->query().descending);
    EXPECT_EQ(listedIds(*w), (QList<int>{OwnClientId, ivanov, romashka, petrova}));
}

TEST_F(ClientWindowTest, PickerPreselectsAndReturnsTheChoice)
{
    // Enough counterparties that the preselected one lies beyond the first page.
    db().exec(QStringLiteral("INSERT INTO klients (type_client, fio, organization, phone, unn) "
                             "SELECT 2, CONCAT('Фирма ', seq), CONCAT('Фирма ', LPAD(seq, 5, '0')), seq, 100000000 + seq "
                             "FROM seq_1_to_600"));
    const int deep = db().scalar(QStringLiteral("SELECT id FROM klients WHERE organization='Фирма 00042'")).toInt();
    auto w = window();

    QTimer::singleShot(0, w.get(), [&] {
        EXPECT_TRUE(w->isModal());
        EXPECT_EQ(w->currentId(), deep);
        w->ok();
    });
    const std::optional<ClientPick> chosen = w->pick(FilterLegalClients, deep, ClientLegal);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, deep);
    EXPECT_EQ(chosen->organization, QStringLiteral("Фирма 00042"));
    EXPECT_EQ(w->typeFilter(), FilterLegalClients);
    EXPECT_GT(w->model()->rowCount(), ClientListModel::FirstPageSize);

    // A new search shows one page at once and fetches the rest as the view scrolls.
    w->search();
    EXPECT_EQ(w->model()->rowCount(), ClientListModel::FirstPageSize);
    EXPECT_TRUE(w->model()->canFetchMore({}));
    w->model()->fetchMore({});
    EXPECT_EQ(w->model()->rowCount(), 602); // 600 firms and the own one
    EXPECT_FALSE(w->model()->canFetchMore({}));

    // Cancelled, or OK with nothing selected: no choice.
    QTimer::singleShot(0, w.get(), [&] { w->reject(); });
    EXPECT_FALSE(w->pick(FilterAllClients, ivanov));
    QTimer::singleShot(0, w.get(), [&] { w->ok(); });
    EXPECT_FALSE(w->pick(FilterPrivateClients, romashka)); // not listed among private persons
}

TEST_F(ClientWindowTest, AddSaveAndRefusals)
{
    auto w = window();
    w->show();
    w->clientSearch(ivanov);
    ASSERT_EQ(w->currentId(), ivanov);

    // A refused "Добавить" leaves the form a new entry, never Иванов's row under new data.
    child<QLineEdit>(*w, "fioEdit")->setText(QStringLiteral("Новиков Н.Н."));
    child<QLineEdit>(*w, "phoneEdit")->clear();
    w->add();
    EXPECT_EQ(ui.messages(), QStringList{ClientText::NameAndPhoneRequired});
    EXPECT_EQ(w->currentId(), 0);
    EXPECT_EQ(ClientPhone(db(), ivanov), QStringLiteral("+375 29 1"));

    // Then saved: a new row, listed and selected under the filter of its type.
    child<QLineEdit>(*w, "phoneEdit")->setText(QStringLiteral("+375 33 7"));
    w->save();
    const int added = w->currentId();
    EXPECT_GT(added, petrova);
    EXPECT_EQ(ClientDisplayName(db(), added), QStringLiteral("Новиков Н.Н."));
    EXPECT_EQ(w->typeFilter(), FilterPrivateClients);
    EXPECT_EQ(w->model()->idAt(child<QTableView>(*w, "clientView")->currentIndex().row()), added);

    // Account and BIC take Latin capitals and digits only, Cyrillic look-alikes mapped.
    child<QComboBox>(*w, "typeCombo")->setCurrentIndex(ClientLegal - 1);
    QLineEdit* account = child<QLineEdit>(*w, "accountEdit");
    account->clear();
    typeText(account, QStringLiteral("bу12-кх"));
    EXPECT_EQ(account->text(), QStringLiteral("BY12KX"));

    // A trainee may not add.
    session.CurrentUserGroup = GroupTrainee;
    session.AdminMode = false;
    ui.log.clear();
    w->add();
    EXPECT_EQ(ui.messages(), QStringList{RightsText::TraineeNoAdd});
    EXPECT_EQ(w->currentId(), added);

    // "Сброс" empties the form, keeps the id and sets a legal entity.
    w->reset();
    EXPECT_EQ(w->currentId(), added);
    EXPECT_EQ(w->formRecord().fio, QString());
    EXPECT_EQ(w->formRecord().typeClient, ClientLegal);
}

TEST_F(ClientWindowTest, FailedLoadKeepsTheShownCounterpartyUnderItsId)
{
    auto w = window();
    w->show();
    w->clientSearch(ivanov);
    auto other = openSecondConnection();
    other->exec(QStringLiteral("RENAME TABLE klients TO klients_away"));
    child<QTableView>(*w, "clientView")->selectRow(w->model()->loadedRowOfId(romashka));
    other->exec(QStringLiteral("RENAME TABLE klients_away TO klients"));

    ASSERT_EQ(ui.log.size(), 1);
    EXPECT_TRUE(ui.log.first().startsWith(QStringLiteral("error: ")));
    EXPECT_EQ(w->currentId(), ivanov);
    EXPECT_EQ(w->formRecord().fio, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(w->model()->idAt(child<QTableView>(*w, "clientView")->currentIndex().row()), ivanov);
}

TEST_F(ClientWindowTest, DeleteBindCardAndDebts)
{
    const int cardId = int(db().insert(QStringLiteral("INSERT INTO discount_card (number) VALUES ('321')")));
    auto w = window();
    w->show();
    w->clientSearch(petrova);
    EXPECT_FALSE(w->bindCardVisible());

    LookupDiscountCard(db(), clock, QStringLiteral("321"), card);
    w->clientSearch(petrova);
    EXPECT_TRUE(w->bindCardVisible());
    ui.answerQuestion(true);
    w->bindCard();
    EXPECT_EQ(ui.messages(), (QStringList{ClientText::BindCardQuestion(QStringLiteral("321"), QStringLiteral("Петрова Анна")),
                                          ClientText::Done}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_klients FROM discount_card WHERE id=?"), {cardId}).toInt(), petrova);
    w->clientSearch(romashka);
    EXPECT_FALSE(w->bindCardVisible()); // legal entities carry no card

    // The debt report goes to the shared list, headed by the counterparty's name.
    child<QAction>(*w, "debtsAction")->trigger();
    TFSpis* list = w->listWindow();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->panelText(), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(list->mode(), QString());
    EXPECT_EQ(list->columns(), (QStringList{QStringLiteral("id"), QStringLiteral("Наименование"), QStringLiteral("Пояснение")}));
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->row(3), (QStringList{QStringLiteral("->>"), ClientText::OwesNothing, QStringLiteral("0 руб.")}));

    // Deleting: Иванов has nothing and goes; the list no longer shows him and the id is cleared.
    ui.log.clear();
    w->clientSearch(ivanov);
    ui.answerQuestion(true);
    w->removeClient();
    EXPECT_EQ(w->currentId(), 0);
    EXPECT_FALSE(listedIds(*w).contains(ivanov));
    EXPECT_EQ(ClientDisplayName(db(), ivanov), QString());
}

TEST_F(ClientWindowTest, CardWindowTakesTheCardOfAPickedClient)
{
    const int cardId = int(db().insert(
        QStringLiteral("INSERT INTO discount_card (number, min_proc, id_klients) VALUES ('4455', 3, ?)"), {petrova}));
    auto clients = window();
    TDCardForm form(db(), clock, ui, card, clients.get());
    EXPECT_EQ(child<QLineEdit>(form, "numberEdit")->text(), QStringLiteral("0"));

    // "..." opens the register as a picker of private persons.
    QTimer::singleShot(0, clients.get(), [&] {
        EXPECT_EQ(clients->typeFilter(), FilterPrivateClients);
        clients->clientSearch(petrova);
        clients->ok();
    });
    form.pickClient();
    EXPECT_EQ(card.cardId, cardId);
    EXPECT_EQ(child<QLineEdit>(form, "numberEdit")->text(), QStringLiteral("4455"));
    EXPECT_EQ(child<QLineEdit>(form, "percentEdit")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLabel>(form, "ownerLabel")->text(), QStringLiteral("Петрова Анна"));

    // F3: OK looks the typed number up; an unknown number leaves no active card.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.focusWidget(), child<QLineEdit>(form, "numberEdit"));
        form.setNumberText(QStringLiteral("9999"));
        child<QPushButton>(form, "okButton")->click();
    });
    EXPECT_EQ(form.choose(), 0);
    EXPECT_FALSE(card.isSet());
    QTimer::singleShot(0, &form, [&] {
        form.setNumberText(QStringLiteral("4455"));
        form.accept();
    });
    EXPECT_EQ(form.choose(), cardId);
    EXPECT_EQ(card.percent, 3);
}

TEST(ListWindow, ModesDecideWhatChoosingDoes)
{
    TFSpis list;
    QStringList chosen;
    list.setModeAction(QStringLiteral("korzsp"), [&](TFSpis& l, int row) { chosen << l.cell(row, 0); });
    list.setMode(QStringLiteral("korzsp"));
    list.setPanelText(QStringLiteral("Найдено"));
    list.addRow({QStringLiteral("12"), QStringLiteral("Счёт"), QStringLiteral("оплачен")});
    list.addRow({QStringLiteral("15"), QStringLiteral("Счёт")});
    EXPECT_EQ(list.row(1).size(), 3);

    list.selectRow(1);
    EXPECT_EQ(list.panelText(), QStringLiteral("15")); // selecting puts the id into the panel
    list.show();
    QTableView* view = list.view();
    const QRect cell = view->visualRect(list.model()->index(1, 1));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("15")});

    list.clear(); // the empty mode has no action
    EXPECT_EQ(list.mode(), QString());
    list.addRow({QStringLiteral("1")});
    list.chooseRow(0);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(list.rowCount(), 1);
}

} // namespace
