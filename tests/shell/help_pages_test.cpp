/*
 * Checks the help pages shipped in the source tree and the contents list that HelpPages builds
 * from page titles. The index page comes first and the others follow in title order. A page
 * without a title is listed under its file name. ThtmlForm shows a page, selects that page's entry
 * in its "helpContents" list, and switches pages when another row is chosen.
 */
#include "shell/commands.h"
#include "shell/help_pages.h"
#include "shell/ui/help_window.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An ASSERT failure here leaves only this helper, so the calling test goes on with a page that was
// not written.
void WritePage(const QString& path, const QByteArray& html)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html);
}

} // namespace

// Every tab's page and the contents page ship with the program, and every page has a title.
TEST(HelpPages, EveryTabLeadsToAShippedPage)
{
    // TORV_SOURCE_DIR is a string literal that joins the path at compile time.
    const QString folder = QStringLiteral(TORV_SOURCE_DIR "/help/");
    for (int tab = 0; tab < MainTabCount; ++tab)
        EXPECT_TRUE(QFile::exists(folder + HelpPageOfTab(tab))) << HelpPageOfTab(tab).toStdString();
    const QList<HelpPage> pages = HelpPages(folder);
    ASSERT_FALSE(pages.isEmpty());
    // The contents always open with the index page.
    EXPECT_EQ(pages.first().file, HelpIndexPage);
    for (const HelpPage& p : pages)
        EXPECT_NE(p.title, p.file) << p.file.toStdString();
}

TEST(HelpPages, ContentsFollowTitlesAndChooseThePage)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    // b.html is written before a.html, so the order on disk cannot produce the expected listing.
    WritePage(folder + "b.html", "<html><head><title>Склад</title></head><body><a href=\"a.html\">x</a></body></html>");
    WritePage(folder + "a.html", "<html><head><title>Заметки</title></head><body>A</body></html>");
    WritePage(folder + "index.html", "<html><head><title>Руководство</title></head><body>I</body></html>");
    WritePage(folder + "c.html", "<html><body>no title</body></html>");

    const QList<HelpPage> pages = HelpPages(folder);
    QStringList order;
    for (const HelpPage& p : pages)
        if (p.file != QStringLiteral("c.html"))
            order << p.title;
        else
            EXPECT_EQ(p.title, p.file); // a page without a title is listed by its name
    // After index.html, "Заметки" comes before "Склад" because З sorts before С, whatever the file
    // names are.
    EXPECT_EQ(order, (QStringList{"Руководство", "Заметки", "Склад"}));

    ThtmlForm help;
    // A page that is not there is refused.
    EXPECT_FALSE(help.showPage(folder, QStringLiteral("missing.html")));
    ASSERT_TRUE(help.showPage(folder, QStringLiteral("b.html")));
    auto* contents = help.findChild<QListWidget*>(QStringLiteral("helpContents"));
    ASSERT_NE(contents, nullptr);
    ASSERT_NE(contents->currentItem(), nullptr);
    EXPECT_EQ(contents->currentItem()->text(), QStringLiteral("Склад"));
    // Row 0 is the index page, so choosing it switches the form to index.html.
    contents->setCurrentRow(0);
    EXPECT_EQ(help.currentPage(), QStringLiteral("index.html"));
}
