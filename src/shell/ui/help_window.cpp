#include "shell/ui/help_window.h"

#include <QTextBrowser>
#include <QVBoxLayout>

ThtmlForm::ThtmlForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Справка"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    view_ = new QTextBrowser(this);
    view_->setOpenExternalLinks(true);
    layout->addWidget(view_);
}

void ThtmlForm::showHtml(const QString& title, const QString& html)
{
    view_->setHtml(QStringLiteral("<h2>%1</h2>%2").arg(title.toHtmlEscaped(), html));
    show();
    raise();
}
