/*
 * Lookup helpers are tested against the fixture's seeded database: MaxId, HasWarehouseAccess, the
 * warehouse, category and user pick lists, and ServerClock, which reads the date from the server
 * session. The expectations rely on the seed holding one warehouse with id 1 that the admin (user
 * 1) may use, no ttn rows, and the admin as the only user.
 */
#include "support/db_fixture.h"

#include "core/clock.h"
#include "db/lookups.h"
#include "db/server_clock.h"

#include <QScopeGuard>

namespace {

class LookupsTest : public DbTest {};

TEST_F(LookupsTest, MaxIdAndWarehouseAccess)
{
    // The seed has one warehouse, so its largest id is 1; ttn is empty, and MaxId then answers 0.
    EXPECT_EQ(MaxId(db(), QStringLiteral("skladname")), 1);
    EXPECT_EQ(MaxId(db(), QStringLiteral("ttn")), 0);
    // A table name with a statement appended must throw instead of being run.
    EXPECT_THROW(MaxId(db(), QStringLiteral("users; DROP TABLE users")), DbError);

    db().exec(QStringLiteral("INSERT INTO skladname (naim) VALUES ('Второй')"));
    struct Case { int warehouse; int user; bool expected; };
    // Only warehouse 1 with user 1 has access; the new warehouse 2 has no access row, and id 0
    // never matches.
    const Case cases[] = {{1, 1, true}, {2, 1, false}, {0, 1, false}, {1, 0, false}, {1, 2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(HasWarehouseAccess(db(), c.warehouse, c.user), c.expected) << c.warehouse << "/" << c.user;
}

TEST_F(LookupsTest, PickLists)
{
    db().exec(QStringLiteral("INSERT INTO skladkateg (naim) VALUES ('Ноутбуки'), ('Кабели')"));
    db().exec(QStringLiteral("INSERT INTO users (name, login, usergroup, status) VALUES ('Уволен', 'u2', 2, 0), ('Продавец', 'u3', 2, 1)"));
    EXPECT_EQ(WarehousePickItems(db()), (QList<PickItem>{{1, QStringLiteral("Основной")}}));
    // Categories come sorted by name, so the later insert (id 2) comes first.
    EXPECT_EQ(CategoryPickItems(db()), (QList<PickItem>{{2, QStringLiteral("Кабели")}, {1, QStringLiteral("Ноутбуки")}}));
    // The user with status 0 is left out unless the flag is true; 2 is the admin plus the active
    // user, and 3 adds the inactive one.
    EXPECT_EQ(UserPickItems(db(), false).size(), 2);
    EXPECT_EQ(UserPickItems(db(), true).size(), 3);
}

TEST_F(LookupsTest, ServerClockAnswersTheServersDate)
{
    // The server session's date moved far from the workstation's: the clock follows it.
    db().exec(QStringLiteral("SET timestamp=UNIX_TIMESTAMP('2031-07-09 14:30:00')"));
    // The session timestamp is reset even if an expectation fails, so later tests on this
    // connection see the real time again.
    const auto back = qScopeGuard([&] { db().exec(QStringLiteral("SET timestamp=DEFAULT")); });
    // ServerClock reads through the fixture's connection, which is the same session whose
    // timestamp was moved.
    ServerClock clock(db());
    EXPECT_EQ(clock.today(), QDate(2031, 7, 9));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2031, 7, 9), QTime(14, 30)));
}

} // namespace
