#pragma once

#include "db/connection.h"

#include <gtest/gtest.h>
#include <memory>

// The private test server, from the variables scripts/test exports:
// TORV_TEST_SERVER (host:port), TORV_TEST_USER, TORV_TEST_PASSWORD.
// Returns false when they are absent.
bool TestServerSettings(DbSettings& settings);

// Each test program has its own database (torv_t_<program>), created with the
// schema once and emptied back to the starting rows before every test.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Database& db() { return *db_; }
    // Another workstation on the same database, for race tests.
    std::unique_ptr<Database> openSecondConnection();
    DbSettings settings() const { return settings_; }
    // The server's root account (for creation and maintenance tests).
    DbSettings rootSettings() const;

private:
    DbSettings settings_;
    std::unique_ptr<Database> db_;
};

// Name of this program's test database.
QString TestDatabaseName();
// The stored hash of the starting administrator password (computed once per process).
const QString& StartingAdminHash();
