/*
 * Builds the two basket benchmark operations. Each one keeps its chosen input in a shared_ptr that
 * both lambdas capture, so the untimed prepare can pick a year or a basket and every timed run
 * reads it. A run reads the database's statement counter before and after the call being measured
 * and stores the difference. It also records one comparison query with its values written in,
 * which the measuring side can time alone.
 */
#include "basket_operations.h"

#include "db/value_helpers.h"
#include "sales/basket.h"
#include "sales/basket_register.h"

#include <QSqlQuery>
#include <memory>

namespace {

// The statement with its values written in, for the mariadb client.
QString Inlined(const BasketRegisterStatement& s)
{
    QString sql;
    int next = 0;
    // Each '?' takes the next value from s.params, in order. For example, "year=?" with the value
    // 2023 becomes "year=" followed by SqlQuote of "2023".
    for (const QChar c : s.sql) {
        if (c != u'?') {
            sql += c;
            continue;
        }
        const QVariant v = s.params.at(next++);
        // Dates go through SqlDateDashed before quoting. Every other value is quoted as its
        // toString text.
        sql += v.typeId() == QMetaType::QDate ? SqlQuote(SqlDateDashed(v.toDate())) : SqlQuote(v.toString());
    }
    return sql;
}

} // namespace

BenchOperation BasketYearOperation()
{
    // The year is 0 until prepare sets it. Run reads it through this shared pointer.
    auto year = std::make_shared<int>(0);
    BenchOperation op;
    op.key = QStringLiteral("baskets_year");
    op.title = QStringLiteral("Корзины (счета) за год");
    // Picks the year that holds the most korzsp rows.
    op.prepare = [year](OpContext& c) {
        *year = c.db->scalar(QStringLiteral("SELECT YEAR(date) FROM korzsp GROUP BY YEAR(date) ORDER BY COUNT(*) DESC LIMIT 1"))
                    .toInt();
    };
    op.run = [year](OpContext& c) {
        OpRun r;
        BasketRegisterFilter f;
        f.year = *year;
        const quint64 before = c.db->statementCount();
        const QList<BasketRegisterRow> rows = RegisterList(*c.db, f);
        (void)BasketDebts(rows);
        r.rows = int(rows.size());
        r.statements = c.db->statementCount() - before;
        r.comparisonSql = Inlined(RegisterListStatement(f));
        return r;
    };
    return op;
}

BenchOperation BasketOpenOperation()
{
    auto basket = std::make_shared<int>(0);
    BenchOperation op;
    op.key = QStringLiteral("basket_open");
    op.title = QStringLiteral("Открыть корзину (2 000 строк)");
    op.prepare = [basket](OpContext& c) {
        *basket = c.db->scalar(QStringLiteral("SELECT id FROM korzsp WHERE name='bench-2000' LIMIT 1")).toInt();
        // A basket named 'bench-2000' left by an earlier prepare is reused, so repeated prepares
        // do not add baskets.
        if (*basket != 0)
            return;
        *basket = int(c.db->insert(QStringLiteral("INSERT INTO korzsp (name, date, status, id_users, snds) "
                                                  "VALUES ('bench-2000', CURDATE(), 0, 1, 1)")));
        // Fills the new basket from the 2000 newest ttn rows, or from fewer when ttn is smaller.
        c.db->exec(QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, serial, ed_izm, kolvo, cena, nds, garant) "
                                  "SELECT ?, id, naim, '', 'шт.', 1, cena, nds, '' FROM ttn ORDER BY id DESC LIMIT 2000"),
                   {*basket});
    };
    op.run = [basket](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        const std::optional<BasketDraft> d = ReadStoredBasket(*c.db, *basket, Amount::fromInt(20));
        // An empty optional counts as zero rows.
        r.rows = d ? int(d->rows.size()) : 0;
        r.statements = c.db->statementCount() - before;
        r.comparisonSql = QStringLiteral("SELECT id_ttn, naim, serial, ed_izm, kolvo, cena, nds, garant FROM korzina "
                                         "WHERE id_korzsp=%1 ORDER BY naim, id")
                              .arg(*basket);
        return r;
    };
    return op;
}
