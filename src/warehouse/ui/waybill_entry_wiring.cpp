/*
 * Builds the waybill-entry tab for a session on the main window's waybill page and connects it to
 * the status bar, the active-tab test, the list window for bad cells, the register's editor hooks
 * and the tab-activation signal. It then reopens the waybill remembered in the settings. Command
 * handlers are installed separately and run only while the waybill tab is in front.
 */
#include "warehouse/ui/waybill_entry_wiring.h"

#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "warehouse/ui/waybill_entry_tab.h"
#include "warehouse/ui/waybill_register.h"
#include "warehouse/waybill_entry_texts.h"

#include <QLayout>

std::unique_ptr<WaybillEntryTab> MakeWaybillEntryTab(Database& db, const Session& session, const Clock& serverClock,
                                                     Interaction& ui, Settings& settings, TForm1* main,
                                                     TFSpisTTN& waybillRegister, TFSpis& list)
{
    QWidget* page = main->tabPage(TabWaybill);
    auto tab = std::make_unique<WaybillEntryTab>(db, session, serverClock, ui, settings, page);
    // The tab fills the page through the page's layout, so the page must have one.
    page->layout()->addWidget(tab.get());
    WaybillEntryTab* t = tab.get();
    t->setStatusPanel = [main](int panel, const QString& text) { main->setStatusPanel(panel, text); };
    t->isActive = [main] { return main->activeTab() == TabWaybill; };
    // The lambda keeps a raw pointer, so list must outlive the tab.
    TFSpis* shown = &list;
    t->showBadCells = [shown](const QList<QStringList>& rows) {
        shown->clear();
        shown->setColumns(WaybillEntryText::BadCellsColumns);
        for (const QStringList& r : rows)
            shown->addRow(r);
        shown->show();
        shown->raise();
    };
    // Hooks are read, changed and written back, so hooks set by other code are kept.
    WaybillRegisterHooks hooks = waybillRegister.hooks();
    hooks.openInEditor = [t](int id) { t->openWaybill(id); };
    hooks.editorWaybillId = [t] { return t->waybillId(); };
    hooks.clearEditor = [t] { t->clearEditor(); };
    waybillRegister.setHooks(hooks);
    QObject::connect(main, &TForm1::tabActivated, t, [t](int index) {
        if (index == TabWaybill)
            t->activated();
    });
    // Warehouses are filled first, so openWaybill finds the box filled and does not reload it.
    t->fillWarehouses();
    // A stored id whose waybill was since deleted just leaves the editor empty, because
    // openWaybill clears it.
    if (const int last = settings.intValue(SettingKey::LastWaybillId); last != 0)
        t->openWaybill(last);
    return tab;
}

void InstallWaybillEntryCommands(TForm1* main, std::function<WaybillEntryTab*()> tab)
{
    // Wraps a no-argument command so it runs only on the active waybill tab. tab() is asked at
    // each trigger, so it may return null or a different tab.
    auto onTab = [main, tab](void (WaybillEntryTab::*command)()) {
        return [main, tab, command] {
            if (main->activeTab() == TabWaybill)
                if (WaybillEntryTab* t = tab())
                    (t->*command)();
        };
    };
    // Written out by hand because fit takes an argument and does not fit the void() member pointer
    // that onTab expects.
    main->setHandler(Command::Fit, [main, tab] {
        if (main->activeTab() == TabWaybill)
            if (WaybillEntryTab* t = tab())
                t->fit();
    });
    main->setHandler(Command::Sort, onTab(&WaybillEntryTab::sort));
}
