/*
 * Tests the warehouse tab through its widgets inside the main window. It covers a scanned code,
 * the waybill jump, the serial-number window, the category and warehouse picker, keyboard walking
 * and header sorting, auto-apply, the sale box and optional screenshots. The fixture prepares an
 * administrator session in admin mode on the test database and a main window showing the warehouse
 * tab. Each test seeds its rows, then calls open(), which builds the WarehouseWindows that load
 * the list. Widgets are found by object name and driven with QTest, and messages come back through
 * ScriptedInteraction.
 */
#include "stock_fixture.h"

#include "core/session.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/main_window.h"
#include "support/scripted_interaction.h"
#include "warehouse/serial_numbers.h"
#include "warehouse/ui/kategory_window.h"
#include "warehouse/ui/serial_window.h"
#include "warehouse/ui/warehouse_model.h"
#include "warehouse/ui/warehouse_tab.h"
#include "warehouse/ui/warehouse_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <algorithm>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

class WarehouseTabTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // The session stands for user 1 in the administrator group with admin mode on. Tests
        // change it before open() when they need another role.
        session.CurrentUserId = 1;
        session.CurrentUserGroup = GroupAdmin;
        session.AdminMode = true;
        session.DbConnection = &db();
        main = std::make_unique<TForm1>();
        main->tabs()->setCurrentIndex(TabWarehouse);
    }
    void TearDown() override
    {
        // windows was given main.get(), so it is released first, while the main window still
        // exists.
        windows.reset();
        main.reset();
        StockTest::TearDown();
    }
    void open()
    {
        // Whatever was seeded before this call is what the tab's first load shows.
        windows = std::make_unique<WarehouseWindows>(db(), session, settings, ui, main.get());
    }
    template <class T>
    T* child(const char* name)
    {
        // Searches below the tab only. A missing name fails the test but still returns nullptr,
        // which the caller must not dereference.
        T* w = windows->tab()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* code() { return child<QLineEdit>("codeEdit"); }

    Session session;
    Settings settings;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> main;
    std::unique_ptr<WarehouseWindows> windows;
};

TEST_F(WarehouseTabTest, ScannedCodeAndEnterFindTheItemAndKeepTheTextSelected)
{
    const int second = warehouse(QStringLiteral("Второй"), true);
    const int w = waybill(QStringLiteral("ТН-1"), QDate::currentDate());
    item(w, {.name = QStringLiteral("Мышь"), .kolvo = QStringLiteral("0.5"), .cena = QStringLiteral("0.05")});
    // The keyboard sits on the second warehouse, so at first only the mouse is listed.
    const int coded = item(w, {.name = QStringLiteral("Клавиатура"), .warehouse = second,
                               .barcode = QStringLiteral("4810000000017")});
    open();
    EXPECT_EQ(windows->tab()->model()->rowCount(), 1);
    EXPECT_EQ(main->statusPanel(0), QStringLiteral("Записей: 1"));
    // The value 0,5 × 0,05 = 0,025 is shown as 0,02.
    EXPECT_EQ(main->statusPanel(1), QStringLiteral("Стоимость товара: 0,02 р."));

    main->show();
    windows->tab()->focusCode();
    // The digits are typed and Return pressed, as a scanner would.
    QTest::keyClicks(code(), QStringLiteral("4810000000017"));
    QTest::keyClick(code(), Qt::Key_Return);
    ASSERT_EQ(windows->tab()->model()->rowCount(), 1);
    EXPECT_EQ(windows->tab()->model()->idAt(0), coded);
    EXPECT_EQ(windows->tab()->currentGoodsId(), coded);
    // The warehouse selector follows the hit, and the code stays selected so the next scan
    // replaces it.
    EXPECT_EQ(child<QComboBox>("warehouseBox")->currentText(), QStringLiteral("%1 - Второй").arg(second));
    EXPECT_EQ(code()->selectedText(), QStringLiteral("4810000000017"));
    EXPECT_EQ(child<QLineEdit>("itemNameEdit")->text(), QStringLiteral("Клавиатура"));
    EXPECT_TRUE(ui.messages().isEmpty());

    // A closed warehouse refuses and empties the list.
    db().exec(QStringLiteral("DELETE FROM access_sklad WHERE id_skladname=?"), {second});
    // With the access row deleted, the same scan is refused and the list emptied.
    code()->setText(QStringLiteral("4810000000017"));
    QTest::keyClick(code(), Qt::Key_Return);
    EXPECT_EQ(windows->tab()->model()->rowCount(), 0);
    EXPECT_EQ(ui.messages().value(0), QStringLiteral("Вам запрещён доступ на этот склад"));
}

// ">>" of the waybill tab: the goods of that waybill on its warehouse, whatever was searched before.
TEST_F(WarehouseTabTest, ShowWaybillListsThatWaybillsGoodsOnItsWarehouse)
{
    const int second = warehouse(QStringLiteral("Второй"), true);
    const int w1 = waybill(QStringLiteral("ТН-1"), QDate::currentDate());
    const int w2 = waybill(QStringLiteral("ТН-2"), QDate::currentDate());
    item(w1, {.name = QStringLiteral("Мышь")});
    const int wanted = item(w2, {.name = QStringLiteral("Кабель"), .warehouse = second});
    item(w2, {.name = QStringLiteral("Кабель USB")});
    open();
    child<QLineEdit>("nameEdit")->setText(QStringLiteral("Мышь"));
    // Both cables are on ТН-2, but only "Кабель" is on the second warehouse. The earlier name
    // filter is cleared, not applied.
    windows->tab()->showWaybill(QStringLiteral("ТН-2"), second);
    ASSERT_EQ(windows->tab()->model()->rowCount(), 1);
    EXPECT_EQ(windows->tab()->model()->idAt(0), wanted);
    EXPECT_EQ(child<QComboBox>("warehouseBox")->currentText(), QStringLiteral("%1 - Второй").arg(second));
    EXPECT_TRUE(child<QLineEdit>("nameEdit")->text().isEmpty());
}

TEST_F(WarehouseTabTest, SerialWindowSavesForTheItemItLoaded)
{
    const int w = waybill(QStringLiteral("ТН-1"), QDate::currentDate());
    const int first = item(w, {.name = QStringLiteral("Первый")});
    const int other = item(w, {.name = QStringLiteral("Второй")});
    open();
    TSerialF& f = *windows->serials();
    // load() fixes which item the serials belong to. Moving the tab's current item afterwards must
    // not change where accept() writes.
    f.load(first);
    // Meanwhile the tab moves on to another item.
    child<QTableView>("list")->setCurrentIndex(
        windows->tab()->model()->index(windows->tab()->model()->rowOfId(other), 0));
    EXPECT_EQ(windows->tab()->currentGoodsId(), other);
    auto* grid = f.findChild<QTableWidget*>(QStringLiteral("grid"));
    ASSERT_EQ(grid->rowCount(), 1);
    // Column 1 holds the serial and column 3 the status, which is saved as 2. Column 0 is
    // read-only.
    grid->item(0, 1)->setText(QStringLiteral("SN-1"));
    EXPECT_EQ(grid->rowCount(), 2); // typing into the last row adds one
    grid->item(1, 1)->setText(QStringLiteral("SN-2"));
    grid->item(1, 3)->setText(QStringLiteral("2"));
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    f.accept();
    const QList<SerialRow> saved = LoadSerials(db(), first);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(1).status, 2);
    // Nothing reaches the item that became current in the meantime.
    EXPECT_TRUE(LoadSerials(db(), other).isEmpty());
}

TEST_F(WarehouseTabTest, PickerOnlyChoosesAndRefusesTheOtherKind)
{
    const int second = warehouse(QStringLiteral("Второй"), true);
    open();
    TSkladKategoryForm& k = *windows->kategory();
    auto* list = k.findChild<QTableWidget*>(QStringLiteral("list"));
    auto* kind = k.findChild<QComboBox*>(QStringLiteral("kindBox"));
    // choose() runs the picker modally, so the selection and accept are queued with singleShot to
    // run inside its event loop.
    QTimer::singleShot(0, &k, [&] {
        list->selectRow(1);
        k.accept();
    });
    EXPECT_EQ(k.choose(KategoryKind::Warehouses), second);
    // A group is created so the picker has one to offer under kind 0.
    category(QStringLiteral("Группа"));
    QTimer::singleShot(0, &k, [&] {
        kind->setCurrentIndex(0);
        list->selectRow(0);
        k.accept();
    });
    // Choosing a group while warehouses are wanted returns 0 with a message, and the warehouse
    // table still holds its two rows.
    EXPECT_EQ(k.choose(KategoryKind::Warehouses), 0);
    EXPECT_EQ(ui.messages().value(0), QStringLiteral("Нельзя группу назначить в склад"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM skladname")).toInt(), 2);
}

// Down from a search field goes into the list, Up/Down in the item's name walk it; a
// header click sorts on the server and leaves the first row current, unselected, unloaded.
TEST_F(WarehouseTabTest, KeysWalkTheListAndHeaderClickSorts)
{
    const int w = waybill(QStringLiteral("ТН-1"), QDate::currentDate());
    const int b = item(w, {.name = QStringLiteral("Б"), .cena = QStringLiteral("2.00")});
    const int a = item(w, {.name = QStringLiteral("А"), .cena = QStringLiteral("3.00")});
    const int c = item(w, {.name = QStringLiteral("В"), .cena = QStringLiteral("1.00")});
    open();
    main->show();
    // The window must be shown and active for key clicks and focus to land.
    QApplication::setActiveWindow(main.get());
    auto* list = child<QTableView>("list");
    auto* model = windows->tab()->model();
    ASSERT_EQ(model->rowCount(), 3);

    // Whatever row was current, Down from either search field moves to row 0 and gives the list
    // the focus.
    for (const char* field : {"nameEdit", "codeEdit"}) {
        list->setCurrentIndex(model->index(2, 0));
        auto* edit = child<QLineEdit>(field);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(list->currentIndex().row(), 0) << field;
        EXPECT_EQ(QApplication::focusWidget(), list) << field;
    }
    auto* name = child<QLineEdit>("itemNameEdit");
    // Up and Down in the item's name walk the list and load the row they reach. Up on row 0 stays
    // there.
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(windows->tab()->currentGoodsId(), model->idAt(1));
    QTest::keyClick(name, Qt::Key_Up);
    QTest::keyClick(name, Qt::Key_Up); // stays on the first row
    EXPECT_EQ(list->currentIndex().row(), 0);

    const auto ids = [&] {
        QList<int> out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->idAt(r);
        return out;
    };
    // A click on the name header sorts on the server. Either direction is accepted for the first
    // click, but the second must reverse it exactly.
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(WColumnName) + 5, 5));
    const QList<int> first = ids();
    EXPECT_TRUE(first == QList<int>({a, b, c}) || first == QList<int>({c, b, a})) << first.size();
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_FALSE(list->selectionModel()->hasSelection());
    // After a sort, no item is loaded and its editor is empty.
    EXPECT_EQ(windows->tab()->currentGoodsId(), 0);
    EXPECT_TRUE(child<QLineEdit>("itemNameEdit")->text().isEmpty());
    // The second click reverses the direction.
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(WColumnName) + 5, 5));
    QList<int> reversed = first;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(ids(), reversed);
    // Prices sort as numbers.
    list->sortByColumn(WColumnPrice, Qt::AscendingOrder);
    EXPECT_EQ(ids(), QList<int>({c, b, a}));
}

// "Автоматически применять": remembered, disables "Применить", and each finished edit is
// written without the stock checks; a fixed asset still needs the administrator mode.
TEST_F(WarehouseTabTest, AutoApplyWritesEachEditButKeepsFixedAssets)
{
    const int w = waybill(QStringLiteral("ТН-1"), QDate::currentDate());
    const int sold = item(w, {.name = QStringLiteral("Проданный"), .status = 2});
    sell(sold, QStringLiteral("1"));
    const int asset = item(w, {.name = QStringLiteral("Основное"), .status = 3});
    // Admin mode is off so that the fixed-asset rule applies.
    session.AdminMode = false;
    open();
    child<QComboBox>("statusBox")->setCurrentIndex(0); // "Все"
    auto* list = child<QTableView>("list");
    auto* model = windows->tab()->model();
    auto* check = windows->tab()->findChild<QCheckBox*>(QStringLiteral("autoApplyCheck"));
    auto* apply = windows->tab()->findChild<QPushButton*>(QStringLiteral("applyButton"));
    ASSERT_TRUE(check && apply);
    // The checkbox state is stored in the settings.
    check->setChecked(true);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(settings.boolValue(SettingKey::WarehouseAutoApply));

    auto* status = child<QComboBox>("itemStatusBox");
    auto* note = child<QLineEdit>("itemNoteEdit");
    list->setCurrentIndex(model->index(model->rowOfId(sold), 0));
    status->setCurrentIndex(0); // "В наличии" with nothing left: written in auto mode
    // QComboBox emits activated only on user action, not on setCurrentIndex, so the test emits it.
    // A sold-out item set back to in-stock is written anyway.
    emit status->activated(0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM sklad WHERE id_ttn=?"), {sold}).toInt(), 0);
    note->setText(QStringLiteral("на витрине"));
    // The note is written once editing finishes, and the model row picks it up.
    emit note->editingFinished();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dopinf FROM sklad WHERE id_ttn=?"), {sold}).toString(),
              QStringLiteral("на витрине"));
    EXPECT_EQ(model->rowAt(model->rowOfId(sold)).dopinf, QStringLiteral("на витрине"));
    EXPECT_TRUE(ui.messages().isEmpty());

    list->setCurrentIndex(model->index(model->rowOfId(asset), 0));
    status->setCurrentIndex(0);
    emit status->activated(0);
    // The fixed asset keeps status 3, and the user is told only the Administrator may return it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM sklad WHERE id_ttn=?"), {asset}).toInt(), 3);
    EXPECT_EQ(ui.messages().value(0), QStringLiteral("Товар вернуть из \"основных средств\" может только Администратор."));
}

// Pictures for a person to look at; only with TORV_SCREENSHOT_DIR under a real display.
TEST_F(WarehouseTabTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    // Without the variable, the test is skipped.
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    warehouse(QStringLiteral("Магазин на Немиге"), true);
    const int mice = category(QStringLiteral("Мыши и клавиатуры"));
    category(QStringLiteral("Кабели"));
    const int w1 = waybill(QStringLiteral("АА 1234567"), QDate::currentDate().addDays(-3));
    const int w2 = waybill(QStringLiteral("ВБ 7654321"), QDate::currentDate().addDays(-20));
    const char* names[] = {"Мышь беспроводная Logitech M185", "Клавиатура Defender Element HB-520",
                           "Кабель USB-C — USB-A 1 м",       "Флешка Kingston 64 ГБ",
                           "Наушники Sony WH-CH520",         "Монитор LG 24MP400-B 23,8\""};
    int n = 0;
    int first = 0;
    // Six items alternate between two waybills, and every third one is partly sold. The first gets
    // a note, a basket entry and two serials, so every column and window has content.
    for (const char* name : names) {
        const int id = item(n % 2 ? w2 : w1, {.name = QString::fromUtf8(name), .kolvo = QString::number(n + 2),
                                              .cena = QStringLiteral("%1.50").arg(20 + n * 37),
                                              .sn = n == 1 ? QVariant(QStringLiteral("HB520-0042")) : QVariant(QString()),
                                              .dopinf = n == 0 ? QStringLiteral("витрина") : QString(),
                                              .category = n < 2 ? mice : 0});
        if (n == 0)
            first = id;
        if (n % 3 == 0)
            sell(id, QStringLiteral("1"));
        ++n;
    }
    basket(1, first, QStringLiteral("1"));
    db().exec(QStringLiteral("INSERT INTO serial (id_ttn,ser,dopinf,status) VALUES (?, 'LM185-000123', 'с коробкой', 0),"
                             "(?, 'LM185-000124', '', 2)"),
              {first, first});
    open();
    main->resize(1260, 700);
    main->show();
    // Several rounds of processEvents let layout and painting settle before grab().
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QDir(folder).filePath(QStringLiteral("warehouse_tab.png"))));
    // The same picker is shown once for each kind.
    for (const KategoryKind kind : {KategoryKind::Categories, KategoryKind::Warehouses}) {
        TSkladKategoryForm& k = *windows->kategory();
        k.setKind(kind);
        k.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(k.grab().save(QDir(folder).filePath(
            kind == KategoryKind::Categories ? QStringLiteral("kategory_categories.png") : QStringLiteral("kategory_warehouses.png"))));
        k.hide();
    }
    TSerialF& s = *windows->serials();
    s.load(first);
    s.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(s.grab().save(QDir(folder).filePath(QStringLiteral("serials.png"))));
    s.hide();
}

} // namespace

namespace {

// "Продать ( F6 )": the typed quantity is rounded to three decimals and written back, the
// sale goes through the selling routine with the box's kind and date, the row shows the rest.
TEST_F(WarehouseTabTest, SaleBoxSellsTheSelectedGoods)
{
    const int w = waybill(QStringLiteral("ТН-1"), QDate::currentDate());
    const int g = item(w, {.name = QStringLiteral("Бумага"), .kolvo = QStringLiteral("5")});
    open();
    struct Call {
        int goods, kind;
        QDate date;
        Amount quantity;
    };
    QList<Call> calls;
    // sell is replaced by a lambda that records the call and inserts a prodal row, so the
    // remaining column has something to change.
    windows->tab()->sell = [&](int goodsId, int kind, const QDate& date, const Amount& q) {
        calls.append({goodsId, kind, date, q});
        db().exec(QStringLiteral("INSERT INTO prodal (id_ttn,id_users,id_korzsp,kol,dateprod,typeprod) VALUES (?,1,0,?,?,?)"),
                  {goodsId, q.toPlainText(3), date, kind});
        return 1;
    };
    windows->tab()->setSaleKinds({QStringLiteral("Наличный"), QStringLiteral("Безналичный"), QStringLiteral("Карта")});
    child<QComboBox>("saleKindBox")->setCurrentIndex(2);
    // 1,0005 rounded to three decimals must give 1, not 1,001, and the field is rewritten as "1".
    child<QLineEdit>("saleQtyEdit")->setText(QStringLiteral("1,0005"));
    windows->tab()->sellSelected();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].goods, g);
    EXPECT_EQ(calls[0].kind, 2);
    // The box's date defaults to today.
    EXPECT_EQ(calls[0].date, QDate::currentDate());
    EXPECT_EQ(calls[0].quantity, Amount::fromInt(1));
    EXPECT_EQ(child<QLineEdit>("saleQtyEdit")->text(), QStringLiteral("1"));
    const int row = windows->tab()->model()->rowOfId(g);
    // The row is refreshed to show 5 − 1 = 4.
    EXPECT_EQ(windows->tab()->model()->index(row, WColumnRemaining).data().toString(), QStringLiteral("4"));
}

} // namespace
