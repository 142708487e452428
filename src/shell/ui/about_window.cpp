#include "shell/ui/about_window.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
    resize(460, 240);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    layout->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    whatsNew_ = new QPushButton(QStringLiteral("Что нового ..."), this);
    manual_ = new QPushButton(QStringLiteral("Обновить вручную"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    buttons->addWidget(whatsNew_);
    buttons->addWidget(manual_);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(whatsNew_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(updateBase_ + QStringLiteral("/zametki/inform/what-new-torv/")));
    });
    connect(manual_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(updateBase_ + QStringLiteral("/files/soft/my/torv/torv")));
        QMessageBox::information(this, windowTitle(), QStringLiteral("Скачайте torv и замените им свой в папке Torv"));
    });
}

void TAboutForm::prepare(const QString& caption, const QString& updateBase)
{
    updateBase_ = updateBase;
    while (updateBase_.endsWith(u'/'))
        updateBase_.chop(1);
    text_->setPlainText(caption + QStringLiteral("\nПрограмма для торговли и учёта малого бизнеса: приход товара, склад, "
                                                 "продажи, услуги, банк, касса, зарплата и налоговые книги."));
    whatsNew_->setEnabled(!updateBase_.isEmpty());
    manual_->setEnabled(!updateBase_.isEmpty());
}
