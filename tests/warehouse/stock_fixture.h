/*
 * Helpers that write waybills, items, sales, baskets, warehouses and categories straight into the
 * tables, bypassing the code under test. item writes a ttn line and its sklad row under the same
 * id. sell and basket add the movements the stock figures are computed from. Each helper returns
 * the new id where later calls need it.
 */
#pragma once

#include "support/db_fixture.h"

#include <QDate>
#include <QString>

// Waybills, items, sales and baskets written straight into the tables.
class StockTest : public DbTest {
protected:
    int waybill(const QString& number, const QDate& date)
    {
        return int(db().insert(QStringLiteral("INSERT INTO ttnsp (ttn,date,id_klients) VALUES (?,?,1)"), {number, date}));
    }
    // Defaults give one unit at 10.00 with a cost of 5.00 and 20 VAT, in warehouse 1 with no
    // category and status 0.
    struct Item {
        QString name = {};
        QString kolvo = QStringLiteral("1");
        QString cena = QStringLiteral("10.00");
        int warehouse = 1;
        int status = 0;
        QVariant sn = QString();
        QVariant barcode = QVariant();
        QString dopinf = {};
        int category = 0;
        QString stoim = QStringLiteral("5.00");
        QString nds = QStringLiteral("20");
    };
    int item(int waybillId, const Item& i)
    {
        // RoznNadb is always 25; the sklad row reuses the ttn id as its key.
        const int id = int(db().insert(
            QStringLiteral("INSERT INTO ttn (idsp,naim,barcode,sn,kolvo,stoim,nds,RoznNadb,cena) VALUES (?,?,?,?,?,?,?,25,?)"),
            {waybillId, i.name, i.barcode, i.sn, i.kolvo, i.stoim, i.nds, i.cena}));
        db().exec(QStringLiteral("INSERT INTO sklad (id_ttn,id_skladname,id_skladkateg,naim,dopinf,status) "
                                 "VALUES (?,?,?,?,?,?)"),
                  {id, i.warehouse, i.category, i.name, i.dopinf, i.status});
        return id;
    }
    void sell(int goodsId, const QString& kol)
    {
        // Each sale gets the current date and typeprod 1.
        db().exec(QStringLiteral("INSERT INTO prodal (id_ttn,kol,dateprod,typeprod) VALUES (?,?,CURDATE(),1)"), {goodsId, kol});
    }
    void basket(int status, int goodsId, const QString& kolvo)
    {
        // Each call makes its own basket header with the given status, so baskets with different
        // statuses can hold the same item.
        const qint64 b = db().insert(
            QStringLiteral("INSERT INTO korzsp (name,date,status) VALUES ('к',CURDATE(),?)"), {status});
        db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (?,?,'к',?,1)"),
                  {b, goodsId, kolvo});
    }
    int warehouse(const QString& name, bool open)
    {
        const int id = int(db().insert(QStringLiteral("INSERT INTO skladname (naim) VALUES (?)"), {name}));
        // Grants user 1, the id every test session uses, access to the new warehouse.
        if (open)
            db().exec(QStringLiteral("INSERT INTO access_sklad (id_users,id_skladname) VALUES (1,?)"), {id});
        return id;
    }
    int category(const QString& name)
    {
        return int(db().insert(QStringLiteral("INSERT INTO skladkateg (naim) VALUES (?)"), {name}));
    }
};
