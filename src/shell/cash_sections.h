#pragma once

#include <QStringList>

// What the cash-book section list ("Секции (вводить с новой строки):") became after a change.
struct CashSectionsCheck {
    QStringList lines;
    bool changed = false; // differs from what was typed
    bool refused = false; // a line that is no section number was taken out
};

// Applied on every change: a line longer than four characters keeps its first four, and
// the first filled line that is not a number from 1 to 9999 is taken out.
CashSectionsCheck CheckCashSections(const QStringList& lines);

// Applied when the list is left: empty lines go.
QStringList WithoutEmptyLines(const QStringList& lines);
