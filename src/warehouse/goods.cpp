/*
 * Builds the SQL for an item's remaining quantity and reserve, and runs the queries that read one
 * item's full state, the stock of many items at once, the row locks taken before stock checks and
 * the item's waybill. GoodsStockJoins supplies two grouped LEFT JOINs, aliased gsold and greserve,
 * which GoodsRemainingSql and GoodsReserveSql read. Those two expressions therefore only work in a
 * statement that also has the joins and has ttn in its FROM clause. IdList produces the comma list
 * that GoodsStockOf and LockGoods put into their IN clauses.
 */
#include "warehouse/goods.h"

#include "db/connection.h"
#include "db/value_helpers.h"
#include "warehouse/stock_texts.h"

#include <QSqlQuery>
#include <algorithm>

QString GoodsStockJoins(const QString& idsIn)
{
    // Grouped per item. With `idsIn` each grouping reads only those items' rows through
    // the id_ttn indexes; without it the groupings cover every sale and basket line, which
    // only a sort by remaining or reserve needs.
    const QString soldWhere = idsIn.isEmpty() ? QString() : QStringLiteral(" WHERE prodal.id_ttn IN (%1)").arg(idsIn);
    // AND rather than WHERE, because this condition follows the basket grouping's own WHERE on
    // korzsp.status.
    const QString basketWhere = idsIn.isEmpty() ? QString() : QStringLiteral(" AND korzina.id_ttn IN (%1)").arg(idsIn);
    return QStringLiteral(" LEFT JOIN (SELECT prodal.id_ttn, SUM(prodal.kol) AS sold FROM prodal%1 GROUP BY prodal.id_ttn) gsold"
                          " ON gsold.id_ttn=ttn.id"
                          " LEFT JOIN (SELECT korzina.id_ttn, SUM(korzina.kolvo) AS reserved FROM korzina"
                          " JOIN korzsp ON korzsp.id=korzina.id_korzsp WHERE korzsp.status IN (1,2)%2 GROUP BY korzina.id_ttn)"
                          " greserve ON greserve.id_ttn=ttn.id ")
        .arg(soldWhere, basketWhere);
}

QString GoodsRemainingSql()
{
    // An item with no sale records has no gsold row, so IFNULL makes its remainder the full
    // received quantity. With sales, 10 received and 3 plus 4 sold gives 10-7 = 3.
    return QStringLiteral("(ttn.kolvo-IFNULL(gsold.sold,0))");
}

QString GoodsReserveSql()
{
    return QStringLiteral("IFNULL(greserve.reserved,0)");
}

bool GoodsInfo(Database& db, int goodsId, TTovarInfo& info)
{
    if (goodsId == 0)
        return false;
    // The id goes into the joins' IN list as a number, and bound into the final WHERE.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT ttn.kolvo, sklad.status, sklad.naim, ttn.nds, ttn.stoim, ttn.RoznNadb, sklad.bonus, "
                       "sklad.dopinf, %1, ttnsp.date, ttnsp.ttn, %2, IFNULL(skladkateg.naim,'') "
                       "FROM sklad JOIN ttn ON ttn.id=sklad.id_ttn JOIN ttnsp ON ttnsp.id=ttn.idsp %3"
                       "LEFT JOIN skladkateg ON skladkateg.id=sklad.id_skladkateg WHERE sklad.id_ttn=?")
            .arg(GoodsRemainingSql(), GoodsReserveSql(), GoodsStockJoins(QString::number(goodsId))),
        {goodsId});
    if (!q.next())
        return false;
    // The row is filled into a local copy so that `info` is overwritten only once the row is
    // found.
    TTovarInfo t;
    t.kolvo = AmountValue(q, 0);
    t.status = quint8(q.value(1).toInt());
    t.Naimen = q.value(2).toString();
    t.NDS = AmountValue(q, 3);
    t.ZacupCena = AmountValue(q, 4);
    // The markup is read through its text; text that is not a number gives 0.
    t.nadbavka = q.value(5).toString().toDouble();
    t.Bonus = AmountValue(q, 6);
    t.DopInfo = q.value(7).toString();
    t.ostatok = AmountValue(q, 8);
    t.Date_TTN = q.value(9).toDate();
    t.Nom_TTN = q.value(10).toString();
    t.rezerv = AmountValue(q, 11);
    t.KategName = q.value(12).toString();
    // VAT sum of the purchase price, rounded to two places: 123.45 at a rate of 20 gives 24.69.
    t.SumNDS = RoundCurrency(t.ZacupCena * t.NDS / Amount::fromInt(100), -2);
    info = t;
    return true;
}

QString IdList(const QList<int>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (const int id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

QHash<int, GoodsStock> GoodsStockOf(Database& db, const QList<int>& ids)
{
    QHash<int, GoodsStock> out;
    if (ids.isEmpty())
        return out;
    const QString in = IdList(ids);
    // The figures as text: the driver would parse each DECIMAL into a double only to hand back its text.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ttn.id, CAST(%1 AS CHAR), CAST(%2 AS CHAR) FROM ttn %3 WHERE ttn.id IN (%4)")
                              .arg(GoodsRemainingSql(), GoodsReserveSql(), GoodsStockJoins(in), in));
    while (q.next())
        out.insert(q.value(0).toInt(), {AmountValue(q, 1), AmountValue(q, 2)});
    return out;
}

void LockGoods(Database& db, QList<int> ids)
{
    if (ids.isEmpty())
        return;
    // Sorted ascending and without duplicates, so every call takes its row locks in the same
    // order. Two transactions locking overlapping items then cannot each hold a row the other
    // waits for.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QSqlQuery q = db.exec(QStringLiteral("SELECT id FROM ttn WHERE id IN (%1) ORDER BY id FOR UPDATE").arg(IdList(ids)));
    // The rows carry nothing needed; the statement runs for its locks, which are held until the
    // caller's transaction ends.
    while (q.next()) {
    }
}

QString GoodsStatusText(int status)
{
    switch (status) {
    case GoodsInStock:
        return StockText::StatusInStock;
    case GoodsOrdered:
        return StockText::StatusOrdered;
    case GoodsNone:
        return StockText::StatusNone;
    default:
        // Codes without a text, GoodsFixedAsset among them, give an empty string.
        return {};
    }
}

int GoodsWaybillId(Database& db, int goodsId)
{
    // An unknown id gives no value, which toInt turns into 0.
    return db.scalar(QStringLiteral("SELECT idsp FROM ttn WHERE id=?"), {goodsId}).toInt();
}
