/*
 * Builds the "О программе" dialog: a read-only text above a row with two web buttons and OK. The
 * constructor only lays out the widgets. prepare() stores the update server address without
 * trailing slashes, fills the text and enables the two web buttons only when an address is set.
 * The buttons join fixed paths to that address.
 */
#include "shell/ui/about_window.h"

#include "shell/texts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ShellText::AboutCaption);
    resize(460, 240);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    layout->addWidget(text_);
    // Has no parent; addLayout below hands it to the dialog's layout.
    auto* buttons = new QHBoxLayout;
    whatsNew_ = new QPushButton(ShellText::AboutWhatsNew, this);
    manual_ = new QPushButton(ShellText::AboutManualUpdate, this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Makes Enter press OK.
    ok->setDefault(true);
    buttons->addWidget(whatsNew_);
    buttons->addWidget(manual_);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // With this as the context object, Qt drops the connection when the dialog is destroyed.
    connect(whatsNew_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(updateBase_ + QStringLiteral("/zametki/inform/what-new-torv/")));
    });
    connect(manual_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(updateBase_ + QStringLiteral("/files/soft/my/torv/torv")));
        // Shown after the download address is opened, telling the user where to put the file.
        QMessageBox::information(this, windowTitle(), ShellText::AboutManualUpdateHow);
    });
}

void TAboutForm::prepare(const QString& caption, const QString& updateBase)
{
    updateBase_ = updateBase;
    // The paths joined to the address start with '/', so "server/" becomes "server" and "server//"
    // also becomes "server", avoiding a double slash.
    while (updateBase_.endsWith(u'/'))
        updateBase_.chop(1);
    text_->setPlainText(caption + ShellText::AboutText);
    whatsNew_->setEnabled(!updateBase_.isEmpty());
    manual_->setEnabled(!updateBase_.isEmpty());
}
