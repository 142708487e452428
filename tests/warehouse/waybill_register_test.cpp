/*
 * Drives the waybill register window TFSpisTTN and the TESCHFnomForm number form against a seeded
 * test database, with a fixed clock, scripted dialog answers and a settings object passed in.
 * SetUp writes three waybills of the clock's year in the three payment states, one of the year
 * before, one statement paying two of them and one goods line each. That gives known values for
 * the window's colours, status texts and selections. Commands that reach outside the window go
 * through WaybillRegisterHooks, whose lambdas record what they were asked. The screenshot test
 * runs only when its environment variable names a folder.
 */
#include "core/clock.h"
#include "core/session.h"
#include "documents/ui/eschf_number_form.h"
#include "shell/settings.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "warehouse/texts.h"
#include "warehouse/ui/waybill_list_model.h"
#include "warehouse/ui/waybill_register.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

class WaybillRegisterTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Every test of this fixture runs as a chief with user id 1.
        session.CurrentUserId = 1;
        session.CurrentUserGroup = GroupChief;
        // The supplier has an UNP and the buyer none; tests select and filter by supplierId.
        supplierId = int(db().insert(QStringLiteral("INSERT INTO klients (fio, type_client, organization, unn, phone) "
                                                    "VALUES ('Ковалёв', 2, 'ООО \"ТехноСнаб\"', 191234567, '1')")));
        const int buyer = int(db().insert(QStringLiteral("INSERT INTO klients (fio, type_client, organization, phone) "
                                                         "VALUES ('Жук', 2, 'ЧУП \"Сервис-Плюс\"', '1')")));
        // Inserts one waybill header with number, ISO date, cost and client, and returns its id.
        auto waybill = [&](const char* number, const char* date, const char* cost, int client) {
            return int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, stoim, id_klients) VALUES (?,?,?,?)"),
                                   {QString::fromUtf8(number), QString::fromLatin1(date), QString::fromLatin1(cost), client}));
        };
        // paid costs 1500,00 and gets 1500 below, part costs 2340,75 and gets 1000, and unpaid
        // costs 865,20 and gets nothing. These give the green, yellow and red rows.
        paid = waybill("ТН-0123456", "2024-04-10", "1500.00", supplierId);
        part = waybill("ТН-0123499", "2024-04-05", "2340.75", supplierId);
        unpaid = waybill("ЕА-7700112", "2024-04-02", "865.20", buyer);
        // The only waybill of the year before: the default year lists three rows, and
        // setYear(2023) lists just this one.
        waybill("old", "2023-06-01", "1.00", supplierId);
        // Statement number 17 is what paymentsText shows for part.
        const int st = int(db().insert(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, date, summa, type) "
                                                      "VALUES (?, 17, '2024-04-11', 3000, 1)"),
                                       {supplierId}));
        db().exec(QStringLiteral("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) VALUES (?,?,1500), (?,?,1000)"),
                  {paid, st, part, st});
        // Each line is 2 at 180,00 retail with nothing sold, so the stock text is 3 × 2 × 180 = 1
        // 080,00. The debt text 2 205,95 is 2340,75 − 1000 + 865,20.
        for (int id : {paid, part, unpaid})
            db().exec(QStringLiteral("INSERT INTO ttn (idsp, naim, kolvo, stoim, nds, RoznNadb, cena) "
                                     "VALUES (?, 'Ноутбук', 2, 100, 20, 0, 180.00)"),
                      {id});
    }
    Session session;
    // The clock's year is that of the three waybills, so the register opens on them.
    FixedClock clock{QDateTime(QDate(2024, 4, 15), QTime(12, 0))};
    ScriptedInteraction ui;
    Settings settings;
    int supplierId = 0, paid = 0, part = 0, unpaid = 0;
};

// Reads the background the model gives for a row's first cell, without going through a view.
QColor background(const WaybillListModel* m, int row)
{
    return m->data(m->index(row, 0), Qt::BackgroundRole).value<QColor>();
}

// Rows come in descending date order, so rows 0, 1 and 2 are paid, part and unpaid.
TEST_F(WaybillRegisterTest, ListColoursStatusAndCommands)
{
    TFSpisTTN w(db(), session, clock, ui, settings, nullptr, nullptr);
    w.show();
    EXPECT_EQ(w.year(), 2024);
    const WaybillListModel* m = w.model();
    ASSERT_EQ(m->rowCount(), 3);
    // Costs are shown with a space between thousands and a decimal comma.
    EXPECT_EQ(m->data(m->index(0, WaybillColumnCost), Qt::DisplayRole).toString(), QStringLiteral("1 500,00"));
    EXPECT_EQ(m->headerData(WaybillColumnStock, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Остаток тов."));
    EXPECT_EQ(background(m, 0), QColor(230, 255, 230));
    EXPECT_EQ(background(m, 1), QColor(255, 255, 215));
    EXPECT_EQ(background(m, 2), QColor(255, 226, 226));
    // Switching the setting changes the colour the model returns at once, with no reload call.
    settings.setBool(SettingKey::BrightListColours, true);
    EXPECT_EQ(background(m, 0), QColor(204, 255, 204));
    EXPECT_EQ(w.statusText(0), QStringLiteral("Всего накладных: 3 штук."));
    EXPECT_EQ(w.statusText(1), QStringLiteral("Денежный остаток товара: 1 080,00 р."));
    EXPECT_EQ(w.statusText(2), QStringLiteral("Сумма долга по оплатам: 2 205,95 руб."));

    // Paying waits for the payments part of the program.
    EXPECT_FALSE(w.action(WaybillText::Pay)->isEnabled());
    // Without a payWaybill hook, both the Pay action and the autoPayButton stay disabled.
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("autoPayButton"))->isEnabled());
    // Selecting part fills the form; its series ТН comes from splitting the stored number at its
    // hyphen.
    w.selectWaybill(part);
    EXPECT_EQ(w.currentId(), part);
    EXPECT_EQ(w.paymentsText(), QStringLiteral("п/п №17 от 11.04.2024; "));
    EXPECT_EQ(w.form().series, QStringLiteral("ТН"));
    int paidId = 0;
    WaybillRegisterHooks hooks;
    // The hook records the id it is given.
    hooks.payWaybill = [&](int id) {
        paidId = id;
        return true;
    };
    // Setting the hooks enables Pay, and triggering it passes the current waybill's id.
    w.setHooks(hooks);
    EXPECT_TRUE(w.action(WaybillText::Pay)->isEnabled());
    w.action(WaybillText::Pay)->trigger();
    EXPECT_EQ(paidId, part);

    // A header click sorts; nothing stays selected.
    w.findChild<QTableView*>()->horizontalHeader()->sectionClicked(WaybillColumnCost);
    // Ascending cost puts unpaid (865,20) first, and the sort resets the current waybill to 0.
    EXPECT_EQ(m->rowAt(0).id, unpaid);
    EXPECT_EQ(w.currentId(), 0);

    // Without a current waybill, the filter command leaves the list as it was.
    w.action(WaybillText::OnlyTheirs)->trigger(); // nothing selected: nothing happens
    EXPECT_EQ(m->rowCount(), 3);
    w.selectWaybill(paid);
    // The filter takes the selected waybill's client, the supplier, whose two waybills of this
    // year remain.
    w.action(WaybillText::OnlyTheirs)->trigger();
    EXPECT_EQ(w.supplierFilter(), supplierId);
    EXPECT_EQ(m->rowCount(), 2);
    w.clearFilter();
    EXPECT_EQ(m->rowCount(), 3);
}

// The hooks let the test say which waybill the editor holds and count what the window asks of the
// editor and the warehouse list.
TEST_F(WaybillRegisterTest, AddDeleteAndOpenThroughTheWindow)
{
    TFSpisTTN w(db(), session, clock, ui, settings, nullptr, nullptr);
    int editorHolds = 0, cleared = 0, warehouseCleared = 0, opened = 0;
    WaybillRegisterHooks hooks;
    hooks.editorWaybillId = [&] { return editorHolds; };
    hooks.clearEditor = [&] { ++cleared; };
    hooks.clearWarehouseWaybillList = [&] { ++warehouseCleared; };
    hooks.openInEditor = [&](int id) { opened = id; };
    w.setHooks(hooks);
    // Setting the year before showing loads only the older waybill.
    w.setYear(2023);
    w.show();
    ASSERT_EQ(w.model()->rowCount(), 1);

    // Добавить: the year follows the new waybill and its own row is selected.
    w.setForm(QStringLiteral("ab"), QStringLiteral("555"), QStringLiteral("12.04.2024"), supplierId, QString());
    // The form's date lies in the seeded year while the older year is shown. Add switches the year
    // and lists all four waybills of that year, with the new one selected under the upper-cased
    // number AB-555. It also asks the warehouse list to clear once.
    w.add();
    EXPECT_EQ(w.year(), 2024);
    EXPECT_EQ(w.model()->rowCount(), 4);
    EXPECT_EQ(w.model()->rowAt(w.model()->rowOfId(w.currentId())).ttn, QStringLiteral("AB-555"));
    EXPECT_EQ(warehouseCleared, 1);

    // Удалить empties the editor only when it holds that waybill.
    editorHolds = unpaid;
    // The editor is said to hold unpaid, so deleting the new waybill must leave the editor alone.
    const int added = w.currentId();
    // removeWaybill asks a question first, and the queued yes answers it.
    ui.answerQuestion(true);
    w.removeWaybill();
    EXPECT_EQ(w.model()->rowOfId(added), -1);
    EXPECT_EQ(cleared, 0);
    EXPECT_NE(w.currentId(), 0); // the row at the same place is selected
    w.selectWaybill(unpaid);
    ui.answerQuestion(true);
    // Deleting the waybill the editor holds clears the editor once.
    w.removeWaybill();
    EXPECT_EQ(cleared, 1);

    w.selectWaybill(part);
    // Opening hands the id to the editor hook and hides the register.
    w.openSelected();
    EXPECT_EQ(opened, part);
    EXPECT_FALSE(w.isVisible());

    // "Открыть" of the waybill tab on a waybill of another year.
    const int old = db().scalar(QStringLiteral("SELECT id FROM ttnsp WHERE ttn='old'")).toInt();
    // showRegister brings the window back on the waybill's own year and selects it, though the
    // view was on another year.
    w.showRegister(old);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.year(), 2023);
    EXPECT_EQ(w.currentId(), old);
}

// The form keeps the number's fixed shape: blanks stay in place, a blank digit leaves it
// incomplete, and a short text is padded into the mask with its separators. Leaving the field with
// an incomplete number shows one message while the form is open; after reject, the same call stays
// silent.
TEST_F(WaybillRegisterTest, EschfFormReadsBlanksAndKeepsQuietWhenCancelled)
{
    TESCHFnomForm form(ui);
    form.setNumber(QStringLiteral("         -2024-0000000000"));
    EXPECT_EQ(form.numberText(), QStringLiteral("         -2024-0000000000"));
    EXPECT_FALSE(form.numberComplete());
    form.setNumber(QStringLiteral("190000001-2024-0000000123"));
    EXPECT_TRUE(form.numberComplete());
    EXPECT_EQ(form.numberText(), QStringLiteral("190000001-2024-0000000123"));
    form.setNumber(QStringLiteral("19000000"));
    EXPECT_EQ(form.numberText(), QStringLiteral("19000000 -    -          "));

    form.show();
    form.numberLeft();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Некорректный номер. Исправьте.")});
    form.reject();
    form.numberLeft();
    EXPECT_EQ(ui.messages().size(), 1);
}

// Pictures for a person to look at; only when TORV_SCREENSHOT_DIR names a folder.
TEST_F(WaybillRegisterTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    // Creates the folder, with any missing parents, before the pictures are saved into it.
    QDir().mkpath(folder);
    TFSpisTTN w(db(), session, clock, ui, settings, nullptr, nullptr);
    w.resize(1150, 420);
    w.show();
    w.selectWaybill(part);
    // The selection is cleared after choosing part, so no row is drawn highlighted.
    w.findChild<QTableView*>()->clearSelection();
    // Several rounds of event processing let the window lay out and paint before it is grabbed.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath(QStringLiteral("waybill_register.png"))));
    TESCHFnomForm form(ui);
    form.setNumber(QStringLiteral("191234567-2024-0000000000"));
    form.setDate(QDate(2024, 4, 15));
    form.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QDir(folder).filePath(QStringLiteral("eschf_form.png"))));
}

} // namespace
