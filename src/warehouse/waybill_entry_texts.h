/*
 * Holds every text the waybill editor tab and the pricing window show the user: inline Qt string
 * constants plus small helpers that build messages. The helpers join their pieces either by
 * concatenation or with QString::arg. Callers pass numbers and amounts in already formatted as
 * text. The grid header, totals, status bar, context menu, save checks, paste report, line
 * deletion and markup fitting each have their own group of texts.
 */
#pragma once

#include <QString>
#include <QStringList>

// What the waybill editor tab and the pricing window say to the user.
namespace WaybillEntryText {

// Caption of the editor tab.
inline const QString TabCaption = QStringLiteral("ТТН (ТН)");

// Grid columns, in order.
inline const QStringList Columns = {
    QStringLiteral("Код"),          QStringLiteral("Наименование товара"), QStringLiteral("ШтрихКод"),
    QStringLiteral("Серийный №"),   QStringLiteral("Кол-во"),              QStringLiteral("Стоимость*"),
    QStringLiteral("НДС%"),         QStringLiteral("Сумма НДС"),           QStringLiteral("Итог с НДС"),
    QStringLiteral("Розн.Надб.%*"), QStringLiteral("Сумма надб.*"),        QStringLiteral("Розн Цена*"),
    QStringLiteral("Всего"),
};
// The asterisk ties this note to the starred headers (cost, markup percent, markup sum, retail
// price), whose figures are per unit rather than per line.
inline const QString PerUnitNote = QStringLiteral("*  за единицу товара");

// Header fields.
inline const QString NumberLabel = QStringLiteral("ТТН:");
inline const QString DateLabel = QStringLiteral("От");
inline const QString SupplierLabel = QStringLiteral("Поставщик:");
inline const QString StatedCostLabel = QStringLiteral("Стоимость накладной:");
// The 10% in this hint is the same tolerance that CostMismatch reports when the computed and
// stated costs differ by more.
inline const QString StatedCostHint = QStringLiteral("Поправить согласно исходному документу. (в пределах 10%)");
inline const QString WarehouseLabel = QStringLiteral("Сохранить на склад:");
inline const QString AddRows = QStringLiteral("Добавить стр.");
inline const QString ShowInWarehouse = QStringLiteral(">>");
inline const QString ShowInWarehouseHint = QStringLiteral("Открыть на складе");
inline const QString TotalsGroup = QStringLiteral("Итоги по накладной:");
// Joins the parts as given, so the caller decides how the date is formatted.
inline QString CaptionLine(const QString& number, const QString& date)
{
    return QStringLiteral("Номер ") + number + QStringLiteral(" от ") + date;
}

// Totals and status bar.
inline const QString TotalQuantity = QStringLiteral("Количество: ");
inline const QString TotalCost = QStringLiteral("Стоимость: ");
inline const QString TotalWithVat = QStringLiteral("Сумма с НДС: ");
inline const QString TotalVatIn = QStringLiteral("Входящий НДС: ");
inline const QString TotalVatOut = QStringLiteral("Исходящий НДС: ");
inline const QString TotalRetail = QStringLiteral("Цена товара: ");
inline const QString TotalIncome = QStringLiteral("Доход с привоза: ");
// Count shown in the status bar.
inline QString RecordsPanel(int count) { return QStringLiteral("Записей: ") + QString::number(count); }
inline QString GoodsValuePanel(const QString& amount)
{
    // The amount arrives already formatted, and the helper only adds the label and the rouble
    // suffix; StockValuePanel below works the same way.
    return QStringLiteral("Стоимость товара: ") + amount + QStringLiteral(" р.");
}
inline QString StockValuePanel(const QString& amount)
{
    return QStringLiteral("Денежный остаток товара: ") + amount + QStringLiteral(" р.");
}

// Context menu.
inline const QString Copy = QStringLiteral("Копировать");
inline const QString Paste = QStringLiteral("Вставить");
inline const QString Delete = QStringLiteral("Удалить");

// Save.
inline const QString ErrorTitle = QStringLiteral("ОШИБКА!");
inline const QString OpenFirst = QStringLiteral("Сперва нужно открыть накладную");
inline const QString ChooseWarehouse = QStringLiteral("Выберите склад, на который сохранить товар.");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorNotifyTitle = QStringLiteral("Torv - Ошибка!");
inline const QString SetQuantity = QStringLiteral("Проставьте количество!");
inline const QString Saving = QStringLiteral("Ждите, идёт сохранение...");
inline const QString ZeroCost = QStringLiteral("Стоимость накладной = 0. Сохранение невозможно.");
// Shown when the cost computed from the lines and the stated cost typed in the header differ by
// more than 10%.
inline const QString CostMismatch =
    QStringLiteral("ОШИБКА! Цена рассчитанной стоимости и указанной расходится более чем на 10%.");
// Shown when the stated cost of a waybill already posted to stock is edited.
inline const QString StatedCostLocked = QStringLiteral("Нельзя изменять стоимость оприходованной накладной.");
inline const QString SaveFailed = QStringLiteral("Ошибка во время сохранения!");
inline const QString ChangedElsewhere =
    QStringLiteral("Накладную изменили с другого рабочего места. Откройте её заново.");
inline const QString WaybillGone = QStringLiteral("Накладная не найдена: возможно, её удалили с другого рабочего места.");
// The id is passed as text, so it appears in the message exactly as it stands in the grid cell.
inline QString ForeignLine(int row, const QString& id)
{
    return QStringLiteral("Строка %1: товар с кодом %2 не принадлежит этой накладной.").arg(row).arg(id);
}
inline QString NoName(int row)
{
    return QStringLiteral("Строка %1: у товара нет наименования.").arg(row);
}
// arg(row) fills %1, then the three-string arg fills %2, %3 and %4 in one pass. Because of that, a
// % sign inside the typed text is not read back as a placeholder. For example, the text "5%2"
// stays "5%2" instead of taking the rule's place.
inline QString BadValue(int row, const QString& column, const QString& text, const QString& rule)
{
    return QStringLiteral("Строка %1, «%2»: «%3» — %4").arg(row).arg(column, text, rule);
}
inline const QString NotANumber = QStringLiteral("не число.");
// These rule texts only state the limits. Each one is appended as the `rule` part of BadValue.
inline const QString QuantityRule = QStringLiteral("количество должно быть больше 0 и не больше 9 999,999 (до трёх знаков после запятой).");
inline const QString PriceRule = QStringLiteral("цена должна быть от 0 до 99 999 999,99.");
inline const QString VatRule = QStringLiteral("НДС должен быть от 0 до 99,99 (до двух знаков после запятой).");
inline const QString MarkupRule = QStringLiteral("надбавка не помещается в 99 999,9999999.");
inline const QString RetailRule = QStringLiteral("розничная цена должна быть от 0 до 99 999 999,99.");
// Uses the same single-pass arg as BadValue, so a name containing %-sequences cannot disturb the
// quantities that follow it.
inline QString BelowSold(int row, const QString& name, const QString& quantity, const QString& sold,
                         const QString& reserved)
{
    return QStringLiteral("Строка %1 («%2»): количество %3 меньше проданного (%4) и зарезервированного (%5) вместе.")
        .arg(row)
        .arg(name, quantity, sold, reserved);
}

// Paste.
inline const QString PasteCaption = QStringLiteral("Вставка");
// Heads the table of cells that paste reports. The table uses the three BadCellsColumns headers,
// with one BadCell line per entry.
inline const QString BadNumbersHead = QStringLiteral("В этих ячейках не числа (сохранение невозможно, пока их не исправить):");
inline const QStringList BadCellsColumns = {QStringLiteral("Строка"), QStringLiteral("Столбец"), QStringLiteral("Текст")};
inline QString BadCell(int row, const QString& column, const QString& text)
{
    return QStringLiteral("Строка %1, «%2»: «%3»").arg(row).arg(column, text);
}

// Delete a line.
inline const QString DeleteQuestion = QStringLiteral("Удалить запись из базы данных?");
// Shown when a posted line is deleted without administrator rights.
inline const QString DeleteSavedRefused = QStringLiteral("Нельзя удалять оприходованный товар");
// Names the goods whose line cannot be deleted because sale or write-off records or basket lines
// refer to it.
inline QString DeleteBlocked(const QString& name)
{
    return QStringLiteral("«%1» нельзя удалить: по нему есть продажи/списания или он лежит в корзине.").arg(name);
}

// Fit ("Подогнать") and "Расценка товара".
inline const QString FitCaption = QStringLiteral("Расценка товара");
// Tooltip for fitting the markup percent so that the retail price reaches a wanted sum.
inline const QString FitHint = QStringLiteral("Подогнать процент надбавки под стоимость");
inline QString FitGoods(const QString& name) { return QStringLiteral("Товар: ") + name; }
inline const QString FitPurchase = QStringLiteral("Закуп.цена");
inline const QString FitWanted = QStringLiteral("Расценить");
inline const QString FitMarkupLabel = QStringLiteral("Надбавка");
inline const QString FitTooLow = QStringLiteral("Маловато )");
inline const QString FitHelp = QStringLiteral("Введите сумму, под которую необходимо расчитать процент надбавки");
// The two refusals of fitting: a wanted price below the purchase price, and a purchase price of
// zero, from which no markup percent can be derived.
inline const QString FitBelowPurchase = QStringLiteral("Требуемая цена меньше закупочной.");
inline const QString FitZeroPurchase = QStringLiteral("Закупочная цена равна 0: подогнать надбавку невозможно.");
inline const QString Cancel = QStringLiteral("Отмена");

} // namespace WaybillEntryText
