#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Clock;
struct DocumentContext;
class Database;
class Interaction;
struct Session;

// The cashier's book (table kkassira): one row per day and section, section 0 being the
// day's summary row (accumulation, returned, banked, drawer balance).

// Section numbers of the option list: every line that is a whole number from 1 to 9999,
// each once, in the list's order.
QList<int> CashSectionNumbers(const QStringList& lines);

// --- the day's arithmetic ---

struct CashSectionInput {
    int section = 0;
    Amount start; // "На начало РабДня"
    Amount cash;  // "Наличка"
    Amount card;  // "Безнал"
};

struct CashSectionFigures {
    Amount takings; // "Выручка"
    Amount end;     // "На конец РабДня"
};

struct CashDayFigures {
    QList<CashSectionFigures> sections; // in the order of the input
    Amount takings;      // cash and card of every section
    Amount cash;
    Amount accumulation; // "Накопление:"
    Amount balance;      // "Остаток (в ден. ящике):"
};

// The window's figures from the previous accumulation P and balance R: each input in
// kopecks, takings = cash + card, end = start + takings, accumulation = P + all takings,
// balance = R + all cash − returned − banked.
CashDayFigures DayCalc(const Amount& P, const Amount& R, const QList<CashSectionInput>& sections,
                       const Amount& returned, const Amount& banked);

// --- reading ---

struct CashTotals {
    Amount reading; // nakonrab
    Amount balance; // ostatok
    bool found = false;
};
// The section's (0: the summary's) latest row before `date`; zeros when there is none.
CashTotals PrevCashTotals(Database& db, int section, const QDate& date);

// One line of the grid.
struct CashDayLine {
    int section = 0;
    Amount start;        // the section's reading at the end of its latest earlier day
    Amount cash, card;   // as stored (zero for a section without a row)
    Amount storedEnd;    // the stored reading, when `stored`
    bool stored = false; // the day has a row of this section
};

// Where the day's opening figures (P, R) come from.
enum class CashOpening {
    Previous,    // the latest earlier summary row
    StoredFirst, // the book's first stored day: its own figures less its takings and cash flow
    Initial,     // a first day not stored yet: the initial accumulation, balance 0
};

struct CashDay {
    QDate date;
    QList<CashDayLine> lines; // the configured sections, then the others stored that day
    Amount returned, banked;
    bool stored = false;      // the day has its summary row
    Amount storedAccumulation, storedBalance;
    CashOpening opening = CashOpening::Initial;
    Amount P, R;              // for Previous and StoredFirst
};

// The day as stored, with the start readings of every shown section: two statements
// whatever the size of the book.
CashDay LoadCashDay(Database& db, const QDate& date, const QList<int>& sections);

// The day's opening figures for the window. For a first day not stored yet the initial
// accumulation of the session is used; when there is none it is asked for, at most once
// per loaded day (`asked` remembers it): Yes and an amount give P; No gives P = 0; a
// cancelled amount returns false and the recomputation stops.
bool ResolveCashOpening(const CashDay& day, Session& session, Interaction& ui, bool& asked, Amount& P, Amount& R);

// The window's figures of `day` with its current inputs.
CashDayFigures RecalcCashDay(const CashDay& day, const Amount& P, const Amount& R);

// Pastes tab-separated text at (row, column) of the grid (columns as the window shows them:
// section, start, end, takings, cash, card). Only "Наличка" and "Безнал" take values; rows
// beyond the grid are dropped. Returns the number of rows touched.
int PasteIntoCashDay(CashDay& day, int row, int column, const QString& text);

// "К последней записи": the latest stored day not after today (null when the book is empty).
QDate GoToLastCashDay(Database& db, const Clock& serverClock);

// --- saving ---

struct CashSaveInput {
    QDate date;
    struct Line {
        int section = 0;
        Amount cash, card;
    };
    QList<Line> lines;
    Amount returned, banked;
    Amount initialAccumulation; // P of a first day not stored yet
};

enum class CashSaveOutcome { Saved, Refused, Failed };

// Stores the day in one transaction: the figures are derived from the rows stored before
// it and the typed inputs, the day's rows written, and every later summary row and later
// row of each section moved by the change of this day's closing figures. A stored day
// other than today is changed only by an administrator. The success notification comes
// after the commit; a failure shows the server's text and changes nothing.
CashSaveOutcome SaveCashDay(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                            const CashSaveInput& input);

// The book's chain: every row after the first of its kind equals its predecessor plus its
// own figures (a section's reading grows by its takings, the accumulation by the day's
// takings, the balance by the day's cash less returned and banked), and every day has its
// summary row. One text per day that breaks it ("dd.MM.yyyy: ..."); empty when sound.
QStringList CashBookChainProblems(Database& db);

// --- cash expense orders ---

struct CashOrderItem {
    int rowId = 0;    // the summary row
    int number = 0;   // its place among the year's days with returns
    QDate date;
    Amount returned;
    QString caption() const; // "№2 от 05.01.2024, сумма: 20,00"
};
QList<CashOrderItem> CashOrderList(Database& db, int year);

// --- the spreadsheet of a period ---

struct CashSheetCell {
    enum class Kind { Text, Money, Integer, Date };
    int row = 0; // 0-based
    int col = 0;
    Kind kind = Kind::Text;
    QString text;
    Amount money;
    qint64 integer = 0;
    QDate date;
};
struct CashSheetMerge {
    int firstRow, firstCol, lastRow, lastCol;
};
struct CashSheet {
    QList<CashSheetCell> header; // title, the three header rows, the column numbers
    QList<CashSheetMerge> merges;
    QList<CashSheetCell> body;   // a line per day, then one per section
    int lastRow = 0;             // the table's last row
    int days = 0;
};
// One ordered read of the period and one of the readings before it.
CashSheet CashBookSheet(Database& db, const QDate& first, const QDate& last);
// Writes the sheet as an .xlsx file; throws XlsxError.
void WriteCashBookSheet(const CashSheet& sheet, const QString& path);

// "В Excel": the sheet of the period as a new file in documents/, handed to the office
// suite. Returns the file, or an empty text after saying why there is none.
QString ExportCashBook(DocumentContext& ctx, const QDate& first, const QDate& last);
