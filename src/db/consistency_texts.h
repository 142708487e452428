/*
 * Holds every text the consistency check of the warehouse tables and bank statements shows, as
 * inline constants and small builders in one namespace, so each including file shares one
 * definition. Fixed texts cover the command, the search progress and the result. Builders splice a
 * count, a statement number and date, a UNP or a file path into a phrase by plain concatenation.
 * Each repairable finding has a pending form for the find phase and a final form for after the
 * repair commits, and the repair dialog texts frame that commit. TableTitle turns the raw table
 * names of a summary into readable titles.
 */
#pragma once

#include <QString>

// Texts of the consistency check of the warehouse tables and the bank statements.
namespace ConsistencyText {

inline const QString Command = QStringLiteral("Проверить ошибки");
inline const QString Searching = QStringLiteral("Ждите, идёт поиск...");
inline const QString NothingFound = QStringLiteral("Вроде нет ошибок");
// The count goes in as a plain decimal with no grouping, so 1500 gives the prefix followed by
// "1500".
inline QString FoundCount(int count)
{
    return QStringLiteral("Ошибок: ") + QString::number(count);
}
// Same number format as FoundCount, but with its own prefix, which begins with a space.
inline QString ListHeader(int count)
{
    return QStringLiteral(" Найдено ошибок: ") + QString::number(count);
}

inline const QString UnknownGoods = QStringLiteral("<Неизвестный товар>");
inline const QString LostGoods = QStringLiteral("Потерянный товар, на который нет накладной. УДАЛЕНО.");
inline const QString NotInWarehouse = QStringLiteral("Товар не занесённый в склад");
inline const QString WarehouseWithoutLine = QStringLiteral("Товар на складе, который отсутствует в ТТН. УДАЛЕНО.");
inline const QString SoldWithoutLine = QStringLiteral("Товар в проданном, который отсутствует в ТТН. УДАЛЕНО.");
inline const QString SoldTooMuch = QStringLiteral("Продано больше, чем есть по накладной");
inline const QString NotAllSold = QStringLiteral("Товар НЕ ВЕСЬ продан, но числиться как отсутствует. ИСПРАВЛЕНО");
inline const QString AllSold = QStringLiteral("Товар был весь продан, но числится в наличии. ИСПРАВЛЕНО");
inline const QString AssetNotWrittenOffName = QStringLiteral("Товар числится в основных средствах, и он не списан.");
inline const QString AssetNotWrittenOff = QStringLiteral("Некорректно внесён в осн. средства.");
inline const QString LostBasketLineName = QStringLiteral("Товар числится в корзине/счёте, которой(которого) нет.");
inline const QString LostBasketLine = QStringLiteral("Потерявшийся товар удалён.");
inline const QString DuplicateStatementName = QStringLiteral("Одинаковые выписки/платёжки.");
// Number and date are inserted exactly as the caller formatted them, joined by a fixed separator;
// nothing here checks or reformats them.
inline QString DuplicateStatement(const QString& number, const QString& date)
{
    return QStringLiteral("Платёжки с одинаковыми данными. ") + number + QStringLiteral(" от ") + date;
}
inline const QString StatementOfClientName = QStringLiteral("Выписка, потенциально принадлежащая клиенту.");
// The UNP arrives already as text, so the caller decides its formatting.
inline QString StatementOfClient(const QString& unp)
{
    return QStringLiteral("Присвоена клиенту с УНП ") + unp + QStringLiteral(". ИСПРАВЛЕНО!");
}

// What the find phase shows for a repairable finding until the repair is committed.
inline const QString LostGoodsPending = QStringLiteral("Потерянный товар, на который нет накладной. Будет удалено.");
// Each pending text pairs with the final text of the same name without the suffix: the same
// finding, worded for a repair not yet made.
inline const QString WarehouseWithoutLinePending = QStringLiteral("Товар на складе, который отсутствует в ТТН. Будет удалено.");
inline const QString SoldWithoutLinePending = QStringLiteral("Товар в проданном, который отсутствует в ТТН. Будет удалено.");
inline const QString NotAllSoldPending = QStringLiteral("Товар НЕ ВЕСЬ продан, но числиться как отсутствует. Будет исправлено.");
inline const QString AllSoldPending = QStringLiteral("Товар был весь продан, но числится в наличии. Будет исправлено.");
inline const QString LostBasketLinePending = QStringLiteral("Потерявшийся товар будет удалён.");
// Pending form of StatementOfClient, built the same way.
inline QString StatementOfClientPending(const QString& unp)
{
    return QStringLiteral("Будет присвоена клиенту с УНП ") + unp + QStringLiteral(".");
}

// Same wording as Command, kept as its own constant.
inline const QString RepairCaption = QStringLiteral("Проверить ошибки");
inline const QString RepairQuestionHead = QStringLiteral("Исправить найденное?");
inline const QString WillDelete = QStringLiteral("Будет удалено:");
inline const QString WillChange = QStringLiteral("Будет изменено:");
inline const QString Deleted = QStringLiteral("Удалено:");
inline const QString Changed = QStringLiteral("Изменено:");
inline const QString NothingRepaired = QStringLiteral("Исправлять уже нечего: найденное исправлено другим рабочим местом.");
// The path is appended as given, without quotes.
inline QString RestoreFileNote(const QString& path)
{
    return QStringLiteral("Удалённое и изменённое сохранено для восстановления в файл ") + path;
}
// Ends with a colon and a space, so a reason can be appended straight after it.
inline const QString RepairFailed = QStringLiteral("Исправление не выполнено, база осталась как была: ");
inline const QString NotRepaired = QStringLiteral("Исправления не внесены.");

// Table names in the summaries.
inline QString TableTitle(const QString& table)
{
    // Comparisons are exact and case-sensitive, so "TTN" does not match and falls through.
    if (table == QLatin1String("ttn"))
        return QStringLiteral("товар в накладных (ttn)");
    if (table == QLatin1String("sklad"))
        return QStringLiteral("склад (sklad)");
    if (table == QLatin1String("prodal"))
        return QStringLiteral("записи о продаже (prodal)");
    if (table == QLatin1String("materialy"))
        return QStringLiteral("материалы (materialy)");
    if (table == QLatin1String("korzina"))
        return QStringLiteral("строки корзин/счетов (korzina)");
    if (table == QLatin1String("serial"))
        return QStringLiteral("серийные номера (serial)");
    if (table == QLatin1String("osn_sredstva"))
        return QStringLiteral("основные средства (osn_sredstva)");
    if (table == QLatin1String("vipiski"))
        return QStringLiteral("выписки (vipiski)");
    // Any other name, such as klients, is returned unchanged, so a summary still names the table.
    return table;
}

} // namespace ConsistencyText
