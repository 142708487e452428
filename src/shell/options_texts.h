/*
 * Holds the fixed Russian messages, dialog titles and list captions that the options tab's code
 * shows. The namespace has only constants and one formatting helper.
 */
#pragma once

#include <QString>
#include <QStringList>

// Texts of the options tab that its code shows (captions of the controls live in the form).
namespace OptionsText {

inline const QString ErrorTitle = QStringLiteral("Torv - Ошибка!");
inline const QString Caption = QStringLiteral("Опции");

// The client-bank kinds, in list order (the stored kind is the position plus 1).
inline const QStringList ClientBankCaptions = {
    QStringLiteral("БелАгроПромбанк BS-Clien v3 (.txt)"),
    QStringLiteral("Беларусбанк-WEB (.out)"),
    QStringLiteral("БелГазПромбанк-WEB (.txt)"),
    QStringLiteral("БелАгроПромбанк-WEB (.csv)"),
    QStringLiteral("Приорбанк-WEB (.txt)"),
    QStringLiteral("Обмен с бухгалтерией 1CClientBankExchange (.txt)"),
};

// ReasonCodes is multi-line text with one two-digit code per line, and its last line points
// elsewhere for the full list.
inline const QString ReasonCodeCaption = QStringLiteral("Код причины");
inline const QString ReasonCodes = QStringLiteral(
    "02 - Неполное рабочее время по соглашению сторон\n"
    "09 - Отпуск за свой счёт\n"
    "14 - Период временной нетрудостопобности\n"
    "19 - Оплачиваемый отпуск\n"
    "... подробные коды можно достать в программе ВводДПУ или узнать в местном фонде (ФСЗН)");

// This is only message text; nothing here checks the range it names.
inline const QString CashSectionDigitsOnly = QStringLiteral("Вводить можно только цифры от 1 до 9999");

inline const QString ColourDialogTitle = QStringLiteral("Выбор цвета");
inline const QString PictureDialogTitle = QStringLiteral("Картинка для ценников");
inline const QString PictureFilter = QStringLiteral("Bitmaps (*.bmp)");
inline const QString FolderDialogTitle = QStringLiteral("Папка выгрузок Клиент-Банка");
// The reason is inserted as given. OldPictureStays and PictureNotRenamed are plain phrases with no
// placeholder.
inline QString PictureNotCopied(const QString& reason)
{
    return QStringLiteral("Не удалось скопировать картинку: %1").arg(reason);
}
inline const QString OldPictureStays = QStringLiteral("старая картинка не удаляется");
inline const QString PictureNotRenamed = QStringLiteral("файл не переименовывается");

} // namespace OptionsText
