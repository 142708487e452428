#pragma once

class Database;

// Sets the warehouse status of goods item `goodsId` from its remaining quantity (received
// less its sale records): 2 "Отсутствует" when nothing remains, 0 "В наличии" otherwise,
// whatever the status was. One statement; run it inside the transaction that changed the
// quantity or the sales. Throws DbError.
void RefreshGoodsStockStatus(Database& db, int goodsId);
