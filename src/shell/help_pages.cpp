/*
 * Lists the HTML manual pages of the help folder, takes each page's title from its head, orders
 * the pages for display, and maps main-window tabs to page file names. HelpPages opens every page
 * through PageTitle. HelpPageOfTab only names a file and does not check that it exists.
 */
#include "shell/help_pages.h"

#include "shell/commands.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

QString HelpFolder(const QString& programFolder)
{
    // Plain concatenation: `programFolder` must already end with '/' for the result to be a folder
    // inside it.
    return programFolder + QStringLiteral("help/");
}

namespace {

QString PageTitle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The title stands in the head; a page is small, but a stray large file must not be read whole.
    const QString head = QString::fromUtf8(file.read(4096));
    // The capture is non-greedy and spans lines, so it takes the first title. simplified() then
    // collapses the line breaks and runs of blanks inside it.
    static const QRegularExpression title(QStringLiteral("<title>\\s*(.*?)\\s*</title>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(head);
    return m.hasMatch() ? m.captured(1).simplified() : QString();
}

} // namespace

QList<HelpPage> HelpPages(const QString& helpFolder)
{
    QList<HelpPage> pages;
    const QDir dir(helpFolder);
    // Files arrive sorted by name. The stable sort below keeps that order for pages whose titles
    // compare equal.
    for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        QString title = PageTitle(dir.filePath(name));
        pages.append({name, title.isEmpty() ? name : title});
    }
    // Titles are compared with Russian collation rules rather than by raw code points.
    QCollator collator{QLocale(QLocale::Russian)};
    std::stable_sort(pages.begin(), pages.end(), [&](const HelpPage& a, const HelpPage& b) {
        // When exactly one of the two is the contents page, that page goes first. Otherwise the
        // titles decide.
        if ((a.file == HelpIndexPage) != (b.file == HelpIndexPage))
            return a.file == HelpIndexPage;
        return collator.compare(a.title, b.title) < 0;
    });
    return pages;
}

QString HelpPageOfTab(int tab)
{
    switch (tab) {
    case TabWaybill:
        return QStringLiteral("waybill_entry.html");
    case TabOptions:
        return QStringLiteral("options.html");
    case TabRetail:
        return QStringLiteral("retail_register.html");
    case TabWarehouse:
        return QStringLiteral("warehouse_tab.html");
    case TabMovement:
        return QStringLiteral("movement.html");
    case TabBasket:
        return QStringLiteral("basket_tab.html");
    case TabNotes:
        return QStringLiteral("notes.html");
    case TabServices:
        return QStringLiteral("services.html");
    case TabCashBook:
        return QStringLiteral("cash_book.html");
    case TabPayroll:
        return QStringLiteral("payroll.html");
    case TabTaxBook:
        return QStringLiteral("tax_books.html");
    default:
        return HelpIndexPage;
    }
}
