/*
 * Builds the warehouse tab together with the category and serial windows it owns, puts the tab on
 * the main window's warehouse page, binds F1 and the categories command, and starts the tab.
 */
#include "warehouse/ui/warehouse_windows.h"

#include "core/session.h"
#include "shell/commands.h"
#include "shell/ui/main_window.h"
#include "warehouse/ui/kategory_window.h"
#include "warehouse/ui/serial_window.h"
#include "warehouse/ui/warehouse_tab.h"

#include <QLayout>
#include <QTabWidget>

WarehouseWindows::WarehouseWindows(Database& db, Session& session, Settings& settings, Interaction& ui, TForm1* main)
    : main_(main), kategory_(std::make_unique<TSkladKategoryForm>(db, session, ui, main)),
      serials_(std::make_unique<TSerialF>(db, ui, main))
{
    QWidget* page = main->tabPage(TabWarehouse);
    tab_ = new WarehouseTab(db, session, settings, ui, main, kategory_.get(), serials_.get(), page);
    // A layout is created when the page has none.
    if (!page->layout())
        new QVBoxLayout(page);
    page->layout()->addWidget(tab_);
    main->setHandler(QStringLiteral("F1"), [this] { tab_->focusCode(); });
    main->setHandler(Command::CategoriesWarehouses, [this] {
        kategory_->edit();
        // Edited categories or warehouses are read back into the selectors.
        tab_->fillPickLists();
    });
    // updateStatusBar skips an inactive tab, so it runs again on activation.
    QObject::connect(main, &TForm1::tabActivated, tab_, [this](int tab) {
        if (tab == TabWarehouse)
            tab_->updateStatusBar();
    });
    tab_->start();
}

WarehouseWindows::~WarehouseWindows()
{
    delete tab_;
}
