/*
 * Holds the texts of the waybill register: its caption, column headers, commands, status-bar
 * panels, payment line and refusal messages. Small functions build the variable texts from counts,
 * amounts and names the caller has already formatted. Every constant is inline, so each
 * translation unit shares one definition.
 */
#pragma once

#include <QString>

// What the waybill register says to the user.
namespace WaybillText {

inline const QString RegisterCaption = QStringLiteral("Список ТТН");

// List columns, in order.
inline const QString ColumnId = QStringLiteral("id");
// The column constants follow the register's column order, with id first.
inline const QString ColumnNumber = QStringLiteral("№ ТТН (ТН)");
inline const QString ColumnDate = QStringLiteral("Дата");
inline const QString ColumnCost = QStringLiteral("Пок.стоим.");
inline const QString ColumnReturns = QStringLiteral("Возврат");
inline const QString ColumnPaid = QStringLiteral("Оплата");
inline const QString ColumnStock = QStringLiteral("Остаток тов.");
inline const QString ColumnSupplier = QStringLiteral("Поставщик");

// Commands.
inline const QString Open = QStringLiteral("Открыть");
inline const QString Balance = QStringLiteral("Сколько им должен?");
inline const QString OnlyTheirs = QStringLiteral("Только их накладные");
inline const QString Pay = QStringLiteral("Оплатить");
inline const QString CancelPayment = QStringLiteral("Отменить оплату");
inline const QString Delete = QStringLiteral("Удалить");
inline const QString EschfHint = QStringLiteral("Номер ЭСчФ");

// Status bar.
inline QString CountPanel(int count)
{
    // The count is formatted with QString::number; CountPanel(12) gives "Всего накладных: 12
    // штук.".
    return QStringLiteral("Всего накладных: ") + QString::number(count) + QStringLiteral(" штук.");
}
inline QString StockPanel(const QString& amount)
{
    // Both panels take an amount that is already formatted text. StockPanel ends in " р." while
    // DebtPanel ends in " руб.".
    return QStringLiteral("Денежный остаток товара: ") + amount + QStringLiteral(" р.");
}
inline QString DebtPanel(const QString& amount)
{
    return QStringLiteral("Сумма долга по оплатам: ") + amount + QStringLiteral(" руб.");
}

// Payments line.
inline const QString NotPaidYet = QStringLiteral("> ещё не оплачено <");
inline QString PaymentItem(const QString& number, const QString& date)
{
    // Each item ends with "; " so several payments can be concatenated one after another on a
    // single line.
    return QStringLiteral("п/п №") + number + QStringLiteral(" от ") + date + QStringLiteral("; ");
}

// Refusals and failures.
inline const QString BadDate = QStringLiteral("Некорректная дата. Исправьте.");
inline const QString SupplierRequired = QStringLiteral("Придётся указать поставщика.");
inline const QString Duplicate = QStringLiteral("Такая запись уже существует!");
inline const QString AddFailed = QStringLiteral("Ошибка! Не удалось добавить запись :(");
inline const QString UpdateFailed = QStringLiteral("Ошибка! Не удалось обновить запись :(");
// The 20-character limit applies to the waybill number and its series taken together.
inline const QString NumberTooLong = QStringLiteral("Номер накладной вместе с серией длиннее 20 знаков.");
inline const QString DeleteAdminOrChief = QStringLiteral("Только Администратор или Начальник может удалять накладные.");
inline const QString DeleteConfirm =
    QStringLiteral("Вы точно хотите удалить запись? Весь товар по этой накладной также будет удалён.");
// This heads the refusal to delete a waybill. Lines built by SoldLine can follow it.
inline const QString DeleteRefusedHead =
    QStringLiteral("Накладную нельзя удалить: её товар уже продан, списан или лежит в корзине.");
inline QString SoldLine(const QString& goods, const QString& where)
{
    // SoldLine joins a goods name and its place with an em dash. The place is WhereSold or the
    // result of WhereBasket.
    return QStringLiteral("%1 — %2").arg(goods, where);
}
inline const QString WhereSold = QStringLiteral("продажи/списания");
inline QString WhereBasket(const QString& basketIds)
{
    // The basket ids are appended exactly as given, so a caller with several joins them itself
    // beforehand.
    return QStringLiteral("в корзине № ") + basketIds;
}
inline const QString WaybillGone = QStringLiteral("Накладная не найдена: возможно, её удалили с другого рабочего места.");

// Supplier balance.
inline const QString AdvancePaid = QStringLiteral("Оплачен аванс клиенту: ");
inline const QString TotalDebt = QStringLiteral("Общий долг перед клиентом: ");

// E-invoice number.
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString ChooseSupplierFirst = QStringLiteral("Сперва выберите поставщика");
inline const QString BadEschfNumber = QStringLiteral("Некорректный номер. Сохранение НЕ выполнено.");

} // namespace WaybillText
