/*
 * Main window that keys every command by its caption text. Each action from the form, and each
 * extra key shortcut, looks up its handler by caption when triggered, so handlers can be attached
 * or replaced later. Commands from AllTabCommands are enabled by applyTabState only when the tab
 * state allows them and a handler exists; every other command is enabled exactly when it has a
 * handler. The constructor also builds four status-bar labels and relays tab changes as
 * tabActivated.
 */
#include "shell/ui/main_window.h"

#include "shell/texts.h"
#include "ui_main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui_(new Ui::TForm1)
{
    // Tabs, menus, tool bars and their commands come from the form; handlers find a command by its caption.
    ui_->setupUi(this);
    tabs_ = ui_->tabs;
    for (QAction* a : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        registerCommand(a);
    for (const Command c : AllTabCommands())
        tabGoverned_.insert(CommandCaption(c));
    // Keys without a menu item.
    addKeyCommand(QStringLiteral("F1"), QKeySequence(Qt::Key_F1));
    addKeyCommand(QStringLiteral("F4"), QKeySequence(Qt::Key_F4));
    addKeyCommand(QStringLiteral("F5"), QKeySequence(Qt::Key_F5));
    addKeyCommand(QStringLiteral("F6"), QKeySequence(Qt::Key_F6));
    addKeyCommand(QStringLiteral("F7"), QKeySequence(Qt::Key_F7));
    addKeyCommand(QStringLiteral("Ctrl+1"), QKeySequence(Qt::CTRL | Qt::Key_1));
    addKeyCommand(QStringLiteral("Ctrl+2"), QKeySequence(Qt::CTRL | Qt::Key_2));
    // The status bar panels: the third one takes the spare width.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setMinimumWidth(i == 3 ? 200 : 120);
        panels_ << label;
        statusBar()->addWidget(label, i == 2 ? 1 : 0);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &TForm1::tabActivated);
    refreshFreeCommands();
}

TForm1::~TForm1()
{
    delete ui_;
}

QWidget* TForm1::tabPage(int tab) const
{
    return tabs_->widget(tab);
}

int TForm1::activeTab() const
{
    return tabs_->currentIndex();
}

void TForm1::registerCommand(QAction* a)
{
    const QString caption = a->text();
    // With duplicate captions, actions_ keeps the last action registered, while each one still
    // runs that caption's handler.
    a->setObjectName(caption);
    connect(a, &QAction::triggered, this, [this, caption] {
        // The handler is looked up when the command fires, not when it is connected, so one set or
        // replaced later still runs; with none, nothing happens.
        if (auto h = handlers_.value(caption))
            h();
    });
    addAction(a); // shortcuts work even for commands only on a tool bar
    actions_.insert(caption, a);
}

void TForm1::addKeyCommand(const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, this);
    a->setShortcut(key);
    registerCommand(a);
}

QAction* TForm1::action(const QString& caption) const
{
    return actions_.value(caption);
}

QStringList TForm1::actionCaptions() const
{
    return actions_.keys();
}

void TForm1::setHandler(const QString& caption, std::function<void()> handler)
{
    handlers_.insert(caption, std::move(handler));
    // Tab-governed commands are left for applyTabState to enable.
    if (!tabGoverned_.contains(caption))
        if (QAction* a = actions_.value(caption))
            a->setEnabled(true);
}

void TForm1::applyTabState(const TabState& state)
{
    QSet<QString> enabled;
    for (const Command c : state.enabled)
        enabled.insert(CommandCaption(c));
    for (const QString& caption : tabGoverned_)
        if (QAction* a = actions_.value(caption))
            a->setEnabled(enabled.contains(caption) && handlers_.contains(caption));
    for (int i = 0; i < MainTabCount; ++i)
        tabs_->setTabVisible(i, !state.hiddenTabs.contains(i));
    // Only panels 0 to 2 are cleared; panel 3 keeps its text.
    for (int i = 0; i < 3; ++i)
        panels_.at(i)->clear();
}

void TForm1::refreshFreeCommands()
{
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it)
        if (!tabGoverned_.contains(it.key()))
            it.value()->setEnabled(handlers_.contains(it.key()));
}

void TForm1::setStatusPanel(int panel, const QString& text)
{
    // Out-of-range panel numbers are ignored.
    if (panel >= 0 && panel < panels_.size())
        panels_.at(panel)->setText(text);
}

QString TForm1::statusPanel(int panel) const
{
    return panel >= 0 && panel < panels_.size() ? panels_.at(panel)->text() : QString();
}

void TForm1::setBaseCaption(const QString& caption)
{
    baseCaption_ = caption;
    setWindowTitle(caption);
}

void TForm1::setUserCaption(const QString& userName)
{
    // Uses the last base caption, which is empty before setBaseCaption is called.
    setWindowTitle(baseCaption_ + LoginText::CaptionUserPart + userName);
}

void TForm1::clearUserCaption()
{
    setWindowTitle(baseCaption_);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Listeners receive closing before the close is accepted; the close cannot be refused here.
    emit closing();
    event->accept();
}
