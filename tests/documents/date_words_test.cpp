/*
 * Checks Russian date wording and name declension. It covers weekday and month names from TInWord,
 * and DatePart's picking of the day, month or year out of date text. It also covers genitive forms
 * of posts and full names, and the normalising of blanks and case.
 */
#include "documents/date_words.h"
#include "documents/in_word.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(DateWords, DayOfWeekAcrossYears)
{
    struct Case { int y, m, d; const char* day; };
    // The dates run from 1899 to 2100, crossing the 2000 leap day and the non-leap century year
    // 2100.
    const Case cases[] = {
        {1899, 12, 30, "суббота"},  {1900, 1, 1, "понедельник"}, {1950, 6, 15, "четверг"},
        {1999, 12, 31, "пятница"},  {2000, 2, 29, "вторник"},    {2020, 1, 1, "среда"},
        {2023, 12, 31, "воскресенье"}, {2024, 1, 5, "пятница"},  {2024, 3, 2, "суббота"},
        {2038, 1, 19, "вторник"},   {2100, 3, 1, "понедельник"},
    };
    TInWord w;
    for (const Case& c : cases)
        EXPECT_EQ(w.GetDayOfWeek(QDate(c.y, c.m, c.d)), U(c.day)) << c.y << '-' << c.m << '-' << c.d;
}

TEST(DateWords, MonthsAndDates)
{
    TInWord w;
    // The day has no leading zero, the month is genitive and the year is padded to four digits.
    // Passing true asks GetMonth for the nominative.
    EXPECT_EQ(w.GetDate(QDate(2024, 1, 5)), U("5 января 2024"));
    EXPECT_EQ(w.GetDate(QDate(987, 12, 31)), U("31 декабря 0987"));
    EXPECT_EQ(w.GetMonth(true, QDate(2024, 5, 1)), U("Май"));
    EXPECT_EQ(w.GetMonth(false, QDate(2024, 5, 1)), U("Мая"));
    EXPECT_TRUE(w.GetDate(QDate()).isEmpty());

    struct Case { const char* text; int part; int form; const char* result; };
    // Parts 1, 2 and 3 are day, month and year; other parts give empty text. Form 1 gives the
    // genitive month. A trailing time and the dashed ISO form are both accepted.
    const Case cases[] = {
        {"05.01.2024 10:30:00", 2, 1, "Января"}, {"05.01.2024 10:30:00", 2, 0, "Январь"},
        {"05.01.2024", 1, 0, "5"},               {"05.01.2024", 3, 0, "2024"},
        {"31.12.2023", 2, 1, "Декабря"},         {"2023-09-01", 2, 0, "Сентябрь"},
        {"1.3.2024", 1, 1, "1"},                 {"05.01.2024", 4, 0, ""},
        {"05.01.2024", 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatePart(U(c.text), c.part, c.form, w), U(c.result)) << c.text << ' ' << c.part;
    // Empty, non-date, impossible and year-only text throws InWordError instead of giving empty
    // text.
    for (const char* bad : {"", "abc", "31.02.2024", "2024"})
        EXPECT_THROW(DatePart(U(bad), 1, 0, w), InWordError) << bad;
}

TEST(DateWords, PostGenitive)
{
    struct Case { const char* post; const char* genitive; };
    // Only the last word is declined. A leading space is added and trailing blanks are trimmed;
    // some posts stay as they are, and capitals are kept.
    const Case cases[] = {
        {"директор", " директора"},
        {"Генеральный директор", " Генеральный директора"},
        {"начальник", " начальника"},
        {"врач", " врача"},
        {"Дежурный", " Дежурного"},
        {"управляющий", " управляющий"},
        {"предприниматель", " предпринимателя"},
        {"Индивидуальный предприниматель ", " Индивидуальный предпринимателя"},
        {"бухгалтер", " бухгалтер"},
        {"кассир", " кассир"},
        {"ДИРЕКТОР", " ДИРЕКТОРА"},
        {"", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PostGenitive(U(c.post)), U(c.genitive)) << c.post;
}

TEST(DateWords, FioGenitive)
{
    struct Case { const char* fio; int sex; const char* genitive; };
    // Sex 1 takes male endings and 0 female ones. Initials stay, extra blanks collapse and
    // capitals are kept.
    const Case cases[] = {
        {"Иванов Иван Иванович", 1, "Иванова Ивана Ивановича"},
        {"Смирнов Сергей Петрович", 1, "Смирнова Сергея Петровича"},
        {"Кузнецов Павел Игоревич", 1, "Кузнецова Павла Игоревича"},
        {"Горький Игорь", 1, "Горького Игоря"},
        {"Соколов Михаил", 1, "Соколова Михаила"},
        {"Петрова Анна Сергеевна", 0, "Петровой Анны Сергеевны"},
        {"Толстая Мария Ивановна", 0, "Толстой Марии Ивановны"},
        {"Павлова Любовь Андреевна", 0, "Павловой Любови Андреевны"},
        {"Семёнова Наталья", 0, "Семёновой Натальи"},
        {"Иванов И.И.", 1, "Иванова И.И."},
        {"Иванова А. С.", 0, "Ивановой А. С."},
        {"Иванов", 1, "Иванова"},
        {"  Иванов   Иван  ", 1, "Иванова Ивана"},
        {"ИВАНОВ ИВАН ИВАНОВИЧ", 1, "ИВАНОВА ИВАНА ИВАНОВИЧА"},
        {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FioGenitive(U(c.fio), c.sex), U(c.genitive)) << c.fio;
}

TEST(DateWords, BlanksAndCase)
{
    // Runs of blanks, tabs and newlines become one space, the ends are trimmed and blanks before
    // punctuation are removed.
    EXPECT_EQ(NormalizeBlanks(U("  5 \t января\n\n2024 , г .  ")), U("5 января 2024, г."));
    EXPECT_EQ(NormalizeBlanks(U("Внимание !  Да ?")), U("Внимание! Да?"));
    EXPECT_EQ(LowerText(U("ЯНВАРЯ Ёлка")), U("января ёлка"));
}

} // namespace
