#include "warehouse/refresh_stock_status.h"

#include "db/connection.h"

void RefreshGoodsStockStatus(Database& db, int goodsId)
{
    // "Nothing remains" includes a remainder below zero (more sold than received), which
    // only damaged data can hold but which must not read as goods in stock.
    db.execute(QStringLiteral("UPDATE sklad JOIN ttn ON ttn.id=sklad.id_ttn SET sklad.status="
                              "IF(ttn.kolvo-IFNULL((SELECT SUM(prodal.kol) FROM prodal WHERE prodal.id_ttn=ttn.id),0)<=0,2,0) "
                              "WHERE sklad.id_ttn=?"),
               {goodsId});
}
