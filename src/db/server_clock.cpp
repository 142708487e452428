/*
 * Reads today's date and the current time from the database server, not the local machine.
 */
#include "db/server_clock.h"

#include "db/connection.h"

QDate ServerClock::today() const
{
    return db_.scalar(QStringLiteral("SELECT CURDATE()")).toDate();
}

QDateTime ServerClock::now() const
{
    return db_.scalar(QStringLiteral("SELECT NOW()")).toDateTime();
}
