/*
 * Drives the cash book tab against a test database. One test types amounts into the grid, pastes a
 * block and saves, and checks the recomputed totals, the stored day and how the next day carries
 * values over. The other fills a list window with cash orders for a chosen year. The fixture sets
 * up an admin session, a temporary program folder and the cash sections list, and scripted dialog
 * answers stand in for the user. When TORV_SCREENSHOT_DIR is set, it also saves pictures and a
 * cash book sheet.
 */
#include "core/clock.h"
#include "core/session.h"
#include "documents/documents.h"
#include "payroll/cash_book.h"
#include "payroll/ui/cash_book_tab.h"
#include "shell/line_files.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "../sales/print_qstring.h"

#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

class CashBookTabTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        session.CurrentUserId = 1;
        session.CurrentUserName = QStringLiteral("admin");
        session.CurrentUserGroup = GroupAdmin;
        session.AdminMode = true;
        session.ProgramFolder = folder.path() + u'/';
        session.DbConnection = &db();
        // Of these five lines, only 1, 4 and 7 become sections: the repeated 4 and the non-number
        // are dropped.
        settings.setLines(LineFile::CashSections, {"1", "4", "4", "x", "7"});
    }
    // The documents of the tab run with a clock that stands still.
    void wireDocuments(CashBookTab& tab)
    {
        // Documents run at once inside the test with the fixed clock, so order numbers and dates
        // do not depend on the real time.
        tab.runDocument = [this](const std::function<void(DocumentContext&)>& work) {
            DocumentContext ctx{db(), ui, clock, session, session.ProgramFolder, true, false};
            work(ctx);
        };
    }
    Session session;
    Settings settings;
    ScriptedInteraction ui;
    QTemporaryDir folder;
    FixedClock clock{QDateTime(QDate(2024, 3, 20), QTime(12, 0))};
};

TEST_F(CashBookTabTest, TypingRecomputesAndSavingStoresTheDay)
{
    CashBookTab tab(settings, session, ui);
    // Scripted answers for the prompts that appear on a day with no stored previous day; the
    // opening accumulation becomes 1000.
    ui.answerYesNo(true);
    ui.answerQuestion(true, "1000");
    tab.setDate(QDate(2024, 3, 4));
    ASSERT_EQ(tab.day().lines.size(), 3); // 1, 4, 7: the repeated and the wrong line are not sections
    auto* grid = tab.findChild<QTableWidget*>("grid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "На начало РабДня");
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(0, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(0, 4)->flags() & Qt::ItemIsEditable);
    // Values appear with a decimal comma and two places.
    EXPECT_EQ(tab.accumulationText(), "1000,00");

    grid->item(0, 4)->setText("100");
    grid->item(0, 5)->setText("50.5");
    EXPECT_EQ(tab.cell(0, 5), "50,50");
    // Column 3 is cash plus card, 100 + 50.50 = 150.50. Column 2 shows the same here because the
    // opening column of this first day is empty.
    EXPECT_EQ(tab.cell(0, 3), "150,50");
    EXPECT_EQ(tab.cell(0, 2), "150,50");
    tab.setReturned("20");
    tab.setBanked("30");
    EXPECT_EQ(tab.accumulationText(), "1150,50");
    // The balance is cash less returned and banked, 100 − 20 − 30 = 50.
    EXPECT_EQ(tab.balanceText(), "50,00");
    // Pasted rows beyond the grid are dropped; only cash and card take values.
    grid->setCurrentCell(1, 4);
    // The pasted block starts at row 1, column 4. Its third row has no grid row left, and its
    // second field of each row lands in column 5.
    tab.paste("1\t2\r\n3\t4\r\n5\t6\r\n");
    EXPECT_EQ(tab.cell(1, 4), "1,00");
    EXPECT_EQ(tab.cell(2, 5), "4,00");
    // Accumulation goes from 1150.50 to 1160.50 with the pasted 1 + 2 + 3 + 4.
    EXPECT_EQ(tab.accumulationText(), "1160,50");
    EXPECT_TRUE(ui.allAnswersUsed());

    tab.save();
    EXPECT_EQ(ui.messages().last(), "Torv - книга кассира | Успешно сохранено!");
    EXPECT_EQ(db().scalar("SELECT nakonrab FROM kkassira WHERE kksekc=0 AND kkdate='2024-03-04'").toString(), "1160.50");
    // Four rows are stored: one per section plus the row with section 0 that holds the day total.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM kkassira").toInt(), 4);

    // The next day starts from the stored one without asking.
    tab.setDate(QDate(2024, 3, 5));
    // The opening of section 1 comes from the saved day's total of that row, 150.50.
    EXPECT_EQ(tab.cell(0, 1), "150,50");
    EXPECT_EQ(tab.accumulationText(), "1160,50");
    EXPECT_EQ(tab.balanceText(), "54,00"); // 104 in cash less 20 returned and 30 banked
    tab.goToLast();
    EXPECT_EQ(tab.date(), QDate(2024, 3, 4));
}

TEST_F(CashBookTabTest, CashOrdersFillTheListInModeRko)
{
    // Only the first and third rows have a non-zero vozvrat, so only those two become cash orders.
    for (const char* row : {"('2024-01-10',0,10,20,0)", "('2024-02-01',0,10,0,0)", "('2024-03-05',0,10,15.5,0)"})
        db().exec(QStringLiteral("INSERT INTO kkassira (kkdate,kksekc,nakonrab,vozvrat,sdanovbank) VALUES ") + row);
    CashBookTab tab(settings, session, ui);
    wireDocuments(tab);
    TFSpis list;
    tab.setListWindow(&list);
    Interaction::Period p;
    p.year = 2024;
    ui.answerPeriod(p);
    tab.showCashOrders();
    EXPECT_EQ(list.mode(), "rko");
    ASSERT_EQ(list.rowCount(), 2);
    // The list is numbered by date order, and the sum shown is the vozvrat amount.
    EXPECT_EQ(list.cell(1, 1), "№2 от 05.03.2024, сумма: 15,50");
    EXPECT_EQ(list.cell(1, 2), "Расходный кассовый ордер.");
    EXPECT_TRUE(ui.messages().contains("Torv - Внимание! | Укажите, за какой ГОД отобразить РКО"));

    const QString shots = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        list.resize(560, 240);
        EXPECT_TRUE(list.grab().save(QDir(shots).filePath("cash_book_rko.png")));
        session.InitialAccumulation = Amount::fromInt(1000);
        tab.setDate(QDate(2024, 3, 6));
        tab.setCell(0, 4, "1250,40");
        tab.setCell(0, 5, "310");
        tab.setCell(1, 4, "88,10");
        tab.setReturned("15,5");
        tab.setBanked("1000");
        tab.resize(900, 320);
        EXPECT_TRUE(tab.grab().save(QDir(shots).filePath("cash_book_tab.png")));
        tab.save();
        WriteCashBookSheet(CashBookSheet(db(), QDate(2024, 1, 1), QDate(2024, 12, 31)), QDir(shots).filePath("cash_book.xlsx"));
    }
    list.hide();
}

} // namespace
