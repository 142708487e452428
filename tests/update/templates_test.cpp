/*
 * Tests the template refresh, which takes a signed list of names, sizes and hashes from the server
 * and downloads the templates that differ from the local copies into the "shab" folder.
 * TemplatesTest publishes content for every template marked as updated, plus platved.docx, and
 * routes the signed list and each file. The tests cover keeping locally edited copies as backups,
 * skipping unchanged files, refusing forged lists or damaged files, and fetching one template by
 * name.
 */
#include "update_fixture.h"

#include "update/template_set.h"
#include "update/texts.h"

#include <QDir>

namespace {

// The server path of a template is the templates prefix followed by its file name.
QString templateUrl(const QString& name)
{
    return UpdatePath::Templates + name;
}

} // namespace

class TemplatesTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        QDir().mkpath(folder + QStringLiteral("shab"));
        for (const TemplateInfo& t : ProgramTemplates()) {
            // platved.docx is published without being one of the refreshed templates, so
            // FetchesASingleMissingTemplate can fetch it by name.
            if (t.updated || t.name == QStringLiteral("platved.docx"))
                published[t.name] = "published " + t.name.toUtf8();
        }
        publish();
    }
    void publish()
    {
        // signedList walks the QMap in key order, so the list names templates alphabetically.
        server.route(UpdatePath::TemplateList, signedList(published));
        for (auto it = published.begin(); it != published.end(); ++it)
            server.route(templateUrl(it.key()), it.value());
    }
    QByteArray local(const QString& name) const { return readFile(TemplatePath(name)); }
    // True when the template's path appears among the requests recorded by the server.
    bool fetched(const QString& name) const { return server.requestedPaths().contains(templateUrl(name).toUtf8()); }

    QMap<QString, QByteArray> published;
};

TEST_F(TemplatesTest, RefreshesTheSetAndKeepsChangedCopies)
{
    struct Case {
        bool hasSecondInvoice;
        int lastProgress;
    } cases[] = {{false, 11}, {true, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hasSecondInvoice);
        QDir(folder + QStringLiteral("shab")).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("shab"));
        if (c.hasSecondInvoice)
            writeFile(TemplatePath(QStringLiteral("shetfactura_2.docx")), "my own second invoice");
        // dogovor.docx differs from the published copy and must be backed up. schet.docx already
        // matches and must be neither fetched nor backed up.
        writeFile(TemplatePath(QStringLiteral("dogovor.docx")), "contract edited by the shop");
        writeFile(TemplatePath(QStringLiteral("schet.docx")), published.value(QStringLiteral("schet.docx")));
        server.requests.clear();
        ui.log.clear();
        ui.progress.clear();

        ASSERT_TRUE(Updater(settings(), ui).DownloadTemplates());

        for (const TemplateInfo& t : ProgramTemplates()) {
            // Templates outside the refresh set, and the second invoice when it has no local copy,
            // must not be created.
            if (!t.updated || (t.onlyWhenPresent && !c.hasSecondInvoice)) {
                EXPECT_FALSE(exists(TemplatePath(t.name))) << t.name.toStdString();
                continue;
            }
            EXPECT_EQ(local(t.name), published.value(t.name)) << t.name.toStdString();
        }
        EXPECT_FALSE(fetched(QStringLiteral("schet.docx"))); // already current
        EXPECT_EQ(fetched(QStringLiteral("shetfactura_2.docx")), c.hasSecondInvoice);
        EXPECT_EQ(local(QStringLiteral("dogovor.docx.bak")), "contract edited by the shop");
        if (c.hasSecondInvoice) {
            EXPECT_EQ(local(QStringLiteral("shetfactura_2.docx.bak")), "my own second invoice");
        }
        EXPECT_FALSE(exists(TemplatePath(QStringLiteral("schet.docx.bak"))));
        EXPECT_EQ(ui.progress.last(), c.lastProgress);
        EXPECT_EQ(ui.waitDepth, 0);
        EXPECT_EQ(ui.log.first(), QStringLiteral("info: ") + UpdateText::TemplatesWarning);
        EXPECT_EQ(ui.log.last(), QStringLiteral("notify: Torv - загрузка | Шаблоны обновлены"));
    }

    // A second round of edits does not overwrite the first backup.
    writeFile(TemplatePath(QStringLiteral("dogovor.docx")), "edited again");
    ASSERT_TRUE(Updater(settings(), ui).DownloadTemplates());
    EXPECT_EQ(local(QStringLiteral("dogovor.docx.bak")), "contract edited by the shop");
    EXPECT_EQ(local(QStringLiteral("dogovor.docx.2.bak")), "edited again");
}

TEST_F(TemplatesTest, RefusesUnsignedListsAndDamagedFiles)
{
    // A list whose signature does not match: nothing is fetched or written.
    QByteArray forged = signedList(published);
    // Changing the first byte alters the signed body, so the signature no longer matches it.
    forged[0] = 'D'; // the first name in the signed part
    server.route(UpdatePath::TemplateList, forged);
    EXPECT_FALSE(Updater(settings(), ui).DownloadTemplates());
    // Only the list itself was requested; no template is fetched after a failed signature check.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(QDir(folder + QStringLiteral("shab")).isEmpty());
    EXPECT_EQ(ui.log.last(), QStringLiteral("error: ") + UpdateText::TemplatesFailed + UpdateText::ListUnsigned);
    EXPECT_EQ(ui.waitDepth, 0);

    // A template that differs from its listed hash stops the run there; earlier ones stay.
    publish();
    writeFile(TemplatePath(QStringLiteral("schet.docx")), "local invoice");
    QByteArray damaged = published.value(QStringLiteral("schet.docx"));
    // Same size but a different first byte, so only the hash check catches it.
    damaged[0] = 'P';
    server.route(templateUrl(QStringLiteral("schet.docx")), damaged);
    EXPECT_FALSE(Updater(settings(), ui).DownloadTemplates());
    // In key order dogovor.docx comes before schet.docx and is already written. shetfactura.docx
    // comes after and is never reached, and the local schet.docx is not overwritten.
    EXPECT_EQ(local(QStringLiteral("dogovor.docx")), published.value(QStringLiteral("dogovor.docx")));
    EXPECT_EQ(local(QStringLiteral("schet.docx")), "local invoice");
    EXPECT_FALSE(exists(TemplatePath(QStringLiteral("shetfactura.docx"))));
    EXPECT_EQ(ui.log.last(), QStringLiteral("error: ") + UpdateText::TemplatesFailed
                                 + UpdateText::FileDamaged.arg(QStringLiteral("schet.docx")));
}

TEST_F(TemplatesTest, FetchesASingleMissingTemplate)
{
    Updater updater(settings(), ui);
    EXPECT_EQ(updater.DownloadTemplate(QStringLiteral("platved.docx")), QString());
    EXPECT_EQ(local(QStringLiteral("platved.docx")), published.value(QStringLiteral("platved.docx")));
    EXPECT_EQ(updater.DownloadTemplate(QStringLiteral("cena.docx")), UpdateText::NotInList.arg(QStringLiteral("cena.docx")));
    // A name that is not one of the program's templates is refused before any request, so
    // "../torv" cannot reach the program file.
    EXPECT_EQ(updater.DownloadTemplate(QStringLiteral("../torv")), UpdateText::UnknownTemplate.arg(QStringLiteral("../torv")));
    EXPECT_EQ(readFile(ProgramFileName::Current), oldProgram);
    EXPECT_TRUE(ui.log.isEmpty());
}
