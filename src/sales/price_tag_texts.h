/*
 * Holds the fixed Russian texts of the price-tag sheet and its preparation window as inline
 * constants. The list model and the sheet builder share them. Titles and notices go to Interaction
 * calls. The texts with %1 are filled through QString::arg with a tag count or a file path. The
 * prefixes, the font name and the default country are joined into tag cells.
 */
#pragma once

#include <QString>

// Texts of the price tags ("Ценники") and the window "Ценники - подготовка к печати".
namespace PriceTagText {
inline const QString WindowTitle = QStringLiteral("Ценники - подготовка к печати");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString ChooseGoodsFirst = QStringLiteral("Сперва нужно выбрать товар");
// The paper question: "Многовато, не кажется? " + count + " ценников бахнуть... А бумаги хватит?!"
inline const QString TooMany = QStringLiteral("Многовато, не кажется? %1 ценников бахнуть... А бумаги хватит?!");
inline const QString LoadingTemplate = QStringLiteral("Загрузка шаблона ...");
inline const QString Making = QStringLiteral("Ждите, идёт создание ценников...");
// Starts the second-price line that is added under the goods name when two prices are on.
inline const QString PricePrefix = QStringLiteral("цена: ");
// ListWaybill is used for tags from the warehouse list and BasketWaybill for tags from a basket.
// Both are followed by the waybill number, a carriage return and DatePrefix with the date.
inline const QString ListWaybill = QStringLiteral("ТТН/ТН: ");
inline const QString BasketWaybill = QStringLiteral("ТТН (ТН-2): ");
// Ends every lower line before the goods id, including a basket line with no goods, which reads "
// ID:0".
inline const QString IdPrefix = QStringLiteral(" ID:");
inline const QString DatePrefix = QStringLiteral("от ");
inline const QString PriceFont = QStringLiteral("Arial Narrow");
// The country printed when the goods name matches none of the country stems.
inline const QString DefaultCountry = QStringLiteral("Китай");
// %1 is the full path of the picture file taken from the options.
inline const QString NoPicture = QStringLiteral(
    "Не найдена картинка ценников %1.\nВыберите её на странице «Ценники» вкладки «Опции» или снимите «Использовать картинку».");
inline const QString BadPicture = QStringLiteral("Картинка ценников %1 не читается как изображение.");
// Describes the same shape that FillPriceTagSheet checks: at least three rows, each with at least
// four cells, in the first table.
inline const QString BadTemplate = QStringLiteral(
    "Шаблон %1 не подходит для ценников: его первая таблица должна начинаться полосой из трёх строк и четырёх столбцов.");
// Ordered like PriceTagListColumn, because headerData indexes this array by section number.
inline const QString Columns[5] = {QStringLiteral("id"), QStringLiteral("Наименование"), QStringLiteral("Количество"),
                                   QStringLiteral("Цена"), QStringLiteral("ТТН")};
} // namespace PriceTagText
