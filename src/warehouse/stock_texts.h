/*
 * Holds the fixed user-facing texts of the warehouse tab, its context menu, the categories and
 * warehouses window and the serial numbers window. Most are inline constants, so every translation
 * unit shares one definition. The two texts that embed a count are small functions.
 */
#pragma once

#include <QString>
#include <QStringList>

// Texts of the warehouse tab, the categories and warehouses window and the serial numbers window.
namespace StockText {
inline const QString TabCaption = QStringLiteral("СКЛАД (F1)");
// The list's status texts are capitalised. The panel variants for ordered and absent are lower
// case, while PanelStatusInStock matches StatusInStock.
inline const QString StatusInStock = QStringLiteral("В наличии");
inline const QString StatusOrdered = QStringLiteral("Заказан");
inline const QString StatusNone = QStringLiteral("Отсутствует");
inline const QString FilterAll = QStringLiteral("Все");
inline const QString PanelStatusInStock = QStringLiteral("В наличии");
inline const QString PanelStatusOrdered = QStringLiteral("заказан");
inline const QString PanelStatusNone = QStringLiteral("отсутствует");
// The list's columns, in order.
inline const QStringList Columns = {
    QStringLiteral("Код"),    QStringLiteral("ТТН"),    QStringLiteral("От"),      QStringLiteral("Наименование"),
    QStringLiteral("Серийный номер"), QStringLiteral("Кол-во"), QStringLiteral("Остат."), QStringLiteral("Резерв"),
    QStringLiteral("ЦенаЕд."), QStringLiteral("Статус"), QStringLiteral("Группа"), QStringLiteral("Доп. инф."),
};
// This is the category filter entry that covers every category as well as goods without one.
inline const QString AllCategories = QStringLiteral("Все / Без категории");

inline const QString NoAccess = QStringLiteral("Вам запрещён доступ на этот склад");
inline const QString Loading = QStringLiteral("Загрузка, потерпите...");
// Records and GoodsValue end with a space, so a number can be appended directly. Roubles starts
// with one so it can follow that number.
inline const QString Records = QStringLiteral("Записей: ");
inline const QString GoodsValue = QStringLiteral("Стоимость товара: ");
inline const QString Roubles = QStringLiteral(" р.");
// This also ends with a space, ready for the basket number to be appended.
inline const QString InReserve = QStringLiteral("В резерве, Счёт/Корзина №: ");

inline const QString InfoTitle = QStringLiteral("Torv - информация");
// These refusals are shown when a requested status contradicts whether the goods are actually on
// hand.
inline const QString CannotSetInStock =
    QStringLiteral("Товар отсутствует на складе, статус В НАЛИЧИИ установить невозможно.");
inline const QString CannotSetNone = QStringLiteral("Товар есть на складе, статус ОТСУТСТВУЕТ установить невозможно.");
inline const QString OnlyAdminFixedAssets =
    QStringLiteral("Товар вернуть из \"основных средств\" может только Администратор.");
inline const QString MessageCaption = QStringLiteral("Сообщение");
inline const QString ErrorCaption = QStringLiteral("Ошибка");
inline const QString LogOperation = QStringLiteral("склад");

// The list's context menu.
inline const QString MenuOperations = QStringLiteral("Операции ...");
inline const QString MenuSell = QStringLiteral("Продать");
inline const QString MenuToBasket = QStringLiteral("В корзину");
inline const QString MenuSerials = QStringLiteral("Серийники");
inline const QString MenuFindInWaybill = QStringLiteral("Найти в ТТН");
inline const QString MenuFindInSold = QStringLiteral("Найти в проданном");
inline const QString MenuOpenBasket = QStringLiteral("Открыть счёт/корзину");
inline const QString MenuOnlyThisWaybill = QStringLiteral("Только эта накладная");
inline const QString MenuMove = QStringLiteral("Переместить на склад...");
inline const QString MenuMoveAll = QStringLiteral("Переместить ВСЁ на склад...");
inline const QString MenuGroup = QStringLiteral("Назначить группу");
inline const QString MenuGroupAll = QStringLiteral("ВСЁ в одну группу ...");
inline const QString MenuDropRow = QStringLiteral("Убрать из списка");

// The count replaces %1; 1200 yields "...переместить 1200 единиц...". MoveAllToWarehouse asks this
// above its 50-item threshold.
inline QString MoveAllQuestion(int count)
{
    return QStringLiteral("Вы собираетесь переместить %1 единиц на другой склад. Вы серьёзно?").arg(count);
}
// AssignAllToCategory asks this question above the same 50-item threshold, with the count in place
// of %1.
inline QString GroupAllQuestion(int count)
{
    return QStringLiteral("Вы собираетесь переместить %1 единиц товара в одну группу. Вы серьёзно? ").arg(count);
}
// Both "ВСЁ" flows in stock_moves.cpp show this text in their wait window, the category flow
// included.
inline const QString Moving = QStringLiteral("Ждите, идёт перемещение...");
// TSkladKategoryForm::choose shows these when the list at OK differs from the one asked for.
// GroupIntoWarehouse appears when a warehouse was wanted, WarehouseIntoGroup when a category was
// wanted.
inline const QString GroupIntoWarehouse = QStringLiteral("Нельзя группу назначить в склад");
inline const QString WarehouseIntoGroup = QStringLiteral("Нельзя склад назначить в группу");

// Categories and warehouses.
inline const QString KategoryCaption = QStringLiteral("Категории (группы) товара / Склады");
// These fill the kategory window's kind box in this order, so index 0 means categories and index 1
// warehouses. TSkladKategoryForm::kind() and setKind() depend on that mapping.
inline const QString KindCategories = QStringLiteral("Категории (группы) товара");
inline const QString KindWarehouses = QStringLiteral("Склады");
// These are the headers of that window's two-column table, id first and name second.
inline const QString ColumnId = QStringLiteral("id");
inline const QString ColumnName = QStringLiteral("Наименование");
inline const QString ChooseCategory = QStringLiteral("Необходимо выбрать категорию");
inline const QString OnlyChiefWarehouses = QStringLiteral("Только Администратор или Начальник может править склады.");
inline const QString OnlyAdmin = QStringLiteral("Только Администратор может это.");
inline const QString ConfirmDelete = QStringLiteral("Вы точно хотите удалить эту запись?");
inline const QString WarehouseOneStays = QStringLiteral("Склад №1 удалить нельзя.");
inline const QString Deleted =
    QStringLiteral("Успешно удалено. Весь товар, принадлежащий данной категории/складу, вынесен из неё.");

// Serial numbers.
inline const QString SerialCaption = QStringLiteral("Серийные номера товара");
// These are the column headers of the serial numbers window.
inline const QString ColumnSerial = QStringLiteral("Серийник");
inline const QString ColumnComment = QStringLiteral("Комментарий");
inline const QString ColumnStatus = QStringLiteral("Статус");
// This has the same text as InfoTitle; it is kept as a separate constant for the basket message.
inline const QString BasketTitle = QStringLiteral("Torv - информация");
inline const QString AddedToBasket = QStringLiteral("Товар добавлен в корзину");
} // namespace StockText
