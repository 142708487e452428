/*
 * Builds four bench operations around a 500-line waybill: opening it, saving freshly pasted lines,
 * saving loaded lines unchanged, and pasting 500 spreadsheet rows into an empty model. Each
 * operation keeps its waybill id, model or text in shared_ptr state captured by its lambdas, so
 * what prepare or beforeEach builds is what run later uses. prepare creates data once, beforeEach
 * rebuilds what a run uses up, and run wraps only the measured work in Counted, filling the OpRun
 * rows or error.
 */
#include "waybill_entry_operations.h"

#include "core/clock.h"
#include "core/session.h"
#include "db/server_clock.h"
#include "warehouse/waybill_entry.h"

#include <memory>

namespace {

// Used only by PastedText; FullWaybill writes its 500 lines from seq_1_to_500 on its own, so
// changing this alters only the pasted text.
constexpr int Lines = 500;

// The session both save operations pass to SaveWaybillEntry: user 1 in the admin group with admin
// mode on.
Session Administrator()
{
    Session s;
    s.CurrentUserId = 1;
    s.CurrentUserGroup = GroupAdmin;
    s.AdminMode = true;
    return s;
}

// Inserts a header dated today for the supplier of the newest existing header and returns the new
// id; the cost goes in as text, "12000" for the full waybill and "0" for the one the save-new
// operation fills.
int NewWaybill(OpContext& c, const char* cost)
{
    const int supplier = c.db->scalar(QStringLiteral("SELECT id_klients FROM ttnsp ORDER BY id DESC LIMIT 1")).toInt();
    return int(c.db->insert(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients, stoim) VALUES "
                                           "(CONCAT('bench-', UUID_SHORT() % 100000000), CURDATE(), ?, ?)"),
                            {supplier, QString::fromLatin1(cost)}));
}

// A waybill of 500 saved lines (2 × 10,00 at 20 % VAT and 30 % markup: 24,00 each with VAT).
int FullWaybill(OpContext& c)
{
    // 500 lines × 24,00 with VAT = 12000, so the header cost matches its lines.
    const int w = NewWaybill(c, "12000");
    c.db->exec(QStringLiteral("INSERT INTO ttn (idsp, naim, kolvo, stoim, nds, RoznNadb, cena) "
                              "SELECT ?, CONCAT('Товар ', seq), 2, 10, 20, 30, 15 FROM seq_1_to_500"),
               {w});
    // Gives every line a stock row in store 1, category 0, keyed by the line's id and copying its
    // name.
    c.db->exec(QStringLiteral("INSERT INTO sklad (id_ttn, id_skladname, id_skladkateg, naim) "
                              "SELECT id, 1, 0, naim FROM ttn WHERE idsp=?"),
               {w});
    return w;
}

// 500 rows of the twelve cells after the id, as a spreadsheet copies them.
QString PastedText()
{
    // Row i holds name, code 481i, a blank, quantity 2, cost 10,00 with a decimal comma, VAT 20,
    // two blanks, markup 30 and three blanks: eleven tabs, twelve cells, ended by CRLF; for i = 7
    // the code cell is 4817.
    QString text;
    for (int i = 1; i <= Lines; ++i)
        text += QStringLiteral("Товар %1\t481%1\t\t2\t10,00\t20\t\t\t30\t\t\t\r\n").arg(i);
    return text;
}

} // namespace

BenchOperation WaybillEntryOpenOperation()
{
    // Shared so the id that prepare stores is the one run reads.
    auto waybill = std::make_shared<int>(0);
    BenchOperation op;
    op.key = QStringLiteral("waybill_entry_open");
    op.title = QStringLiteral("ТТН (ТН): открыть накладную на 500 строк");
    op.prepare = [waybill](OpContext& c) { *waybill = FullWaybill(c); };
    op.run = [waybill](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            // An unreadable waybill loads an empty list, so rows reports 0 instead of the run
            // failing.
            const std::optional<OpenedWaybill> w = ReadWaybillEntry(*c.db, *waybill);
            WaybillStockValue(*c.db, *waybill);
            WaybillLinesModel model;
            model.load(w ? w->lines : QList<WaybillLine>());
            r.rows = model.lineCount();
        });
    };
    return op;
}

BenchOperation WaybillEntrySaveNewOperation()
{
    auto waybill = std::make_shared<int>(0);
    // A unique_ptr inside a shared_ptr lets beforeEach swap in a new model that run, holding the
    // same shared_ptr, then saves.
    auto model = std::make_shared<std::unique_ptr<WaybillLinesModel>>();
    BenchOperation op;
    op.key = QStringLiteral("waybill_entry_save_new");
    op.title = QStringLiteral("ТТН (ТН): сохранить 500 новых строк");
    // Each timed save gets its own empty header with cost 0 and a model freshly filled with the
    // 500 pasted lines, all outside the timing.
    op.beforeEach = [waybill, model](OpContext& c) {
        *waybill = NewWaybill(c, "0");
        *model = std::make_unique<WaybillLinesModel>();
        (*model)->paste(0, 1, PastedText());
    };
    op.run = [waybill, model](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            const Session admin = Administrator();
            ServerClock clock(*c.db);
            // A failed save only records the error text; Counted still returns the run.
            if (!SaveWaybillEntry({*c.db, admin, clock, c.ui}, *waybill, 1, QStringLiteral("12000"), **model))
                r.error = QStringLiteral("не сохранено");
        });
    };
    return op;
}

BenchOperation WaybillEntrySaveUnchangedOperation()
{
    auto waybill = std::make_shared<int>(0);
    auto model = std::make_shared<std::unique_ptr<WaybillLinesModel>>();
    BenchOperation op;
    op.key = QStringLiteral("waybill_entry_save_unchanged");
    op.title = QStringLiteral("ТТН (ТН): сохранить 500 строк без изменений");
    op.prepare = [waybill](OpContext& c) { *waybill = FullWaybill(c); };
    op.beforeEach = [waybill, model](OpContext& c) {
        *model = std::make_unique<WaybillLinesModel>();
        (*model)->load(ReadWaybillEntry(*c.db, *waybill).value().lines);
    };
    op.run = [waybill, model](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            const Session admin = Administrator();
            ServerClock clock(*c.db);
            if (!SaveWaybillEntry({*c.db, admin, clock, c.ui}, *waybill, 1, QStringLiteral("12000"), **model))
                r.error = QStringLiteral("не сохранено");
        });
    };
    return op;
}

BenchOperation WaybillEntryPasteOperation()
{
    auto text = std::make_shared<QString>();
    auto model = std::make_shared<std::unique_ptr<WaybillLinesModel>>();
    BenchOperation op;
    op.key = QStringLiteral("waybill_entry_paste");
    op.title = QStringLiteral("ТТН (ТН): вставить 500 × 12 ячеек");
    // The text is built once so its construction is not part of the timing.
    op.prepare = [text](OpContext&) { *text = PastedText(); };
    // A new empty model each run, so every paste fills the same 500 rows instead of adding to the
    // last run's.
    op.beforeEach = [model](OpContext&) { *model = std::make_unique<WaybillLinesModel>(); };
    op.run = [text, model](OpContext& c) {
        return Counted(c, [&](OpRun& r) {
            // Pastes from row 0, column 1, the first cell after the id; a non-empty result is
            // reported as cells that are not numbers.
            if (!(*model)->paste(0, 1, *text).isEmpty())
                r.error = QStringLiteral("ячейки не числа");
            r.rows = (*model)->lineCount();
        });
    };
    return op;
}
