/*
 * Tests for the waybill editor tab. The fixture seeds a supplier, a waybill header, four priced
 * lines with warehouse records and one sale. It then builds the tab over a fixed clock, scripted
 * dialogs, settings and a callback that records status-panel texts. Tests open that waybill and
 * check the caption, the totals, the status panels and the remembered waybill id. They drive the
 * fit window through a callback whose return value accepts or cancels it, and route bad pasted
 * cells to a list or a message. They clear a selected block with Delete and check the retail
 * register tab built over the editor.
 */
#include "core/clock.h"
#include "core/session.h"
#include "shell/print_qstring.h"
#include "shell/settings.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"
#include "db/value_helpers.h"
#include "warehouse/retail_register.h"
#include "warehouse/ui/rascenka_form.h"
#include "warehouse/ui/retail_register_tab.h"
#include "warehouse/ui/waybill_entry_tab.h"
#include "warehouse/waybill_entry_texts.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTest>

namespace {

class WaybillEntryTabTest : public DbTest {
protected:
    // Fixed at 15.04.2024 12:00 so date-dependent rules such as closed periods give the same
    // answer on every run.
    FixedClock clock{QDateTime(QDate(2024, 4, 15), QTime(12, 0))};
    Session session;
    ScriptedInteraction ui;
    Settings settings;
    // Status-panel texts by panel index, filled by the callback makeTab installs; tests read index
    // 0 (record count) and 2 (money left in stock).
    QMap<int, QString> panels;

    void SetUp() override
    {
        DbTest::SetUp();
        // A seller rather than an admin, so tests see the rights a plain user gets.
        session.CurrentUserId = 1;
        session.CurrentUserGroup = GroupSeller;
    }
    // Returns the new header id. Each line row holds name, quantity, purchase price, VAT % and
    // markup %; numbers use a comma as typed by a user. For example, 2 + 10 + 7,5 + 1,001 gives
    // the total quantity 20,501 that the totals test expects.
    int waybillWithLines()
    {
        const int supplier = int(db().insert(QStringLiteral("INSERT INTO klients (fio, type_client, organization) "
                                                            "VALUES ('П', 2, 'ООО \"ТехноСнаб\"')")));
        const int w = int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients, stoim) "
                                                     "VALUES ('ТН-0123456', '2024-04-10', ?, 0)"),
                                      {supplier}));
        const char* lines[][5] = {
            {"Ноутбук Lenovo IdeaPad 3 15\"", "2", "1250,00", "20", "25"},
            {"Мышь беспроводная", "10", "18,35", "20", "40"},
            {"Кабель HDMI 1,5 м", "7,5", "4,63", "20", "0"},
            {"Флешка 64 ГБ", "1,001", "6,45", "20", "30"},
        };
        for (const auto& l : lines) {
            // The price column takes a dot decimal, while the quantity, markup and retail price go
            // through the app's own types so the stored text matches what the editor writes.
            const QString price = QString::fromUtf8(l[2]).replace(u',', u'.');
            const Amount s = Amount::parse(QString::fromUtf8(l[2])).value();
            // The retail price stored in cena is computed here by PriceLine from the same inputs,
            // so opening the waybill shows prices consistent with the markup.
            const PricingInput in{Amount::parse(QString::fromUtf8(l[1])).value(), s, Amount::parse(QString::fromUtf8(l[3])).value(),
                                  MarkupPercent::parse(QString::fromUtf8(l[4])).value()};
            db().exec(QStringLiteral("INSERT INTO ttn (idsp,naim,kolvo,stoim,nds,RoznNadb,cena) VALUES (?,?,?,?,?,?,?)"),
                      {w, QString::fromUtf8(l[0]), in.q.toPlainText(), price, QString::fromUtf8(l[3]), in.m.toPlainText(),
                       PriceLine(in).p.toPlainText()});
        }
        // Gives every line a warehouse record in warehouse 1, as saved lines have.
        db().exec(QStringLiteral("INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim) SELECT id,1,0,naim FROM ttn"));
        // One unit of the lowest-id line is sold, so that line carries a sale when the tab opens
        // it.
        db().exec(QStringLiteral("INSERT INTO prodal (id_ttn,kol,dateprod,typeprod) SELECT MIN(id),1,'2024-04-12',1 FROM ttn"));
        return w;
    }
    std::unique_ptr<WaybillEntryTab> makeTab()
    {
        auto tab = std::make_unique<WaybillEntryTab>(db(), session, clock, ui, settings);
        // Captures status-panel updates instead of a real status bar.
        tab->setStatusPanel = [this](int p, const QString& t) { panels[p] = t; };
        return tab;
    }
};

} // namespace

TEST_F(WaybillEntryTabTest, OpensPricesAndShowsTotals)
{
    const int w = waybillWithLines();
    auto tab = makeTab();
    tab->openWaybill(w);
    // The caption joins the waybill number with its date in dd.MM.yyyy form.
    EXPECT_EQ(tab->captionText(), QStringLiteral("Номер ТН-0123456 от 10.04.2024"));
    EXPECT_EQ(tab->model()->lineCount(), 4);
    // Never saved through the editor: the stated cost follows the lines.
    EXPECT_EQ(tab->statedCostText(), tab->model()->totals().withVat.toText(2));
    const QStringList totals = tab->totalsTexts();
    EXPECT_EQ(totals.at(0), QStringLiteral("Количество: 20,501"));
    EXPECT_EQ(totals.at(2), QStringLiteral("Сумма с НДС: 3 269,61"));
    EXPECT_EQ(panels.value(0), QStringLiteral("Записей: 4"));
    EXPECT_TRUE(panels.value(2).startsWith(QStringLiteral("Денежный остаток товара: "))) << panels.value(2).toStdString();
    // Opening a waybill stores its id in settings.
    EXPECT_EQ(settings.intValue(SettingKey::LastWaybillId), w);
    // A waybill gone from the database empties the editor.
    tab->openWaybill(w + 100);
    EXPECT_EQ(tab->waybillId(), 0);
    EXPECT_EQ(tab->model()->lineCount(), 0);
}

TEST_F(WaybillEntryTabTest, FitPreviewsAndPutsBackTheMarkup)
{
    const int w = waybillWithLines();
    auto tab = makeTab();
    tab->openWaybill(w);
    // Row 1 is "Мышь беспроводная"; fit works on the current row.
    tab->view()->setCurrentIndex(tab->model()->index(1, LineName));
    // Cancelled: the grid showed the preview, then has its markup back.
    tab->fit([&](TRascenkaForm& f) {
        EXPECT_EQ(f.goodsText(), QStringLiteral("Товар: Мышь беспроводная"));
        // The purchase price here includes VAT: 18,35 × 1,20 = 22,02.
        EXPECT_EQ(f.purchaseText(), QStringLiteral("22,02"));
        f.setWantedText(QStringLiteral("30"));
        // Typing a wanted price already shows it in the grid's retail column, before any
        // confirmation.
        EXPECT_EQ(tab->model()->cell(1, LineRetail), QStringLiteral("30,00"));
        f.setWantedText(QStringLiteral("20"));
        // A wanted price of 20 is under the 22,02 purchase price, so the markup field shows a
        // warning text instead of a number.
        EXPECT_EQ(f.markupText(), WaybillEntryText::FitTooLow);
        return false;
    });
    // After cancelling, the line's markup is its stored 40 again.
    EXPECT_EQ(tab->model()->cell(1, LineMarkup), QStringLiteral("40"));
    tab->fit([](TRascenkaForm& f) {
        f.setWantedText(QStringLiteral("30,00"));
        return true;
    });
    EXPECT_EQ(tab->model()->cell(1, LineRetail), QStringLiteral("30,00"));
    // Accepting writes both the wanted retail price and the markup derived from it.
    EXPECT_EQ(tab->model()->cell(1, LineMarkup), QStringLiteral("43,5"));
    tab->fit([](TRascenkaForm& f) {
        f.setWantedText(QStringLiteral("5"));
        return true;
    });
    // Accepting a price of 5, below purchase, is refused with a message rather than written.
    EXPECT_TRUE(ui.messages().last().endsWith(WaybillEntryText::FitBelowPurchase));
    // Purchase price 0: the fit would divide by it.
    tab->model()->setCell(1, LinePrice, QStringLiteral("0"));
    // With a zero purchase price fit stops with a message before the window opens.
    tab->fit([](TRascenkaForm&) {
        ADD_FAILURE() << "the window must not open";
        return false;
    });
    EXPECT_TRUE(ui.messages().last().endsWith(WaybillEntryText::FitZeroPurchase));
}

TEST_F(WaybillEntryTabTest, ManyBadCellsGoToTheList)
{
    auto tab = makeTab();
    QList<QStringList> shown;
    // The callback receives one row per bad cell: row number, column title and the text found
    // there.
    tab->showBadCells = [&](const QList<QStringList>& rows) { shown = rows; };
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("Т\t\t\t%1р\r\n").arg(i);
    tab->pasteText(text);
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.at(0), (QStringList{QStringLiteral("1"), QStringLiteral("Кол-во"), QStringLiteral("0р")}));
    // A single bad cell is reported in a message naming the column and the text, not through
    // showBadCells.
    tab->pasteText(QStringLiteral("Т\t\t\tx\r\n"));
    EXPECT_TRUE(ui.messages().last().contains(QStringLiteral("«Кол-во»: «x»")));
}

TEST_F(WaybillEntryTabTest, DeleteKeyClearsTheBlockButNotTheIds)
{
    const int w = waybillWithLines();
    auto tab = makeTab();
    tab->openWaybill(w);
    // Selects every column of row 0, including the id column.
    tab->view()->selectionModel()->select(QItemSelection(tab->model()->index(0, 0), tab->model()->index(0, LineColumnCount - 1)),
                                          QItemSelectionModel::Select);
    QTest::keyClick(tab->view(), Qt::Key_Delete);
    // Delete empties the block but leaves the line id, so the row can still be matched to its
    // saved line.
    EXPECT_FALSE(tab->model()->cell(0, LineId).isEmpty());
    EXPECT_EQ(tab->model()->cell(0, LineName), QString());
    // With its name cleared, row 0 no longer counts as a line.
    EXPECT_EQ(tab->model()->lineCount(), 3);
}

// Pictures for a person to look at; only when TORV_SCREENSHOT_DIR names a folder.
TEST_F(WaybillEntryTabTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    // Skipped unless the variable is set, so normal runs write no files.
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    const int w = waybillWithLines();
    auto tab = makeTab();
    // Loads the warehouse choices, so the picture shows a filled warehouse list.
    tab->fillWarehouses();
    tab->openWaybill(w);
    tab->resize(1260, 560);
    tab->show();
    // A few passes of the event loop let layout and painting finish before grab().
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(tab->grab().save(QDir(folder).filePath(QStringLiteral("waybill_entry.png"))));
    tab->view()->setCurrentIndex(tab->model()->index(1, LineName));
    tab->fit([&](TRascenkaForm& f) {
        f.setWantedText(QStringLiteral("30"));
        f.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(QDir(folder).filePath(QStringLiteral("rascenka.png"))));
        // Returning false cancels, so the picture leaves the waybill unchanged.
        return false;
    });
}

// The tab "РРЦ" over the editor: rebuilt on every showing, so edits made in it do not last.
TEST_F(WaybillEntryTabTest, RetailRegisterFollowsTheEditor)
{
    const int w = waybillWithLines();
    auto tab = makeTab();
    tab->openWaybill(w);
    bool noVat = false;
    // The lambda is read whenever the register rebuilds; flipping noVat and calling refresh
    // switches the VAT column.
    RetailRegisterTab rrc(tab.get(), [&] { return noVat; });
    RetailRegisterModel* m = rrc.model();
    // One register row per editor row.
    ASSERT_EQ(m->rowCount(), tab->model()->rowCount());
    EXPECT_EQ(m->data(m->index(0, RrcName)).toString(), tab->model()->cell(0, LineName));
    EXPECT_EQ(m->data(m->index(0, RrcWaybill)).toString(), QStringLiteral("ТН-0123456"));
    EXPECT_EQ(m->data(m->index(0, RrcNumber)).toString(), QStringLiteral("1"));
    EXPECT_EQ(m->data(m->index(1, RrcVatOut)).toString(),
              OutgoingVat(Amount::fromInt(10), ParseDecimal(tab->model()->cell(1, LineRetail)), Amount::fromInt(20))->toText(2));
    // The register accepts edits, and sort then orders rows by the edited text, placing "правка"
    // last.
    EXPECT_TRUE(m->setData(m->index(0, RrcName), QStringLiteral("правка")));
    rrc.sort();
    EXPECT_EQ(m->data(m->index(0, RrcName)).toString(), QStringLiteral("Кабель HDMI 1,5 м"));
    EXPECT_EQ(m->data(m->index(3, RrcName)).toString(), QStringLiteral("правка"));
    noVat = true;
    // refresh rebuilds from the editor, so the edit is gone and row 0 shows the editor's name
    // again.
    rrc.refresh();
    EXPECT_EQ(m->data(m->index(0, RrcName)).toString(), tab->model()->cell(0, LineName));
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_EQ(m->data(m->index(r, RrcVatOut)).toString(), QStringLiteral("Без НДС"));

    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The picture is taken with VAT shown again.
    noVat = false;
    rrc.refresh();
    rrc.resize(1260, 360);
    rrc.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(rrc.grab().save(QDir(folder).filePath(QStringLiteral("retail_register.png"))));
}
