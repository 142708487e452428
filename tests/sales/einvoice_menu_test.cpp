/*
 * Checks the register's context menu: its ЭСчФ export entry is disabled while exportInvoice is
 * unset, and once a callback is assigned, picking the entry hands it the id of the selected
 * basket.
 */
#include "basket_fixture.h"
#include "sales/ui/basket_register_window.h"
#include "shell/settings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTimer>

namespace {

// The register's context menu offers "Выгрузить в ЭСчФ" for the selected basket and hands
// its id to the program's export.
TEST_F(BasketTest, RegisterMenuExportsTheSelectedBasket)
{
    const int b = storedBasket(BasketFree, 1, 0, "1");
    Settings settings;
    TSpisKorzina w(db(), admin, clock, ui, settings);
    w.showOn(today.year(), b);
    auto* list = w.findChild<QTableView*>(QStringLiteral("list"));
    ASSERT_TRUE(list);
    list->selectRow(w.model()->rowOf(b));
    ASSERT_EQ(w.currentId(), b);

    // A zero-delay timer reads the open popup after the request signal, records whether the export
    // entry is enabled, triggers it if so and closes the menu.
    const auto openMenuAndPick = [&](bool* enabled) {
        QTimer::singleShot(0, &w, [enabled] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Выгрузить в ЭСчФ")) {
                    *enabled = a->isEnabled();
                    if (a->isEnabled())
                        a->trigger();
                }
            menu->close();
        });
        emit list->customContextMenuRequested(QPoint(5, 5));
    };
    bool enabled = true;
    openMenuAndPick(&enabled);
    EXPECT_FALSE(enabled); // nothing to export with

    int exported = 0;
    w.exportInvoice = [&](int id) { exported = id; };
    openMenuAndPick(&enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(exported, b);
}

} // namespace
