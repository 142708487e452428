#pragma once

#include <QString>

// Texts of the consistency check of the warehouse tables and the bank statements.
namespace ConsistencyText {

inline const QString Command = QStringLiteral("Проверить ошибки");
inline const QString Searching = QStringLiteral("Ждите, идёт поиск...");
inline const QString NothingFound = QStringLiteral("Вроде нет ошибок");
inline QString FoundCount(int count)
{
    return QStringLiteral("Ошибок: ") + QString::number(count);
}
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
inline QString DuplicateStatement(const QString& number, const QString& date)
{
    return QStringLiteral("Платёжки с одинаковыми данными. ") + number + QStringLiteral(" от ") + date;
}
inline const QString StatementOfClientName = QStringLiteral("Выписка, потенциально принадлежащая клиенту.");
inline QString StatementOfClient(const QString& unp)
{
    return QStringLiteral("Присвоена клиенту с УНП ") + unp + QStringLiteral(". ИСПРАВЛЕНО!");
}

} // namespace ConsistencyText
