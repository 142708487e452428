#pragma once

#include "core/clock.h"

class Database;

// CURDATE() and NOW() of the database server.
class ServerClock : public Clock {
public:
    explicit ServerClock(Database& db) : db_(db) {}
    QDate today() const override;
    QDateTime now() const override;

private:
    Database& db_;
};
