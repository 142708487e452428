#pragma once

#include <QString>

class Database;
class Interaction;
struct Session;

enum class DenominateOutcome {
    Cancelled, // "Не", or the divisor is not a whole number above zero
    Refused,   // not an administrator
    Done,
    Failed,    // a statement failed; nothing was changed
};

// The divisor as typed in the question dialog: blanks are ignored; anything but a whole
// number above zero gives 0.
qint64 DenominationDivisor(const QString& text);

// Divides every money amount that denomination touches by `divisor`, rounded to kopecks
// by the server, in one transaction. Throws DbError (and changes nothing) on failure.
void DivideAmounts(Database& db, qint64 divisor);

// The administrator's "Деноминация :)": asks "На сколько делим?", checks the divisor and
// the role, divides, says "Готово.".
DenominateOutcome Denominate(Database& db, const Session& session, Interaction& ui);
