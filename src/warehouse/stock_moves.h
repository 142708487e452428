#pragma once

#include <QList>

class Database;
class Interaction;

// Rows per UPDATE ... WHERE id_ttn IN (...) of a move.
inline constexpr int MoveChunkSize = 1000;

// Moves the items to the warehouse / puts them into the category (0 = none): one
// transaction of chunked statements, so a failure changes nothing. Throws DbError.
void MoveGoodsToWarehouse(Database& db, const QList<int>& ids, int warehouseId, int chunkSize = MoveChunkSize);
void AssignGoodsCategory(Database& db, const QList<int>& ids, int categoryId, int chunkSize = MoveChunkSize);

// The "ВСЁ" flows: above 50 items the question must be answered "Ага"; the wait window
// shows the progress. False when the user declined (nothing changed).
bool MoveAllToWarehouse(Database& db, Interaction& ui, const QList<int>& ids, int warehouseId,
                        int chunkSize = MoveChunkSize);
bool AssignAllToCategory(Database& db, Interaction& ui, const QList<int>& ids, int categoryId,
                         int chunkSize = MoveChunkSize);
