/*
 * Holds the user-visible texts of the statement import: the wait and notification strings, the
 * reasons a single line was not stored, the messages for whole files, and the captions and summary
 * lines of the report. Plain texts are inline constants, so every translation unit shares one
 * definition. Texts that carry a count or a value read from the file are inline functions that
 * splice it in with QString::arg or by concatenation.
 */
#pragma once

#include <QString>

// What the statement import shows and prints.
namespace BankText {

inline const QString WaitLoading = QStringLiteral("Загрузка выписок из банка...");
inline const QString NotifyTitle = QStringLiteral("Torv - платёжки");
inline QString Loaded(int count)
{
    // The count is joined by concatenation, so 3 gives "Загружено: 3 выписок (платёжек).".
    return QStringLiteral("Загружено: ") + QString::number(count) + QStringLiteral(" выписок (платёжек).");
}
inline const QString CommissionText = QStringLiteral("КОМИССИОННОЕ ВОЗНАГРАЖДЕНИЕ БАНКА");

// Reasons a line was not stored.
inline QString BadDate(const QString& v) { return QStringLiteral("дата не читается: «%1»").arg(v); }
// Each line reason takes the raw field text as it was read and puts it inside «», so an empty or
// blank value still shows as an empty pair of quotes in the report.
inline QString BadNumber(const QString& v) { return QStringLiteral("номер документа не читается: «%1»").arg(v); }
inline QString BadAmount(const QString& v) { return QStringLiteral("сумма не читается: «%1»").arg(v); }
inline QString AmountNotPositive(const QString& v) { return QStringLiteral("сумма не больше 0: «%1»").arg(v); }
inline QString AmountTooLarge(const QString& v) { return QStringLiteral("сумма слишком велика: «%1»").arg(v); }
inline const QString NoDbCredit =
    QStringLiteral("нет суммы в Db/Credit (валютная выписка или документ без суммы)");
inline QString UnknownOperation(const QString& v)
{
    // The value is the operation code from the line, set into a message that names the codes that
    // do load.
    return QStringLiteral("код операции «%1» не загружается (загружаются 1 и 4)").arg(v);
}
inline const QString TooFewFields = QStringLiteral("в строке меньше полей, чем нужно");
inline const QString NoDate = QStringLiteral("документ без даты");
inline const QString NoOwnAccount =
    QStringLiteral("ни плательщик, ни получатель не является счётом выписки");
inline const QString Duplicate = QStringLiteral("уже загружена");

// Whole files.
inline const QString NameNotDate = QStringLiteral("имя файла не является датой");
// Whole-file texts fill the third column of a single report row for a file that was not imported.
inline const QString FitsNoKind = QStringLiteral("содержимое не подходит ни к одному выбранному типу Клиент-Банка");
inline const QString KindNotRecognised = QStringLiteral("тип Клиент-Банка не распознан (укажите --kind)");
inline QString CannotRead(const QString& error) { return QStringLiteral("файл не читается: ") + error; }
inline QString FolderMissing(const QString& folder)
{
    return QStringLiteral("Папка с выгрузками Клиент-Банка не найдена: ") + folder;
}
inline QString DatabaseFailed(const QString& error)
{
    return QStringLiteral("ошибка базы данных, из файла ничего не загружено: ") + error;
}
inline const QString NoKindsTicked = QStringLiteral("Не выбран ни один тип Клиент-Банка (Опции, Выписки).");

// The report.
inline const QString ReportTitle = QStringLiteral("Загрузка выписок");
// ShowStatementReport puts the list window into this mode. It must differ from the modes that have
// row actions, so choosing a report row triggers none of them.
inline const QString ReportMode = QStringLiteral("statementReport");
// QString::arg fills %1 to %5 in the order of the calls, so the order of the parameters must match
// the placeholders. For example stored 10, duplicates 2, older 0, commissions 1 and problems 3
// gives "загружено 10, повторов 2, старше срока 0, комиссий 1, не загружено 3".
inline QString FileSummary(int stored, int duplicates, int older, int commissions, int problems)
{
    return QStringLiteral("загружено %1, повторов %2, старше срока %3, комиссий %4, не загружено %5")
        .arg(stored).arg(duplicates).arg(older).arg(commissions).arg(problems);
}
inline QString CommissionMade(const QString& amount)
{
    return QStringLiteral("добавлена комиссия банка %1").arg(amount);
}
inline const QString ReportFileColumn = QStringLiteral("Файл");
inline const QString ReportLineColumn = QStringLiteral("Строка");
inline const QString ReportTextColumn = QStringLiteral("Что произошло");
// The stored count goes to %1 and the count of lines not stored to %2; ShowStatementReport takes
// both from the report's own totals.
inline QString ReportPanel(int stored, int notStored)
{
    return QStringLiteral("Загружено: %1, не загружено строк: %2").arg(stored).arg(notStored);
}

} // namespace BankText
