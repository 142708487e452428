/*
 * User-facing Russian texts of the payment register and of the manual and automatic payment runs,
 * kept in the PaymentText namespace as inline constants and small formatting functions. Because
 * they are inline in a header, each constant is a single object shared by every file that includes
 * it. The functions only join or format texts and read no other state.
 */
#pragma once

#include <QString>
#include <QStringList>

// What the payments and the register "Платёжки" show.
namespace PaymentText {

// Title of the information messages the payment code shows to the user.
inline const QString Caption = QStringLiteral("Платёжки");
inline const QString NotifyTitle = QStringLiteral("Torv - платёжки");
// Title of the message shown when a database error aborts a manual payment or an automatic run.
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");

// Manual payments.
inline const QString OnlyExpenses = QStringLiteral("Оплатой могут служить только Ваши расходы. Выберите расходы.");
inline const QString OnlyIncomes = QStringLiteral("Оплатой могут служить только Ваши доходы. Выберите доходы.");
// Shown when the line has no remainder left or the document has nothing left due. There is one
// text per document kind; expenses fall to the order text through ExhaustedText's default branch.
inline const QString WaybillExhausted =
    QStringLiteral("Либо кончилась платёжка, либо вы пытаетесь оплатить ПОЛНОСТЬЮ оплаченную ТТН");
inline const QString InvoiceExhausted =
    QStringLiteral("Либо кончилась платёжка, либо вы пытаетесь оплатить ПОЛНОСТЬЮ оплаченную Корзину");
inline const QString OrderExhausted =
    QStringLiteral("Либо кончилась платёжка, либо вы пытаетесь оплатить ПОЛНОСТЬЮ оплаченный Заказ");
// Shown when an invoice being paid has no client, because only an invoice with a client can be
// paid by a line.
inline const QString InvoiceNeedsClient =
    QStringLiteral("Оплачивать платёжками можно только счета. Назначте клиента и корзина станет счётом.");
inline const QString LineGone = QStringLiteral("Платёжка не найдена (удалена с другого рабочего места).");
inline const QString DocumentGone = QStringLiteral("Документ не найден (удалён с другого рабочего места).");
inline const QString UnsoldKind = QStringLiteral("<Счёт/Корзина>");

// Automatic runs.
inline const QString Analysing = QStringLiteral("Анализ платежей...");
inline const QString AnalysingIncome = QStringLiteral("Анализ поступивших платежей...");
// Shown after a run that had candidates but listed no row; order runs show NothingFoundOrders
// instead.
inline const QString NothingFound = QStringLiteral("Ничего подходящего в выписках из банка не найдено :(");
inline const QString NothingFoundOrders =
    QStringLiteral("Ничего не найдено в клиент-банке (не удалось сопоставить поступления заказам)");
// The kind texts fill the kind column of each row an automatic run lists. PaidFully and PaidPartly
// fill its status column, and the Order variants are used for orders.
inline const QString KindWaybill = QStringLiteral("<ТТН/ТН>");
inline const QString KindInvoice = QStringLiteral("<Счёт/Корзина>");
inline const QString KindOrder = QStringLiteral("Заказ");
inline const QString KindExpense = QStringLiteral("<Расходы>");
inline const QString PaidFully = QStringLiteral("Оплачено ПОЛНОСТЬЮ");
inline const QString PaidPartly = QStringLiteral("Оплачено частично");
inline const QString OrderPaidFully = QStringLiteral("Оплачен ПОЛНОСТЬЮ");
inline const QString OrderPaidPartly = QStringLiteral("Оплачен частично");
// Formats one unsold invoice line, e.g. UnsoldLineText(12, 345, e) gives "Счёт №12, товар 345: "
// followed by e.
inline QString UnsoldLineText(int basket, int goodsId, const QString& error)
{
    return QStringLiteral("Счёт №%1, товар %2: %3").arg(basket).arg(goodsId).arg(error);
}
// Puts a fixed heading above the unsold lines, one per line; an empty list leaves only the
// heading.
inline QString UnsoldAfterRun(const QStringList& lines)
{
    return QStringLiteral("Оплаченные счета закрыты, но не все их строки проданы:\n") + lines.join(QStringLiteral("\n"));
}

// The register.
inline const QString ViewExpenses = QStringLiteral("Расходы");
inline const QString ViewIncomes = QStringLiteral("Доходы");
// The nine column headers of the register grid, starting with the line's id.
inline const QStringList Columns = {QStringLiteral("id"), QStringLiteral("Номер"), QStringLiteral("Дата"),
                                    QStringLiteral("Сумма"), QStringLiteral("Остаток"),
                                    QStringLiteral("(УНП) Плательщик / Получатель"), QStringLiteral("Назначение"),
                                    QStringLiteral("Статус"), QStringLiteral("Банк")};
// Headers of the list of documents a line has paid; LinkInvoice and LinkExpense carry the same
// word.
inline const QStringList LinkColumns = {QStringLiteral("Документ"), QStringLiteral("Номер"), QStringLiteral("Сумма")};
inline const QString LinkInvoice = QStringLiteral("Счёт");
inline const QString LinkOrder = QStringLiteral("Заказ/услуги");
inline const QString LinkWaybill = QStringLiteral("ТТН/ТН");
inline const QString LinkExpense = QStringLiteral("Счёт");
// Status names a line can carry: ignored, ordinary and non-operating.
inline const QString StatusIgnore = QStringLiteral("Игнорировать");
inline const QString StatusOk = QStringLiteral("OK");
inline const QString StatusNonOperating = QStringLiteral("Внереализац.");

// Refusals shown when the user's role does not allow the change.
inline const QString SaveRights = QStringLiteral("Только Администратору или Начальнику разрешено изменять выписки.");
inline const QString CommandRights = QStringLiteral("Только Администратору или Начальнику это разрешено.");
inline const QString DeleteRights = QStringLiteral("Только для Администратора");
inline const QString AddClosedPeriod =
    QStringLiteral("Только Администратор может добавлять данные за прошлый (будущий) квартал.");
// Validation messages for a line that is added or edited by hand.
inline const QString Duplicate = QStringLiteral("Такая платёжка уже есть.");
inline const QString ClientByUnp = QStringLiteral(
    "ОТКАЗ. В базе имеется клиент с УНП как в этой выписке, эта выписка точно принадлежит ему.");
inline const QString ExpenseNotIncome = QStringLiteral("Расход не может быть доходом");
inline const QString NoLineSelected = QStringLiteral("Выберите платёжку в списке.");
inline const QString BadNumber = QStringLiteral("Номер платёжки должен быть целым числом.");
inline const QString BadUnp = QStringLiteral("УНП должен быть целым числом (0, когда его нет).");
inline const QString BadDate = QStringLiteral("Дата платёжки не читается (ДД.ММ.ГГГГ).");
inline const QString BadAmount = QStringLiteral("Сумма платёжки должна быть числом больше 0.");
// One document per line; an empty list gives an empty string.
inline QString LinkedDocuments(const QStringList& documents)
{
    return documents.join(QStringLiteral("\n"));
}
// Explains that the amount and date of a line that already pays documents cannot change.
// TypeUnderLinks says the same for the line's type.
inline QString EditUnderLinks(const QStringList& documents)
{
    return QStringLiteral("Платёжкой уже оплачены документы:\n") + LinkedDocuments(documents)
        + QStringLiteral("\nСумму и дату можно изменить только после отмены их оплаты.");
}
inline QString TypeUnderLinks(const QStringList& documents)
{
    return QStringLiteral("Платёжкой уже оплачены документы:\n") + LinkedDocuments(documents)
        + QStringLiteral("\nТип можно сменить только после отмены их оплаты.");
}
inline const QString DeleteQuestion = QStringLiteral("Удалить платёжку?");
// Delete question for a line that has paid documents, warning that their paid marks stay.
inline QString DeleteLinkedQuestion(const QStringList& documents)
{
    return QStringLiteral("Удалить платёжку? Ею оплачены документы (их отметки об оплате останутся):\n")
        + LinkedDocuments(documents);
}

// The help lines are separated by carriage returns (\r), not by newlines.
inline const QString HelpIncomes = QStringLiteral(
    "Для правильности расчёта налога, внереализационные доходы нужно помечать (ПКМ --> Внереализационный_доход)\r"
    "Остальные доходы не учитываются в книге доходов и расходов.");
// Inserts the two percentages as given, so "34" and "1" appear as "(34%)" and "(1%)".
inline QString HelpExpenses(const QString& fsznPercent, const QString& pensionPercent)
{
    return QStringLiteral("+ Для правильности расчёта налога, из расходов необходимо убрать налоги с физич. лиц "
                          "(ПКМ --> \"Игнорировать\")\rт.к. они учитываются в карточке лиц. счета. Расходы по ФСЗН "
                          "нужно оставить.\r+ Если ФСЗН (")
        + fsznPercent + QStringLiteral("%) платится отдельно а пенсия (") + pensionPercent
        + QStringLiteral("%) отдельной платёжкой,") + QStringLiteral("\r")
        + QStringLiteral("то пенсию тоже нужно удалить, т.к. она учитывается в карточке лиц. счёта.")
        + QStringLiteral("\r")
        + QStringLiteral("+ Так же нужно убрать все неучитываемые расходы. Например штрафы, расходы на приобретение")
        + QStringLiteral("\r")
        + QStringLiteral("накладных, не внесённых в базу. Расходы по накладным (внесённым в базу) автоматически не "
                         "учитываются, ")
        + QStringLiteral("\r") + QStringLiteral("т.к. они учитываются в книге товаров.");
}

} // namespace PaymentText
