/*
 * Builds the SQL for a waybill's returns so that every reader values them alike. One line-value
 * aggregate is embedded either in a correlated scalar over an outer ttnsp row or in a grouped
 * derived table, and a reader returns the figure for a single waybill.
 */
#include "warehouse/waybill_returns.h"

#include "db/connection.h"

QString WaybillReturnLineValue()
{
    // Each basket row's cena · kolvo is cast to two decimals before the VAT factor is applied.
    return QStringLiteral("ROUND(SUM(CAST((korzina.cena*korzina.kolvo) AS DECIMAL(10,2))*(korzina.nds/100+1)),2)");
}

QString WaybillReturnsExpression()
{
    // The inner select values one ttn line of the waybill; the outer SUM adds those per-line
    // figures and IFNULL turns no rows into 0.
    return QStringLiteral("IFNULL((SELECT SUM((SELECT ") + WaybillReturnLineValue()
        + QStringLiteral(" FROM korzina, korzsp WHERE korzsp.id=korzina.id_korzsp AND korzina.id_ttn=ttn.id "
                         "AND korzsp.id_klients=ttnsp.id_klients)) FROM ttn WHERE idsp=ttnsp.id),0)");
}

QString WaybillReturnsGrouped(const QString& ttnspCondition)
{
    // Joined in the order written: from the few waybills of the condition to their lines and
    // baskets, never from the whole basket table.
    return QStringLiteral("(SELECT r.idsp, SUM(r.v) AS vozvrat FROM (SELECT STRAIGHT_JOIN ttn.idsp, ") + WaybillReturnLineValue()
        + QStringLiteral(" AS v FROM ttnsp JOIN ttn ON ttn.idsp=ttnsp.id JOIN korzina ON korzina.id_ttn=ttn.id "
                         "JOIN korzsp ON korzsp.id=korzina.id_korzsp AND korzsp.id_klients=ttnsp.id_klients WHERE ")
        + ttnspCondition + QStringLiteral(" GROUP BY ttn.id, ttn.idsp) r GROUP BY r.idsp)");
}

Amount WaybillReturns(Database& db, int waybillId)
{
    return AmountValue(
        db.scalar(QStringLiteral("SELECT ") + WaybillReturnsExpression() + QStringLiteral(" FROM ttnsp WHERE id=?"),
                  {waybillId}));
}
