#pragma once

#include <QString>
#include <QStringList>

class Database;

// The statements that make a new database, in the order they are run.
// Each table statement begins "CREATE TABLE IF NOT EXISTS ".
const QStringList& TableStatements();
// "ALTER TABLE t ADD INDEX(`c`);" — run once, right after the tables of a new database.
const QStringList& IndexStatements();
// The starting rows; `adminPasswordHash` is stored for the administrator (user 1).
QStringList SeedStatements(int programBuild, const QString& adminPasswordHash);

// Names of the program's tables in creation order.
const QStringList& SchemaTables();

// Runs the table, index and seed statements on an empty database.
void CreateSchema(Database& db, int programBuild, const QString& adminPasswordHash);

// The administrator's starting password.
inline constexpr const char* kStartingAdminPassword = "quelb";
