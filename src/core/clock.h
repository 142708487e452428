#pragma once

#include <QDate>
#include <QDateTime>

class Database;

// Today and now. Rules that must agree across workstations (the closed period)
// take them from the database server.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    virtual QDateTime now() const = 0;
};

// The workstation's own clock.
class SystemClock : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// CURDATE() and NOW() of the database server.
class ServerClock : public Clock {
public:
    explicit ServerClock(Database& db) : db_(db) {}
    QDate today() const override;
    QDateTime now() const override;

private:
    Database& db_;
};

// A clock that stands still, for tests.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    QDate today() const override { return at_.date(); }
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};
