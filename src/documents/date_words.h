#pragma once

#include <QDate>
#include <QString>

class TInWord;

// A part of a date for documents: 1 = the day ("5"), 2 = the month name with a capital
// letter (form 0 nominative "Январь", any other form genitive "Января"), 3 = the year
// ("2024"); any other part gives an empty text. The text is cut at its first blank (a
// time part is dropped) and read as dd.mm.yyyy (or yyyy-mm-dd); a text that is not a
// date throws InWordError. Month names come from the given converter or the program's.
QString DatePart(const QString& dateText, int part, int form, const TInWord& converter);
QString DatePart(const QString& dateText, int part, int form);
QString DatePart(QDate date, int part, int form, const TInWord& converter);

// Genitive of a post title for "в лице …": a blank, then the title with its last word
// declined by its ending (директор → директора, дежурный → дежурного,
// предприниматель → предпринимателя; other endings stay).
QString PostGenitive(const QString& post);

// Genitive of "Surname Name Patronymic"; sex 1 = male, anything else female.
// Initials keep their dots and spacing ("Иванов И.И." → "Иванова И.И."); missing parts
// leave no blanks behind.
QString FioGenitive(const QString& fio, int sex);

QString LowerText(const QString& text);

// Trims, turns every run of blanks and control characters into one blank, and drops
// the blank before "!", ",", ".", ";" and "?".
QString NormalizeBlanks(const QString& text);
