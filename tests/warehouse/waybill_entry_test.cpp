/*
 * Tests the save and delete rules of the waybill editor, without widgets. Helpers insert supplier,
 * header (ttnsp), lines (ttn) with an optional warehouse record (sklad), sales (prodal) and basket
 * lines (korzsp, korzina). open loads a lines model from ReadWaybillEntry. save recomputes it,
 * takes the lines' total with VAT as the stated cost unless one is given, and calls
 * SaveWaybillEntry for warehouse 1. checksums fingerprints the four written tables, so a test can
 * show that a refused or failed save left the database exactly as it was.
 */
#include "core/clock.h"
#include "core/session.h"
#include "shell/print_qstring.h"
#include "core/rights.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "warehouse/refresh_stock_status.h"
#include "warehouse/waybill_entry.h"
#include "warehouse/waybill_entry_texts.h"

#include <QSqlQuery>

namespace {

Session sessionOf(int group)
{
    Session s;
    s.CurrentUserId = 1;
    s.CurrentUserGroup = group;
    // Only the admin group runs in admin mode.
    s.AdminMode = group == GroupAdmin;
    return s;
}

Amount money(const char* text)
{
    return Amount::parse(QString::fromUtf8(text)).value();
}

// Matches the fixed clock's date; sales, baskets and default headers are dated today.
const QDate kToday(2024, 4, 15);

// Joins cells with tabs, the form that paste takes for one row.
QString cells(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* c : list)
        out << QString::fromUtf8(c);
    return out.join(u'\t');
}

class WaybillEntryTest : public DbTest {
protected:
    FixedClock clock{QDateTime(kToday, QTime(12, 0))};
    Session seller = sessionOf(GroupSeller);
    Session admin = sessionOf(GroupAdmin);
    ScriptedInteraction ui;
    int supplierId = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        supplierId = int(db().insert(QStringLiteral("INSERT INTO klients (fio, type_client, organization) VALUES ('П', 2, 'ООО П')")));
    }
    // The cost is the stated cost as text, with a dot decimal.
    int waybill(const char* cost = "0", const QDate& date = kToday)
    {
        return int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients, stoim) VALUES ('1',?,?,?)"),
                               {date, supplierId, QString::fromLatin1(cost)}));
    }
    // Each line is priced alike: purchase 10, VAT 20 %, markup 30 %, retail 15. So one unit costs
    // 12 with VAT. withRecord false leaves it without a warehouse record; status goes into that
    // record.
    int line(int w, const QString& name, const char* qty, bool withRecord = true, int status = 0)
    {
        const int id = int(db().insert(QStringLiteral("INSERT INTO ttn (idsp, naim, kolvo, stoim, nds, RoznNadb, cena) "
                                                      "VALUES (?, ?, ?, 10, 20, 30, 15)"),
                                       {w, name, QString::fromLatin1(qty)}));
        if (withRecord)
            db().exec(QStringLiteral("INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim, status) VALUES (?,1,0,?,?)"),
                      {id, name, status});
        return id;
    }
    void sale(int goods, const char* qty)
    {
        db().exec(QStringLiteral("INSERT INTO prodal (id_ttn, kol, dateprod, typeprod) VALUES (?,?,?,1)"),
                  {goods, QString::fromLatin1(qty), kToday});
    }
    // Each call makes its own basket with the given status, holding one line for the goods.
    void basketLine(int goods, const char* qty, int status)
    {
        const int b = int(db().insert(QStringLiteral("INSERT INTO korzsp (name, date, id_klients, status) VALUES ('к',?,?,?)"),
                                      {kToday, supplierId, status}));
        db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) VALUES (?,?,'т',?,1)"),
                  {b, goods, QString::fromLatin1(qty)});
    }
    void open(WaybillLinesModel& m, int w)
    {
        // Reading a deleted waybill has no value, so only call this for an existing one.
        m.load(ReadWaybillEntry(db(), w).value().lines);
    }
    bool save(WaybillLinesModel& m, int w, const Session& s, std::optional<QString> stated = std::nullopt,
              Database* on = nullptr)
    {
        // Recompute first so the default stated cost matches the current cells.
        m.recompute();
        const QString cost = stated.value_or(m.totals().withVat.toText(2));
        // Warehouse 1; on lets a save go through another connection.
        return SaveWaybillEntry({on ? *on : db(), s, clock, ui}, w, 1, cost, m);
    }
    QString checksums()
    {
        QStringList parts;
        for (const char* t : {"ttnsp", "ttn", "sklad", "serial"}) {
            // CHECKSUM TABLE returns the table name and its checksum; column 1 is the checksum.
            QSqlQuery q = db().exec(QStringLiteral("CHECKSUM TABLE %1").arg(QLatin1String(t)));
            q.next();
            parts << q.value(1).toString();
        }
        return parts.join(u'/');
    }
    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
};

} // namespace

// Rows pasted from another waybill, ids and all, become new lines here; that waybill, and
// a line another workstation has just added to it without its warehouse record, are left alone.
TEST_F(WaybillEntryTest, PastedLinesOfAnotherWaybillBecomeNewLinesHere)
{
    const int other = waybill();
    const int a = line(other, QStringLiteral("Гвозди"), "3");
    const int w = waybill();
    // The second connection acts as another workstation.
    auto second = openSecondConnection();
    // The stray line has no warehouse record, like a line saved halfway on another workstation.
    const int stray = int(second->insert(QStringLiteral("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) "
                                                        "VALUES (?,'Чужой',1,1,20,30,1.56)"),
                                         {other}));
    // A fingerprint of the other waybill's lines, compared after the save.
    const QString otherBefore = db().scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|',id,naim,kolvo,cena)) FROM ttn WHERE idsp=?"), {other}).toString();

    WaybillLinesModel m;
    open(m, w);
    // Pasting from column 0 brings the other waybill's id along with the cells.
    m.paste(0, 0, cells({QByteArray::number(a).constData(), "Гвозди", "", "", "3", "10", "20", "", "", "30", "", "", ""}));
    ASSERT_TRUE(save(m, w, seller)) << ui.log.join(u'\n').toStdString();

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|',id,naim,kolvo,cena)) FROM ttn WHERE idsp=?"), {other}).toString(),
              otherBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sklad WHERE id_ttn=?"), {stray}), 0);
    QSqlQuery q = db().exec(QStringLiteral("SELECT ttn.id, sklad.id_skladname, sklad.status, ttn.cena FROM ttn "
                                           "JOIN sklad ON sklad.id_ttn=ttn.id WHERE ttn.idsp=?"),
                            {w});
    ASSERT_TRUE(q.next());
    // The pasted line got a new id, so line a still belongs to the other waybill.
    EXPECT_NE(q.value(0).toInt(), a);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 0);
    EXPECT_EQ(AmountValue(q, 3), money("15"));
    EXPECT_FALSE(q.next());
    // Stated cost defaulted to the total: 3 × 10 × 1,20 = 36,00.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT stoim FROM ttnsp WHERE id=?"), {w}).toString(), QStringLiteral("36.00"));
}

TEST_F(WaybillEntryTest, FailingWarehouseInsertChangesNothing)
{
    const int w = waybill("12");
    line(w, QStringLiteral("Старый"), "1");
    // Every warehouse insert now fails, so the save breaks after the header and the renamed line
    // are already being written.
    db().exec(QStringLiteral("CREATE TRIGGER no_sklad BEFORE INSERT ON sklad FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='warehouse closed'"));
    WaybillLinesModel m;
    open(m, w);
    m.setCell(0, LineName, QStringLiteral("Старый переименован"));
    m.paste(1, LineName, cells({"Новый", "", "", "1", "10"}));
    const QString before = checksums();
    // Stated 24 matches two lines of 12 each.
    const bool saved = save(m, w, admin, QStringLiteral("24"));
    // Dropped straight after the call, so the trigger affects only this save.
    db().exec(QStringLiteral("DROP TRIGGER no_sklad"));
    EXPECT_FALSE(saved);
    // Unchanged checksums show the header and the rename were rolled back too.
    EXPECT_EQ(checksums(), before);
    EXPECT_TRUE(ui.messages().last().contains(QStringLiteral("warehouse closed"))) << ui.log.join(u'\n').toStdString();
    EXPECT_EQ(m.cell(0, LineName), QStringLiteral("Старый переименован")); // the grid keeps its edits
    EXPECT_EQ(m.lineCount(), 2);
}

TEST_F(WaybillEntryTest, StaleOrDeletedWaybillIsRefused)
{
    const int w = waybill("12");
    line(w, QStringLiteral("Товар"), "1");
    WaybillLinesModel a, b;
    open(a, w);
    // Both models start from the same saved state.
    open(b, w);
    a.setCell(0, LineQuantity, QStringLiteral("2"));
    // The first save changes the waybill; b still holds the state from before it.
    ASSERT_TRUE(save(a, w, admin)) << ui.log.join(u'\n').toStdString();
    b.setCell(0, LineName, QStringLiteral("Другое имя"));
    const QString before = checksums();
    // b is refused even though it changes only another column.
    EXPECT_FALSE(save(b, w, admin, QStringLiteral("12")));
    EXPECT_EQ(ui.messages().last(), WaybillEntryText::ChangedElsewhere);
    EXPECT_EQ(checksums(), before);

    WaybillLinesModel c;
    open(c, w);
    // Removes the header after c has loaded it.
    db().exec(QStringLiteral("DELETE FROM ttnsp WHERE id=?"), {w});
    c.setCell(0, LineName, QStringLiteral("Ещё имя"));
    EXPECT_FALSE(save(c, w, admin));
    EXPECT_EQ(ui.messages().last(), WaybillEntryText::WaybillGone);
}

TEST_F(WaybillEntryTest, QuantityNotBelowSoldAndReserved)
{
    struct Case {
        const char* name;
        const char* sold;
        const char* reserved;
        int basketStatus;
        const char* quantity;
        bool saved;
    };
    // A line of 10 already has 2 sold; baskets of status 1 or 2 reserve their quantity, status 0
    // does not. The new quantity must be at least sold plus reserved.
    const Case cases[] = {
        {"below sold", "2", nullptr, 1, "1", false},
        {"below sold + reserved", "2", "2", 1, "3", false},
        {"issued invoice reserves too", "2", "2", 2, "3", false},
        {"a plain basket reserves nothing", "2", "2", 0, "3", true},
        {"equal to sold + reserved", "2", "2", 1, "4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = waybill();
        const int g = line(w, QStringLiteral("Товар"), "10");
        sale(g, c.sold);
        if (c.reserved)
            basketLine(g, c.reserved, c.basketStatus);
        WaybillLinesModel m;
        open(m, w);
        m.setCell(0, LineQuantity, QString::fromLatin1(c.quantity));
        EXPECT_EQ(save(m, w, seller), c.saved) << ui.log.join(u'\n').toStdString();
        const QString kolvo = db().scalar(QStringLiteral("SELECT kolvo FROM ttn WHERE id=?"), {g}).toString();
        // Quantities are stored with three decimals, for example "4.000"; a refused save keeps the
        // original 10.
        EXPECT_EQ(kolvo, c.saved ? QString::fromLatin1(c.quantity) + QStringLiteral(".000") : QStringLiteral("10.000"));
        if (!c.saved) {
            const QString text = ui.messages().last();
            // The message names the goods and shows "(2)".
            EXPECT_TRUE(text.contains(QStringLiteral("Товар")) && text.contains(QStringLiteral("(2)"))) << text.toStdString();
        }
    }
}

TEST_F(WaybillEntryTest, RaisedSoldOutLineIsInStockAgain)
{
    const int w = waybill("36");
    // Warehouse status 2 on a line whose 2 units are all sold.
    const int g = line(w, QStringLiteral("Товар"), "2", true, 2);
    sale(g, "2");
    WaybillLinesModel m;
    open(m, w);
    m.setCell(0, LineQuantity, QStringLiteral("3"));
    // 3 × 10 × 1,20 = 36, the stated cost.
    ASSERT_TRUE(save(m, w, seller, QStringLiteral("36"))) << ui.log.join(u'\n').toStdString();
    // With one unit left again, the status becomes 0.
    EXPECT_EQ(count(QStringLiteral("SELECT status FROM sklad WHERE id_ttn=?"), {g}), 0);
    // And back: the status follows the remainder whatever it was.
    db().exec(QStringLiteral("UPDATE sklad SET status=1 WHERE id_ttn=?"), {g});
    sale(g, "1");
    // Three sold out of 3 leaves nothing, so the status goes to 2 even from 1.
    RefreshGoodsStockStatus(db(), g);
    EXPECT_EQ(count(QStringLiteral("SELECT status FROM sklad WHERE id_ttn=?"), {g}), 2);
}

TEST_F(WaybillEntryTest, TextsAndMarkupRoundTrip)
{
    const int w = waybill();
    WaybillLinesModel m;
    open(m, w);
    const QString longName = QString(300, u'Ж');
    const QString quoted = QStringLiteral("O'Neil \"Люкс\" C:\\dir\\ ; DROP TABLE ttn; --");
    m.addRows(3);
    // Surrounding spaces and the trailing backslash are gone after the save.
    m.setCell(0, LineName, QStringLiteral("  Товар\\  "));
    m.setCell(1, LineName, longName);
    m.setCell(2, LineName, quoted);
    m.setCell(2, LineBarcode, QStringLiteral("a'b\\c"));
    for (int r = 0; r < 3; ++r) {
        m.setCell(r, LineQuantity, QStringLiteral("1"));
        m.setCell(r, LinePrice, QStringLiteral("10"));
    }
    // A markup far below one percent still has to survive saving.
    m.setCell(0, LineMarkup, QStringLiteral("0,00001"));
    ASSERT_TRUE(save(m, w, seller)) << ui.log.join(u'\n').toStdString();
    QSqlQuery q = db().exec(QStringLiteral("SELECT naim, barcode, RoznNadb FROM ttn WHERE idsp=? ORDER BY id"), {w});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Товар"));
    // RoznNadb keeps seven decimals.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("0.0000100"));
    ASSERT_TRUE(q.next());
    // Names longer than 255 characters are cut to 255.
    EXPECT_EQ(q.value(0).toString(), longName.left(255));
    ASSERT_TRUE(q.next());
    // Quotes, backslashes and SQL text are stored exactly as typed.
    EXPECT_EQ(q.value(0).toString(), quoted);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("a'b\\c"));
    // Reopened, the markup reads back as typed.
    open(m, w);
    // Shown back with a comma and without trailing zeros.
    EXPECT_EQ(m.cell(0, LineMarkup), QStringLiteral("0,00001"));
}

TEST_F(WaybillEntryTest, StatedCostWithinTenPercentAndLockedAfterSave)
{
    // Lines worth 1 000,00 with VAT.
    const int w = waybill();
    WaybillLinesModel m;
    open(m, w);
    // One unit at 833,33 with 20 % VAT: 833,33 × 1,20 = 999,996, rounded to 1000,00.
    m.paste(0, LineName, cells({"Товар", "", "", "1", "833,33", "20"}));
    ASSERT_EQ(m.recompute(), money("1000"));
    // 894,99 and 1105,01 fall just outside the accepted band for 1000; 895,00 and 1105,00 are
    // accepted.
    for (const char* bad : {"894,99", "1105,01"}) {
        EXPECT_FALSE(save(m, w, seller, QString::fromLatin1(bad)));
        EXPECT_EQ(ui.messages().last(), WaybillEntryText::CostMismatch);
    }
    // Refused saves wrote no lines.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ttn")), 0);
    ASSERT_TRUE(save(m, w, seller, QStringLiteral("895,00")));
    open(m, w);
    // Resaving the same stated cost is allowed for a seller.
    ASSERT_TRUE(save(m, w, seller, QStringLiteral("895,00"))); // the same cost again: anyone
    open(m, w);
    // Changing a stated cost that has been saved is left to admins.
    EXPECT_FALSE(save(m, w, seller, QStringLiteral("1105,00")));
    EXPECT_EQ(ui.messages().last(), WaybillEntryText::StatedCostLocked);
    open(m, w);
    EXPECT_TRUE(save(m, w, admin, QStringLiteral("1105,00")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT stoim FROM ttnsp WHERE id=?"), {w}).toString(), QStringLiteral("1105.00"));
}

TEST_F(WaybillEntryTest, BadValuesAreRefusedBeforeAnyWrite)
{
    struct Case {
        const char* name;
        QString row;
        const char* expected; // a part of the message
    };
    // Each row is pasted from the name column; expected is a fragment of the message: a column
    // title, the bad text or the row number.
    const Case cases[] = {
        {"quantity too large", cells({"Т", "", "", "10000", "1"}), "Кол-во"},
        {"quantity with four decimals", cells({"Т", "", "", "1,0001", "1"}), "Кол-во"},
        {"price too large", cells({"Т", "", "", "1", "100000000"}), "Стоимость*"},
        {"VAT too large", cells({"Т", "", "", "1", "1", "100"}), "НДС%"},
        {"markup beyond its column", cells({"Т", "", "", "1", "1", "20", "", "", "100000"}), "Розн.Надб.%*"},
        {"negative retail price", cells({"Т", "", "", "1", "10", "0", "", "", "-200"}), "Розн Цена*"},
        {"not a number", cells({"Т", "", "", "1", "12р"}), "12р"},
        {"content without a name", "\t\t\t\t1\t5", "Строка 2"},
    };
    const int w = waybill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaybillLinesModel m;
        open(m, w);
        // A valid first row shows that one bad row stops the whole save.
        m.paste(0, LineName, cells({"Хороший", "", "", "1", "10"}) + "\n");
        // The row without a name starts with a tab, so it is pasted from column 0.
        m.paste(1, c.row.startsWith(u'\t') ? 0 : LineName, c.row);
        const QString before = checksums();
        EXPECT_FALSE(save(m, w, seller, QStringLiteral("12")));
        // Validation runs before any write.
        EXPECT_EQ(checksums(), before);
        EXPECT_TRUE(ui.messages().last().contains(QString::fromUtf8(c.expected))) << ui.messages().last().toStdString();
    }
    WaybillLinesModel m;
    open(m, w);
    // An empty quantity is refused with its own message.
    m.paste(0, LineName, cells({"Без количества", "", "", "", "10"}));
    EXPECT_FALSE(save(m, w, seller, QStringLiteral("12")));
    EXPECT_TRUE(ui.messages().last().endsWith(WaybillEntryText::SetQuantity));
}

TEST_F(WaybillEntryTest, ClosedQuarterAndMissingWarehouse)
{
    // 31.03.2024 is in the quarter before the clock's date.
    const int w = waybill("0", QDate(2024, 3, 31));
    WaybillLinesModel m;
    open(m, w);
    m.paste(0, LineName, cells({"Т", "", "", "1", "10"}));
    EXPECT_FALSE(save(m, w, seller));
    EXPECT_EQ(ui.messages().last(), RightsText::ClosedPeriodEdit);
    // An admin may still save into it.
    EXPECT_TRUE(save(m, w, admin));
    m.recompute();
    // Warehouse id 0 means none chosen.
    EXPECT_FALSE(SaveWaybillEntry({db(), admin, clock, ui}, w, 0, QStringLiteral("12"), m));
    EXPECT_EQ(ui.messages().last(), WaybillEntryText::ChooseWarehouse);
    // Waybill id 0 means nothing is open.
    EXPECT_FALSE(SaveWaybillEntry({db(), admin, clock, ui}, 0, 1, QStringLiteral("12"), m));
    EXPECT_TRUE(ui.messages().last().endsWith(WaybillEntryText::OpenFirst));
}

TEST_F(WaybillEntryTest, DeleteLine)
{
    const int w = waybill("36");
    const int sold = line(w, QStringLiteral("Продан"), "1");
    const int inBasket = line(w, QStringLiteral("В корзине"), "1");
    const int free = line(w, QStringLiteral("Свободный"), "1");
    sale(sold, "1");
    basketLine(inBasket, "1", 0);
    // A serial number makes the free line's deletion also remove it.
    db().exec(QStringLiteral("INSERT INTO serial (id_ttn, ser) VALUES (?, 'S1')"), {free});
    WaybillLinesModel m;
    open(m, w);
    m.addRows(1);
    m.paste(3, LineName, cells({"Новый", "", "", "1", "10"}));
    m.setCell(0, LineName, QStringLiteral("Продан (правка)"));

    // Queues the answer to the next confirmation question.
    ui.answerQuestion(true);
    // Row 2 is the free saved line; a seller may not delete a saved line.
    EXPECT_FALSE(DeleteWaybillLine({db(), seller, clock, ui}, w, m, 2));
    EXPECT_TRUE(ui.messages().last().endsWith(WaybillEntryText::DeleteSavedRefused));
    // Neither a sold line nor a basket line can be deleted, even by an admin and even with a
    // basket of status 0.
    for (int row : {0, 1}) {
        ui.answerQuestion(true);
        EXPECT_FALSE(DeleteWaybillLine({db(), admin, clock, ui}, w, m, row));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ttn WHERE idsp=?"), {w}), 3);

    ui.answerQuestion(true);
    // An admin deletes the free line together with its warehouse record and serials.
    ASSERT_TRUE(DeleteWaybillLine({db(), admin, clock, ui}, w, m, 2));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ttn WHERE id=?"), {free}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sklad WHERE id_ttn=?"), {free}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM serial WHERE id_ttn=?"), {free}), 0);
    // Only the other two warehouse records remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sklad")), 2);
    // The row left the grid; the unsaved edits stay.
    EXPECT_EQ(m.lineCount(), 3);
    EXPECT_EQ(m.cell(0, LineName), QStringLiteral("Продан (правка)"));
    EXPECT_EQ(m.cell(2, LineName), QStringLiteral("Новый"));
    // An unsaved row just goes; "Не" keeps it.
    ui.answerQuestion(false);
    EXPECT_FALSE(DeleteWaybillLine({db(), admin, clock, ui}, w, m, 2));
    ui.answerQuestion(true);
    // An unsaved row needs only confirmation, even for a seller.
    EXPECT_TRUE(DeleteWaybillLine({db(), seller, clock, ui}, w, m, 2));
    EXPECT_EQ(m.lineCount(), 2);
    // What is left saves: the deleted line no longer counts as changed elsewhere.
    EXPECT_TRUE(save(m, w, admin, QStringLiteral("24"))) << ui.log.join(u'\n').toStdString();
}
