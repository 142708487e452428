/*
 * Shared fixture for the sales tests, built on BasketTest. Qty turns quantity literals into Amount
 * values. basketWith writes a basket and its lines straight into korzsp and korzina, bypassing the
 * sale code, so tests can set up reserves and issued baskets. remaining and stockStatus read back
 * what a sale changed. snapshot dumps every row of the tables a sale writes, so an all-or-nothing
 * failure can be proved by comparing two snapshots.
 */
#pragma once

#include "basket_fixture.h"
#include "counterparties/discount_cards.h"
#include "sales/sale.h"
#include "sales/texts.h"
#include "warehouse/goods.h"

#include <QSqlRecord>
#include <QStringList>

inline Amount Qty(const char* text)
{
    // value() throws std::bad_optional_access on text that does not parse, so a mistyped literal
    // stops the test instead of becoming zero.
    return Amount::parse(QString::fromUtf8(text)).value();
}

// Baskets, goods and sale records; helpers to read what the sale left behind.
class SaleTest : public BasketTest {
protected:
    // A basket of `status` owned by `owner` holding the given lines ({goods id, quantity}).
    int basketWith(int status, int owner, const QList<std::pair<int, const char*>>& lines, const QDate& date = {})
    {
        // An invalid date falls back to the fixture's today. Every line gets the same name and
        // price 12, so only the goods id and quantity vary between tests.
        const int b = int(db().insert(QStringLiteral("INSERT INTO korzsp (name,date,status,id_users) VALUES ('к',?,?,?)"),
                                      {date.isValid() ? date : today, status, owner}));
        for (const auto& [g, q] : lines)
            db().exec(QStringLiteral("INSERT INTO korzina (id_korzsp,id_ttn,naim,kolvo,cena) VALUES (?,?,'т',?,12)"),
                      {b, g, QString::fromLatin1(q)});
        return b;
    }
    Amount remaining(int g)
    {
        // Remaining stock is the quantity received in ttn minus every kol sold from prodal for
        // that goods id. IFNULL makes an unsold goods report its full quantity, for example 5 - 0
        // = 5.
        return AmountValue(db().scalar(
            QStringLiteral("SELECT ttn.kolvo-IFNULL((SELECT SUM(kol) FROM prodal WHERE id_ttn=ttn.id),0) FROM ttn WHERE id=?"),
            {g}));
    }
    int stockStatus(int g) { return db().scalar(QStringLiteral("SELECT status FROM sklad WHERE id_ttn=?"), {g}).toInt(); }
    // The rows of the tables a sale writes, as text, to compare before and after.
    QStringList snapshot()
    {
        QStringList out;
        for (const char* sql : {"SELECT id,id_ttn,id_users,id_korzsp,kol,dateprod,typeprod FROM prodal ORDER BY id",
                                "SELECT id_ttn,status FROM sklad ORDER BY id_ttn",
                                "SELECT id,status,dateoplati FROM korzsp ORDER BY id",
                                "SELECT id,id_korzsp,summa FROM korzina_pay ORDER BY id",
                                "SELECT id,id_ttn,ser,status FROM serial ORDER BY id",
                                "SELECT id,date,id_card,summ,skidka FROM client_shops ORDER BY id"}) {
            QSqlQuery q = db().exec(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                // section(' ', -4, -4) takes the fourth word from the end, which in every query
                // above is the table name before "ORDER BY column". Each row therefore reads like
                // "prodal: 1|…" and stays tied to its table.
                out << QString::fromLatin1(sql).section(' ', -4, -4) + QStringLiteral(": ") + cells.join('|');
            }
        }
        return out;
    }
};
