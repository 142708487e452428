#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "О программе".
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    // `caption`: the main window's caption without the user part; `updateBase`: the
    // update server's address (empty: no server, the two web buttons are disabled).
    void prepare(const QString& caption, const QString& updateBase);

private:
    QPlainTextEdit* text_;
    QPushButton* whatsNew_;
    QPushButton* manual_;
    QString updateBase_;
};
