/*
 * Checks the role and period predicates against a table of user groups, admin-mode flags, dates
 * and row owners. Each date is checked twice, once with a plain "today" date and once with a
 * FixedClock. A database test then shows that the open-period rule takes its date from the server
 * session through ServerClock, not from the workstation. sessionOf builds every session the table
 * uses.
 */
#include "support/db_fixture.h"

#include "core/clock.h"
#include "db/server_clock.h"
#include "core/rights.h"

#include <QScopeGuard>

namespace {

// Sets only the user id, group and admin mode; userId defaults to 7, which the table test treats
// as the row owner, while 8 and 0 stand for other rows.
Session sessionOf(int group, bool adminMode, int userId = 7)
{
    Session s;
    s.CurrentUserId = userId;
    s.CurrentUserGroup = group;
    s.AdminMode = adminMode;
    return s;
}

// Every group in and out of admin mode, against the quarter edges and row owners.
TEST(RightsTest, PredicatesOverGroupsModesDatesAndRows)
{
    // openForEveryone holds when date falls in the same calendar quarter and year as today. For
    // example, today 2024-04-01 opens 04-01 through 06-30 but not 03-31 or 2023-04-01. The
    // expected result is adminMode || openForEveryone.
    struct DateCase {
        QDate today;
        QDate date;
        bool openForEveryone;
    };
    const DateCase dates[] = {
        {QDate(2024, 4, 1), QDate(2024, 4, 1), true},
        {QDate(2024, 4, 1), QDate(2024, 6, 30), true},
        {QDate(2024, 4, 1), QDate(2024, 3, 31), false},  // the quarter just closed
        {QDate(2024, 4, 1), QDate(2024, 7, 1), false},   // the next quarter
        {QDate(2024, 4, 1), QDate(2023, 4, 1), false},   // same quarter, last year
        {QDate(2024, 3, 31), QDate(2024, 3, 31), true},
        {QDate(2024, 3, 31), QDate(2024, 1, 1), true},
        {QDate(2024, 3, 31), QDate(2024, 4, 1), false},
        {QDate(2024, 3, 31), QDate(2023, 3, 31), false},
        {QDate(2024, 1, 1), QDate(2023, 12, 31), false}, // across the new year
        {QDate(2024, 4, 1), QDate(), false},             // no date at all
    };
    struct RoleCase {
        int group;
        bool adminMode;
        bool admin, adminOrChief, trainee;
    };
    // Per this table, IsAdmin follows admin mode alone for every group, IsAdminOrChief also holds
    // for a chief outside admin mode, and IsTrainee depends on the group only.
    const RoleCase roles[] = {
        {GroupAdmin, true, true, true, false},
        {GroupAdmin, false, false, false, false}, // logged out of admin mode
        {GroupChief, false, false, true, false},
        {GroupChief, true, true, true, false},
        {GroupSeller, false, false, false, false},
        {GroupSeller, true, true, true, false},
        {GroupTrainee, false, false, false, true},
        {GroupTrainee, true, true, true, true},
    };
    for (const RoleCase& r : roles) {
        const Session s = sessionOf(r.group, r.adminMode);
        SCOPED_TRACE(testing::Message() << "group " << r.group << " admin mode " << r.adminMode);
        EXPECT_EQ(IsAdmin(s), r.admin);
        EXPECT_EQ(IsAdminOrChief(s), r.adminOrChief);
        EXPECT_EQ(IsTrainee(s), r.trainee);
        EXPECT_TRUE(IsOwnRow(s, 7));
        // Rows of another user (8) or of no user (0) count as own only in admin mode.
        EXPECT_EQ(IsOwnRow(s, 8), r.adminMode);
        EXPECT_EQ(IsOwnRow(s, 0), r.adminMode);
        for (const DateCase& d : dates) {
            EXPECT_EQ(InOpenPeriod(s, d.date, d.today), r.adminMode || d.openForEveryone)
                << d.date.toString(Qt::ISODate).toStdString() << " on " << d.today.toString(Qt::ISODate).toStdString();
            // A clock set to 23:59 must give the same answer as the plain date overload, so the
            // time of day cannot move the check to another day.
            FixedClock clock(QDateTime(d.today, QTime(23, 59)));
            EXPECT_EQ(InOpenPeriod(s, d.date, clock), r.adminMode || d.openForEveryone);
        }
    }
    // Nobody logged in: the trainee group, never an owner.
    const Session nobody;
    EXPECT_TRUE(IsTrainee(nobody));
    EXPECT_FALSE(IsOwnRow(nobody, 1));
}

class RightsDbTest : public DbTest {};

TEST_F(RightsDbTest, OpenPeriodFollowsTheServersDate)
{
    const Session seller = sessionOf(GroupSeller, false);
    // The server session lives in another quarter than the workstation: the rule follows the server.
    db().exec(QStringLiteral("SET timestamp=UNIX_TIMESTAMP('2031-11-20 10:00:00')"));
    // Restores the server time when the scope ends, including an early return on a failed ASSERT,
    // so later tests see the real server time.
    const auto back = qScopeGuard([&] { db().exec(QStringLiteral("SET timestamp=DEFAULT")); });
    ServerClock clock(db());
    EXPECT_TRUE(InOpenPeriod(seller, QDate(2031, 10, 1), clock));
    EXPECT_TRUE(InOpenPeriod(seller, QDate(2031, 12, 31), clock));
    EXPECT_FALSE(InOpenPeriod(seller, QDate(2031, 9, 30), clock));
    // The workstation's own date lies outside the server's quarter, so a seller finds it closed.
    EXPECT_FALSE(InOpenPeriod(seller, QDate::currentDate(), clock));
}

} // namespace
