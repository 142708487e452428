/*
 * Tests three expense-side windows on the BasketTest database. The fixture adds a supplier client
 * and an expense() helper that inserts bills for it. The expense list test loads fields, marks a
 * bill paid, sorts and deletes while the parent window is disabled. The write-off dialog test sets
 * term, kind and code from inside the dialog's loop, and the fixed-assets test checks the monthly
 * share and quarter sum before picking an asset.
 */
#include "basket_fixture.h"
#include "sales/texts.h"
#include "sales/ui/forma_spisanie.h"
#include "sales/ui/rashod_form.h"
#include "shell/settings.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include "warehouse/ui/osnovn_sredstva.h"

#include <QDir>
#include <QHeaderView>
#include <QTimer>

namespace {

template <class T>
T* Child(QWidget& w, const char* name)
{
    // Finds a named descendant of type T, recording a failure with the name and returning null
    // when there is none.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void Shot(QWidget& w, const QString& name)
{
    // Screenshots are written only when TORV_SHOTS names a folder.
    const QString folder = qEnvironmentVariable("TORV_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class ExpenseWindowTest : public BasketTest {
protected:
    Settings settings;
    Session chief = BasketSessionOf(4, GroupChief);
    int supplier = 0;
    void SetUp() override
    {
        BasketTest::SetUp();
        supplier = int(db().insert(
            QStringLiteral("INSERT INTO klients (type_client,fio,organization,unn) VALUES (2,'-','ООО \"Аренда\"',190000001)")));
    }
    // Inserts a bill for the fixture's supplier with number 15/24 and VAT rate 20 and returns its
    // id; status defaults to 0.
    int expense(const QDate& date, const char* summa, const char* comment, int status = 0)
    {
        return int(db().insert(QStringLiteral("INSERT INTO rashodi (nom,date,summa,nds,id_klients,status,dopinf) "
                                              "VALUES ('15/24',?,?,20,?,?,?)"),
                               {date, QString::fromLatin1(summa), supplier, status, QString::fromUtf8(comment)}));
    }
};

TEST_F(ExpenseWindowTest, ListFieldsAndCommands)
{
    QWidget main;
    const int rent = expense(QDate(2024, 4, 1), "1234.5", "Аренда офиса за апрель");
    const int power = expense(QDate(2024, 4, 5), "999", "Электроэнергия", 1);
    // A vipiski row, then a rashodi_pay row linking it to rent for the full 1234.5;
    // LAST_INSERT_ID() gives the id of the vipiski row just inserted on that connection.
    db().exec(QStringLiteral("INSERT INTO vipiski (nomer,date,summa,type) VALUES (7,?,2000,1)"), {today});
    db().exec(QStringLiteral("INSERT INTO rashodi_pay (id_rashodi,id_vipiski,summa) VALUES (?,LAST_INSERT_ID(),1234.5)"),
              {rent});
    TRashodForm w(db(), chief, clock, ui, settings, &main);
    Child<QSpinBox>(w, "yearSpin")->setValue(2024);
    // Opening the window disables its parent until it is hidden again.
    w.showWindow();
    EXPECT_FALSE(main.isEnabled());
    ASSERT_EQ(w.model()->rows().size(), 2);
    // The later bill, power, heads the list.
    EXPECT_EQ(w.model()->rows()[0].id, power);

    // Selecting loads the fields; the box set by the load fills no date.
    w.selectId(rent);
    EXPECT_EQ(Child<QLineEdit>(w, "sumEdit")->text(), QStringLiteral("1234,5"));
    // The VAT comes out of the sum at 20 %: 1234,5 × 20 / 120 = 205,75.
    EXPECT_EQ(Child<QLineEdit>(w, "vatEdit")->text(), QStringLiteral("205,75"));
    EXPECT_EQ(Child<QLineEdit>(w, "orgName")->text(), QStringLiteral("ООО \"Аренда\""));
    EXPECT_FALSE(w.fields().payDate);
    // Checking the box by hand gives the bill date; "Применить" stores it.
    Child<QCheckBox>(w, "paidCheck")->click();
    EXPECT_EQ(w.fields().payDate, QDate(2024, 4, 1));
    w.apply();
    EXPECT_EQ(w.model()->rows()[w.model()->rowOf(rent)].status, ExpenseText::StatusPaid);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dateoplati FROM rashodi WHERE id=?"), {rent}).toDate(), QDate(2024, 4, 1));

    // A header click sorts by the amount (numbers, not texts).
    Child<QTableView>(w, "list")->horizontalHeader()->sectionClicked(int(ExpenseColumn::Sum));
    const int first = w.model()->rows()[0].id;
    Child<QTableView>(w, "list")->horizontalHeader()->sectionClicked(int(ExpenseColumn::Sum));
    EXPECT_NE(w.model()->rows()[0].id, first);
    EXPECT_EQ(w.currentId(), rent);
    Shot(w, "expenses_window");

    // "Удалить" asks, then the row leaves the list.
    ui.answerYesNo(true);
    w.remove();
    EXPECT_EQ(w.model()->rows().size(), 1);
    EXPECT_EQ(w.model()->rowOf(rent), -1);
    w.hide();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(ExpenseWindowTest, WriteOffWindow)
{
    TFormaSpisanie d(ui);
        // Typing 5 gives 13 and the fixed asset; 1 gives consumables; 24 stays.
    QTimer::singleShot(0, &d, [&] {
        Child<QSpinBox>(d, "termSpin")->setValue(5);
        d.termFinished();
        EXPECT_EQ(Child<QSpinBox>(d, "termSpin")->value(), 13);
        EXPECT_TRUE(Child<QRadioButton>(d, "assetRadio")->isChecked());
        Child<QSpinBox>(d, "termSpin")->setValue(1);
        d.termFinished();
        EXPECT_TRUE(Child<QRadioButton>(d, "consumablesRadio")->isChecked());
        Child<QSpinBox>(d, "termSpin")->setValue(24);
        d.termFinished();
        Child<QLineEdit>(d, "codeEdit")->setText(QStringLiteral("123"));
        Shot(d, "write_off_window");
        Child<QPushButton>(d, "okButton")->click();
    });
    // The argument is the quantity; one unit allows a fixed asset.
    const std::optional<WriteOffChoice> asset = d.ask(Amount::fromInt(1));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->kind, WriteOffChoice::FixedAsset);
    EXPECT_EQ(asset->termMonths, 24);
    EXPECT_EQ(asset->code, 123);

    // Two units: no fixed asset; the window starts again from "Просто списать".
    QTimer::singleShot(0, &d, [&] {
        EXPECT_TRUE(Child<QRadioButton>(d, "plainRadio")->isChecked());
        EXPECT_FALSE(Child<QRadioButton>(d, "assetRadio")->isEnabled());
        EXPECT_FALSE(Child<QSpinBox>(d, "termSpin")->isEnabled());
        d.reject();
    });
    // A rejected dialog gives no choice.
    EXPECT_FALSE(d.ask(Amount::fromInt(2)));
}

TEST_F(ExpenseWindowTest, FixedAssetsWindow)
{
    // A waybill header, a line for 1200 at 20 % VAT, and a fixed asset on that line entered for 24
    // months.
    const int w = int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn,date,id_klients) VALUES ('1',?,1)"), {today}));
    const int g = int(db().insert(QStringLiteral("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) "
                                                 "VALUES (?,'Ноутбук Lenovo',1,1200,20,0,0)"),
                                  {w}));
    const int asset = int(db().insert(
        QStringLiteral("INSERT INTO osn_sredstva (id_ttn,date_vvod,srok_mes,shifr) VALUES (?,'2024-01-15',24,47011)"), {g}));
    bool noVat = false;
    TOsnovnSredstva a(db(), clock, ui, [&] { return noVat; });
    a.fill(2024, 1);
    ASSERT_EQ(a.model()->rows().size(), 1);
    // 1200 / 24 = 50,00 a month, and quarter 1 counts three months, 150,00.
    EXPECT_EQ(a.model()->rows()[0].monthly, QStringLiteral("50,00"));
    EXPECT_EQ(Child<QLabel>(a, "quarterSum")->text(), QStringLiteral("150,00"));
    noVat = true;
    a.fill(2024, 1);
    // With the no-VAT option on, the VAT is added: 50,00 × 1,2 × 3 = 180,00.
    EXPECT_EQ(Child<QLabel>(a, "quarterSum")->text(), QStringLiteral("180,00"));
    QTimer::singleShot(0, &a, [&] {
        Child<QTableView>(a, "list")->selectRow(0);
        Shot(a, "fixed_assets_window");
        Child<QPushButton>(a, "okButton")->click();
    });
    EXPECT_EQ(a.run(2024, 1), asset); // the asset, not its goods line
}

} // namespace
