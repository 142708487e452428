/*
 * Drives the sale widgets against a test database: BasketTab selling a basket, the TFSpis list in
 * its "err" mode, and the TSpisKorzina register cancelling a sale. The tab's callbacks for unsold
 * lines, printing and warehouse refresh are replaced by lambdas that record what they receive.
 * Confirmation questions are answered ahead of time through ui.answerQuestion. Buttons are found
 * by object name.
 */
#include "sale_fixture.h"

#include "print_qstring.h"
#include "sales/basket_model.h"
#include "sales/ui/basket_register_window.h"
#include "sales/ui/basket_tab.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Adds the things the widgets need: a Settings object, an ActiveDiscountCard left at its default
// state, and a temporary folder that serves as the program folder where the settings file is
// written.
class SaleTabTest : public SaleTest {
protected:
    Settings settings;
    ActiveDiscountCard card;
    QTemporaryDir folder;

    template <class T>
    T* child(QWidget& w, const char* name)
    {
        // Records a test failure naming the missing widget. It still returns the null pointer to
        // the caller.
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
};

TEST_F(SaleTabTest, SellingFromTheTab)
{
    const int g = goods("Чайник", "1", "11.00", "10");
    const int short_ = goods("Утюг", "1");
    Session s = seller;
    s.ProgramFolder = folder.path() + "/";
    // Both flags are set before the tab is built. One picks the layout without VAT, the other
    // prints a receipt right after a basket sale.
    settings.setBool(SettingKey::NoVat, true);
    settings.setBool(SettingKey::ReceiptAfterBasketSale, true);
    BasketTab tab(db(), s, settings, ui, clock, card, nullptr);
    QList<UnsoldLine> shown;
    tab.showUnsold = [&](const QList<UnsoldLine>& u) { shown = u; };
    QList<QStringList> printed;
    // Keeps only the text of each printed line. Returning true reports the print as successful to
    // the tab.
    tab.printLines = [&](const QList<ReceiptLine>& lines, const QString&, int) {
        QStringList t;
        for (const ReceiptLine& l : lines)
            t << l.text;
        printed << t;
        return true;
    };
    int warehouseRefreshed = 0;
    tab.warehouseChanged = [&] { ++warehouseRefreshed; };

    // A failing line: the list shows it, nothing is sold, the buttons stay.
    ASSERT_TRUE(tab.addGoods(g, Amount::fromInt(1)));
    // A second line asks for 2 of goods that has only 1 received, so it must fail. The fully empty
    // row is appended after it.
    tab.model()->draft().rows.append(Row(QString::number(short_), "Утюг", "2", "12"));
    tab.model()->draft().rows.append(Row("", "", "", ""));
    ui.answerQuestion(true);
    // The one failing line blocks the whole basket. It is reported through showUnsold, no prodal
    // row is written, and the sell button stays enabled.
    EXPECT_FALSE(tab.sell());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].goodsId, short_);
    EXPECT_TRUE(child<QPushButton>(tab, "sellButton")->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM prodal"), 0);

    // Without it the sale goes through, the receipt is printed with number 0001.
    tab.model()->draft().rows.removeAt(1);
    ui.answerQuestion(true);
    ASSERT_TRUE(tab.sell()) << ui.log.join("\n").toStdString();
    // After a successful sale, both sell and return are disabled and the warehouse callback has
    // run once.
    EXPECT_FALSE(child<QPushButton>(tab, "sellButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(tab, "returnButton")->isEnabled());
    EXPECT_EQ(warehouseRefreshed, 1);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].join("\n").contains("№0001")) << printed[0].join("\n").toStdString();
    EXPECT_TRUE(printed[0].contains("Цена: ... 11,00 x 1 =11,00р.")) << printed[0].join("\n").toStdString();
    // The number reached the settings file before printing.
    Settings again;
    // A fresh Settings loaded from the same folder already holds receipt number 1.
    again.load(s.ProgramFolder, QDate::currentDate());
    EXPECT_EQ(again.intValue(SettingKey::ReceiptNumberOfDay), 1);
    EXPECT_EQ(remaining(g), Amount());

    // A new basket can be sold again; "Возврат" of a closed basket is for administrators.
    tab.newBasket();
    EXPECT_TRUE(child<QPushButton>(tab, "sellButton")->isEnabled());
}

TEST_F(SaleTabTest, TheErrorListShowsTheFailingLines)
{
    // The list is filled by hand with the columns and texts a failed sale would show. The
    // multi-line reserve text has the same shape as SellGoodsLine's refusal.
    TFSpis list;
    list.setColumns({"id", "Наименование", "Пояснение"});
    list.addRow({"1742", SaleText::BasketLine, SaleText::Oversell});
    list.addRow({"1750", SaleText::BasketLine, QStringLiteral("Товар в резерве: 3 шт.\n\rКорзина/Счёт №: 12; 15; ")});
    list.setMode("err");
    int chosen = 0;
    // In "err" mode, choosing a row calls the registered action. chooseRow(1) picks the second
    // row, and column 0 gives 1750.
    list.setModeAction("err", [&](TFSpis& l, int row) { chosen = l.cell(row, 0).toInt(); });
    list.chooseRow(1);
    EXPECT_EQ(chosen, 1750);
    // A screenshot is written only when TORV_SHOTS names a folder.
    const QString shots = qEnvironmentVariable("TORV_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        list.resize(900, 300);
        list.show();
        list.fitColumns();
        list.grab().save(shots + "/sale_err_list.png");
    }
}

} // namespace

namespace {

TEST_F(SaleTabTest, CancelFromTheRegisterReopensTheShownBasket)
{
    const int g = goods("Чайник", "3");
    const int b = basketWith(BasketReserve, 2, {{g, "2"}});
    BasketDraft d = *ReadStoredBasket(db(), b, Qty("20"));
    QList<UnsoldLine> unsold;
    ui.answerQuestion(true);
    BasketContext c = ctx(admin);
    // The basket, holding 2 of the 3 units, is first sold for real as admin.
    ASSERT_TRUE(SellBasket(c, d, SaleCash, card, unsold));
    TSpisKorzina w(db(), admin, clock, ui, settings);
    w.showOn(2024, b);
    // The register row has to be selected, because cancelSale acts on currentId.
    child<QTableView>(w, "list")->selectRow(w.model()->rowOf(b));
    ASSERT_EQ(w.currentId(), b);
    int cancelled = 0;
    w.saleCancelled = [&](int id) { cancelled = id; };
    // Cancelling brings back all 3 units, passes the basket id to saleCancelled, and the shown row
    // goes back to BasketFree.
    w.cancelSale();
    EXPECT_EQ(cancelled, b);
    EXPECT_EQ(remaining(g), Qty("3"));
    EXPECT_EQ(w.model()->rows()[w.model()->rowOf(b)].status, BasketFree);
}

} // namespace
