#pragma once

#include <QDate>
#include <QDateTime>

// Today and now. Rules that must agree across workstations (the closed period)
// take them from the database server (ServerClock, db/server_clock.h).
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
