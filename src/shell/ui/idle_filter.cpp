/*
 * Restarts a timer on each key press, mouse press, mouse move or wheel event it filters, and
 * passes every event on unchanged.
 */
#include "shell/ui/idle_filter.h"

#include <QEvent>

IdleFilter::IdleFilter(QObject* parent) : QObject(parent)
{
    last_.start();
}

int IdleFilter::idleSeconds() const
{
    // Adding 500 ms rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
    return int((last_.elapsed() + 500) / 1000);
}

bool IdleFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        last_.restart();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
