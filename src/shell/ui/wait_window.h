#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The wait window: a message, a label and a progress gauge; no frame. Showing it
// disables the main window, hiding it enables the main window again.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(QWidget* mainWindow);

    void begin(const QString& message, int maximum);
    void setProgress(int value);
    void setLabel(const QString& text);
    void end();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QWidget* mainWindow_;
    QLabel* message_;
    QLabel* label_;
    QProgressBar* gauge_;
    int depth_ = 0;
};
