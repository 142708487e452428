/*
 * Role and period predicates over a Session, plus the display names of the user groups. Wherever a
 * predicate looks at AdminMode, the administrator flag alone is enough to pass.
 */
#include "core/rights.h"

#include "core/clock.h"
#include "core/quarter.h"

bool IsAdmin(const Session& s)
{
    return s.AdminMode;
}

bool IsAdminOrChief(const Session& s)
{
    return s.AdminMode || s.CurrentUserGroup == GroupChief;
}

bool IsTrainee(const Session& s)
{
    return s.CurrentUserGroup == GroupTrainee;
}

bool InOpenPeriod(const Session& s, const QDate& date, const QDate& today)
{
    // An administrator passes before the date is looked at, so an invalid date is refused only for
    // other users.
    if (s.AdminMode)
        return true;
    return IsCurrentQuarter(date, today);
}

// Reads the clock only for a non-administrator, then hands the date to the overload above.
bool InOpenPeriod(const Session& s, const QDate& date, const Clock& serverClock)
{
    if (s.AdminMode)
        return true;
    return InOpenPeriod(s, date, serverClock.today());
}

bool IsOwnRow(const Session& s, int rowUserId)
{
    return s.AdminMode || rowUserId == s.CurrentUserId;
}

QString UserGroupName(int group)
{
    switch (group) {
    case GroupAdmin:
        return QStringLiteral("Администратор");
    case GroupChief:
        return QStringLiteral("Начальник");
    case GroupSeller:
        return QStringLiteral("Продавец");
    case GroupTrainee:
        return QStringLiteral("Стажер");
    default:
        // A code outside the four groups gives an empty name.
        return QString();
    }
}
