/*
 * Holds the user-visible Russian strings of the tax books as inline constants in one namespace, so
 * each string has a single definition however many sources include the header. Texts with %1 or %2
 * markers are templates, meant to be filled with QString::arg before display.
 */
#pragma once

#include <QString>

// User-visible texts of the tax books ("КУДиР" tab, taxes-paid window, torvctl tax-books).
namespace TaxTexts {

inline const QString InfoTitle = QStringLiteral("Torv - информация");
inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
// Dialog titles: information, error and the question asked before acting.
inline const QString QuestionTitle = QStringLiteral("Torv - Внимание!");

// Progress.
inline const QString GoodsProgress = QStringLiteral("Расчёт книги товаров...");
inline const QString TaxProgress = QStringLiteral("Ждите, идёт обработка данных...");

// The carry-over question: %1 the previous year.
inline const QString CarryOverQuestion =
    QStringLiteral("Книга товаров за %1 год не рассчитана, перенос остатка будет 0. Рассчитать сначала %1 год?");

// The text box.
inline const QString QuarterIncome = QStringLiteral("Доходы за квартал: %1 руб.");
// These quarter lines take a single amount in roubles as %1.
inline const QString QuarterExpenses = QStringLiteral("Расходы за квартал: %1 руб.");
inline const QString QuarterNds = QStringLiteral("НДС к оплате за квартал: %1 руб.");
inline const QString Declaration = QStringLiteral(">>Декларация<<");
inline const QString Line1 = QStringLiteral("Раздел I -> строка 1 -> %1 руб.");
inline const QString Line34 = QStringLiteral("Раздел I -> строка 3.4 -> %1 руб.");
inline const QString Line4 = QStringLiteral("Раздел I -> строка 4 -> %1 руб.");
inline const QString Line9 = QStringLiteral("Раздел I -> строка 9 -> %1 руб. к оплате!");
inline const QString Separator = QStringLiteral("-----------");
inline const QString Line23 = QStringLiteral("Раздел II -> строка 2 и строка 3 -> %1 руб.");
inline const QString Line5 = QStringLiteral("Раздел II -> строка 5 -> %1 руб.");

// The book of income and expenses.
inline const QString PaymentDocument = QStringLiteral("п/п №%1 от %2");
inline const QString OrderDocument = QStringLiteral("Договор №%1-%2");
inline const QString OrderContent = QStringLiteral("Оказание услуг юр.лицу");
inline const QString ExpenseDocument = QStringLiteral("Счёт №%1");
inline const QString GoodsBookName = QStringLiteral("Книга учёта товаров (готовой продукции)");
inline const QString GoodsBookContent = QStringLiteral("Доходы и расходы за %1 квартал");
inline const QString ItemsBookName = QStringLiteral("Книга учета отдельных предметов в составе средств в обороте");
inline const QString ItemsBookContent = QStringLiteral("Расходы за %1 квартал");
inline const QString PayCards = QStringLiteral("Карточки лицевого счёта");
// Begins with a space, so appended straight after PayCards it reads as one heading.
inline const QString PayCardsWithoutPension = QStringLiteral(" (за вычетом пенсии)");
inline const QString PayContent = QStringLiteral("Выплата заработной платы сотрудникам за %1 квартал");
inline const QString AssetsBookName = QStringLiteral("Книга учета основных средств");
inline const QString AssetsContent = QStringLiteral("Амортизация за %1");
inline const QString NdsBookName = QStringLiteral("Книга учета сумм НДС");
inline const QString NdsContent = QStringLiteral("Уплачен НДС за %1 квартал");
// The three total labels name rows for a month, a calendar quarter and the year to date.
inline const QString MonthTotal = QStringLiteral("Итого за %1 месяц");
inline const QString QuarterTotal = QStringLiteral("Итого за календарный %1 квартал");
inline const QString YearTotal = QStringLiteral("Итого с начала календарного года");

// The tab.
inline const QString BookInDevelopment = QStringLiteral("Книга в разработке");
inline const QString NotAvailableYet = QStringLiteral("Эта книга пока не формируется программой");
// %1 and %2 each appear twice. QString::arg replaces every occurrence of the lowest marker, so a
// single arg(a).arg(b) chain fills both places. In "%1%" only %1 is a marker, and the trailing
// percent sign stays literal.
inline const QString HelpText = QStringLiteral(
    "Если в организации происходит оплата в ФСЗН одной платёжкой %1% + %2%(Пенсия),\n"
    "то в КУДиР необходимо вносить данные с карточки лиц. счёта за вычетом пенсии.\n"
    "В этом случае ставим галочку.\n"
    "Если же оплата в ФСЗН происходит двумя платёжками, т.е. отдельно %1% и отдельной платёжкой %2%, "
    "то галочку снимаем,\n"
    "и не забываем удалить платёжку о пенсии (%2%) из Ваших расходов в выписках, т.к. этот %2% "
    "отобразится в карточке лиц. счёта.");

// The taxes-paid window.
inline const QString PaidNoRows = QStringLiteral("Налоги за %1 год ещё не рассчитаны: сначала нажмите «Учёт доходов и расходов».");
// %1 is the quarter number and %2 the text as typed. Both messages end by stating that nothing was
// written.
inline const QString PaidNotAmount = QStringLiteral("%1 квартал: «%2» — не сумма. Ничего не записано.");
inline const QString PaidNegative = QStringLiteral("%1 квартал: сумма не может быть отрицательной. Ничего не записано.");

} // namespace TaxTexts
