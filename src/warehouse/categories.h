#pragma once

#include <QString>

class Database;
class Interaction;
struct Session;

// What the categories and warehouses window edits.
enum class KategoryKind { Categories, Warehouses };

// "Применить", "Добавить", "Удалить" of the window. Each checks the user's rights,
// shows the refusal or the result, and returns whether the data changed. `id` 0 means
// no row chosen. Throws DbError (nothing changed).
bool RenameKategoryItem(Database& db, const Session& session, Interaction& ui, KategoryKind kind, int id,
                        const QString& name);
bool AddKategoryItem(Database& db, const Session& session, Interaction& ui, KategoryKind kind, const QString& name);
// A category's goods are left without one; a warehouse's goods move to warehouse 1
// and its access rows go. Warehouse 1 itself is never deleted.
bool DeleteKategoryItem(Database& db, const Session& session, Interaction& ui, KategoryKind kind, int id);
