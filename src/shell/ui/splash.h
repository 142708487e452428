#pragma once

#include <QSplashScreen>

// The start-up picture, shown while the windows are made and the database is opened.
class TTorvLoadForm : public QSplashScreen {
    Q_OBJECT
public:
    explicit TTorvLoadForm(const QPixmap& picture) : QSplashScreen(picture) {}
};
