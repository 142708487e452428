#pragma once

#include <QElapsedTimer>
#include <QObject>

// Watches every keyboard and mouse event of the application to answer how long
// the person has not touched it.
class IdleFilter : public QObject {
    Q_OBJECT
public:
    explicit IdleFilter(QObject* parent = nullptr);
    // Whole seconds since the last input, rounded to the nearest second.
    int idleSeconds() const;
    void touch() { last_.restart(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer last_;
};
