/*
 * Tests for the warehouse goods functions against a live database seeded through StockTest. They
 * cover stock figures for an item, row locking across two connections, and the status and
 * permission rules of the goods editor. They also cover bulk moves and category assignment,
 * deletion of categories and warehouses, and saving serial numbers. SetUp creates one waybill, and
 * every test adds its items to it. Each test reads its results back with plain SQL through the
 * helpers statusOf and column.
 */
#include "stock_fixture.h"

#include "core/session.h"
#include "support/scripted_interaction.h"
#include "warehouse/categories.h"
#include "warehouse/goods.h"
#include "warehouse/goods_edit.h"
#include "warehouse/serial_numbers.h"
#include "warehouse/stock_moves.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

namespace {

class GoodsTest : public StockTest {
protected:
    // Id of the waybill made in SetUp; each test attaches its items to it.
    int w = 0;
    void SetUp() override
    {
        StockTest::SetUp();
        w = waybill(QStringLiteral("ТН-5"), QDate(2024, 4, 2));
    }
    // Reads the sklad status of an item directly, bypassing the functions under test.
    int statusOf(int id) { return db().scalar(QStringLiteral("SELECT status FROM sklad WHERE id_ttn=?"), {id}).toInt(); }
    QString column(const QString& col, int id)
    {
        // The column name is spliced into the SQL text because only values can be bound; callers
        // pass fixed literals.
        return db().scalar(QStringLiteral("SELECT %1 FROM sklad WHERE id_ttn=?").arg(col), {id}).toString();
    }
    // Builds a session for user 1 in the given group; admin sets AdminMode, which some operations
    // demand on top of the admin group.
    static Session user(int group, bool admin = false)
    {
        Session s;
        s.CurrentUserId = 1;
        s.CurrentUserGroup = group;
        s.AdminMode = admin;
        return s;
    }
};

// Item a has 5 units and two sales of 1.5 and 0.5, so 5 − 2 leaves 3. Four baskets of 0.25 with
// statuses 0 to 3 give a reserve of 0.5, so only two of the four statuses count.
TEST_F(GoodsTest, GoodsInfoCountsSalesReserveAndVat)
{
    const int cat = category(QStringLiteral("Кабели"));
    const int a = item(w, {.name = QStringLiteral("Кабель"), .kolvo = QStringLiteral("5"), .dopinf = QStringLiteral("у окна"),
                           .category = cat, .stoim = QStringLiteral("1.23"), .nds = QStringLiteral("20")});
    const int b = item(w, {.name = QStringLiteral("Без группы"), .stoim = QStringLiteral("0.25"), .nds = QStringLiteral("10")});
    sell(a, QStringLiteral("1.5"));
    sell(a, QStringLiteral("0.5"));
    for (int status = 0; status <= 3; ++status)
        basket(status, a, QStringLiteral("0.25"));

    TTovarInfo t;
    ASSERT_TRUE(GoodsInfo(db(), a, t));
    EXPECT_EQ(t.kolvo.toPlainText(3), QStringLiteral("5.000"));
    EXPECT_EQ(t.ostatok.toPlainText(3), QStringLiteral("3.000"));
    EXPECT_EQ(t.rezerv.toPlainText(3), QStringLiteral("0.500"));
    EXPECT_EQ(t.SumNDS.toPlainText(2), QStringLiteral("0.25")); // 1,23 × 20 / 100 = 0,246
    EXPECT_EQ(t.ZacupCena.toPlainText(2), QStringLiteral("1.23"));
    EXPECT_TRUE(t.cena.isZero());
    EXPECT_EQ(t.KategName, QStringLiteral("Кабели"));
    EXPECT_EQ(t.DopInfo, QStringLiteral("у окна"));
    EXPECT_EQ(t.Nom_TTN, QStringLiteral("ТН-5"));
    EXPECT_EQ(t.Date_TTN, QDate(2024, 4, 2));
    // The markup comes from RoznNadb, which the fixture always writes as 25.
    EXPECT_DOUBLE_EQ(t.nadbavka, 25.0);

    ASSERT_TRUE(GoodsInfo(db(), b, t));
    EXPECT_TRUE(t.KategName.isEmpty());
    EXPECT_EQ(t.SumNDS.toPlainText(2), QStringLiteral("0.02")); // 0,025: the half goes to even

    TTovarInfo untouched;
    untouched.Naimen = QStringLiteral("прежнее");
    // Each failed lookup must leave the output struct untouched, so its earlier name survives all
    // three calls.
    EXPECT_FALSE(GoodsInfo(db(), 0, untouched));
    EXPECT_FALSE(GoodsInfo(db(), 999, untouched));
    db().exec(QStringLiteral("DELETE FROM sklad WHERE id_ttn=?"), {b});
    EXPECT_FALSE(GoodsInfo(db(), b, untouched)); // a line without its warehouse record
    EXPECT_EQ(untouched.Naimen, QStringLiteral("прежнее"));

    // The batch query returns entries only for ids it finds; 999 gets no key, while b still gets
    // one even though its sklad row was deleted above.
    const QHash<int, GoodsStock> stock = GoodsStockOf(db(), {a, b, 999});
    EXPECT_EQ(stock.value(a).remaining.toPlainText(3), QStringLiteral("3.000"));
    EXPECT_EQ(stock.value(a).reserve.toPlainText(3), QStringLiteral("0.500"));
    EXPECT_TRUE(stock.contains(b));
    EXPECT_FALSE(stock.contains(999));
}

// Two connections compete for the last unit. The main connection locks the item, and the thread
// reads a remaining stock of 1 and then blocks in its own LockGoods. After the sale is committed,
// the thread takes the lock and must see 0.
TEST_F(GoodsTest, SecondWorkstationWaitsInLockGoodsAndSeesTheSale)
{
    const int a = item(w, {.name = QStringLiteral("Последний"), .kolvo = QStringLiteral("1")});
    std::atomic<int> phase{0};
    QString remainingBefore, remainingAfter;
    qint64 waitedMs = 0;

    Transaction sale(db(), Isolation::ReadCommitted);
    // The lock is taken before the thread starts, so the thread's LockGoods is sure to block.
    LockGoods(db(), {a});
    std::thread other([&] {
        auto b = Database::open(settings());
        RunInTransaction(*b, Isolation::ReadCommitted, [&] {
            TTovarInfo t;
            GoodsInfo(*b, a, t);
            remainingBefore = t.ostatok.toPlainText(3);
            phase = 1;
            QElapsedTimer timer;
            timer.start();
            LockGoods(*b, {a});
            waitedMs = timer.elapsed();
            GoodsInfo(*b, a, t);
            remainingAfter = t.ostatok.toPlainText(3);
        });
    });
    // Waits until the thread has taken its first reading, so remainingBefore cannot already
    // include the sale.
    while (phase == 0)
        std::this_thread::yield();
    // Gives the thread time to reach its blocking LockGoods; the check below asks for only 200 of
    // these 300 ms to leave slack.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sell(a, QStringLiteral("1"));
    // Committing releases the lock and makes the sale visible to the thread's read-committed
    // transaction.
    sale.commit();
    other.join();
    EXPECT_EQ(remainingBefore, QStringLiteral("1.000"));
    EXPECT_GE(waitedMs, 200);
    EXPECT_EQ(remainingAfter, QStringLiteral("0.000"));
}

TEST_F(GoodsTest, ApplyRefusesImpossibleStatusesAndWritesOnlyChanges)
{
    // The item has the default quantity of 1 and sells 1, so nothing remains and "in stock"
    // contradicts the stock.
    const int empty = item(w, {.name = QStringLiteral("Пусто"), .status = GoodsNone});
    sell(empty, QStringLiteral("1"));
    const int full = item(w, {.name = QStringLiteral("Полно")});
    ScriptedInteraction ui;
    const Session seller = user(GroupSeller);

    GoodsEdit loaded, edited;
    ASSERT_TRUE(LoadGoodsEdit(db(), empty, loaded));
    edited = loaded;
    edited.status = GoodsInStock;
    // The last argument turns the stock checks on; the refusal shows one message and leaves the
    // status unchanged.
    EXPECT_EQ(ApplyGoodsEdit(db(), seller, ui, loaded, edited, true), ApplyResult::Refused);
    EXPECT_EQ(ui.messages().value(0), QStringLiteral("Torv - информация | Товар отсутствует на складе, статус В НАЛИЧИИ установить невозможно."));
    EXPECT_EQ(statusOf(empty), GoodsNone);
    // The automatic write skips the stock checks.
    EXPECT_EQ(ApplyGoodsEdit(db(), seller, ui, loaded, edited, false), ApplyResult::Written);
    EXPECT_EQ(statusOf(empty), GoodsInStock);

    ASSERT_TRUE(LoadGoodsEdit(db(), full, loaded));
    edited = loaded;
    edited.status = GoodsNone;
    // The full item still has its 1 unit, so setting "none" is refused in the same way.
    EXPECT_EQ(ApplyGoodsEdit(db(), seller, ui, loaded, edited, true), ApplyResult::Refused);
    EXPECT_EQ(ui.messages().value(1), QStringLiteral("Torv - информация | Товар есть на складе, статус ОТСУТСТВУЕТ установить невозможно."));
    EXPECT_EQ(statusOf(full), GoodsInStock);

    // A note edit keeps the status another workstation's sale set meanwhile; the seller's
    // bonus is not written.
    ASSERT_TRUE(LoadGoodsEdit(db(), full, loaded));
    // A second connection changes the row after it was loaded, as a sale on another workstation
    // would.
    auto other = openSecondConnection();
    other->exec(QStringLiteral("UPDATE sklad SET status=2 WHERE id_ttn=?"), {full});
    edited = loaded;
    // The surrounding spaces are expected to be trimmed. The name differs from the loaded one only
    // by a trailing space.
    edited.dopinf = QStringLiteral("  новая заметка ");
    edited.bonus = Amount::fromInt(5);
    edited.naim = QStringLiteral("Полно ");
    // The status was not edited, so the write keeps the 2 set on the other connection, and
    // statusOf returns GoodsNone.
    EXPECT_EQ(ApplyGoodsEdit(db(), seller, ui, loaded, edited, true), ApplyResult::Written);
    EXPECT_EQ(statusOf(full), GoodsNone);
    EXPECT_EQ(column(QStringLiteral("dopinf"), full), QStringLiteral("новая заметка"));
    EXPECT_EQ(column(QStringLiteral("bonus"), full), QStringLiteral("0.00"));
    // The same edit by a chief does write the bonus, because it still differs from the loaded
    // value.
    EXPECT_EQ(ApplyGoodsEdit(db(), user(GroupChief), ui, loaded, edited, true), ApplyResult::Written);
    EXPECT_EQ(column(QStringLiteral("bonus"), full), QStringLiteral("5.00"));
}

TEST_F(GoodsTest, FixedAssetLeavesOnlyWithAdminMode)
{
    const int asset = item(w, {.name = QStringLiteral("Станок"), .status = GoodsFixedAsset});
    // An item with a fixed-asset record; the record must go away once the item returns to stock.
    db().exec(QStringLiteral("INSERT INTO osn_sredstva (id_ttn,date_vvod,srok_mes) VALUES (?,'2024-05-01',60)"), {asset});
    // The refusal does not depend on the check flag, so both values of the last argument are
    // tried.
    for (const bool checks : {true, false}) {
        ScriptedInteraction ui;
        GoodsEdit loaded, edited;
        ASSERT_TRUE(LoadGoodsEdit(db(), asset, loaded));
        edited = loaded;
        edited.status = GoodsInStock;
        // Being in the chief group is not enough without admin mode.
        EXPECT_EQ(ApplyGoodsEdit(db(), user(GroupChief), ui, loaded, edited, checks), ApplyResult::Refused);
        EXPECT_EQ(ui.messages(),
                  QStringList{QStringLiteral("Товар вернуть из \"основных средств\" может только Администратор.")});
        EXPECT_EQ(statusOf(asset), GoodsFixedAsset);
        // A note alone leaves the item where it is.
        edited.status = loaded.status;
        edited.dopinf = QStringLiteral("инв. 5");
        EXPECT_EQ(ApplyGoodsEdit(db(), user(GroupSeller), ui, loaded, edited, checks), ApplyResult::Written);
        EXPECT_EQ(statusOf(asset), GoodsFixedAsset);
        // Clears the note so the next pass starts from the same row.
        db().exec(QStringLiteral("UPDATE sklad SET dopinf='' WHERE id_ttn=?"), {asset});
    }
    ScriptedInteraction ui;
    GoodsEdit loaded, edited;
    ASSERT_TRUE(LoadGoodsEdit(db(), asset, loaded));
    edited = loaded;
    edited.status = GoodsInStock;
    // Admin group together with AdminMode is the case that may return the item, even with the
    // checks off.
    EXPECT_EQ(ApplyGoodsEdit(db(), user(GroupAdmin, true), ui, loaded, edited, false), ApplyResult::Written);
    EXPECT_EQ(statusOf(asset), GoodsInStock);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM osn_sredstva")).toInt(), 0);
}

// 51 items are created so that moving 50 passes without a question and moving 51 triggers it.
TEST_F(GoodsTest, MovesAskAbove50AndFailWhole)
{
    const int second = warehouse(QStringLiteral("Второй"), true);
    QList<int> ids;
    for (int i = 0; i < 51; ++i)
        ids << item(w, {.name = QStringLiteral("Т%1").arg(i)});
    auto countIn = [&](int warehouseId) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM sklad WHERE id_skladname=?"), {warehouseId}).toInt();
    };
    {
        ScriptedInteraction ui;
        EXPECT_TRUE(MoveAllToWarehouse(db(), ui, ids.mid(0, 50), second));
        EXPECT_TRUE(ui.messages().isEmpty());
        EXPECT_EQ(countIn(second), 50);
    }
    {
        ScriptedInteraction ui;
        ui.answerQuestion(false);
        // A declined question returns false and moves nothing.
        EXPECT_FALSE(MoveAllToWarehouse(db(), ui, ids, 1));
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Вы собираетесь переместить 51 единиц на другой склад. Вы серьёзно?")});
        EXPECT_EQ(countIn(second), 50);
        ui.answerQuestion(true);
        // The fifth argument is the chunk size: 51 ids in chunks of 20 make 3 statements, and the
        // last progress value is the full count, 51.
        EXPECT_TRUE(MoveAllToWarehouse(db(), ui, ids, 1, 20));
        EXPECT_EQ(countIn(1), 51);
        EXPECT_EQ(ui.progress.value(ui.progress.size() - 1), 51);
    }
    {
        // A statement failing after the first chunk leaves every item where it was.
        db().exec(QStringLiteral("CREATE TRIGGER sklad_fault BEFORE UPDATE ON sklad FOR EACH ROW "
                                 "IF NEW.id_ttn=%1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='сбой'; END IF")
                      .arg(ids.at(30)));
        // Index 30 falls in the second chunk of 20, after the first chunk's statement has run;
        // both the move and the category assignment must throw and roll back every chunk.
        EXPECT_THROW(MoveGoodsToWarehouse(db(), ids, second, 20), DbError);
        EXPECT_THROW(AssignGoodsCategory(db(), ids, 7, 20), DbError);
        db().exec(QStringLiteral("DROP TRIGGER sklad_fault"));
        // The items stay in warehouse 1, where the previous block put them.
        EXPECT_EQ(countIn(1), 51);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sklad WHERE id_skladkateg<>0")).toInt(), 0);
    }
    {
        ScriptedInteraction ui;
        ui.answerQuestion(true);
        EXPECT_TRUE(AssignAllToCategory(db(), ui, ids, 7, 20));
        EXPECT_EQ(ui.messages().value(0),
                  QStringLiteral("Вы собираетесь переместить 51 единиц товара в одну группу. Вы серьёзно? "));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sklad WHERE id_skladkateg=7")).toInt(), 51);
    }
}

// Warehouse deletion is tried with four failing inputs, each expected to give exactly one specific
// message. Category and warehouse deletion then succeed after confirmation and release the items
// they held.
TEST_F(GoodsTest, DeletingCategoriesAndWarehouses)
{
    const int cat = category(QStringLiteral("Группа"));
    const int second = warehouse(QStringLiteral("Второй"), true);
    const int a = item(w, {.name = QStringLiteral("а"), .warehouse = second, .category = cat});
    const Session admin = user(GroupAdmin, true);

    struct Refusal {
        Session s;
        int id;
        QString message;
    };
    const Refusal refusals[] = {
        {user(GroupSeller), second, QStringLiteral("Только Администратор или Начальник может править склады.")},
        {user(GroupChief), second, QStringLiteral("Только Администратор может это.")},
        {admin, 1, QStringLiteral("Склад №1 удалить нельзя.")},
        {admin, 0, QStringLiteral("Необходимо выбрать категорию")},
    };
    // A new ScriptedInteraction per case, so each message list holds only that case's refusal.
    for (const Refusal& r : refusals) {
        ScriptedInteraction ui;
        EXPECT_FALSE(DeleteKategoryItem(db(), r.s, ui, KategoryKind::Warehouses, r.id));
        EXPECT_EQ(ui.messages(), QStringList{r.message});
    }
    ScriptedInteraction ui;
    ui.answerQuestion(false);
    // Deleting a category needs only a seller, but it asks first; declining keeps the category.
    EXPECT_FALSE(DeleteKategoryItem(db(), user(GroupSeller), ui, KategoryKind::Categories, cat));
    ui.answerQuestion(true);
    EXPECT_TRUE(DeleteKategoryItem(db(), user(GroupSeller), ui, KategoryKind::Categories, cat));
    EXPECT_EQ(column(QStringLiteral("id_skladkateg"), a), QStringLiteral("0"));
    ui.answerQuestion(true);
    EXPECT_TRUE(DeleteKategoryItem(db(), admin, ui, KategoryKind::Warehouses, second));
    // Items of a deleted warehouse fall back to warehouse 1, and its access rows go too.
    EXPECT_EQ(column(QStringLiteral("id_skladname"), a), QStringLiteral("1"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM access_sklad WHERE id_skladname=?"), {second}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM skladname")).toInt(), 1);
    // One success message per deletion: the category and the warehouse.
    EXPECT_EQ(ui.messages().count(
                  QStringLiteral("Успешно удалено. Весь товар, принадлежащий данной категории/складу, вынесен из неё.")),
              2);

    ScriptedInteraction names;
    // A seller may add a category but not a warehouse.
    EXPECT_FALSE(AddKategoryItem(db(), user(GroupSeller), names, KategoryKind::Warehouses, QStringLiteral("x")));
    // A quote and a backslash must be stored unchanged.
    EXPECT_TRUE(AddKategoryItem(db(), user(GroupSeller), names, KategoryKind::Categories, QStringLiteral("O'Neil \\")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT naim FROM skladkateg")).toString(), QStringLiteral("O'Neil \\"));
}

// SaveSerials writes a list of rows for one item. An emptied serial deletes its row, and an
// all-blank new row is ignored. An id belonging to another item becomes a new row of the loaded
// item.
TEST_F(GoodsTest, SerialsSaveUnderTheLoadedItemOnly)
{
    const int mine = item(w, {.name = QStringLiteral("Мой")});
    const int theirs = item(w, {.name = QStringLiteral("Чужой")});
    const int own1 = int(db().insert(QStringLiteral("INSERT INTO serial (id_ttn,ser) VALUES (?, 'A1')"), {mine}));
    const int own2 = int(db().insert(QStringLiteral("INSERT INTO serial (id_ttn,ser) VALUES (?, 'A2')"), {mine}));
    const int foreign = int(db().insert(QStringLiteral("INSERT INTO serial (id_ttn,ser) VALUES (?, 'B1')"), {theirs}));

    QList<SerialRow> rows = LoadSerials(db(), mine);
    ASSERT_EQ(rows.size(), 2);
    rows[0].ser = QStringLiteral("A1-новый");
    rows[0].status = 7;
    rows[1].ser = QString(); // emptied: deleted
    // Carries the id of the other item's serial; the save must not touch B1.
    rows.append({foreign, QStringLiteral("подмена"), QString(), 0}); // an id of another item
    rows.append({0, QStringLiteral("A3"), QStringLiteral("к'омм"), 2});
    rows.append({0, QString(), QString(), 0});
    SaveSerials(db(), mine, rows);

    EXPECT_EQ(LoadSerials(db(), theirs), (QList<SerialRow>{{foreign, QStringLiteral("B1"), QString(), 0}}));
    const QList<SerialRow> saved = LoadSerials(db(), mine);
    // Three rows remain: the edited A1, the substituted row and A3; the blank row and A2 are gone.
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved.at(0), (SerialRow{own1, QStringLiteral("A1-новый"), QString(), 7}));
    EXPECT_EQ(saved.at(1).ser, QStringLiteral("подмена"));
    EXPECT_EQ(saved.at(2).ser, QStringLiteral("A3"));
    EXPECT_EQ(saved.at(2).status, 2);
    // The row whose serial was emptied is deleted, so the lookup by its id returns no value.
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT id FROM serial WHERE id=?"), {own2}).isValid());
}

} // namespace
