#include "document_operations.h"

#include "core/clock.h"
#include "core/session.h"
#include "documents/documents.h"
#include "update/template_set.h"

#include <QDir>
#include <QFile>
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
            QDir().mkpath(c.programFolder + QStringLiteral("shab"));
            for (const TemplateInfo& t : ProgramTemplates()) {
                const QString to = c.programFolder + TemplatePath(t.name);
                QFile::remove(to);
                QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/") + TemplatePath(t.name), to);
            }
            *basket = int(c.db->insert(QStringLiteral("INSERT INTO korzsp (name, date, status, snds, id_klients, stoim) "
                                                      "VALUES ('bench', CURDATE(), 2, 1, 1, 0)")));
            for (int chunk = 0; chunk < 20; ++chunk) {
                QString sql = QStringLiteral("INSERT INTO korzina (id_korzsp, id_ttn, naim, kolvo, cena, nds) VALUES ");
                QVariantList params;
                for (int i = 0; i < 100; ++i) {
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
    return ops;
}
