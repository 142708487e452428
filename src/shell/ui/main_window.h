#pragma once

#include "shell/commands.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QTabWidget;
class QToolBar;

namespace Ui {
class TForm1;
}

// The main window: eleven tabs, menus, tool bars and a four-panel status bar.
// Subsystems fill the tab pages and attach handlers to the commands; a command
// without a handler stays disabled.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QTabWidget* tabs() const { return tabs_; }
    QWidget* tabPage(int tab) const;
    int activeTab() const;

    // Every command by its caption (menus, tool bars and hidden keys).
    QAction* action(const QString& caption) const;
    QAction* action(Command c) const { return action(CommandCaption(c)); }
    QStringList actionCaptions() const;
    void setHandler(const QString& caption, std::function<void()> handler);
    void setHandler(Command c, std::function<void()> handler) { setHandler(CommandCaption(c), std::move(handler)); }
    bool hasHandler(const QString& caption) const { return handlers_.contains(caption); }
    // The handler now set (empty when none), for a window that shares a command with others.
    std::function<void()> handler(const QString& caption) const { return handlers_.value(caption); }
    std::function<void()> handler(Command c) const { return handler(CommandCaption(c)); }

    // Applies the commands and hidden tabs of the active tab for the user.
    void applyTabState(const TabState& state);
    // Commands not governed by the tab state (menu commands that simply need a handler).
    void refreshFreeCommands();

    void setStatusPanel(int panel, const QString& text);
    QString statusPanel(int panel) const;

    // The caption without the user part, and with it.
    void setBaseCaption(const QString& caption);
    void setUserCaption(const QString& userName);
    void clearUserCaption();

signals:
    void tabActivated(int tab);
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void registerCommand(QAction* a);
    void addKeyCommand(const QString& caption, const QKeySequence& key);

    Ui::TForm1* ui_;
    QTabWidget* tabs_ = nullptr;
    QList<QLabel*> panels_;
    QHash<QString, QAction*> actions_;
    QHash<QString, std::function<void()>> handlers_;
    QSet<QString> tabGoverned_;
    QString baseCaption_;
};
