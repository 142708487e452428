#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Commands of the main window's menus and tool bars whose enabled state depends on
// the active tab and the user's role.
enum class Command {
    Open,             // "Открыть"
    Save,             // "Сохранить"
    RetailRegister,   // "Реестр розничных цен"
    PrintTn2,         // "Печать ТН-2"
    PrintTtn1,        // "Печать ТТН-1"
    Markup,           // "Надбавка"
    PayrollSheet,     // "Платёжная ведомость"
    Fit,              // "Подогнать"
    Sort,             // "Сортировка"
    Recalculate,      // "Перерасчёт"
    PriceTags,        // "Ценники"
    Warranty,         // "Гарантия"
    ToExcel,          // "В Excel"
    ExportEInvoice,   // "Выгрузить в ЭСчФ"
    WriteOffAct,      // "Акт списания"
    Users,            // "Пользователи"
    CategoriesWarehouses, // "Категории  / Склады"
    InvoiceVat,       // "Счёт фактура"
    ContractInvoice,  // "Договор - счёт"
    SupplyContract,   // "Договор поставки"
    AccountCard,      // "Карточка лицевого счёта"
    Timesheet,        // "Табель раб. времени"
    ReceiptCopy,      // "Копия Чека"
    RestoreDatabase,  // "Восстановить базу"
    PaymentOrders,    // "Платёжки"
    Expenses,         // "Расходы"
    BackupDatabase,   // "Сохранить базу (backup)"
};

QString CommandCaption(Command c);
QList<Command> AllTabCommands();

// Main window tabs, in order.
enum MainTab : int {
    TabWaybill = 0,   // "ТТН (ТН)"
    TabOptions = 1,   // "Опции"
    TabRetail = 2,    // "РРЦ"
    TabWarehouse = 3, // "СКЛАД (F1)"
    TabBasket = 4,    // "Корзина/Счёт (F4)"
    TabMovement = 5,  // "Движение по складу"
    TabNotes = 6,     // "Заметки"
    TabServices = 7,  // "Услуги (F7)"
    TabTaxBook = 8,   // "КУДиР"
    TabCashBook = 9,  // "Книга кассира"
    TabPayroll = 10,  // "Зарплата"
    MainTabCount = 11,
};

QString MainTabCaption(int tab);

struct Session;

// What the main window shows for the active tab and the logged-in user.
struct TabState {
    QSet<Command> enabled;
    QSet<int> hiddenTabs;
};

// `noVat`: the option "Работаем БЕЗ НДС"; `ordersSubTabActive`: the services tab shows
// its sub-tab "Заказы (Договора)".
TabState ActivateTabState(int tab, const Session& session, bool noVat, bool ordersSubTabActive);
