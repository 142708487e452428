#pragma once

#include "core/amount.h"

#include <QList>
#include <QString>
#include <optional>

class Database;
class Interaction;
struct Session;

// One row of the service catalogue with the logged-in user's bonus.
struct ServiceRow {
    int id = 0;
    QString name;
    Amount price;
    Amount bonus; // ROUND(price × users.bonus_uslugi / 100, 2)
};

// The text searched for: what stands before " - " ("12 - Стрижка" -> "12").
QString ServiceSearchKey(const QString& text);
// The catalogue rows whose name holds the key ('%' and '_' literal), by name.
QList<ServiceRow> SearchServices(Database& db, int userId, const QString& text);

// "Применить (сохранить)" (id ≠ 0 updates, 0 inserts) and "Добавить" (always inserts).
// The service's id, or nullopt when refused (message shown).
std::optional<int> SaveService(Database& db, const Session& s, Interaction& ui, int id, const QString& name,
                               const QString& priceText);
std::optional<int> AddService(Database& db, const Session& s, Interaction& ui, const QString& name, const QString& priceText);
// "X": asks, then deletes. True when deleted.
bool DeleteService(Database& db, const Session& s, Interaction& ui, int id);
