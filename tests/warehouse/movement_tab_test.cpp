/*
 * Widget tests for the goods-movement tab and the consistency-findings list. SetUp seeds a seller,
 * a waybill with two items and three sales, then builds the tab with a fixed clock and a scripted
 * interaction. The tests drive the tab through its named child widgets and check the model, the
 * main window's status panels and the correction controls. A callback lets a test switch VAT off
 * between searches. Screenshots are saved only when an environment variable names a directory.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "core/clock.h"
#include "core/session.h"
#include "db/consistency.h"
#include "shell/commands.h"
#include "shell/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "warehouse/consistency_command.h"
#include "warehouse/ui/consistency_list.h"
#include "warehouse/ui/movement_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <iostream>

namespace {

class MovementTabTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skips the test, no rows are seeded and no widgets are built.
        if (IsSkipped())
            return;
        // Sales of 1, 3 and 1 units: 3 × 9,99 = 29,97 is the largest value and 1 × 9,99 the
        // smallest. The May sale falls in an earlier quarter than the fixed clock.
        const char* rows[] = {
            "INSERT INTO users (id, name, login, usergroup) VALUES (20, 'Анна', 'anna', 2)",
            "INSERT INTO ttnsp (id, ttn, date, id_klients) VALUES (1, '7', '2024-02-01', 1)",
            "INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES "
            "(1, 1, 'Молоток', 10, 8, 20, 50, 12), (2, 1, 'Пила \"Дружба\"', 10, 8, 20, 50, 9.99)",
            "INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim, status) VALUES (1, 1, 0, 'Молоток', 0), (2, 1, 0, 'Пила \"Дружба\"', 0)",
            "INSERT INTO prodal (id, id_ttn, id_users, id_korzsp, kol, dateprod, typeprod) VALUES "
            "(1, 1, 20, 0, 1, '2024-11-10', 0), (2, 2, 20, 44, 3, '2024-11-11', 1), (3, 2, 20, 0, 1, '2024-05-02', 5)",
        };
        for (const char* sql : rows)
            db().exec(QString::fromUtf8(sql));
        session.CurrentUserId = 20;
        session.CurrentUserGroup = GroupSeller;
        session.DbConnection = &db();
        main = std::make_unique<TForm1>();
        // The callback reads noVat each time it is called, so a test can flip the flag before
        // clicking Search.
        tab = std::make_unique<MovementTab>(db(), session, clock, ui, main.get(), [this] { return noVat; });
        tab->resize(1500, 700);
        tab->activate();
    }
    void TearDown() override
    {
        // The tab holds a raw pointer to the main window, so it is destroyed first.
        tab.reset();
        main.reset();
        DbTest::TearDown();
    }
    template <class T>
    T* child(const char* name)
    {
        T* w = tab->findChild<T*>(QString::fromLatin1(name));
        // A missing widget is recorded as a failure, but null is still returned to the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void screenshot(QWidget& w, const char* name)
    {
        // With the variable unset nothing is shown or written, so normal runs stay headless.
        const QString dir = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        w.show();
        QTest::qWait(300);
        const QString path = QDir(dir).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(w.grab().save(path, "PNG"));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    Session session;
    FixedClock clock{QDateTime(QDate(2024, 11, 20), QTime(10, 0))};
    ScriptedInteraction ui;
    bool noVat = false;
    std::unique_ptr<TForm1> main;
    std::unique_ptr<MovementTab> tab;
};

TEST_F(MovementTabTest, SearchFillsListTotalsAndCorrectionBox)
{
    EXPECT_EQ(child<QSpinBox>("yearSpin")->value(), 2024);
    EXPECT_EQ(child<QComboBox>("waybillCombo")->itemText(1), QStringLiteral("1 - 7 от 01.02.2024"));
    EXPECT_EQ(child<QComboBox>("sellerCombo")->itemText(0), QStringLiteral("0 - Все продавцы"));

    // "1,5" is not an integer code, so the search refuses with a message and leaves the list
    // empty.
    child<QLineEdit>("codeEdit")->setText(QStringLiteral("1,5"));
    child<QPushButton>("searchButton")->click();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("В поле «Код:» нужно целое число — код товара.")});
    EXPECT_EQ(tab->model()->rowCount(), 0);

    child<QLineEdit>("codeEdit")->clear();
    child<QPushButton>("searchButton")->click();
    ASSERT_EQ(tab->model()->rowCount(), 3);
    EXPECT_EQ(tab->model()->index(1, MovementColumnKind).data().toString(), QStringLiteral("Безнал. №44"));
    EXPECT_EQ(tab->model()->index(1, MovementColumnValue).data().toString(), QStringLiteral("29,97"));
    EXPECT_EQ(main->statusPanel(0), QStringLiteral("Записей: 3"));
    // 1 + 3 + 1 units sold.
    EXPECT_EQ(main->statusPanel(1), QStringLiteral("Продано единиц товара: 5 шт."));
    const QString memo = child<QPlainTextEdit>("memo")->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Исходящий НДС: 6,99 р."))) << memo.toStdString();

    // A header click sorts on the server; a second click reverses.
    QHeaderView* header = child<QTableView>("list")->horizontalHeader();
    // The first click sorts ascending, putting sale 3 (9,99) first; the second puts sale 2 (29,97)
    // first.
    emit header->sectionClicked(MovementColumnValue);
    EXPECT_EQ(tab->model()->rowAt(0)->id, 3);
    emit header->sectionClicked(MovementColumnValue);
    EXPECT_EQ(tab->model()->rowAt(0)->id, 2);

    // The write-off of a past quarter: nothing for a seller; this quarter's sale: both.
    QTableView* list = child<QTableView>("list");
    // After the descending sort, row 2 is the May sale, which lies in an earlier quarter than the
    // fixed 20 November.
    list->setCurrentIndex(tab->model()->index(2, 0));
    EXPECT_EQ(child<QLineEdit>("idEdit")->text(), QString::number(tab->model()->rowAt(2)->id));
    EXPECT_FALSE(child<QPushButton>("applyButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("deleteButton")->isEnabled());
    // Row 0 is now sale 2, which has 3 units.
    list->setCurrentIndex(tab->model()->index(0, 0));
    EXPECT_EQ(child<QLineEdit>("quantityEdit")->text(), QStringLiteral("3"));
    EXPECT_TRUE(child<QPushButton>("applyButton")->isEnabled());

    // Without VAT the VAT lines go.
    noVat = true;
    child<QPushButton>("searchButton")->click();
    EXPECT_FALSE(child<QPlainTextEdit>("memo")->toPlainText().contains(QStringLiteral("Входящий НДС")));
    noVat = false;
    child<QPushButton>("searchButton")->click();
    screenshot(*tab, "movement_tab.png");
}

TEST_F(MovementTabTest, FindingsListShowsEveryFindingInModeErr)
{
    // The item's waybill 99 does not exist, and basket 77 has no header, so the check has at least
    // two findings to report.
    db().exec(QStringLiteral("INSERT INTO ttn (id, idsp, naim, kolvo, stoim, nds, RoznNadb, cena) VALUES (9, 99, 'Без накладной', 1, 1, 20, 30, 2)"));
    db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena) VALUES (77, 1, 'Молоток', 1, 2)"));
    const QList<ConsistencyFinding> found = FindConsistencyFaults(db());
    TFSpis list;
    // The list is expected to have one row per finding and the "err" mode.
    ShowConsistencyFindings(list, found, QStringLiteral(" Найдено ошибок: %1").arg(found.size()));
    EXPECT_EQ(list.mode(), QStringLiteral("err"));
    EXPECT_EQ(list.rowCount(), found.size());
    EXPECT_EQ(list.cell(0, 2), QStringLiteral("Потерянный товар, на который нет накладной. Будет удалено."));
    EXPECT_FALSE(ConsistencyFindingIsStatement(list.cell(0, 1)));
    EXPECT_TRUE(ConsistencyFindingIsStatement(QStringLiteral("Выписка, потенциально принадлежащая клиенту.")));
    list.resize(900, 300);
    screenshot(list, "consistency_findings.png");
}

} // namespace
