/*
 * Builds the Qt application, the main window and its always-present tabs, then wires every menu
 * command, option-page action and shell hook as a lambda that captures this function's locals by
 * reference. Settings is the single store: ReadShellOptions and WriteShellOptions copy between it
 * and the shell's options, and a subscription mirrors later changes. SessionWindows holds the
 * windows that need a database connection; afterLogin creates them in dependency order and links
 * them with callbacks, and sessionEnding destroys them in reverse. Command handlers are registered
 * before any login, so each one checks that the window or connection it needs exists.
 */
#include "shell/ui/program.h"

#include "db/server_clock.h"
#include "bank/statement_options.h"
#include "bank/ui/payment_windows.h"
#include "bank/ui/statement_report.h"
#include "bank/ui/vipiski_form.h"
#include "core/log.h"
#include "counterparties/discount_cards.h"
#include "counterparties/ui/card_window.h"
#include "counterparties/ui/clients_window.h"
#include "documents/ui/eschf_number_form.h"
#include "documents/documents.h"
#include "documents/ui/period_window.h"
#include "payroll/pu3.h"
#include "warehouse/ui/waybill_register.h"
#include "warehouse/ui/waybill_entry_tab.h"
#include "warehouse/ui/waybill_entry_wiring.h"
#include "db/upgrade.h"
#include "shell/first_run.h"
#include "shell/line_files.h"
#include "db/backup.h"
#include "shell/ui/backup_commands.h"
#include "db/creation.h"
#include "db/maintenance.h"
#include "shell/notifications.h"
#include "shell/ui/list_window.h"
#include "shell/ui/login_window.h"
#include "shell/ui/notes_tab.h"
#include "payroll/ui/payroll_tab.h"
#include "payroll/ui/cash_book_tab.h"
#include "shell/ui/notify.h"
#include "shell/ui/options_tab.h"
#include "shell/ui/program_style.h"
#include "shell/ui/report_commands.h"
#include "shell/ui/users_window.h"
#include "update/program_files.h"
#include "warehouse/goods.h"
#include "warehouse/ui/warehouse_tab.h"
#include "warehouse/ui/warehouse_windows.h"
#include "sales/ui/basket_register_window.h"
#include "sales/ui/basket_windows.h"
#include "sales/ui/price_tags_wiring.h"
#include "sales/ui/print_ceni.h"
#include "sales/ui/forma_spisanie.h"
#include "sales/ui/rashod_form.h"
#include "documents/einvoice_export.h"
#include "sales/orders.h"
#include "sales/write_off.h"
#include "warehouse/ui/osnovn_sredstva.h"
#include "documents/ui/tax_book_tab.h"
#include "documents/documents.h"
#include "warehouse/retail_register.h"
#include "warehouse/ui/retail_register_tab.h"
#include "sales/ui/services_tab.h"
#include "update/updater.h"
#include "core/program_folder.h"
#include "db/lookups.h"
#include "shell/settings.h"
#include "shell/ui/application.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_interaction.h"
#include "shell/texts.h"

#include "db/consistency_texts.h"
#include "warehouse/consistency_command.h"
#include "warehouse/ui/consistency_list.h"
#include "warehouse/ui/movement_tab.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QDate>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The settings values the shell works with, read from and written back to the file.
void ReadShellOptions(const Settings& s, ShellOptions& o)
{
    // The window size is built from two stored integers; a zero width or height gives an empty
    // size, which WriteShellOptions then declines to write back.
    o.db = s.sqlSettings();
    o.autoLogin = s.boolValue(SettingKey::AutoLogin);
    o.autoLoginUser = s.text(SettingKey::AutoLoginUser);
    o.autoLoginPassword = s.text(SettingKey::AutoLoginPassword);
    o.lastRunDate = s.date(SettingKey::LastRunDate);
    o.lastWarehouseId = s.intValue(SettingKey::LastWarehouse);
    o.startWithWarehouse = s.boolValue(SettingKey::StartWithWarehouse);
    o.noVat = s.boolValue(SettingKey::NoVat);
    o.updateServer = s.text(SettingKey::UpdateServer);
    o.windowSize = QSize(s.intValue(SettingKey::WindowWidth), s.intValue(SettingKey::WindowHeight));
    o.maximised = s.boolValue(SettingKey::Maximised);
}

// What the shell itself changes; the SQL fields belong to the options page.
void WriteShellOptions(const ShellOptions& o, Settings& s)
{
    s.setBool(SettingKey::AutoLogin, o.autoLogin);
    s.setText(SettingKey::AutoLoginUser, o.autoLoginUser);
    // With auto-login off an empty password is written, so no stored password outlives the option.
    s.setText(SettingKey::AutoLoginPassword, o.autoLogin ? o.autoLoginPassword : QString());
    s.setDate(SettingKey::LastRunDate, o.lastRunDate);
    // A window size that is invalid or empty is skipped, leaving the stored width and height as
    // they were.
    if (o.windowSize.isValid() && !o.windowSize.isEmpty()) {
        s.setInt(SettingKey::WindowWidth, o.windowSize.width());
        s.setInt(SettingKey::WindowHeight, o.windowSize.height());
    }
    s.setBool(SettingKey::Maximised, o.maximised);
}

// Windows that work on the session's connection: made at log-in, gone at its end.
struct SessionWindows {
    // The clock is handed by reference to most of the other windows, which is why sessionEnding
    // resets it only after all of them are gone.
    std::unique_ptr<ServerClock> clock;
    std::unique_ptr<TFSpis> list;
    std::unique_ptr<Tklients> clients;
    std::unique_ptr<TDCardForm> card;
    std::unique_ptr<TUsersForm> users;
    std::unique_ptr<TESCHFnomForm> eschf;
    std::unique_ptr<TFSpisTTN> waybills;
    std::unique_ptr<WaybillEntryTab> waybillEntry;
    std::unique_ptr<WarehouseWindows> warehouse;
    std::unique_ptr<BasketWindows> baskets;
    std::unique_ptr<PaymentWindows> payments;
    std::unique_ptr<RetailRegisterTab> retail;
    std::unique_ptr<TPrintCeni> priceTags;
    std::unique_ptr<MovementTab> movement;
    std::unique_ptr<TFormaSpisanie> writeOff;
    std::unique_ptr<TRashodForm> expenses;
    std::unique_ptr<TOsnovnSredstva> fixedAssets;
    std::unique_ptr<ServicesTab> services;
};

} // namespace

// Every lambda below captures locals of this function by reference; that holds because all of them
// run inside app.exec(), before these locals are destroyed. Returns 0 without entering the event
// loop when the shell declines to start.
int RunTorv(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torv"));
    // Qt's own dialog buttons and edit menus ("Yes", "Cancel", "Copy") in Russian.
    QTranslator qtTexts;
    // If the catalogue for the Russian (Belarus) locale is not found in Qt's translations folder,
    // nothing is installed and Qt's own texts stay untranslated; the translator is a local that
    // lives until the event loop ends.
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Belarus), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    QStringList args = app.arguments();
    const QString home = TakeHomeOption(args);
    // folder.folder is the home for settings, logs and documents, and folder.portable later
    // decides whether the updater may replace the program itself.
    const ProgramFolderChoice folder = ResolveProgramFolder(home, QCoreApplication::applicationDirPath());

    Settings settings;
    NotificationCenter notifications(NotificationServiceAnswers());
    // The centre is registered by address, which stays valid because the object lives until this
    // function returns.
    SetNotificationCenter(&notifications);
    TorvShell shell(folder.folder, folder.portable);
    // The session records whether popups go through the desktop notification service.
    shell.session().UseSystemNotifications = notifications.usesDesktopService();
    shell.interaction().setNotifier([&](const QString& title, const QString& text) { notifications.show(title, text); });
    TForm1* main = shell.mainWindow();
    // The tabs are created with new and parented to the main window's tab pages, so Qt owns and
    // deletes them.
    auto* options = new OptionsTab(settings, shell.session(), shell.interaction(), main->tabPage(TabOptions));
    main->tabPage(TabOptions)->layout()->addWidget(options);
    auto* notes = new NotesTab(settings, shell.session(), shell.interaction(), main, main->tabPage(TabNotes));
    main->tabPage(TabNotes)->layout()->addWidget(notes);
    auto* payroll = new PayrollTab(settings, shell.session(), shell.interaction(), main, main->tabPage(TabPayroll));
    main->tabPage(TabPayroll)->layout()->addWidget(payroll);
    auto* cashBook = new CashBookTab(settings, shell.session(), shell.interaction(), main->tabPage(TabCashBook));
    auto* taxBook = new TaxBookTab(settings, shell.session(), shell.interaction(), main->tabPage(TabTaxBook));
    main->tabPage(TabTaxBook)->layout()->addWidget(taxBook);
    main->tabPage(TabCashBook)->layout()->addWidget(cashBook);
    // The cash book loads its day each time its tab is activated, but only while someone is logged
    // in; cashBook as the context object ends the connection when the tab is destroyed.
    QObject::connect(main, &TForm1::tabActivated, cashBook, [&, cashBook](int tab) {
        if (tab == TabCashBook && shell.session().loggedIn())
            cashBook->loadDay();
    });
    // Both functions stay empty until they are assigned near the end of the wiring; the
    // Recalculate handler holds them by reference, so it sees the later assignment and skips the
    // call while one is still empty.
    std::function<void()> recalculateWaybill; // set once the waybill tab's wiring exists
    std::function<void()> recalculateBasket;
    main->setHandler(Command::Recalculate, [&] {
        if (main->activeTab() == TabPayroll)
            payroll->recalculate();
        if (main->activeTab() == TabCashBook)
            cashBook->recalculate();
        if (main->activeTab() == TabWaybill && recalculateWaybill)
            recalculateWaybill();
        // The basket recalculation is not tied to a tab; recalculateBasket itself does nothing
        // until baskets exist.
        if (recalculateBasket)
            recalculateBasket();
    });
    auto* periodPicker = new TFormPeriod(main);
    // The picker's answer is copied into an Interaction::Period; a cancelled dialog yields an
    // empty result and hence std::nullopt.
    shell.interaction().setPeriodPicker([periodPicker](int year, int quarter, bool withKind, bool lockYear) {
        const auto c = periodPicker->ask(year, quarter, withKind, lockYear);
        return c ? std::optional<Interaction::Period>({c->first, c->last, c->year, c->quarter, c->detailed}) : std::nullopt;
    });
    // The PU3 export does nothing without a connection; it creates the "documents" folder under
    // the program folder when needed and uses a clock on the current connection for just this
    // export.
    payroll->exportPu3 = [&](int year) {
        if (!shell.session().DbConnection)
            return;
        const QString documents = QDir(shell.session().ProgramFolder).filePath(QStringLiteral("documents"));
        QDir().mkpath(documents);
        ServerClock clock(*shell.session().DbConnection);
        ExportPU3(*shell.session().DbConnection, shell.interaction(), clock, Pu3OptionsFromSettings(settings), year, documents);
    };
    payroll->updateHooks();
    // The options page and the shell share these values.
    settings.subscribe([&](SettingKey key) {
        if (key == SettingKey::AutoLogin)
            shell.options().autoLogin = settings.boolValue(key);
        else if (key == SettingKey::NoVat) {
            shell.options().noVat = settings.boolValue(key);
            shell.activateTab();
        } else if (key == SettingKey::SqlServer || key == SettingKey::SqlDatabase || key == SettingKey::SqlUser
                   || key == SettingKey::SqlPassword)
            shell.options().db = settings.sqlSettings();
    });
    // Turning auto-login on keeps the password now typed in the login window and stores the
    // session's copy of it in settings; turning it off clears status panel 3.
    options->autoLoginChanged = [&](bool on) {
        if (on) {
            shell.rememberAutoLoginPassword(shell.loginWindow()->password());
            settings.setText(SettingKey::AutoLoginPassword, shell.session().AutoLoginPassword);
        } else {
            main->setStatusPanel(3, QString());
        }
    };
    // The request is rebuilt from current settings each time, so changes made on the options page
    // since the last call take effect.
    auto rootRequest = [&] {
        CreateDatabaseRequest r;
        r.server = settings.sqlSettings().server;
        r.database = settings.sqlSettings().database;
        r.rootPassword = settings.text(SettingKey::SqlRootPassword);
        r.programBuild = shell.session().ProgramBuild;
        r.programFolder = folder.folder;
        return r;
    };
    options->createDatabase = [&] {
        const CreateDatabaseResult r = CreateDatabase(rootRequest(), shell.interaction());
        // Only a created database updates the connection settings, sets "admin" as the auto-login
        // user and saves at once.
        if (r.created) {
            settings.setSqlSettings(r.settings);
            settings.setText(SettingKey::AutoLoginUser, QStringLiteral("admin"));
            settings.save(folder.folder, QDate::currentDate());
        }
    };
    // The main window closes only when a connection exists and the drop reports success.
    options->dropDatabase = [&] {
        if (shell.session().DbConnection
            && DropDatabase(*shell.session().DbConnection, settings.sqlSettings().database, shell.session(),
                            shell.interaction()))
            main->close();
    };
    options->denominate = [&] {
        if (shell.session().DbConnection) {
            // The pause lasts exactly as long as the Denominate call, ending when this scope does.
            TorvShell::SessionPause pause(shell);
            Denominate(*shell.session().DbConnection, shell.session(), shell.interaction());
        }
    };
    // Filled by loadOptions; shown once after the next login and then cleared.
    QStringList settingsWarnings;
    shell.loadOptions = [&](ShellOptions& o) {
        settingsWarnings = settings.load(folder.folder, QDate::currentDate());
        ReadShellOptions(settings, o);
        // The database counts as configured when the settings file exists in the program folder.
        o.databaseConfigured = QFile::exists(Settings::filePath(folder.folder));
        options->reload();
        // The reload must follow settings.load, so that the options page shows the values just
        // read.
        ApplyProgramStyle(settings.text(SettingKey::ProgramStyle));
    };
    shell.saveOptions = [&](const ShellOptions& o) {
        WriteShellOptions(o, settings);
        QString error;
        // A failed save is logged under the current user rather than shown to them.
        if (!settings.save(folder.folder, QDate::currentDate(), &error))
            AppendLog(folder.folder, shell.session().CurrentUserName, ShellText::LogSaveSettings, error);
    };
    // One active discount card is shared by the clients window, the card window, the baskets and
    // the services tab; sessionEnding clears it.
    ActiveDiscountCard activeCard;
    SessionWindows windows;
    // Before login windows.clients is null, so the command does nothing.
    main->setHandler(QStringLiteral("Клиенты"), [&] {
        if (windows.clients) {
            windows.clients->show();
            windows.clients->raise();
        }
    });
    main->setHandler(QStringLiteral("Карта клиента (F3)"), [&] {
        // Only a positive result from choose() is taken as a new card, and only then are the
        // baskets told.
        if (windows.card && windows.card->choose() > 0 && windows.baskets)
            windows.baskets->cardChanged();
    });
    // Built fresh on each call; a new archive password chosen during a backup is saved to the
    // settings file at once.
    auto backupSettings = [&] {
        BackupSettings b;
        b.sql = shell.options().db;
        b.backupPassword = settings.text(SettingKey::BackupPassword);
        b.programFolder = shell.session().ProgramFolder;
        b.keepArchivePassword = [&](const QString& password) {
            settings.setText(SettingKey::BackupPassword, password);
            settings.save(folder.folder, QDate::currentDate());
        };
        return b;
    };
    // The getters hand out the current pointers, null outside a session, so the commands must
    // check them when they run.
    InstallBackupCommands(shell, backupSettings, [&] { return windows.list.get(); });
    // Switching the daily backup off is always allowed; switching it on depends on
    // DailyBackupOptionAllowed with the current backup settings.
    options->dailyBackupChanged = [&](bool on) { return !on || DailyBackupOptionAllowed(backupSettings(), shell.interaction()); };
    InstallUsersCommand(shell, [&] { return windows.users.get(); });
    InstallReportCommands({main, &shell.interaction(), &shell.session(), &settings, folder.folder, notes, payroll, cashBook,
                           [&] { return windows.clients.get(); }, [&] { return static_cast<const Clock*>(windows.clock.get()); },
                           [&] { return windows.movement.get(); }});
    // "Проверить ошибки": find, show the findings in the pick list (mode "err"), repair on Yes.
    main->setHandler(ConsistencyText::Command, [&] {
        // Nothing runs without a connection and the pick list in which the findings are shown.
        if (!shell.session().DbConnection || !windows.list)
            return;
        RunConsistencyCommand(*shell.session().DbConnection, shell.session(), shell.interaction(),
                              [&](const QList<ConsistencyFinding>& findings, const QString& header) {
                                  ShowConsistencyFindings(*windows.list, findings, header);
                              });
    });
    main->setHandler(Command::PaymentOrders, [&] {
        if (windows.payments)
            windows.payments->form()->showRegister();
    });
    main->setHandler(Command::Open, [&] {
        if (main->activeTab() == TabWaybill && windows.waybills) {
            const auto& hooks = windows.waybills->hooks();
            // The register opens on the waybill in the editor when that hook is present, and on id
            // 0 otherwise.
            windows.waybills->showRegister(hooks.editorWaybillId ? hooks.editorWaybillId() : 0);
        }
        // The baskets' open runs whatever tab is active.
        if (windows.baskets)
            windows.baskets->open();
    });
    // Without a connection nothing is imported; the list window may still be null when this runs
    // from the options page outside a session.
    auto importStatements = [&] {
        if (shell.session().DbConnection)
            RunStatementImport(*shell.session().DbConnection, settings, shell.interaction(), windows.list.get(),
                               folder.folder, shell.session().CurrentUserName);
    };
    options->importStatements = importStatements;
    // Example: a login, logout and login again on the same day find this date equal to today at
    // the second login, so the automatic import runs only once.
    QDate statementsAutoLoaded; // once a day, however often the session is opened again
    // Each tab-bound save checks the active tab; the baskets' save is called on every tab.
    main->setHandler(Command::Save, [&] {
        if (main->activeTab() == TabNotes)
            notes->saveNote();
        if (main->activeTab() == TabPayroll)
            payroll->save();
        if (main->activeTab() == TabCashBook)
            cashBook->save();
        if (main->activeTab() == TabWaybill && windows.waybillEntry)
            windows.waybillEntry->save();
        if (windows.baskets)
            windows.baskets->save();
    });
    InstallWaybillEntryCommands(main, [&] { return windows.waybillEntry.get(); });
    main->setHandler(Command::Sort, [&] {
        if (main->activeTab() == TabWaybill && windows.waybillEntry)
            windows.waybillEntry->sort();
        if (main->activeTab() == TabRetail && windows.retail)
            windows.retail->sort();
        if (windows.baskets)
            windows.baskets->sort();
    });
    // "Реестр розничных цен" ("На печать" of the tab "РРЦ"): the grid as it stands.
    auto printRetailRegister = [&] {
        // The retail grid and a connection are required; the clock is dereferenced without a
        // check, since it exists whenever the retail tab does.
        if (!windows.retail || !shell.session().DbConnection)
            return;
        DocumentContext ctx{*shell.session().DbConnection, shell.interaction(), *windows.clock, shell.session(),
                            shell.session().ProgramFolder, !settings.boolValue(SettingKey::NoVat), true};
        // The register prints the grid's current rows under the waybill number and date the retail
        // tab holds.
        PrintPriceRegister(ctx, windows.retail->waybillNumber(), windows.retail->waybillDate(),
                           RetailRegisterLines(windows.retail->model()->rows()));
    };
    main->setHandler(Command::RetailRegister, [&] {
        if (main->activeTab() == TabRetail)
            printRetailRegister();
    });
    // "Ценники": the warehouse list through the window "Ценники - подготовка к печати", or the basket.
    auto priceTagSession = [&] {
        // Dereferences the connection and the clock, so callers must make sure both exist; the
        // PriceTags handler checks them, and the print callback below exists only inside a
        // session.
        return PriceTagSession{*shell.session().DbConnection, shell.session(), settings, shell.interaction(), *windows.clock};
    };
    // "Расходы": modeless, the main window disabled while it shows.
    main->setHandler(Command::Expenses, [&] {
        if (windows.expenses)
            windows.expenses->showWindow();
    });
    main->setHandler(Command::PriceTags, [&] {
        if (!shell.session().DbConnection || !windows.clock)
            return;
        PriceTagSession s = priceTagSession();
        // On the warehouse tab the tags go through the preparation window; on the basket tab
        // straight from the baskets; on any other tab nothing happens.
        if (main->activeTab() == TabWarehouse && windows.warehouse && windows.priceTags)
            StartWarehousePriceTags(s, *windows.warehouse->tab(), *windows.priceTags);
        else if (main->activeTab() == TabBasket && windows.baskets)
            StartBasketPriceTags(s, *windows.baskets);
    });
    // Assigned here, after the Recalculate handler was registered; that handler reads these
    // std::function objects by reference.
    recalculateWaybill = [&] {
        if (windows.waybillEntry)
            windows.waybillEntry->recalculate();
    };
    recalculateBasket = [&] {
        if (windows.baskets)
            windows.baskets->recalculate();
    };
    shell.lockAdminControls = [&] { options->setAdminMode(false); };
    // False outside a session, since the services tab exists only then.
    shell.ordersSubTabActive = [&] { return windows.services && windows.services->ordersSubTabActive(); };
    // Auto-login is written back before anything is destroyed.
    shell.sessionEnding = [&] {
        settings.setBool(SettingKey::AutoLogin, shell.options().autoLogin);
        notifications.hidePopup();
        // OrderPayment's callbacks call into windows.payments, so they are cleared before the
        // payment windows go.
        OrderPayment() = {};
        // Resets run roughly in the reverse of the order afterLogin creates them, so no window
        // outlives one it holds a pointer to.
        windows.payments.reset();
        windows.priceTags.reset();
        windows.movement.reset();
        windows.retail.reset();
        windows.services.reset(); // before the baskets: it hands their shared commands back
        windows.baskets.reset();
        windows.waybillEntry.reset();
        windows.warehouse.reset();
        windows.waybills.reset();
        windows.eschf.reset();
        windows.users.reset();
        windows.card.reset();
        windows.clients.reset();
        // The cash book is detached from the list window before that window is destroyed.
        cashBook->setListWindow(nullptr);
        windows.list.reset();
        // The clock goes last of the windows, since most of them hold a reference to it.
        windows.clock.reset();
        activeCard.reset();
    };
    // Runs with a live connection. The order of creation matters: the clock and the list come
    // first, the clients window before the card, waybill and basket windows that take a pointer to
    // it, and the warehouse windows before the baskets.
    shell.afterLogin = [&] {
        Database& db = *shell.session().DbConnection;
        settings.setBool(SettingKey::AutoLogin, shell.options().autoLogin);
        options->setAdminMode(shell.session().AdminMode);
        notes->afterLogin();
        payroll->afterLogin();
        windows.clock = std::make_unique<ServerClock>(db);
        windows.list = std::make_unique<TFSpis>(main);
        cashBook->setListWindow(windows.list.get());
        cashBook->afterLogin();
        windows.clients = std::make_unique<Tklients>(db, shell.session(), shell.interaction(), activeCard,
                                                     *windows.clock, windows.list.get(), main);
        windows.card = std::make_unique<TDCardForm>(db, *windows.clock, shell.interaction(), activeCard,
                                                    windows.clients.get(), main);
        windows.users = std::make_unique<TUsersForm>(db, shell.session(), shell.interaction(), main);
        windows.eschf = std::make_unique<TESCHFnomForm>(shell.interaction(), main);
        windows.waybills = std::make_unique<TFSpisTTN>(db, shell.session(), *windows.clock, shell.interaction(), settings,
                                                       windows.clients.get(), windows.eschf.get(), main);
        windows.waybillEntry = MakeWaybillEntryTab(db, shell.session(), *windows.clock, shell.interaction(), settings, main,
                                                   *windows.waybills, *windows.list);
        // The retail tab reads the NoVat setting through a callback, so a change applies without
        // rebuilding it.
        windows.retail = std::make_unique<RetailRegisterTab>(
            windows.waybillEntry.get(), [&] { return settings.boolValue(SettingKey::NoVat); }, main->tabPage(TabRetail));
        // The retail tab is placed on its tab page but owned by the unique_ptr; resetting it
        // deletes the widget, which also removes it from that page.
        main->tabPage(TabRetail)->layout()->addWidget(windows.retail.get());
        windows.retail->print = printRetailRegister;
        // A new connection is made at each login; it ends with the retail tab it uses as context,
        // so a destroyed tab is never refreshed.
        QObject::connect(main, &TForm1::tabActivated, windows.retail.get(), [&](int index) {
            if (index == TabRetail && windows.retail)
                windows.retail->refresh();
        });
        windows.priceTags = std::make_unique<TPrintCeni>(shell.interaction(), main);
        windows.priceTags->print = [&](const QList<PriceTagRow>& rows) {
            PriceTagSession s = priceTagSession();
            PrintListPriceTags(s, rows);
        };
        // In the list mode "ttnsp" column 0 of the chosen row is taken as the waybill id.
        windows.list->setModeAction(QStringLiteral("ttnsp"), [&](TFSpis& list, int row) {
            windows.waybills->showOnWaybill(list.cell(row, 0).toInt());
        });
        windows.warehouse = std::make_unique<WarehouseWindows>(db, shell.session(), settings, shell.interaction(), main);
        // "Найти в ТТН": the register on the item's waybill (the editor opens it from there).
        windows.warehouse->tab()->openWaybill = [&](int goodsId) {
            // A zero id from GoodsWaybillId means the item has no waybill, and nothing opens.
            if (const int waybill = GoodsWaybillId(*shell.session().DbConnection, goodsId))
                windows.waybills->showOnWaybill(waybill);
        };
        // ">>" of the waybill tab shows its goods on the warehouse tab; a save refreshes that list.
        windows.waybillEntry->showInWarehouse = [&](const QString& number, int warehouseId) {
            main->tabs()->setCurrentIndex(TabWarehouse);
            windows.warehouse->tab()->showWaybill(number, warehouseId);
        };
        // Each save in the waybill editor refills the warehouse tab's pick lists.
        windows.waybillEntry->afterSave = [&] { windows.warehouse->tab()->fillPickLists(); };
        windows.movement = std::make_unique<MovementTab>(db, shell.session(), *windows.clock, shell.interaction(), main,
                                                         [&] { return settings.boolValue(SettingKey::NoVat); },
                                                         main->tabPage(TabMovement));
        // The movement tab page may have no layout yet, so one is created before the tab is added.
        if (!main->tabPage(TabMovement)->layout())
            new QVBoxLayout(main->tabPage(TabMovement));
        main->tabPage(TabMovement)->layout()->addWidget(windows.movement.get());
        // Activating the movement tab calls its activate(); the connection ends with the tab.
        QObject::connect(main, &TForm1::tabActivated, windows.movement.get(), [&](int index) {
            if (index == TabMovement && windows.movement)
                windows.movement->activate();
        });
        // "Найти на складе <-" and "Найти в проданном" between the two tabs.
        windows.movement->findInWarehouse = [&](int goodsId) { windows.warehouse->tab()->showGoods(goodsId); };
        // Switches to the movement tab first, so the goods are shown on the visible tab.
        windows.warehouse->tab()->findInSold = [&](int goodsId) {
            main->tabs()->setCurrentIndex(TabMovement);
            windows.movement->showGoods(goodsId);
        };
        windows.baskets = std::make_unique<BasketWindows>(
            db, shell.session(), settings, shell.interaction(), *windows.clock, activeCard, main,
            BasketWindows::Links{windows.clients.get(), windows.users.get(), windows.list.get(), windows.warehouse.get(),
                                 folder.folder});
        windows.writeOff = std::make_unique<TFormaSpisanie>(shell.interaction(), main);
        // The write-off hooks ask the write-off form for a quantity; the first argument is ignored
        // here.
        windows.baskets->writeOff = MakeWriteOffHooks(
            [&](int, const Amount& quantity) { return windows.writeOff->ask(quantity); });
        windows.expenses = std::make_unique<TRashodForm>(db, shell.session(), *windows.clock, shell.interaction(),
                                                         settings, main);
        // Picks a client under the clients window's current type filter and returns its id and
        // organization, or std::nullopt when the pick is cancelled.
        windows.expenses->pickClient = [&]() -> std::optional<std::pair<int, QString>> {
            const std::optional<ClientPick> p = windows.clients->pick(windows.clients->typeFilter());
            if (!p)
                return std::nullopt;
            return std::pair{p->id, p->organization};
        };
        windows.expenses->askEschf = [&](const EschfEntry& preset) { return windows.eschf->ask(preset); };
        windows.fixedAssets = std::make_unique<TOsnovnSredstva>(
            db, *windows.clock, shell.interaction(), [&] { return settings.boolValue(SettingKey::NoVat); }, main);
        taxBook->afterLogin();
        // "Учёт основных средств": the window, then the card of the asset chosen by OK.
        taxBook->setFixedAssetsAction([&](int year, int quarterIndex) {
            // An empty result or 0 means no asset was chosen, and no card is printed.
            const std::optional<int> chosen = windows.fixedAssets->run(year, quarterIndex);
            if (!chosen || *chosen == 0 || !shell.session().DbConnection)
                return;
            DocumentContext ctx{*shell.session().DbConnection, shell.interaction(), *windows.clock, shell.session(),
                                shell.session().ProgramFolder, !settings.boolValue(SettingKey::NoVat), true};
            PrintAssetCard(ctx, *chosen);
        });
        {
            // The links are filled in this block and moved into the payment windows, which use
            // them to reach the list, the client picker, the statement import and the warehouse
            // tab.
            PaymentWindows::Links links;
            links.list = windows.list.get();
            links.pickClient = [&](int preselect) -> std::optional<int> {
                // Payments pick only among legal clients, with the given client preselected.
                const std::optional<ClientPick> p = windows.clients->pick(FilterLegalClients, preselect);
                return p ? std::optional<int>(p->id) : std::nullopt;
            };
            links.importStatements = [&] { importStatements(); };
            links.showGoods = [&](int goodsId) {
                windows.warehouse->tab()->showGoods(goodsId);
            };
            windows.payments = std::make_unique<PaymentWindows>(db, shell.session(), *windows.clock, shell.interaction(),
                                                                settings, main, std::move(links));
            windows.payments->setOpenAction(AutoPayModeInvoices, [&](int id) {
                // The basket register opens on the year of the basket's date; when no row with
                // that id is found, the current year is used.
                const QVariant date = shell.session().DbConnection->scalar(QStringLiteral("SELECT date FROM korzsp WHERE id=?"), {id});
                windows.baskets->basketRegister()->showOn(date.isValid() ? date.toDate().year() : QDate::currentDate().year(), id);
            });
            // Paying an expense goes through the payment windows; the amount argument is not used.
            windows.expenses->payExpense = [&](int id, const Amount&) { return windows.payments->payExpense(id); };
            windows.expenses->autoPay = [&](int year) {
                // The expenses list is refreshed, keeping the current selection, only when the
                // automatic payment reports a change.
                if (windows.payments->autoPayExpenses(year))
                    windows.expenses->refreshList(windows.expenses->currentId());
            };
            windows.payments->setOpenAction(AutoPayModeExpenses, [&](int id) {
                const QVariant date = shell.session().DbConnection->scalar(QStringLiteral("SELECT date FROM rashodi WHERE id=?"), {id});
                // The expenses window changes year only when the expense lies in another year,
                // then shows itself and selects it.
                if (date.isValid() && date.toDate().year() != windows.expenses->year())
                    windows.expenses->setYear(date.toDate().year());
                windows.expenses->showWindow();
                windows.expenses->selectId(id);
            });
            // The basket register gets its pay and auto-pay actions from the payment windows, like
            // the expenses and waybills.
            TSpisKorzina* baskets = windows.baskets->basketRegister();
            baskets->payInvoice = [&](int id) { return windows.payments->payInvoice(id); };
            baskets->autoPayInvoices = [&](int year) { windows.payments->autoPayInvoices(year); };
            // Orders of legal entities are paid by statement lines through the payment windows.
            OrderPayment().payOrder = [&](OrderContext&, int id) { return windows.payments->payOrder(id); };
            OrderPayment().autoPayOrders = [&](OrderContext&) { windows.payments->autoPayOrders(); };
        }
        // The services tab is created after the baskets; sessionEnding destroys it before them,
        // since it hands their shared commands back.
        windows.services = std::make_unique<ServicesTab>(db, shell.session(), *windows.clock, shell.interaction(), settings,
                                                         activeCard, main, windows.clients.get(), windows.list.get(),
                                                         folder.folder);
        windows.services->exportEInvoice = [&](int orderId) {
            // The e-invoice takes the NoVat flag and the VAT rate from settings as they stand at
            // export time.
            EInvoiceContext c{*shell.session().DbConnection, shell.interaction(), *windows.clock, shell.session(), folder.folder,
                              settings.boolValue(SettingKey::NoVat), settings.rate(SettingKey::VatRate)};
            ExportOrderInvoice(c, orderId);
        };
        {
            // The hooks are copied, added to and set back, so hooks set earlier on the waybill
            // register stay in place.
            WaybillRegisterHooks hooks = windows.waybills->hooks();
            hooks.clearWarehouseWaybillList = [&] { windows.warehouse->tab()->fillPickLists(); };
            hooks.payWaybill = [&](int id) { return windows.payments->payWaybill(id); };
            hooks.autoPayWaybills = [&](int year) {
                // The waybill list is refilled only when the automatic payment reports a change.
                if (windows.payments->autoPayWaybills(year))
                    windows.waybills->fillList();
            };
            windows.waybills->setHooks(std::move(hooks));
        }
        windows.users->onUsersChanged = [&] {
            // A change to the users refills the shell's pick lists, when that hook has been set.
            if (shell.fillPickLists)
                shell.fillPickLists();
        };
        // The daily backup is attempted at each login, with the setting deciding whether it is
        // due.
        RunLoginDailyBackup(shell, backupSettings(), settings.boolValue(SettingKey::DailyBackup));
        // Due only when the auto-load setting and the last run date say so, and at most once per
        // calendar day in this process.
        if (StatementAutoLoadDue(settings.boolValue(SettingKey::AutoLoadStatements), QDate::currentDate(),
                                 shell.session().LastRunDate)
            && statementsAutoLoaded != QDate::currentDate()) {
            statementsAutoLoaded = QDate::currentDate();
            importStatements();
        }
        // Settings warnings from loading wait until after login, so they are shown over the main
        // window and only once.
        if (!settingsWarnings.isEmpty()) {
            shell.interaction().information(ShellText::SettingsCaption, settingsWarnings.join(u'\n'));
            settingsWarnings.clear();
        }
    };
    // Updates: the program, its templates. Self-update only in a portable folder.
    auto updateSettings = [&] {
        UpdateSettings u;
        u.serverBase = settings.text(SettingKey::UpdateServer);
        u.autoUpdate = settings.boolValue(SettingKey::AutoUpdate);
        u.programFolder = folder.folder;
        u.selfUpdate = folder.portable;
        u.programBuild = shell.session().ProgramBuild;
        u.userName = shell.session().CurrentUserName;
        u.lastKnownStep = LastKnownUpgradeStep();
        return u;
    };
    std::unique_ptr<Updater> updater;
    // Each call makes a new Updater from the current settings and keeps it in updater until the
    // next call replaces it.
    auto ensureUpdater = [&]() -> Updater& {
        updater = std::make_unique<Updater>(updateSettings(), shell.interaction());
        return *updater;
    };
    // After an update or rollback: save, close, and start the program now in place.
    auto restartProgram = [&] {
        shell.session().RestartPending = true;
        main->close();
        StartProgramDetached(folder.folder);
        qApp->exit(0);
    };
    options->autoUpdateClicked = [&] {
        // The click starts an update only when automatic updates are now on; the outcome is
        // ignored.
        if (settings.boolValue(SettingKey::AutoUpdate))
            ensureUpdater().UpdateProgram(false, [&](UpdateOutcome) {});
    };
    shell.runUpdateCheck = [&] {
        ensureUpdater().UpdateProgram(false, [&](UpdateOutcome) {});
    };
    // The cash order needs the template "rko.docx"; a missing one is downloaded through the
    // updater.
    cashBook->ensureOrderTemplate = [&](DocumentContext& ctx) {
        return EnsureTemplate(ctx, QStringLiteral("rko.docx"),
                              [&](const QString& name) { return ensureUpdater().DownloadTemplate(name); });
    };
    main->setHandler(QStringLiteral("Обновить шаблоны"), [&] { ensureUpdater().DownloadTemplates(); });
    main->setHandler(QStringLiteral("Откатить обновление программы"), [&] {
        // -1 stands for no known database step, used when there is no connection or reading the
        // stored schema level fails.
        int databaseStep = -1;
        try {
            if (shell.session().DbConnection)
                databaseStep = StoredSchemaLevel(*shell.session().DbConnection).lastStep;
        } catch (const DbError&) {
        }
        const RollbackOutcome r = ensureUpdater().RollbackUpdate(databaseStep);
        // A rollback may switch automatic updates off, and that choice is saved in settings.
        if (r.autoUpdateSwitchedOff)
            settings.setBool(SettingKey::AutoUpdate, false);
        if (r.restartRequired)
            restartProgram();
    });
    // Returns whether start-up may continue. NewerUpdated means a newer program was installed and
    // started, so this copy stops; NewerRefused also stops it; every other outcome goes on.
    shell.upgradeSchema = [&](Database& db) {
        UpgradeHooks hooks;
        hooks.downloadAllTemplates = [&] { ensureUpdater().DownloadTemplates(); };
        hooks.downloadTemplate = [&](const QString& name) {
            // The ladder names the old templates ("shab/rko.dot"); ours are .docx.
            QString file = name.section(u'/', -1);
            if (file.endsWith(QStringLiteral(".dot")))
                file = file.left(file.size() - 4) + QStringLiteral(".docx");
            const QString problem = ensureUpdater().DownloadTemplate(file);
            // A failed download is logged, not shown, so the schema upgrade goes on.
            if (!problem.isEmpty())
                AppendLog(folder.folder, QString(), ShellText::LogTemplateDownload, problem);
        };
        hooks.addCommissionWord = [&] {
            QStringList words = settings.lines(LineFile::CommissionWords);
            // The word list is written back only when AddCommissionWord reports it changed.
            if (AddCommissionWord(words))
                settings.setLines(LineFile::CommissionWords, words);
        };
        // Without an update server the hook stays empty, and the upgrade cannot ask for a program
        // update.
        if (!settings.text(SettingKey::UpdateServer).isEmpty())
            hooks.updateProgram = [&] {
                // The upgrade waits for the update and learns whether a restart is needed.
                return ensureUpdater().UpdateProgramAndWait(true) == UpdateOutcome::RestartRequired;
            };
        const UpgradeResult r = UpgradeSchema(db, shell.session().ProgramBuild, folder.folder, shell.interaction(), hooks);
        // Table conversion runs only on a current or freshly upgraded schema; converted tables are
        // logged, and a database error is shown without stopping the start.
        if (r.outcome == UpgradeOutcome::Current || r.outcome == UpgradeOutcome::Upgraded) {
            // Every table must take part in transactions, whatever put it there.
            try {
                const QStringList converted = ConvertProgramTablesToInnoDb(db);
                if (!converted.isEmpty())
                    AppendLog(folder.folder, QString(), ShellText::LogTableCheck,
                              ShellText::ConvertedToInnoDb + converted.join(QStringLiteral(", ")));
            } catch (const DbError& e) {
                shell.interaction().error(ShellText::CaptionError, e.text());
            }
        }
        if (r.outcome == UpgradeOutcome::NewerUpdated) {
            StartProgramDetached(folder.folder);
            return false;
        }
        return r.outcome != UpgradeOutcome::NewerRefused;
    };
    shell.fillPickLists = [&] {
        // Outside a session there are no addressees to fill.
        if (shell.session().loggedIn())
            notes->fillAddressees();
    };
    // New connection settings are saved to the file at once.
    shell.connectionSettingsChanged = [&](const DbSettings& db) {
        settings.setSqlSettings(db);
        settings.save(folder.folder, QDate::currentDate());
    };
    shell.firstRunSetup = [&] {
        // The resulting connection settings are stored even when no database was created; the
        // login name becomes the auto-login user only when one was.
        const FirstRunResult r = FirstRunSetup(settings.sqlSettings(), shell.session().ProgramBuild, folder.folder,
                                               shell.interaction());
        settings.setSqlSettings(r.settings);
        if (r.created)
            settings.setText(SettingKey::AutoLoginUser, r.loginName);
        QString error;
        // A failed save is shown as an error, but the result still reports whether a database was
        // created.
        if (!settings.save(folder.folder, QDate::currentDate(), &error))
            shell.interaction().error(ShellText::CaptionError, error);
        return r.created;
    };

    // The shell's start runs through the hooks wired above; when it declines, the event loop is
    // never entered and 0 is returned.
    if (!shell.start())
        return 0;
    return app.exec();
}
