/*
 * Holds the user-facing texts of the orders tab, the order window and the service catalogue as
 * inline constants, so every translation unit shares one definition. Several of them are
 * QString::arg templates. In most of these, %1 takes an order or work number; in CardQuestion it
 * takes an optional owner part. StatusNames is indexed by the stored status value, and
 * OrderStatusName in orders.cpp relies on that.
 */
#pragma once

#include <QString>
#include <QStringList>

// Texts of the orders tab, the order window and the service catalogue.
namespace OrderText {
// Title of the message boxes opened through ui.information, and of the notify calls that report
// information.
inline const QString InfoTitle = QStringLiteral("Torv - информация");
// Title that Guarded and the delete and cancel paths use when they report a refusal as an error.
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString Attention = QStringLiteral("ВНИМАНИЕ!");

// The position is the stored status value: a new order starts at 0, and orders.cpp writes 2 for
// "Выставлен счет". Inserting or reordering names changes what the numbers already stored in
// zakazi.status show as.
inline QStringList StatusNames()
{
    return {QStringLiteral("Принят"), QStringLiteral("Готов"), QStringLiteral("Выставлен счет"),
            QStringLiteral("Оплачен"), QStringLiteral("Оплачен*")};
}

inline const QString ClosedAdminOnly = QStringLiteral("Только Администратор может редактировать закрытый(оплаченный) заказ.");
inline const QString NoClient = QStringLiteral("Сперва выберите клиента.");
inline const QString TraineeOtherOrder = QStringLiteral("Стажеру запрещено изменять чужие заказы.");
inline const QString TraineeOtherWork = QStringLiteral("Стажеру запрещено изменять чужую работу.");
inline const QString TraineeDeleteOther = QStringLiteral("Стажеру запрещено удалять чужие данные.");
inline const QString NeedPayDate = QStringLiteral("Обязательно нужно указать дату оплаты.");
inline const QString AdminCloses = QStringLiteral("Только Администратор может закрыть заказ. Попробуйте оплатить его :)");
// ApplyOrderStatus fills %1 with either an empty string or " ( owner )", so the sentence reads
// correctly whether or not the card has an owner name.
inline const QString CardQuestion = QStringLiteral("В базе введена дисконтная карта клиента%1. Зачислить оплату на карту?");
inline const QString CancelPayRights = QStringLiteral("Только Администратор либо Начальник может отменить оплату.");
inline const QString Deleted = QStringLiteral("Заказ успешно удалён.");
inline const QString DeleteQuestion = QStringLiteral("Вы точно хотите удалить запись?");
inline const QString NeedName = QStringLiteral("Как минимум необходимо ввести наименование услуги.");
inline const QString NotForPrivate = QStringLiteral("Эта функция недоступна для физических лиц");
inline const QString MoveLegalOnly = QStringLiteral("Перекидывать работы можно только юридическим лицам.");
inline const QString WorksLegalOnly = QStringLiteral("Сюда можно только юридическим лицам!");
inline const QString NoWorkTicked = QStringLiteral("Не отмечена ни одна работа.");
inline const QString InvoicedQuestion = QStringLiteral("Сменить статус заказа на \"Выставлен счет\"?");
inline const QString NoClientDelete = QStringLiteral("У заказа нет клиента. Удалить заказ?");
inline const QString ChangeDateQuestion = QStringLiteral("Сменить дату заказа?");
inline const QString WaybillLegalOnly = QStringLiteral("Только для заказа юридических лиц");
inline const QString SearchWait = QStringLiteral("Ждите, идёт поиск...");
// LoadOrderDetails shows this when the order has no payment rows.
inline const QString NotPaid = QStringLiteral("Не оплачено");

// Sound-behaviour texts (states another workstation made meanwhile, column limits).
inline const QString OrderGone = QStringLiteral("Заказ №%1 не найден (удалён на другом рабочем месте).");
// AddWorksToOrder shows this when the locked order turns out to be closed; the transaction then
// adds none of the ticked works.
inline const QString OrderClosedMeanwhile = QStringLiteral("Заказ №%1 уже закрыт. Работы в него не добавлены.");
inline const QString OrderOtherClient = QStringLiteral("Заказ №%1 принадлежит другому клиенту.");
// Shown after MoveLooseWorks finds that one ticked work is no longer loose, or now belongs to
// another client. The whole move is then rolled back.
inline const QString WorkTaken = QStringLiteral("Работа №%1 уже оформлена в заказ на другом рабочем месте. Список обновлён.");
inline const QString WorkGone = QStringLiteral("Работа №%1 уже не в этом заказе (изменена на другом рабочем месте).");
// These limits repeat the checks in CheckWorkInput, so a change to one side needs the same change
// to the other.
inline const QString BadQuantity = QStringLiteral("Количество должно быть целым числом от 1 до 9999.");
inline const QString BadPrice = QStringLiteral("Стоимость должна быть числом от 0 до 99 999 999,99 с не более чем двумя знаками после запятой.");
inline const QString BadRate = QStringLiteral("НДС должен быть от 0 до 99,99 %.");
// 255 is MaxText in orders.cpp. It applies to a work's name and note and to an order's
// description.
inline const QString TooLong = QStringLiteral("Текст длиннее 255 символов.");
// PayOrderFromList shows this for a legal client's order when no payOrder hook is installed.
inline const QString PaymentUnavailable = QStringLiteral("Оплата по выписке недоступна в этой сборке.");

// Catalogue.
inline const QString FillAll = QStringLiteral("Необходимо заполнить все поля");
// Confirmation asked before a catalogue service is deleted.
inline const QString DeleteServiceQuestion = QStringLiteral("Вы точно хотите удалить услугу?");
} // namespace OrderText
