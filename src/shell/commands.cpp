/*
 * Gives commands and main tabs their captions and works out which commands are enabled and which
 * tabs hidden for the active tab and the session's role. CommandCaption and MainTabCaption are
 * plain lookups, and AllTabCommands walks the Command enum by its integer values. ActivateTabState
 * first builds the role-based set, then adds the active tab's own commands.
 */
#include "shell/commands.h"

#include "core/session.h"

QString CommandCaption(Command c)
{
    switch (c) {
    case Command::Open: return QStringLiteral("Открыть");
    case Command::Save: return QStringLiteral("Сохранить");
    case Command::RetailRegister: return QStringLiteral("Реестр розничных цен");
    case Command::PrintTn2: return QStringLiteral("Печать ТН-2");
    case Command::PrintTtn1: return QStringLiteral("Печать ТТН-1");
    case Command::Markup: return QStringLiteral("Надбавка");
    case Command::PayrollSheet: return QStringLiteral("Платёжная ведомость");
    case Command::Fit: return QStringLiteral("Подогнать");
    case Command::Sort: return QStringLiteral("Сортировка");
    case Command::Recalculate: return QStringLiteral("Перерасчёт");
    case Command::PriceTags: return QStringLiteral("Ценники");
    case Command::Warranty: return QStringLiteral("Гарантия");
    case Command::ToExcel: return QStringLiteral("В Excel");
    case Command::ExportEInvoice: return QStringLiteral("Выгрузить в ЭСчФ");
    case Command::WriteOffAct: return QStringLiteral("Акт списания");
    case Command::Users: return QStringLiteral("Пользователи");
    case Command::CategoriesWarehouses: return QStringLiteral("Категории  / Склады");
    case Command::InvoiceVat: return QStringLiteral("Счёт фактура");
    case Command::ContractInvoice: return QStringLiteral("Договор - счёт");
    case Command::SupplyContract: return QStringLiteral("Договор поставки");
    case Command::AccountCard: return QStringLiteral("Карточка лицевого счёта");
    case Command::Timesheet: return QStringLiteral("Табель раб. времени");
    case Command::ReceiptCopy: return QStringLiteral("Копия Чека");
    case Command::RestoreDatabase: return QStringLiteral("Восстановить базу");
    case Command::PaymentOrders: return QStringLiteral("Платёжки");
    case Command::Expenses: return QStringLiteral("Расходы");
    case Command::BackupDatabase: return QStringLiteral("Сохранить базу (backup)");
    }
    // Reached only for a value outside the enumerators, which gets an empty caption.
    return {};
}

QList<Command> AllTabCommands()
{
    QList<Command> all;
    // Relies on the enumerators running without gaps from Open to BackupDatabase; a command
    // declared after BackupDatabase would be left out unless this bound changes.
    for (int i = int(Command::Open); i <= int(Command::BackupDatabase); ++i)
        all << Command(i);
    return all;
}

QString MainTabCaption(int tab)
{
    // Indexed by MainTab value, so the order must match the enum: 11 entries for MainTabCount 11.
    static const char* const captions[] = {
        "ТТН (ТН)", "Опции", "РРЦ", "СКЛАД (F1)", "Корзина/Счёт (F4)", "Движение по складу",
        "Заметки", "Услуги (F7)", "КУДиР", "Книга кассира", "Зарплата",
    };
    // Negative or too large tabs give an empty string instead of reading outside the array.
    return tab >= 0 && tab < MainTabCount ? QString::fromUtf8(captions[tab]) : QString();
}

TabState ActivateTabState(int tab, const Session& session, bool noVat, bool ordersSubTabActive)
{
    TabState st;
    // These three start enabled on any tab, before role and tab are applied.
    st.enabled = {Command::PaymentOrders, Command::Expenses, Command::BackupDatabase};
    if (session.AdminMode)
        st.enabled += {Command::Users, Command::CategoriesWarehouses, Command::RestoreDatabase};
    // A chief gets CategoriesWarehouses without admin mode; being a set, adding it again when both
    // hold changes nothing.
    if (session.CurrentUserGroup == GroupChief)
        st.enabled += Command::CategoriesWarehouses;
    if (session.CurrentUserGroup == GroupTrainee) {
        st.hiddenTabs = {TabWaybill, TabRetail, TabMovement, TabTaxBook, TabPayroll};
        st.enabled -= Command::PaymentOrders;
        st.enabled -= Command::Expenses;
        // A trainee on one of these tabs gets no tab commands, even on Options, which is not
        // hidden: e.g. without admin mode on TabWaybill only BackupDatabase stays enabled.
        if (tab == TabWaybill || tab == TabOptions || tab == TabRetail || tab == TabMovement || tab == TabTaxBook)
            return st;
    }
    switch (tab) {
    case TabWaybill:
        st.enabled += {Command::Save, Command::Open, Command::Markup, Command::Fit, Command::Sort, Command::Recalculate};
        break;
    case TabRetail:
        st.enabled += {Command::RetailRegister, Command::Sort};
        break;
    case TabWarehouse:
        st.enabled += {Command::PriceTags, Command::ToExcel};
        break;
    case TabBasket:
        st.enabled += {Command::Save, Command::Open, Command::Sort, Command::Recalculate, Command::PriceTags,
                       Command::Warranty, Command::ToExcel, Command::PrintTn2, Command::PrintTtn1,
                       Command::InvoiceVat, Command::ContractInvoice, Command::SupplyContract, Command::ReceiptCopy};
        // ExportEInvoice is offered only when working with VAT, here and on the services tab
        // alike.
        if (!noVat)
            st.enabled += Command::ExportEInvoice;
        break;
    case TabMovement:
        st.enabled += {Command::WriteOffAct, Command::ToExcel};
        break;
    case TabNotes:
        st.enabled += {Command::Save, Command::ToExcel};
        break;
    case TabServices:
        st.enabled += Command::ToExcel;
        if (!noVat)
            st.enabled += Command::ExportEInvoice;
        // On the services tab PrintTn2 is offered only while the orders sub-tab is showing.
        if (ordersSubTabActive)
            st.enabled += Command::PrintTn2;
        break;
    case TabCashBook:
        st.enabled += {Command::Save, Command::Recalculate, Command::ToExcel};
        break;
    case TabPayroll:
        st.enabled += {Command::Save, Command::Recalculate, Command::AccountCard, Command::Timesheet, Command::PayrollSheet};
        break;
    // Options, the tax book and any other tab add nothing beyond the role-based set.
    default:
        break;
    }
    return st;
}
