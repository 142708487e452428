#pragma once

#include <QString>

// User-visible texts of the Word documents.
namespace DocTexts {

inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString AttentionTitle = QStringLiteral("Torv - Внимание!");
inline const QString Attention = QStringLiteral("Внимание!");
inline const QString LogReport = QStringLiteral("отчёт");
inline const QString ChooseEmployeeFirst = QStringLiteral("Сперва выбери сотрудника");
inline const QString TemplateTagsCaption = QStringLiteral("Теги шаблонов");
inline const QString EschfCaption = QStringLiteral("ЭСчФ");
inline const QString EschfBadNumber = QStringLiteral("Некорректный номер. Исправьте.");

inline const QString TemplateMissing = QStringLiteral("Не найден шаблон %1");
inline const QString TemplateCorrupt = QStringLiteral("Шаблон %1 повреждён или не является документом Word");
inline const QString TemplateNoTable = QStringLiteral("В шаблоне %1 нет таблицы %2");
inline const QString TemplateShortTable = QStringLiteral("В шаблоне %1 в таблице %2 нет строки %3");
inline const QString CannotWrite = QStringLiteral("Не удалось записать документ %1");
inline const QString UnfilledTags = QStringLiteral("В шаблоне %1 есть теги, которые документ не заполняет: %2");
// The desktop could not open the document: the office suite is missing.
inline const QString CannotOpen = QStringLiteral("Не удалось запустить MS Word. Он установлен?");
// The same for a spreadsheet.
inline const QString CannotOpenExcel = QStringLiteral("Не удалось запустить MS Excel. Он установлен?");
inline const QString ListEmpty = QStringLiteral("Список пуст");
inline const QString ActProgress = QStringLiteral("Ждите, идёт создание акта...");
inline const QString DocumentSaved = QStringLiteral("Документ сохранён: %1");

inline const QString NoClient = QStringLiteral("Сперва выбери клиента ;)");
inline const QString OnlyLegal = QStringLiteral("Только для заказа юридических лиц");
inline const QString RedateQuestion = QStringLiteral("Делаем счёт сегодняшней датой?");
inline const QString StatusQuestion = QStringLiteral("Сменить статус на \"Выставлен счёт\"?");
inline const QString BasketClosedMeanwhile =
    QStringLiteral("Корзина №%1 уже закрыта или изменена на другом рабочем месте, её дата и статус не изменены.");
inline const QString BasketOutOfPeriod =
    QStringLiteral("Корзина №%1 в закрытом периоде: её дату и статус может менять только администратор.");
inline const QString DownloadTemplateQuestion = QStringLiteral("Требуется загрузить отсутствующий шаблон. Продолжить?");
inline const QString TemplateDownloaded = QStringLiteral("Шаблон успешно загружен.");
inline const QString WaitAct = QStringLiteral("Ждите, идёт создание акта...");
inline const QString NoData = QStringLiteral("Нет данных для документа");

inline const QString Total = QStringLiteral("ИТОГО");
inline const QString TotalColon = QStringLiteral("ИТОГО:");
inline const QString Itogo = QStringLiteral("Итого");
inline const QString NoVat = QStringLiteral("Без НДС");
inline const QString Dash = QStringLiteral(" - ");
inline const QString Unit = QStringLiteral("шт.");
inline const QString Roubles = QStringLiteral(" руб. (");
inline const QString YearSuffix = QStringLiteral(" г.");
inline const QString QuarterTotal = QStringLiteral("ИТОГО за %1 квартал");
inline const QString Basis = QStringLiteral("Договор/Счёт №%1 от %2");

// Window "Шаблоны".
inline const QString TemplatesCaption = QStringLiteral("Шаблоны");
inline const QString TemplateMain = QStringLiteral("Шаблон 1 - основной");
inline const QString TemplateExtra = QStringLiteral("Шаблон 2 - дополнительный");
// Window "Период".
inline const QString PeriodCaption = QStringLiteral("Период");


// E-invoice (ЭСчФ) export.
inline const QString EInvoiceCommand = QStringLiteral("Выгрузить в ЭСчФ");
inline const QString EInvoiceLog = QStringLiteral("ЭСчФ");
inline const QString EInvoiceFilter = QStringLiteral("Электронные счета-фактуры (*.xml)");
inline const QString EInvoiceBlankCode = QStringLiteral("Код бланка накладной");
inline const QString EInvoiceBlankCodePreset = QStringLiteral("401951");
inline const QString EInvoiceSaved = QStringLiteral("Файл сохранён.");
inline const QString EInvoiceNoWaybill = QStringLiteral("Сперва укажите серию, номер и дату накладной");
inline const QString EInvoiceChooseOrder = QStringLiteral("Сперва выберите заказ");
inline const QString EInvoicePlainLayout =
    QStringLiteral("Цены корзины указаны без выделения НДС. Выгрузить все строки со ставкой 0 %?");
inline const QString EInvoiceNoBasket = QStringLiteral("Корзина %1 не найдена");
inline const QString EInvoiceNoOrder = QStringLiteral("Заказ %1 не найден");
inline const QString EInvoiceNoClient = QStringLiteral("Не выбран клиент");
inline const QString EInvoiceOwnUnp = QStringLiteral("УНП своей фирмы (%1) должен состоять из 9 цифр");
inline const QString EInvoiceClientUnp = QStringLiteral("УНП клиента «%1» (%2) должен состоять из 9 цифр");
inline const QString EInvoiceBadLine =
    QStringLiteral("Строка %1 «%2»: отрицательное количество, цена или ставка НДС");
inline const QString EInvoiceNoItems = QStringLiteral("Нет строк с количеством больше нуля");
inline const QString EInvoiceTotalMismatch =
    QStringLiteral("Сумма строк счёта-фактуры (%1) не совпадает с сохранённой суммой документа (%2)");
inline const QString EInvoiceSerialTooLong =
    QStringLiteral("Номер клиента %1 и номер заказа %2 вместе длиннее 10 цифр: номер ЭСчФ не составить");
inline const QString EInvoiceSerialTaken =
    QStringLiteral("Номер ЭСчФ %1 совпадает с номером заказа %2 клиента %3 того же года");
inline const QString EInvoiceInvalid = QStringLiteral("Файл не соответствует схеме портала ЭСчФ: %1. Файл не записан.");
inline const QString EInvoiceCannotWrite = QStringLiteral("Не удалось записать файл %1: %2");


// The tax books and the fixed-asset card.
inline const QString BookTotal = QStringLiteral("ВСЕГО");
inline const QString PurchaseWaybill = QStringLiteral("ТТН/ТН %1 от %2");
inline const QString ExpenseInvoice = QStringLiteral("Счёт №%1 от %2");
inline const QString PaymentOrder = QStringLiteral("п.п. %1 от %2");
inline const QString CashDay = QStringLiteral("КСА от %1");
inline const QString PrivateBuyer = QStringLiteral("физическое лицо");
inline const QString BasketInvoice = QStringLiteral("Счёт №%1 от %2");
inline const QString OrderContract = QStringLiteral("Договор №%1-%2 от %3");
inline const QString ItemName = QStringLiteral("#%1 %2");
inline const QString ItemWaybill = QStringLiteral("ТТН/ТН №%1 от %2");
inline const QString ItemsQuarterTotal = QStringLiteral("ИТОГО за отчётный (налоговый) период (%1 квартал)");
inline const QString AssetTerm = QStringLiteral("%1 мес.");
inline const QString AssetWriteOffAct = QStringLiteral(" / Акт спис.№%1/%2");
} // namespace DocTexts
