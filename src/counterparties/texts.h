/*
 * Holds every text that the counterparty register, its debt report and the discount-card window
 * show, as constants grouped by where they appear. The few functions build a sentence from a
 * value, by concatenation or through QString::arg, and return it to Interaction or to a label for
 * display.
 */
#pragma once

#include <QString>

// What the counterparty register and the discount-card window say to the user.
namespace ClientText {

// Windows and their controls.
inline const QString RegisterCaption = QStringLiteral("Контрагенты (клиенты)");
// Also serves as the title of the card window's database error messages.
inline const QString CardCaption = QStringLiteral("Дисконтная (скидочная) карта клиента");
inline const QString ListCaption = QStringLiteral("Список");
inline const QString FormTitle = QStringLiteral("Анкета клиента");
inline const QString FilterAll = QStringLiteral("Все");
inline const QString FilterPrivate = QStringLiteral("Физлица");
inline const QString FilterLegal = QStringLiteral("Юрлица");
inline const QString TypePrivate = QStringLiteral("Физическое лицо");
inline const QString TypeLegal = QStringLiteral("Юридическое лицо");
inline const QString SexFemale = QStringLiteral("Ж");
inline const QString SexMale = QStringLiteral("М");
inline const QString BasisCharter = QStringLiteral("устава");
inline const QString BasisRegulation = QStringLiteral("положения");
inline const QString BasisProxy = QStringLiteral("доверенности");
// Text of the list's context action that opens the debt report.
inline const QString DebtsCommand = QStringLiteral("Долги клиента (организации)");
inline const QString DeleteHint = QStringLiteral("Удалить клиента и его заказы");
inline const QString PickFromClientHint = QStringLiteral("Выбрать из клиента");
// Shown in the card window's owner label while the active card has no owner.
inline const QString NoOwner = QStringLiteral("...");

// List columns.
inline const QString ColumnId = QStringLiteral("id");
// Headers of the register's list columns. ColumnId, ColumnName and ColumnNote also head the three
// columns of the debt report.
inline const QString ColumnFio = QStringLiteral("ФИО");
inline const QString ColumnPhone = QStringLiteral("Телефон");
inline const QString ColumnOrganization = QStringLiteral("Организация");
inline const QString ColumnName = QStringLiteral("Наименование");
inline const QString ColumnNote = QStringLiteral("Пояснение");

// Field names, as the form labels them (used in length refusals).
inline const QString FieldFio = QStringLiteral("ФИО");
// FieldFio has the same text as ColumnFio but is kept separate, because it names the form field
// inside refusals. FieldTooLong and LatinOnly put these names in quotes.
inline const QString FieldDoljn = QStringLiteral("...в лице");
inline const QString FieldOrganization = QStringLiteral("Организация");
inline const QString FieldAccount = QStringLiteral("Р/С (IBAN)");
inline const QString FieldUnp = QStringLiteral("УНП (УНН)");
inline const QString FieldBic = QStringLiteral("SWIFT/BIC");
inline const QString FieldOkpo = QStringLiteral("ОКПО");
inline const QString FieldAddress = QStringLiteral("Адрес");
inline const QString FieldPhone = QStringLiteral("Телефон");
inline const QString FieldBank = QStringLiteral("Банк");
inline const QString FieldNote = QStringLiteral("Доп. информация");
inline const QString FieldBasis = QStringLiteral("Действует на остновании");

// Save refusals (the rights texts come from core/rights.h).
inline const QString OwnRequisitesAdminOnly = QStringLiteral("Ваши реквизиты может редактировать только Администратор.");
// Shown when a save is refused for missing required fields.
inline const QString NameAndPhoneRequired = QStringLiteral("Как минимум необходимо ввести имя и телефон.");
inline const QString UnpRequired = QStringLiteral("Для юр.лиц важно внести УНП/УНН");
inline QString UnpTaken(const QString& unp)
{
    // The number is inserted exactly as passed, with no trimming or formatting.
    return QStringLiteral("Клиент с УНП/УНН ") + unp + QStringLiteral(" уже имеется.");
}
inline const QString UnpNineDigits = QStringLiteral("УНП/УНН должен состоять из 9 цифр.");
inline QString FieldTooLong(const QString& field, int limit)
{
    // For example, FieldTooLong(FieldPhone, 50) gives 'Поле "Телефон" длиннее 50 знаков.'
    return QStringLiteral("Поле \"%1\" длиннее %2 знаков.").arg(field).arg(limit);
}
inline QString LatinOnly(const QString& field)
{
    return QStringLiteral("Поле \"%1\" может содержать только латинские буквы и цифры.").arg(field);
}
// Shown when the counterparty asked for no longer exists in the database.
inline const QString ClientGone = QStringLiteral("Клиент не найден: возможно, его удалили с другого рабочего места.");

// Delete.
inline const QString DeleteConfirm = QStringLiteral("Вы точно хотите удалить клиента и все его заказы?");
// A heading; the Has... texts below name the kinds of records that block a delete.
inline const QString DeleteRefusedHead = QStringLiteral("Клиента нельзя удалить, пока у него есть:");
inline const QString HasWaybills = QStringLiteral("ТТН (накладные)");
inline const QString HasBaskets = QStringLiteral("счета/корзины");
inline const QString HasOrders = QStringLiteral("заказы");
inline const QString HasExpenses = QStringLiteral("расходы");
inline const QString HasStatements = QStringLiteral("выписки/платёжки");
inline const QString HasCards = QStringLiteral("дисконтные карты");

// Discount cards.
inline QString BindCardQuestion(const QString& number, const QString& fio)
{
    // For example, BindCardQuestion("77", "X") gives "Привязать карту №77 клиенту: X?"
    return QStringLiteral("Привязать карту №") + number + QStringLiteral(" клиенту: ") + fio + QStringLiteral("?");
}
inline QString RebindCardQuestion(const QString& number, const QString& owner, const QString& fio)
{
    // The card's current owner is the second argument and the new owner the third.
    return QStringLiteral("Карта №") + number + QStringLiteral(" уже привязана к клиенту: ") + owner
        + QStringLiteral(". Перепривязать её клиенту: ") + fio + QStringLiteral("?");
}
inline QString PreviousCardReleased(const QString& number)
{
    // Begins with a space because BindDiscountCard appends it to the end of a question.
    return QStringLiteral(" Прежняя карта клиента №") + number + QStringLiteral(" будет отвязана.");
}
// Shown after a card has been bound.
inline const QString Done = QStringLiteral("Выполнено!");
// Shown when the active card's row no longer exists at bind time.
inline const QString CardGone = QStringLiteral("Карта не найдена: возможно, её удалили.");
inline const QString BindPrivateOnly = QStringLiteral("Карту можно привязать только к физическому лицу.");

// Debt report.
inline const QString Plus = QStringLiteral("+");
inline const QString Minus = QStringLiteral("-");
inline const QString InvoiceNo = QStringLiteral("Счёт №");
// From and Paid carry their own spaces so they can be joined straight onto the values around them;
// Paid also opens a parenthesis.
inline const QString From = QStringLiteral(" от ");
inline const QString Paid = QStringLiteral(" (оплачено ");
inline const QString GoodsSupply = QStringLiteral("Поставка товара");
inline const QString Services = QStringLiteral("Оказание услуг");
// WorksNotInvoiced and Advance end in ": " so that an amount can follow.
inline const QString WorksNotInvoiced = QStringLiteral("Ещё не выставлено работ: ");
inline const QString Advance = QStringLiteral("Аванс: ");
inline const QString Prepayment = QStringLiteral("Предоплата");
inline const QString CurrentDebt = QStringLiteral("Текущий долг клиента:");
inline const QString RealDebt = QStringLiteral("Реальный долг клиента:");
// Also ends in ": ", ready for the advance amount.
inline const QString OwesNothing = QStringLiteral("Клиент ничего не должен. Аванс: ");

} // namespace ClientText
