#pragma once

#include <QList>
#include <QString>

// The user's manual: one HTML page per window in the program folder's help/.
struct HelpPage {
    QString file;  // name inside help/, e.g. "warehouse_tab.html"
    QString title; // the page's <title>, or its file name when it has none
};

inline const QString HelpIndexPage = QStringLiteral("index.html");

// help/ of the program folder (which ends with '/').
QString HelpFolder(const QString& programFolder);

// Every page of the folder: the contents page first, the others by title.
QList<HelpPage> HelpPages(const QString& helpFolder);

// The page that explains a main-window tab; the contents page for a tab without one.
QString HelpPageOfTab(int tab);
