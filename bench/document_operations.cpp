/*
 * Builds the document benchmark operations. Each block has its own shared state, filled by an
 * untimed prepare that copies templates and inserts or reads rows, and a run that produces one
 * file. Runs that go through a DocumentContext build an admin-group session and a server clock
 * first and delete the file they create. The other runs write into a QTemporaryDir, which is
 * removed when the run returns.
 */
#include "document_operations.h"

#include "core/clock.h"
#include "core/session.h"
#include "db/server_clock.h"
#include "documents/documents.h"
#include "documents/einvoice_export.h"
#include "sales/basket.h"
#include "documents/export_list.h"
#include "documents/reconciliation.h"
#include "update/template_set.h"
#include "sales/price_tags.h"
#include "warehouse/warehouse_search.h"
#include "db/value_helpers.h"

#include <QImage>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

std::vector<BenchOperation> DocumentOperations()
{
    std::vector<BenchOperation> ops;
    {
        auto basket = std::make_shared<int>(0);
        BenchOperation op;
        op.key = QStringLiteral("invoice_docx");
        op.title = QStringLiteral("Счёт-фактура .docx на корзину из 2000 строк (до закрытого файла)");
        op.prepare = [basket](OpContext& c) {
            // Templates are copied from the source tree into the program folder's shab directory.
            // The old copy is removed first because QFile::copy does not overwrite an existing
            // file.
            QDir().mkpath(c.programFolder + QStringLiteral("shab"));
            for (const TemplateInfo& t : ProgramTemplates()) {
                const QString to = c.programFolder + TemplatePath(t.name);
                QFile::remove(to);
                QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/") + TemplatePath(t.name), to);
            }
            *basket = int(c.db->insert(QStringLiteral("INSERT INTO korzsp (name, date, status, snds, id_klients, stoim) "
                                                      "VALUES ('bench', CURDATE(), 2, 1, 1, 0)")));
            // 20 multi-row INSERTs of 100 rows give 2000 lines, with three bound values per row.
            // The number n runs from 1 to 2000 and serves both as id_ttn and in the name, and
            // every name contains characters that XML must escape.
            for (int chunk = 0; chunk < 20; ++chunk) {
                QString sql = QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena, nds) VALUES ");
                QVariantList params;
                for (int i = 0; i < 100; ++i) {
                    // Only the first tuple goes without a leading comma.
                    sql += i ? QStringLiteral(",(?,?,?,2,12.34,20)") : QStringLiteral("(?,?,?,2,12.34,20)");
                    const int n = chunk * 100 + i + 1;
                    params << *basket << n << QStringLiteral("Товар № %1 «проверка» & <xml>").arg(n);
                }
                c.db->execute(sql, params);
            }
        };
        op.run = [basket](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            {
                Session session;
                session.CurrentUserId = 1;
                session.CurrentUserGroup = GroupAdmin;
                session.AdminMode = true;
                session.ProgramFolder = c.programFolder;
                ServerClock clock(*c.db);
                DocumentContext ctx{*c.db, c.ui, clock, session, c.programFolder, true, false};
                // An empty path means no document was made. A made file is deleted so that runs do
                // not pile files up.
                const QString file = PrintBasketInvoice(ctx, LoadBasketDoc(*c.db, *basket), QStringLiteral("shetfactura.docx"));
                if (file.isEmpty())
                    r.error = QStringLiteral("документ не создан");
                else
                    QFile::remove(file);
            }
            r.statements = c.db->statementCount() - before;
            return r;
        };
        ops.push_back(op);
    }
    {
        auto basket = std::make_shared<int>(0);
        BenchOperation op;
        op.key = QStringLiteral("einvoice_basket");
        op.title = QStringLiteral("ЭСчФ: выгрузка корзины из 1 000 строк");
        op.prepare = [basket](OpContext& c) {
            // The export refuses UNPs that are not nine digits.
            c.db->execute(QStringLiteral("UPDATE klients SET unn=190000001 WHERE id=1 AND unn NOT BETWEEN 100000000 AND 999999999"));
            // Prefers another client that already has a nine-digit unn. When there is none, a
            // 'bench' client is inserted.
            int client = c.db->scalar(QStringLiteral("SELECT id FROM klients WHERE id<>1 AND unn BETWEEN 100000000 AND 999999999 "
                                                     "ORDER BY id LIMIT 1")).toInt();
            if (client == 0)
                client = int(c.db->insert(QStringLiteral("INSERT INTO klients (type_client, fio, organization, unn, adres) "
                                                         "VALUES (2, 'bench', 'ООО «Бенч» & Co', 290000002, 'г. Минск')")));
            *basket = int(c.db->insert(QStringLiteral("INSERT INTO korzsp (name, date, status, snds, id_klients, stoim, ttn, "
                                                      "datettn) VALUES ('bench', CURDATE(), 2, 1, ?, 0, 'АБ-1234567', CURDATE())"),
                                       {client}));
            // 10 chunks of 100 rows give 1000 lines.
            for (int chunk = 0; chunk < 10; ++chunk) {
                QString sql = QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena, nds) VALUES ");
                QVariantList params;
                for (int i = 0; i < 100; ++i) {
                    sql += i ? QStringLiteral(",(?,?,?,3,8.32,20)") : QStringLiteral("(?,?,?,3,8.32,20)");
                    const int n = chunk * 100 + i + 1;
                    params << *basket << n << QStringLiteral("Товар № %1 «проверка» & <xml>").arg(n);
                }
                c.db->execute(sql, params);
            }
            // The stored total as the basket tab saves it.
            std::optional<BasketDraft> d = ReadStoredBasket(*c.db, *basket, Amount::fromInt(20));
            // Stores the recalculated total as text with two decimals.
            c.db->execute(QStringLiteral("UPDATE korzsp SET stoim=? WHERE id=?"), {d->recalc().total.toPlainText(2), *basket});
        };
        op.run = [basket](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            QTemporaryDir dir;
            // A refusal text becomes the run's error. Otherwise the text returned by SaveEInvoice
            // is stored as the error.
            const EInvoiceLoad load = LoadBasketInvoice(*c.db, *basket, Amount::fromInt(20), false, QStringLiteral("401951"),
                                                        ServerClock(*c.db).today());
            if (!load.invoice)
                r.error = load.refusal;
            else
                r.error = SaveEInvoice(*load.invoice, dir.filePath(QStringLiteral("invoice.xml")));
            r.statements = c.db->statementCount() - before;
            return r;
        };
        ops.push_back(op);
    }
    {
        // 100,000 typed goods lines, read untimed; the timed part writes the closed file.
        auto rows = std::make_shared<QList<ExportRow>>();
        BenchOperation op;
        op.key = QStringLiteral("xlsx_export");
        op.title = QStringLiteral("Выгрузка в Excel: 100 000 строк товара, потоково (до закрытого файла)");
        op.prepare = [rows](OpContext& c) {
            rows->clear();
            // The 100000 lowest-id goods are converted to ExportRow through decimal text, before
            // any run.
            QSqlQuery q = c.db->exec(QStringLiteral("SELECT id, naim, kolvo, stoim FROM ttn ORDER BY id LIMIT 100000"));
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            while (q.next())
                rows->append(ExportRow{q.value(0).toLongLong(), q.value(1).toString(), Amount::fromDecimalText(q.value(2).toString()),
                                       Amount::fromDecimalText(q.value(3).toString())});
            // A smaller database repeats its lines up to the full count.
            for (qsizetype i = 0; !rows->isEmpty() && rows->size() < 100000; ++i)
                rows->append(rows->at(i));
        };
        // This run uses no database, so no statement count is recorded.
        op.run = [rows](OpContext&) {
            OpRun r;
            QTemporaryDir dir;
            WriteExportSheet(ExportSpecs::PriceList(), *rows, dir.filePath(QStringLiteral("price.xlsx")));
            r.rows = int(rows->size());
            return r;
        };
        ops.push_back(op);
    }
    {
        auto client = std::make_shared<int>(0);
        BenchOperation op;
        op.key = QStringLiteral("akt_short");
        op.title = QStringLiteral("Краткий акт сверки: контрагент с наибольшим числом документов");
        // Picks the client with the most rows across the five document tables. UNION ALL keeps
        // every row, so each document counts once.
        op.prepare = [client](OpContext& c) {
            *client = c.db->scalar(QStringLiteral(
                "SELECT id_klients FROM (SELECT id_klients FROM vipiski UNION ALL SELECT id_klients FROM ttnsp "
                "UNION ALL SELECT id_klients FROM korzsp UNION ALL SELECT id_klients FROM rashodi "
                "UNION ALL SELECT id_klients FROM zakazi) d GROUP BY id_klients ORDER BY COUNT(*) DESC LIMIT 1")).toInt();
        };
        op.run = [client](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            QTemporaryDir dir;
            // The 2000 to 2100 range takes in every dated document.
            const ReconciliationData data = LoadReconciliation(*c.db, *client, QDate(2000, 1, 1), QDate(2100, 1, 1));
            WriteShortAct(data, dir.filePath(QStringLiteral("act.xlsx")));
            r.rows = int(data.lines.size());
            r.statements = c.db->statementCount() - before;
            return r;
        };
        ops.push_back(op);
    }
    {
        // The 5 000 newest goods as the warehouse list holds them, read untimed; the timed
        // part reads their full names (country of import), plans the bands and writes the
        // sheet with every option on (the picture in each tag). The office suite is not started.
        auto rows = std::make_shared<QList<PriceTagRow>>();
        auto options = std::make_shared<PriceTagOptions>();
        BenchOperation op;
        op.key = QStringLiteral("price_tags");
        op.title = QStringLiteral("Ценники: 5 000 ценников со склада (наименования, раскладка, .docx записан, не открыт)");
        op.prepare = [rows, options](OpContext& c) {
            QDir().mkpath(c.programFolder + QStringLiteral("shab"));
            QDir().mkpath(c.programFolder + QStringLiteral("data"));
            // Only cena.docx is copied for this operation.
            const QString to = c.programFolder + TemplatePath(QStringLiteral("cena.docx"));
            QFile::remove(to);
            QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/") + TemplatePath(QStringLiteral("cena.docx")), to);
            // A 120×40 dark blue BMP is saved as the picture file that the picture option points
            // at.
            QImage picture(120, 40, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            picture.save(c.programFolder + QStringLiteral("data/image1.bmp"), "BMP");
            QList<TSkladTable> found;
            // The 5000 newest goods, each joined to its ttnsp header for its number and date.
            QSqlQuery q = c.db->exec(QStringLiteral("SELECT ttn.id, ttn.naim, ttn.kolvo, ttn.cena, ttnsp.ttn, ttnsp.date "
                                                    "FROM ttn JOIN ttnsp ON ttnsp.id = ttn.idsp ORDER BY ttn.id DESC LIMIT 5000"));
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            while (q.next()) {
                TSkladTable t;
                t.id = q.value(0).toInt();
                t.naim = q.value(1).toString();
                t.ost = Amount::fromDecimalText(q.value(2).toString());
                t.cena = Amount::fromDecimalText(q.value(3).toString());
                t.ttn = q.value(4).toString();
                t.date = q.value(5).toDate();
                found << t;
            }
            // A smaller database repeats its goods up to the full count.
            for (qsizetype i = 0; !found.isEmpty() && found.size() < 5000; ++i)
                found.append(found.at(i));
            *rows = PriceTagRowsFromWarehouse(found);
            options->shopName = QStringLiteral("Магазин");
            // Every option is switched on.
            options->quotes = options->text = options->picture = options->twoPrices = options->country = options->rouble = true;
            options->pictureFile = c.programFolder + QStringLiteral("data/image1.bmp");
        };
        op.run = [rows, options](OpContext& c) {
            OpRun r;
            const quint64 before = c.db->statementCount();
            {
                // This session sets no AdminMode, unlike the invoice one.
                Session session;
                session.CurrentUserId = 1;
                session.CurrentUserGroup = GroupAdmin;
                session.ProgramFolder = c.programFolder;
                ServerClock clock(*c.db);
                DocumentContext ctx{*c.db, c.ui, clock, session, c.programFolder, true, false};
                const QString file = PriceTagsFromList(ctx, *rows, *options);
                if (file.isEmpty())
                    r.error = QStringLiteral("документ не создан");
                else
                    QFile::remove(file);
            }
            r.rows = int(rows->size());
            r.statements = c.db->statementCount() - before;
            return r;
        };
        ops.push_back(op);
    }
    return ops;
}
