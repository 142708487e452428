/*
 * Holds the user-facing strings of the sales screens as shared constants, grouped by window in
 * four namespaces so each window keeps its own titles even where the words are the same. Each
 * constant is a C++17 inline variable, so every translation unit that includes the header refers
 * to the same object. Texts with %1, %2 or %3 are templates to be filled with QString::arg, one
 * argument per placeholder in number order. The remaining texts are shown exactly as written.
 */
#pragma once

#include <QString>

// Texts of the basket tab, the basket register and the own-waybill dialog.
namespace BasketText {
// Message-box captions. SaleText and ExpenseText define the same words separately, so editing one
// namespace leaves the others unchanged.
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString Attention = QStringLiteral("Внимание!");

// Display names of the four basket statuses, in the order free, reserve, issued, closed.
inline const QString StatusFree = QStringLiteral("Свободен");
inline const QString StatusReserve = QStringLiteral("Резерв");
inline const QString StatusIssued = QStringLiteral("Выставлен");
inline const QString StatusClosed = QStringLiteral("Закрыт");

// Refusals for users who are not administrators and try to change a closed or an issued basket.
// ChangedElsewhere is for a basket altered on another workstation after it was opened here.
inline const QString ClosedAdminOnly = QStringLiteral("Только Администратору разрешено изменять закрытый счёт/корзину.");
inline const QString IssuedAdminOnly = QStringLiteral("Только Администратору разрешено изменять выставленный счёт/корзину.");
inline const QString ChangedElsewhere =
    QStringLiteral("Счёт/корзина изменена на другом рабочем месте. Откройте её заново.");
// %1 is the basket number.
inline const QString NotFound = QStringLiteral("Счёт/корзина №%1 не найдена.");

inline const QString ReserveQuestion = QStringLiteral("Зарезервировать товар в базе?");
inline const QString SavingWait = QStringLiteral("Ждите, идёт сохранение...");
// %1 is the quantity asked for. This text and InReserve both start with an arrow marker.
inline const QString NotInStock = QStringLiteral("-> Столько (%1 шт.) нет на складе.");
inline const QString InReserve = QStringLiteral("-> В резерве: ");

// Checks before a save (the columns' limits).
inline const QString BadBasketName = QStringLiteral("Наименование счёта/корзины длиннее 255 символов.");
// %1 is the row number and %2 the reason. The fragments that follow start in lower case and end
// with a full stop, so each reads as the end of such a sentence.
inline const QString BadRow = QStringLiteral("Строка %1: %2");
inline const QString BadName = QStringLiteral("наименование длиннее 255 символов.");
inline const QString BadSerial = QStringLiteral("серийный № длиннее 255 символов.");
inline const QString BadUnit = QStringLiteral("ед.изм. длиннее 8 символов.");
inline const QString BadGuarantee = QStringLiteral("гарантия длиннее 10 символов.");
// Numeric bounds are written as the user sees them, with spaces between thousands and a decimal
// comma: quantity to three decimals, price to two, VAT rate to two.
inline const QString BadQuantity = QStringLiteral("количество вне пределов (не больше 9 999,999).");
inline const QString BadPrice = QStringLiteral("цена вне пределов (не больше 99 999 999,99).");
inline const QString BadRate = QStringLiteral("ставка НДС вне пределов (не больше 99,99).");
inline const QString GoodsWithoutQuantity = QStringLiteral("количество товара должно быть больше 0.");
// Refusal for a basket whose total is too large, shown on its own rather than per row.
inline const QString BadTotal = QStringLiteral("Сумма счёта/корзины слишком велика.");

inline const QString GoodsAdded = QStringLiteral("Товар добавлен в корзину");
// %1 is the number of positions put into the basket.
inline const QString AllAdded = QStringLiteral("В корзину внесено %1 позиций");
inline const QString NotReserved = QStringLiteral("Товар отсутствует в резерве.");
inline const QString PickBasket = QStringLiteral("Выберите счёт для загрузки...");
// %1 is the basket number and %2 its date.
inline const QString PickBasketRow = QStringLiteral("Счёт/Корзина №%1 от %2");
// %1 is the goods code that was not found in stock.
inline const QString GoodsNotFound = QStringLiteral("Товар с кодом %1 не найден на складе.");
inline const QString SerialSold = QStringLiteral("Этот серийный номер уже продан.");

// Warns that a move to the warehouse tab ignores quantities and moves every unit of each listed
// item.
inline const QString MoveConfirm =
    QStringLiteral("Перемещение на склад (Вкладка \"СКЛАД\") осуществляется без учёта количества. Т.е. переместить "
                   "можно только все единицы товара из списка. Продолжаем?");
inline const QString MoveWait = QStringLiteral("Ждите, идёт перемещение...");
inline const QString Moved = QStringLiteral("Перемещено успешно.");

// Messages about the basket's client and owner. OwnerPrefix is followed directly by the owner's
// name.
inline const QString ChooseClient = QStringLiteral("Сперва выбери клиента ;)");
inline const QString ClientRemoved = QStringLiteral("Успешно удалено!");
inline const QString Removed = QStringLiteral("Удалено.");
inline const QString OwnerPrefix = QStringLiteral("Создан: ");
inline const QString AdminOnlyOwner = QStringLiteral("Только Администратор может сменить владельца.");

// Waybill number checks: too short, longer than 20 characters, or a duplicate of an existing
// waybill record.
inline const QString TtnTooShort = QStringLiteral("Слишком короткий номер накладной.");
inline const QString TtnTooLong = QStringLiteral("Номер накладной длиннее 20 символов.");
inline const QString TtnExists = QStringLiteral("Такая запись ТТН уже существует!");
inline const QString TtnCaption = QStringLiteral("ТН/ТТН");
inline const QString TtnPrompt = QStringLiteral("Укажите номер выписаной накладной и её дату");

// Yes/no questions asked before re-dating a basket to today or switching it to the issued status.
inline const QString RedateQuestion = QStringLiteral("Делаем счёт сегодняшней датой?");
inline const QString StatusQuestion = QStringLiteral("Сменить статус на \"Выставлен счёт\"?");

// Window title of the basket register, also used as the caption of its error boxes.
inline const QString RegisterCaption = QStringLiteral("Корзины (Счета)");
// Refusal for a non-administrator who works in a past quarter.
inline const QString PastQuarterAdd = QStringLiteral("Только Администратор может работать с кварталом задним числом.");
inline const QString DeleteConfirm = QStringLiteral("Вы точно хотите удалить эту запись?");
inline const QString Deleted = QStringLiteral("Корзина №%1\nУспешно удалена.");
// %1 is the total of debts in roubles.
inline const QString Debts = QStringLiteral("Сумма долгов: %1 руб.");
inline const QString Paid = QStringLiteral("Оплачено: ");
// %1 is the payment order number and %2 its date. Each entry ends with "; ", so several can be
// joined after Paid.
inline const QString PaidBy = QStringLiteral("п/п №%1 от %2; ");
inline const QString NoPaymentDate = QStringLiteral("01.01.0001");

inline const QString Total = QStringLiteral("Стоимость: ");
// %1 is the total after the discount and %2 the discount itself.
inline const QString TotalWithDiscount = QStringLiteral("Стоимость: %1 ( Скидка %2 )");
inline const QString Records = QStringLiteral("Записей: ");
inline const QString Sum = QStringLiteral("Сумма: ");
} // namespace BasketText

// Texts of the sale, return, cancellation and receipt.
namespace SaleText {
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
// Caption for messages about the basket as a whole.
inline const QString BasketTitle = QStringLiteral("Torv - корзина");
inline const QString Attention = QStringLiteral("Внимание!");

inline const QString NoGoodsId = QStringLiteral("ID товара не указан");
inline const QString ZeroQuantity = QStringLiteral("0 единиц продать нельзя.");
// Same upper bound as BasketText::BadQuantity, and adds the rule of at most three decimal places.
inline const QString BadQuantity =
    QStringLiteral("Количество должно быть больше 0 и не больше 9 999,999 (не более трёх знаков после запятой).");
// %1 is the goods code.
inline const QString GoodsMissing = QStringLiteral("Товар с кодом %1 не найден на складе.");
inline const QString BeforeWaybill = QStringLiteral(
    "Дата закупки товара больше даты продажи. Т.е. Вы пытаетесь продать товар раньше чем его закупили.");
// %1 is the reserved quantity and %2 the basket number. The line break is written as \n\r.
inline const QString InReserve = QStringLiteral("Товар в резерве: %1 шт.\n\rКорзина/Счёт №: %2");
inline const QString Oversell = QStringLiteral("Попытка продать больше товара чем есть на самом деле.");
inline const QString AlreadySold = QStringLiteral("Товар уже был продан в этой корзине");
inline const QString BasketLine = QStringLiteral("<Счёт/Корзина>");

inline const QString Closed = QStringLiteral("Счёт закрыт (корзина продана).");
// Non-cash sales are allowed only through a basket. This text is for a basket with no number yet
// and asks the user to save it first.
inline const QString NonCashUnsaved = QStringLiteral(
    "По безналу товар можно продавать только через счёт. У этого счёта нет номера. Сохраните корзину (счёт), а затем продавайте.");
inline const QString NonCashDirect = QStringLiteral("По безналу товар можно продавать только через счёт (корзину).");
inline const QString ConfirmWriteOff = QStringLiteral("Товар будет списан, продолжить? ");
inline const QString ConfirmSale = QStringLiteral("Вы точно хотите оформить продажу? ");
// %1 comes directly after the word for client with no space, so any separator must be part of the
// argument.
inline const QString ConfirmCard = QStringLiteral("Так же сумма будет зачислена клиенту%1 на карту, продолжить?");
inline const QString Sold = QStringLiteral("Успешно продано.");
inline const QString SoldDirect = QStringLiteral("Успешно продано!");
inline const QString SaleCancelled = QStringLiteral("Продажа отменена.");
inline const QString WrittenOff = QStringLiteral("Товар успешно списан!");

// Refusals for correcting or deleting a sale record. In RecordMissing %1 is the record number; in
// BasketRecord it is the basket number.
inline const QString NoCancelRight = QStringLiteral("Вам запрещено отменять продажу этого корзины/счёта.");
inline const QString NotFound = QStringLiteral("Счёт/корзина №%1 не найдена.");
inline const QString RecordMissing = QStringLiteral("Запись о продаже №%1 не найдена.");
inline const QString CorrectAdminOnly = QStringLiteral("Только Администратор может корректировать данные. Попробуйте удалить.");
inline const QString CorrectWriteOff = QStringLiteral("Списанный товар нельзя изменить. Попробуйте удалить.");
inline const QString CorrectNonCash = QStringLiteral(
    "Безналичный расчёт должен содержать номер счёт-фактуры. Поробуйте удалить, и провести через вкладку \"корзина/счёт\"");
inline const QString BasketRecord = QStringLiteral(
    "Эта продажа сделана по счёту/корзине №%1. Отмените её целиком командой \"Отменить оплату\" в списке корзин (счетов).");
inline const QString CorrectZero = QStringLiteral(
    "Если хочется установить количество проданных единиц в 0, то не проще ли удалить запись о продаже? Удалите запись.");
// %1 is the stock quantity, %2 the quantity already sold and %3 the largest quantity allowed.
// Lines are separated by \r alone.
inline const QString CorrectTooMuch = QStringLiteral(
    "Вы установили количество товара слишком большое.\rНа складе только %1 ед.\rУже продано %2 ед.\r"
    "Максимально возможное количество единиц: %3");
// Refusal for a non-administrator who deletes a sale made by another user.
inline const QString DeleteForeign = QStringLiteral(
    "Только Администратор может корректировать чужие данные. Этот товар был продан не Вами, не Вам его и удалять!");

// Prefix text for returns. The Return* messages below cover an empty goods list, goods from two
// suppliers, a closed or issued basket, and a reminder once the return is done.
inline const QString ReturnPrefix = QStringLiteral("Возврат_");
inline const QString ReturnEmpty = QStringLiteral("Не получилось :(\rПроверьте список товара, возможно он пуст.");
inline const QString ReturnTwoSuppliers =
    QStringLiteral("Не получилось :(\rВесь товар в корзине должен принадлежать одному и тому-же поставщику.");
inline const QString ReturnAdminOnly =
    QStringLiteral("Только Администратору разрешено изменять закрытый/выставленный счёт (корзину).");
inline const QString ReturnDone =
    QStringLiteral("Не забудь списать корзину и перепровести оплату входящих накладных.");

// Shown whenever a receipt could not be printed.
inline const QString PrintFailed = QStringLiteral("Печать не удалась :(");
} // namespace SaleText

// Texts of the expenses window ("Расходы").
namespace ExpenseText {
inline const QString Caption = QStringLiteral("Расходы");
// Heading of the expenses window: expenses not tied to buying goods.
inline const QString Header =
    QStringLiteral("Расходы организации, не связанные с покупкой товара (напр.: оплата аренды, комун. счетов и т.д. )");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString Attention = QStringLiteral("Внимание!");

// The two payment statuses of an expense.
inline const QString StatusUnpaid = QStringLiteral("Ждёт оплаты");
inline const QString StatusPaid = QStringLiteral("Оплачен");

inline const QString NeedOrganization = QStringLiteral("Придётся указать организацию, которая выставила вам счёт.");
inline const QString NeedAmount = QStringLiteral("Укажите сумму.");
// The bound applies to the absolute value, so negative amounts pass this check. NegativeNotPayable
// then refuses to pay them.
inline const QString BadAmount = QStringLiteral("Сумма вне пределов (не больше 99 999 999,99 по модулю).");
inline const QString BadRate = QStringLiteral("Ставка НДС должна быть от 0 до 99,99 %.");
// Length limits: 15 characters for the invoice number, 255 for the comment.
inline const QString BadNumber = QStringLiteral("Номер счёта длиннее 15 символов.");
inline const QString BadComment = QStringLiteral("Комментарий длиннее 255 символов.");
inline const QString BadDate = QStringLiteral("Укажите дату счёта.");
// %1 is the expense number. The text tells the user the record was removed on another workstation.
inline const QString Gone = QStringLiteral("Расход №%1 не найден: его удалили на другом рабочем месте.");
inline const QString NegativeNotPayable = QStringLiteral("Отрицательная сумма у счёта не подлежит оплате.");
inline const QString CancelPaymentRights = QStringLiteral("Только Администратор либо Начальник может отменить оплату.");
inline const QString CancelPaymentQuestion =
    QStringLiteral("Отменить оплату? Связи с платёжками будут удалены, счёт станет неоплаченным.");
inline const QString DeleteQuestion = QStringLiteral("Вы точно хотите удалить запись?");
inline const QString ChooseSupplierFirst = QStringLiteral("Сперва выберите поставщика услуг");
inline const QString BadEschfNumber = QStringLiteral("Некорректный номер. Сохранение НЕ выполнено.");
// %1 is the reason text appended after the colon.
inline const QString Failed = QStringLiteral("Операция не выполнена: %1");
} // namespace ExpenseText

// Texts of the write-off window ("Списывание товара").
namespace WriteOffText {
// The code must be a number of at most six digits.
inline const QString BadCode = QStringLiteral("Шифр - это число не длиннее шести цифр.");
inline const QString CodeHelpTitle = QStringLiteral("Что за \"шифр\"?");
// Rich text split into <p> paragraphs, so it needs a widget that renders HTML. It tells the user
// that an empty code is stored as 0.
inline const QString CodeHelp = QStringLiteral(
    "<p>Шифр - это код группы основных средств по классификатору нормативных сроков службы. "
    "По нему определяют, к какой группе относится объект и какой срок полезного использования "
    "для него установлен.</p>"
    "<p>Программа хранит шифр в карточке основного средства и печатает его в документах; "
    "на расчёт амортизации он не влияет. Если шифр неизвестен, оставьте поле пустым "
    "(будет записан 0).</p>"
    "<p>Амортизация начисляется равными долями каждый месяц срока службы, начиная с месяца "
    "списания; последний месяц получает остаток, чтобы сумма начислений равнялась стоимости.</p>");
} // namespace WriteOffText
