#pragma once

#include <QDialog>

class QTextBrowser;

// "Справка": the program's own help pages.
class ThtmlForm : public QDialog {
    Q_OBJECT
public:
    explicit ThtmlForm(QWidget* parent = nullptr);
    void showHtml(const QString& title, const QString& html);

private:
    QTextBrowser* view_;
};
