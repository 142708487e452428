/*
 * A help dialog with a contents list beside a QTextBrowser. It either shows a manual folder's
 * pages, with the list mirroring the shown page, or one generated HTML page without the list.
 * folder_ tells the two modes apart. The list's row changes load pages, and page changes select
 * rows; the signal blockers and the same-page test keep the two directions from setting each other
 * off.
 */
#include "shell/ui/help_window.h"

#include "shell/help_pages.h"
#include "shell/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

ThtmlForm::ThtmlForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ShellText::HelpCaption);
    resize(900, 600);
    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    contents_ = new QListWidget(splitter);
    contents_->setObjectName(QStringLiteral("helpContents"));
    view_ = new QTextBrowser(splitter);
    view_->setOpenExternalLinks(true);
    splitter->addWidget(contents_);
    splitter->addWidget(view_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 660});
    layout->addWidget(splitter);
    contents_->hide();
    // Ignores a cleared selection and the generated-page mode. A page is loaded only when it
    // differs from the shown one.
    connect(contents_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || folder_.isEmpty())
            return;
        const QString file = contents_->item(row)->data(Qt::UserRole).toString();
        if (currentPage() != file)
            view_->setSource(QUrl::fromLocalFile(QDir(folder_).filePath(file)));
    });
    // A link followed inside the manual selects its page in the contents.
    connect(view_, &QTextBrowser::sourceChanged, this, &ThtmlForm::markCurrentPage);
    // History moves such as Back also update the selected row in the contents.
    connect(view_, &QTextBrowser::historyChanged, this, &ThtmlForm::markCurrentPage);
}

void ThtmlForm::showHtml(const QString& title, const QString& html)
{
    folder_.clear();
    contents_->hide();
    // Only the title is escaped; html is inserted as given.
    view_->setHtml(QStringLiteral("<h2>%1</h2>%2").arg(title.toHtmlEscaped(), html));
    show();
    raise();
}

bool ThtmlForm::showPage(const QString& helpFolder, const QString& file)
{
    const QString path = QDir(helpFolder).filePath(file);
    // Returns false before anything changes, so a caller can fall back to another page.
    if (!QFileInfo(path).isFile())
        return false;
    fillContents(helpFolder);
    view_->setSource(QUrl::fromLocalFile(path));
    markCurrentPage();
    show();
    raise();
    return true;
}

QString ThtmlForm::currentPage() const
{
    // Gives the file name without its folder; for generated HTML the source is empty, and so is
    // the result.
    return QFileInfo(view_->source().toLocalFile()).fileName();
}

void ThtmlForm::fillContents(const QString& helpFolder)
{
    folder_ = helpFolder;
    // Blocked, so clearing and refilling the list does not load pages through currentRowChanged.
    const QSignalBlocker block(contents_);
    contents_->clear();
    for (const HelpPage& page : HelpPages(helpFolder)) {
        auto* item = new QListWidgetItem(page.title, contents_);
        item->setData(Qt::UserRole, page.file);
    }
    // The list is shown only when the folder lists at least one page.
    contents_->setVisible(contents_->count() > 0);
}

void ThtmlForm::markCurrentPage()
{
    const QString file = currentPage();
    // Blocked, so selecting the row does not load the page again. Without a break, the last row
    // with a matching file name becomes the current one.
    const QSignalBlocker block(contents_);
    for (int i = 0; i < contents_->count(); ++i)
        if (contents_->item(i)->data(Qt::UserRole).toString() == file)
            contents_->setCurrentRow(i);
}
