/*
 * Tests TVipiskiForm, the statement-line window, and the PaymentWindows that open it as a picker.
 * SetUp creates one client and four lines: one fully used by a 60.00 invoice, one with 400.00 of
 * 1500.00 used, an untouched income with only a UNP, and an outgoing commission line. The tests
 * cover the list and its colours, picking a line, adding and saving, and opening lines from an
 * error list. Modal calls are driven by QTimer::singleShot callbacks that run inside the dialog's
 * own event loop and then press OK or reject.
 */
#include "payment_fixture.h"

#include "bank/payment_texts.h"
#include "bank/ui/payment_windows.h"
#include "bank/ui/vipiski_form.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QScreen>
#include <QTimer>

namespace {

template <class T>
T* Child(QWidget& w, const char* name)
{
    // Looks a child widget up by object name. A missing one fails the test and returns null.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class VipiskiFormTest : public PaymentTest {
protected:
    Settings settings;
    int k = 0, used = 0, partly = 0, untouched = 0, inv = 0;

    void SetUp() override
    {
        PaymentTest::SetUp();
        k = client("ООО \"Ромашка\"", 190000001);
        used = line(2, "60.00", QDate(2024, 2, 1), k, 190000001, QStringLiteral("Оплата по счёту №12 от 01.02.2024"));
        partly = line(2, "1500.00", QDate(2024, 3, 1), k, 190000001, QStringLiteral("Предоплата за товар"));
        untouched = line(2, "250.75", QDate(2024, 4, 2), 0, 191111111, QStringLiteral("Возврат займа"));
        line(1, "99.00", QDate(2024, 4, 2), 0, 0, QStringLiteral("КОМИССИОННОЕ ВОЗНАГРАЖДЕНИЕ БАНКА"));
        inv = invoice(k, "60.00");
        EXPECT_TRUE(PayInvoice(ctx(admin), inv, used).fullyPaid);
        EXPECT_TRUE(PayInvoice(ctx(admin), invoice(k, "400.00"), partly).fullyPaid);
    }
};

TEST_F(VipiskiFormTest, ListsColoursAndTheLinksOfTheSelectedLine)
{
    TVipiskiForm w(db(), admin, clock, ui, settings);
    w.setYear(2024);
    w.setView(1);
    w.fillList();
    ASSERT_EQ(w.model()->rowCount(), 3);
    // Newest first: the untouched line of 02.04.2024 heads the list of the three 2024 incomes.
    EXPECT_EQ(w.model()->rows().at(0).id, untouched);
    const auto colour = [&](int id) {
        return w.model()->data(w.model()->index(w.model()->rowOf(id), 0), Qt::BackgroundRole).value<QColor>();
    };
    // A line with nothing paid from it is white; fully and partly used lines each get their own
    // colour.
    EXPECT_EQ(colour(untouched), QColor(Qt::white));
    EXPECT_NE(colour(used), colour(partly));
    EXPECT_NE(colour(used), QColor(Qt::white));

    w.selectLine(used);
    EXPECT_EQ(Child<QLineEdit>(w, "amountEdit")->text(), "60,00");
    EXPECT_EQ(Child<QLineEdit>(w, "dateEdit")->text(), "01.02.2024");
    ASSERT_EQ(Child<QTableWidget>(w, "linksView")->rowCount(), 1);
    EXPECT_EQ(Child<QTableWidget>(w, "linksView")->item(0, 1)->text(), QStringLiteral("№%1 от 01.04.2024").arg(inv));

    // A header click sorts in memory: by amount ascending, then reversed.
    w.model()->sortBy(3, true);
    EXPECT_EQ(w.model()->rows().at(0).id, used);

    // "Сменить тип": the row leaves the list and the next one is selected.
    w.selectLine(untouched);
    // The untouched income becomes type 1, so it drops out of the income view and another line
    // becomes current.
    w.changeType();
    EXPECT_EQ(w.model()->rowOf(untouched), -1);
    EXPECT_NE(w.currentId(), 0);
    EXPECT_EQ(count("SELECT type FROM vipiski WHERE id=?", {untouched}), 1);
}

TEST_F(VipiskiFormTest, ThePickerReturnsTheLineChosenByDoubleClickOrOk)
{
    TVipiskiForm w(db(), admin, clock, ui, settings);
    w.setYear(2024);
    // Runs once the modal picker's event loop starts: select the untouched line and press OK, so
    // pickLine returns its id.
    QTimer::singleShot(0, &w, [&] {
        w.selectLine(untouched);
        Child<QPushButton>(w, "okButton")->click();
    });
    // pickLine also switches the form to the view it was asked for, as the view checks after each
    // call show.
    EXPECT_EQ(w.pickLine(1), untouched);
    EXPECT_EQ(w.view(), 1);
    QTimer::singleShot(0, &w, [&] { w.reject(); });
    EXPECT_EQ(w.pickLine(0), std::nullopt);
    EXPECT_EQ(w.view(), 0);
}

TEST_F(VipiskiFormTest, AddedLineIsSelectedAndEditsAreRefusedUnderLinks)
{
    TVipiskiForm w(db(), admin, clock, ui, settings);
    w.setYear(2024);
    w.fillList();
    Child<QLineEdit>(w, "numberEdit")->setText("501");
    Child<QLineEdit>(w, "dateEdit")->setText("10.04.2024");
    Child<QLineEdit>(w, "amountEdit")->setText("12,34");
    Child<QLineEdit>(w, "unpEdit")->setText("190000001");
    Child<QPlainTextEdit>(w, "purposeEdit")->setPlainText("вручную");
    // The new line becomes the current one and its amount is read back as 12.34.
    w.add();
    const int id = w.currentId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(w.model()->rows().at(w.model()->rowOf(id)).summ, Money("12.34"));

    w.selectLine(used);
    Child<QLineEdit>(w, "amountEdit")->setText("50,00");
    // Saving a changed amount on a line that paid a document is refused with a message listing the
    // paid documents.
    w.save();
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.messages().last().startsWith("Платёжкой уже оплачены документы:"));
}

TEST_F(VipiskiFormTest, PaymentsPickTheLineAndTheErrorListOpensStatementsOrGoods)
{
    TFSpis list;
    PaymentWindows::Links links;
    links.list = &list;
    int shownGoods = 0;
    links.showGoods = [&](int id) { shownGoods = id; };
    PaymentWindows payments(db(), admin, clock, ui, settings, nullptr, links);
    TVipiskiForm& w = *payments.form();
    w.setYear(2024);

    const int open = invoice(k, "100.00");
    // The picker opened for an invoice is in the income view. Choosing the partly used line pays
    // the 100.00 invoice from it, leaving 1500 − 400 − 100 = 1000.00.
    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(w.view(), 1); // an invoice is paid from incomes
        w.selectLine(partly);
        Child<QPushButton>(w, "okButton")->click();
    });
    EXPECT_TRUE(payments.payInvoice(open));
    EXPECT_EQ(StatementRemainder(db(), partly), Money("1000.00"));
    // Rejecting the picker leaves the waybill unpaid and the call returns false.
    QTimer::singleShot(0, &w, [&] { w.reject(); });
    EXPECT_FALSE(payments.payWaybill(waybill(k, "5.00", QDate(2024, 4, 1))));

    list.clear();
    list.setMode(ErrorListMode);
    // In error-list mode the first column holds an id. A row about statement lines opens the form
    // on that line, and a "<Счёт/Корзина>" row passes its id to showGoods.
    list.addRow({QString::number(untouched), "Одинаковые выписки/платёжки.", "Платёжки с одинаковыми данными."});
    list.addRow({"77", "<Счёт/Корзина>", "Товар уже был продан в этой корзине"});
    list.chooseRow(0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentId(), untouched);
    list.chooseRow(1);
    EXPECT_EQ(shownGoods, 77);
}

// Pictures for a person to look at; only with TORV_SCREENSHOT_DIR under a real display.
TEST_F(VipiskiFormTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    TFSpis list;
    PaymentWindows::Links links;
    links.list = &list;
    PaymentWindows payments(db(), admin, clock, ui, settings, nullptr, links);
    TVipiskiForm& w = *payments.form();
    w.setYear(2024);
    w.fillList();
    w.resize(1250, 640);
    w.show();
    w.selectLine(untouched);
    Settle();
    w.grab().save(QDir(folder).filePath("vipiski_register.png"));
    // Runs while the context menu's own loop is waiting: the whole screen is captured with the
    // menu open, then the popup is closed so showContextMenu returns.
    QTimer::singleShot(400, [&] {
        QApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath("vipiski_menu.png"));
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    w.showContextMenu(QPoint(300, 120));
    w.hide();

    const int s = client("ООО Поставщик", 190000002);
    waybill(s, "300.00", QDate(2024, 2, 1));
    waybill(s, "900.00", QDate(2024, 3, 1));
    line(1, "700.00", QDate(2024, 1, 10), s, 190000002);
    // Two unpaid waybills of 300.00 and 900.00 and a 700.00 outgoing line for the same supplier
    // give automatic payment something to do before the list is captured.
    EXPECT_TRUE(payments.autoPayWaybills(2024));
    list.resize(600, 300);
    Settle();
    list.grab().save(QDir(folder).filePath("autopay_list.png"));
}

} // namespace
