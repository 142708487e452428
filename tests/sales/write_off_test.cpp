/*
 * Checks the write-off branch of a direct sale. A hook asks for a fixed-asset or consumables
 * choice, and the answer decides whether a row lands in osn_sredstva or in materialy. bookRows
 * flattens both tables into comparable strings. Inside the hook, a second connection inserts a
 * competing sale, which shows that the booking still follows the sale's own prodal record.
 */
#include "sale_fixture.h"
#include "sales/write_off.h"

namespace {

class WriteOffTest : public SaleTest {
protected:
    // Fixed-asset rows come first, then consumables marks, each in id order, so a test can compare
    // the whole list or just its last entry.
    QStringList bookRows()
    {
        QStringList out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT id_ttn,date_vvod,srok_mes,shifr FROM osn_sredstva ORDER BY id"));
        while (q.next())
            out << QStringLiteral("os:%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate),
                                                      q.value(2).toString(), q.value(3).toString());
        q = db().exec(QStringLiteral("SELECT id_prodal FROM materialy ORDER BY id"));
        while (q.next())
            out << QStringLiteral("m:%1").arg(q.value(0).toInt());
        return out;
    }
};

// The choice is asked before anything is written; the booking goes with the sale's own
// record even when another workstation sells meanwhile.
TEST_F(WriteOffTest, BookingFollowsTheChoice)
{
    const int g = goods(QStringLiteral("Ноутбук"), "5");
    const int h = goods(QStringLiteral("Бумага"), "5");
    // Starts without the blocking trigger created further down, whatever an earlier run left
    // behind.
    db().exec(QStringLiteral("DROP TRIGGER IF EXISTS no_asset"));
    db().exec(QStringLiteral("UPDATE ttnsp SET date='2024-01-02'"));
    auto other = openSecondConnection();
    int otherRecord = 0;
    std::optional<WriteOffChoice> answer;
    Amount askedQuantity;
    // The hook ignores its first argument, stores the quantity it was asked about and returns
    // whatever answer holds at that moment; an empty optional plays a dialog closed without OK.
    WriteOffHooks hooks = MakeWriteOffHooks([&](int, const Amount& quantity) {
        askedQuantity = quantity;
        // Another workstation sells during the dialog.
        otherRecord = int(other->insert(QStringLiteral("INSERT INTO prodal (id_ttn,id_users,id_korzsp,kol,dateprod,typeprod) "
                                                       "VALUES (?,3,0,1,?,0)"),
                                        {h, today}));
        return answer;
    });
    BasketContext c = ctx(seller);

    // Closed without OK: nothing at all.
    const QStringList before = snapshot();
    EXPECT_EQ(DirectSale(c, g, SaleWriteOff, today, Qty("1"), hooks), 0);
    // The competing record is removed so the snapshot can equal the one taken before the sale.
    other->exec(QStringLiteral("DELETE FROM prodal WHERE id=?"), {otherRecord});
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(bookRows().isEmpty());

    // A fixed asset of 14 months put into service on 31.01.2024.
    answer = WriteOffChoice{WriteOffChoice::FixedAsset, 14, 77};
    const QDate into(2024, 1, 31);
    BasketContext a = ctx(admin);
    const int asset = DirectSale(a, g, SaleWriteOff, into, Qty("1"), hooks);
    ASSERT_NE(asset, 0) << ui.log.join("\n").toStdString();
    EXPECT_EQ(askedQuantity, Qty("1"));
    EXPECT_EQ(bookRows(), QStringList{QStringLiteral("os:%1|2024-01-31|14|77").arg(g)});
    // The asset's own record moves to the end of its term: 31.01.2024 plus 14 months gives
    // 31.03.2025. The other workstation's record keeps today.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dateprod FROM prodal WHERE id=?"), {asset}).toDate(), QDate(2025, 3, 31));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dateprod FROM prodal WHERE id=?"), {otherRecord}).toDate(), today);

    // Consumables: the mark on the own record.
    answer = WriteOffChoice{WriteOffChoice::Consumables, 1, 0};
    const int used = DirectSale(c, g, SaleWriteOff, today, Qty("2"), hooks);
    ASSERT_NE(used, 0);
    EXPECT_EQ(bookRows().last(), QStringLiteral("m:%1").arg(used));
    EXPECT_EQ(ui.log.last(), QStringLiteral("notify: Torv - информация | ") + SaleText::WrittenOff);

    // A failing booking undoes the sale.
    db().exec(QStringLiteral("CREATE TRIGGER no_asset BEFORE INSERT ON osn_sredstva FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='blocked'"));
    answer = WriteOffChoice{WriteOffChoice::FixedAsset, 24, 0};
    // The competing sales are for h, so this count of rows for g sees only this test's sales.
    const int records = count(QStringLiteral("SELECT COUNT(*) FROM prodal WHERE id_ttn=?"), {g});
    EXPECT_EQ(DirectSale(a, g, SaleWriteOff, today, Qty("1"), hooks), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM prodal WHERE id_ttn=?"), {g}), records);
    // Still only the asset row and the consumables mark from above; the blocked insert left no
    // booking.
    EXPECT_EQ(bookRows().size(), 2);
    db().exec(QStringLiteral("DROP TRIGGER no_asset"));
}

} // namespace
