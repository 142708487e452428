/*
 * Drives the basket tab and the basket register window through their widgets and models, on the
 * BasketTest fixture's database, scripted answers and clock. The tab test adds a goods line and
 * edits a free line. It checks the derived cost and totals, saves with a yes to the reserve
 * question, then reopens the basket in the plain layout. The register test seeds six baskets,
 * filters them by waybill number and selects one, then fills and accepts the waybill dialog from
 * inside its own loop.
 */
#include "basket_fixture.h"

#include "counterparties/discount_cards.h"
#include "print_qstring.h"
#include "sales/basket_model.h"
#include "sales/basket_register.h"
#include "sales/ui/basket_register_window.h"
#include "sales/ui/basket_tab.h"
#include "sales/ui/ttn_dialog.h"
#include "shell/settings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

namespace {

// Screenshots for a person to look at, when TORV_SHOTS names a folder.
template <class T>
T* Child(QWidget& w, const char* name)
{
    // Looks a descendant up by object name; when none of type T has that name the test records a
    // failure tagged with the name and gets null back.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void Shot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("TORV_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // grab renders the widget into a pixmap, saved as PNG by the file extension; mkpath above
    // builds every missing level of the folder.
    w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class BasketTabTest : public BasketTest {
protected:
    Settings settings;
    ActiveDiscountCard card;
};

TEST_F(BasketTabTest, EditsRecalculateAndMarkTheBasketDirty)
{
    const int g = goods("Кабель HDMI 2 м", "10", "12.00", "20");
    settings.setBool(SettingKey::NoVat, false);
    BasketTab tab(db(), seller, settings, ui, clock, card, nullptr);
    tab.resize(1200, 500);
    BasketModel* m = tab.model();
    EXPECT_EQ(m->draft().layout, BasketLayout::Vat); // "Работаем БЕЗ НДС" is off
    EXPECT_EQ(m->columnCount(), 11);
    EXPECT_FALSE(m->draft().dirty);

    // After adding, row 0 holds the goods line; addEmptyRows then gives rows 1 to 3 for typed
    // entries.
    ASSERT_TRUE(tab.addGoods(g, Amount::fromInt(2)));
    EXPECT_EQ(m->draft().rows[0].price, "10,00");
    m->addEmptyRows(3);
    const int name = BasketColumnOf(BasketLayout::Vat, BasketField::Name);
    const int qty = BasketColumnOf(BasketLayout::Vat, BasketField::Quantity);
    const int price = BasketColumnOf(BasketLayout::Vat, BasketField::Price);
    const int cost = BasketColumnOf(BasketLayout::Vat, BasketField::Cost);
    // Row 1 is a free line: name, quantity and price take typed text with a dot or a comma as
    // decimal sign, while the derived cost column has no edit flag and setData refuses it.
    EXPECT_TRUE(m->setData(m->index(1, name), "Установка 'под ключ'", Qt::EditRole));
    EXPECT_TRUE(m->setData(m->index(1, qty), "1.5", Qt::EditRole));
    EXPECT_TRUE(m->setData(m->index(1, price), "20,00", Qt::EditRole));
    EXPECT_FALSE(m->flags(m->index(1, cost)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(1, cost), "1", Qt::EditRole));
    EXPECT_EQ(m->index(1, cost).data().toString(), "36,00"); // 30,00 + 20 %
    EXPECT_TRUE(m->draft().dirty);
    // 60 is the goods line's 24,00 plus the 36,00 of row 1.
    EXPECT_TRUE(Child<QLabel>(tab, "totalLabel")->text().startsWith("Стоимость: 60"));
    Child<QLineEdit>(tab, "KorzName")->setText("Офис на Немиге, 12");
    Shot(tab, "basket_tab_vat");

    ui.answerYesNo(true); // reserve
    ASSERT_TRUE(tab.save()) << ui.messages().join("|").toStdString();
    EXPECT_FALSE(m->draft().dirty);
    EXPECT_EQ(m->draft().status, BasketReserve);
    EXPECT_EQ(Child<QLineEdit>(tab, "IDkorzina")->text(), QString::number(tab.basketId()));

    // The plain layout of the same basket ("Добавить НДС" back).
    settings.setBool(SettingKey::NoVat, true);
    // Reopening reads the stored basket again; applyVatOption then switches its layout to follow
    // NoVat, which drops two columns.
    tab.openBasket(tab.basketId());
    tab.applyVatOption();
    EXPECT_EQ(m->columnCount(), 9);
    Shot(tab, "basket_tab_plain");
}

TEST_F(BasketTabTest, RegisterWindowAndWaybillDialog)
{
    const int client = int(db().insert("INSERT INTO klients (fio,type_client,organization) VALUES ('И','2','ООО \"Ромашка\"')"));
    // Six baskets dated today and the five days before, with status codes 0 to 3 in turn, the
    // client only on odd ones and a waybill number only on basket 1.
    for (int i = 0; i < 6; ++i)
        db().exec("INSERT INTO korzsp (name,date,status,stoim,id_klients,ttn,datettn,id_users) VALUES (?,?,?,?,?,?,?,2)",
                  {QStringLiteral("Счёт %1").arg(i), today.addDays(-i), i % 4, QStringLiteral("%1.50").arg(100 * i),
                   i % 2 ? client : 0, i == 1 ? QStringLiteral("АБ-123456") : QStringLiteral("0"), today});
    TSpisKorzina w(db(), seller, clock, ui, settings);
    w.resize(1100, 500);
    w.showOn(2024, 0);
    EXPECT_EQ(w.model()->rowCount(), 6);
    EXPECT_TRUE(Child<QLabel>(w, "debtsLabel")->text().startsWith("Сумма долгов: "));
    // The number filter keeps only basket 1, whose waybill text holds these digits; fillList
    // reloads the list with it.
    Child<QLineEdit>(w, "IDNomFind")->setText("123456");
    w.fillList();
    EXPECT_EQ(w.model()->rowCount(), 1);
    Child<QLineEdit>(w, "IDNomFind")->clear();
    w.fillList();
    Child<QTableView>(w, "list")->selectRow(1);
    EXPECT_EQ(w.currentId(), w.model()->rows()[1].id);
    Shot(w, "basket_register");
    w.hide();

    TTNkorz d;
    // ask runs the dialog modally, so a zero-delay timer fills its fields and accepts from inside
    // that loop.
    QTimer::singleShot(0, &d, [&] {
        Child<QLineEdit>(d, "series")->setText("аб");
        Child<QLineEdit>(d, "number")->setText("12345");
        Shot(d, "basket_waybill_dialog");
        d.accept();
    });
    const std::optional<WaybillNumberInput> in = d.ask({QString(), QString(), today});
    ASSERT_TRUE(in);
    // The lower-case series comes back upper-cased and joined to the number by a hyphen.
    EXPECT_EQ(WaybillNumberText(*in), "АБ-12345");
}

} // namespace
