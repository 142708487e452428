/*
 * Adds the warehouse benchmarks. Search and status-bar totals run for two filters on warehouse 1:
 * goods in stock in the current year, and every status over all years. There is also a lookup by
 * barcode and by id, and a bulk move of up to 10000 goods to a new warehouse. Search and totals
 * runs also set comparisonSql, an equivalent query with its values written in, which the mariadb
 * client can run as a reference. The move operation returns the goods to warehouse 1 before each
 * run, so every timed run moves the same set.
 */
#include "warehouse_operations.h"

#include "db/value_helpers.h"
#include "warehouse/stock_moves.h"
#include "warehouse/ui/warehouse_model.h"
#include "warehouse/warehouse_search.h"

#include <QDate>
#include <QSqlQuery>
#include <memory>

namespace {

// The statement with its values written in, for the mariadb client.
QString Inlined(const QString& sql, const QVariantList& params)
{
    // Each '?' is replaced in turn by the next parameter. Dates are quoted in dashed form, strings
    // are quoted, and other values are written as toString() gives them. For example "a=? AND b=?"
    // with {5, "x"} becomes "a=5 AND b=" followed by the quoted x.
    QString out;
    int next = 0;
    for (const QChar c : sql) {
        if (c != u'?') {
            out += c;
            continue;
        }
        const QVariant v = params.value(next++);
        out += v.typeId() == QMetaType::QDate ? SqlQuote(SqlDateDashed(v.toDate()))
               : v.typeId() == QMetaType::QString ? SqlQuote(v.toString())
                                                  : v.toString();
    }
    return out;
}

// The first rows as the tab shows them: the waybill pick list and the first page.
BenchOperation SearchOperation(const QString& key, const QString& title, std::function<WarehouseFilter()> make)
{
    BenchOperation op;
    op.key = key;
    op.title = title;
    op.run = [make](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        const WarehouseFilter f = make();
        // Counts the rows of the first page only, which is at most FirstPageSize.
        r.rows = int(WarehouseFirstPage(*c.db, f, WarehouseListModel::FirstPageSize).rows.size());
        r.statements = c.db->statementCount() - before;
        // The comparison query is built after the statement count is taken, so it does not enter
        // the measurement.
        const WarehouseSql s = BuildWarehouseSearch(f);
        // The column list, the search's FROM/WHERE, its ORDER BY and the first page's LIMIT, with
        // the search's parameters written in.
        r.comparisonSql = Inlined(QStringLiteral("SELECT sklad.id_ttn, ttn.kolvo, ttn.cena, ttnsp.ttn, sklad.naim, ttn.sn, "
                                                 "sklad.status, sklad.dopinf, ttnsp.date")
                                      + s.fromWhere + WarehouseOrderBy(f)
                                      + QStringLiteral(" LIMIT %1").arg(WarehouseListModel::FirstPageSize),
                                  s.params);
        return r;
    };
    return op;
}

// The status-bar totals of the same search; the reference is the same aggregate with
// the server's ROUND instead of halves to even.
BenchOperation TotalsOperation(const QString& key, const QString& title, std::function<WarehouseFilter()> make)
{
    BenchOperation op;
    op.key = key;
    op.title = title;
    op.run = [make](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        const WarehouseFilter f = make();
        // The run reports 1 row when the totals count at least one item, and 0 otherwise.
        r.rows = WarehouseSearchTotals(*c.db, f).count > 0 ? 1 : 0;
        r.statements = c.db->statementCount() - before;
        QVariantList params;
        const QString sql = WarehouseTotalsSql(f, params, false);
        // The reference uses the same totals SQL with its parameters written in.
        r.comparisonSql = Inlined(sql, params);
        return r;
    };
    return op;
}

} // namespace

void AddWarehouseOperations(std::vector<BenchOperation>& ops)
{
    // The year is read from the clock each time the filter is made, which happens inside every
    // run.
    const auto inStock = [] {
        WarehouseFilter f;
        f.warehouseId = 1;
        f.status = 0;
        f.year = QDate::currentDate().year();
        return f;
    };
    const auto all = [] {
        WarehouseFilter f;
        f.warehouseId = 1;
        f.status = -1;
        f.year = QDate::currentDate().year();
        f.allYears = true;
        return f;
    };
    ops.push_back(SearchOperation(QStringLiteral("warehouse_search"), QStringLiteral("Склад: поиск товара (в наличии)"), inStock));
    ops.push_back(TotalsOperation(QStringLiteral("warehouse_search_totals"),
                                  QStringLiteral("Склад: итоги поиска (в наличии)"), inStock));
    ops.push_back(SearchOperation(QStringLiteral("warehouse_all"), QStringLiteral("Склад: все товары, все годы"), all));
    ops.push_back(TotalsOperation(QStringLiteral("warehouse_all_totals"), QStringLiteral("Склад: итоги, все товары, все годы"), all));
    {
        auto codes = std::make_shared<QPair<QString, QString>>();
        BenchOperation op;
        op.key = QStringLiteral("warehouse_code");
        op.title = QStringLiteral("Склад: КОД (штрихкод и код товара)");
        op.prepare = [codes](OpContext& c) {
            // Uses the newest goods item that has a barcode. Without one, it uses a fixed barcode
            // string and the highest goods id.
            QSqlQuery q = c.db->exec(QStringLiteral("SELECT barcode, id FROM ttn WHERE barcode<>'' ORDER BY id DESC LIMIT 1"));
            if (q.next())
                *codes = {q.value(0).toString(), q.value(1).toString()};
            else
                *codes = {QStringLiteral("0000000000000"),
                          c.db->scalar(QStringLiteral("SELECT MAX(id) FROM ttn")).toString()};
        };
        op.run = [codes](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            const CodeSearchResult byBarcode = WarehouseCodeSearch(*c.db, codes->first, 1);
            const CodeSearchResult byId = WarehouseCodeSearch(*c.db, codes->second, 1);
            r.statements = c.db->statementCount() - before;
            // Only the lookup by id decides failure, and a refused lookup does not count as one.
            // The barcode result is ignored.
            if (byId.ids.isEmpty() && !byId.refused)
                r.error = QStringLiteral("товар не найден");
            (void)byBarcode;
            return r;
        };
        ops.push_back(op);
    }
    {
        auto ids = std::make_shared<QList<int>>();
        auto target = std::make_shared<int>(0);
        BenchOperation op;
        op.key = QStringLiteral("warehouse_move");
        op.title = QStringLiteral("Склад: 10 000 товаров на другой склад и в одну группу");
        // Takes up to 10000 of the newest goods on warehouse 1. Each prepare also inserts a new
        // warehouse row to serve as the target.
        op.prepare = [ids, target](OpContext& c) {
            ids->clear();
            QSqlQuery q = c.db->exec(QStringLiteral("SELECT id_ttn FROM sklad WHERE id_skladname=1 ORDER BY id_ttn DESC LIMIT 10000"));
            while (q.next())
                ids->append(q.value(0).toInt());
            *target = int(c.db->insert(QStringLiteral("INSERT INTO skladname (naim) VALUES ('Бенчмарк')")));
        };
        // Puts the goods back on warehouse 1 before each run, so the timed move always starts from
        // the same place.
        op.beforeEach = [ids](OpContext& c) { MoveGoodsToWarehouse(*c.db, *ids, 1); };
        op.run = [ids, target](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            MoveGoodsToWarehouse(*c.db, *ids, *target);
            // Both the move and the category change fall inside the counted statements, and the
            // run reports the number of goods moved.
            AssignGoodsCategory(*c.db, *ids, 0);
            r.statements = c.db->statementCount() - before;
            r.rows = int(ids->size());
            return r;
        };
        ops.push_back(op);
    }
}
