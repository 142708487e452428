/*
 * Holds the captions, list entries and messages of the stock movement tab, plus two helpers that
 * format the counts of its status line.
 */
#pragma once

#include <QString>
#include <QStringList>

// What the tab "Движение по складу" says to the user.
namespace MovementText {

inline const QString TabCaption = QStringLiteral("Движение по складу");
// Nine captions, one per column of the movement grid.
inline const QStringList Columns = {QStringLiteral("id"),     QStringLiteral("Код"),         QStringLiteral("ТТН"),
                                    QStringLiteral("Товар"),  QStringLiteral("Кол-во"),      QStringLiteral("Тип расчёта"),
                                    QStringLiteral("Дата продажи"), QStringLiteral("Стоимость"), QStringLiteral("Продавец")};
// The number before the dash is the id, as in the waybill entries that MovementWaybillItems lists;
// 0 stands for no waybill filter.
inline const QString AllWaybills = QStringLiteral("0 - Все ТТН");
inline const QString AllYears = QStringLiteral("Все (Не учитывать год)");
// Entries 1 to 4 name the quarters that MovementWhere filters on; entry 0 means no quarter.
inline const QStringList Quarters = {QStringLiteral("Все"), QStringLiteral("1 квартал"), QStringLiteral("2 квартал"),
                                     QStringLiteral("3 квартал"), QStringLiteral("4 квартал")};
inline const QString AllWarehouses = QStringLiteral("0 - Все");
inline const QString AllSellers = QStringLiteral("0 - Все продавцы");
// Followed by the basket id, both in MovementKindText and in the sort by kind.
inline const QString NonCashBasket = QStringLiteral("Безнал. №");
inline const QString Searching = QStringLiteral("Ждите, идёт поиск...");
inline const QString CodeNotWhole = QStringLiteral("В поле «Код:» нужно целое число — код товара.");
inline const QString ZeroQuantity =
    QStringLiteral("Если хочется установить количество проданных единиц в 0, то не проще ли удалить запись о продаже? Удалите запись.");
inline const QString ClosedPeriod = QStringLiteral("Только Администратор может корректировать данные за прошлый (будущий) квартал.");
inline const QString Cancelled = QStringLiteral("Продажа отменена.");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString FindInWarehouse = QStringLiteral("Найти на складе <-");
inline const QString LogOperation = QStringLiteral("Движение по складу");

// Used by MovementTotals::status with the number of records counted; UnitsSold takes the units
// sold as text.
inline QString Records(qint64 n)
{
    return QStringLiteral("Записей: ") + QString::number(n);
}
inline QString UnitsSold(const QString& units)
{
    return QStringLiteral("Продано единиц товара: ") + units + QStringLiteral(" шт.");
}

} // namespace MovementText
