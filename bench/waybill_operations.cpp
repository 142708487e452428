/*
 * Two bench operations over waybills: listing the busiest year's register and deleting a freshly
 * built waybill. The list run counts the statements FillWaybillList issues as the difference of
 * the connection's statementCount, and also renders the year statement with its values written in
 * so it can be rerun in the mariadb client. The delete run rebuilds a 50-line waybill with stock
 * and serial rows before each run, then deletes it in an administrator session whose questions are
 * all answered yes.
 */
#include "waybill_operations.h"

#include "db/server_clock.h"
#include "core/session.h"
#include "db/value_helpers.h"
#include "warehouse/waybills.h"

#include <QSqlQuery>
#include <memory>

namespace {

// The statement with its values written in, for the mariadb client.
QString Inlined(const WaybillListStatement& s)
{
    // Walks the text one character at a time, replacing each '?' in order with the next parameter:
    // dates become quoted dashed text, other values their unquoted toString form; the params need
    // at least as many entries as there are '?' characters, including any inside literals.
    QString sql;
    int next = 0;
    for (const QChar c : s.sql) {
        if (c != u'?') {
            sql += c;
            continue;
        }
        const QVariant v = s.params.at(next++);
        sql += v.typeId() == QMetaType::QDate ? SqlQuote(SqlDateDashed(v.toDate())) : v.toString();
    }
    return sql;
}

// Deleting asks first; the benchmark says yes.
class YesInteraction : public SilentInteraction {
public:
    // An accepted answer with empty input: yes to every question DeleteWaybill asks.
    Answer question(const QString&, const std::optional<QString>&, bool) override { return {true, {}}; }
};

Session Administrator()
{
    Session s;
    s.CurrentUserId = 1;
    s.CurrentUserGroup = GroupAdmin;
    s.AdminMode = true;
    return s;
}

} // namespace

BenchOperation WaybillYearOperation()
{
    auto year = std::make_shared<int>(0);
    BenchOperation op;
    op.key = QStringLiteral("waybills_year");
    op.title = QStringLiteral("Список ТТН за год");
    // The year with the most headers, chosen once so every run lists the same register.
    op.prepare = [year](OpContext& c) {
        *year = c.db->scalar(QStringLiteral("SELECT YEAR(date) FROM ttnsp GROUP BY YEAR(date) ORDER BY COUNT(*) DESC LIMIT 1"))
                    .toInt();
    };
    op.run = [year](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        // The same year and 0 go to WaybillYearStatement below, so the comparison SQL is the
        // statement this list ran.
        r.rows = int(FillWaybillList(*c.db, *year, 0).size());
        r.statements = c.db->statementCount() - before;
        r.comparisonSql = Inlined(WaybillYearStatement(*year, 0));
        return r;
    };
    return op;
}

BenchOperation WaybillDeleteOperation()
{
    auto waybill = std::make_shared<int>(0);
    BenchOperation op;
    op.key = QStringLiteral("waybill_delete");
    op.title = QStringLiteral("Удалить накладную (50 строк, без продаж)");
    // Rebuilt before each run because the run deletes it: 50 lines with markup 0, a stock row each
    // in store 1, category 1, and a serial "SN" plus the line id; no sale rows are written,
    // matching the title.
    op.beforeEach = [waybill](OpContext& c) {
        const int supplier = c.db->scalar(QStringLiteral("SELECT id_klients FROM ttnsp ORDER BY id DESC LIMIT 1")).toInt();
        *waybill = int(c.db->insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients) VALUES "
                                                   "(CONCAT('bench-', UUID_SHORT() % 100000000), CURDATE(), ?)"),
                                    {supplier}));
        c.db->exec(QStringLiteral("INSERT INTO ttn (idsp, naim, kolvo, stoim, nds, RoznNadb, cena) "
                                  "SELECT ?, CONCAT('Товар ', seq), 2, 10, 20, 0, 15 FROM seq_1_to_50"),
                   {*waybill});
        c.db->exec(QStringLiteral("INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim) "
                                  "SELECT id, 1, 1, naim FROM ttn WHERE idsp=?"),
                   {*waybill});
        c.db->exec(QStringLiteral("INSERT INTO serial (id_ttn, ser) SELECT id, CONCAT('SN', id) FROM ttn WHERE idsp=?"),
                   {*waybill});
    };
    op.run = [waybill](OpContext& c) {
        OpRun r;
        const quint64 before = c.db->statementCount();
        const Session admin = Administrator();
        ServerClock clock(*c.db);
        YesInteraction ui;
        // A failed delete only records the error; the statement count is still taken.
        if (!DeleteWaybill({*c.db, admin, clock, ui}, *waybill))
            r.error = QStringLiteral("накладная не удалена");
        r.statements = c.db->statementCount() - before;
        return r;
    };
    return op;
}
