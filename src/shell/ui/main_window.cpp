#include "shell/ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    resize(1100, 720);
    tabs_ = new QTabWidget(this);
    for (int i = 0; i < MainTabCount; ++i) {
        auto* page = new QWidget(tabs_);
        page->setObjectName(QStringLiteral("tab%1").arg(i));
        new QVBoxLayout(page);
        tabs_->addTab(page, MainTabCaption(i));
    }
    setCentralWidget(tabs_);
    for (const Command c : AllTabCommands())
        tabGoverned_.insert(CommandCaption(c));
    buildMenus();
    buildToolBars();
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setMinimumWidth(i == 3 ? 200 : 120);
        panels_ << label;
        statusBar()->addWidget(label, i == 2 ? 1 : 0);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &TForm1::tabActivated);
    refreshFreeCommands();
}

QWidget* TForm1::tabPage(int tab) const
{
    return tabs_->widget(tab);
}

int TForm1::activeTab() const
{
    return tabs_->currentIndex();
}

QAction* TForm1::addCommand(const QString& caption, QMenu* menu, const QKeySequence& key)
{
    QAction* a = actions_.value(caption);
    if (!a) {
        a = new QAction(caption, this);
        a->setObjectName(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, caption] {
            if (auto h = handlers_.value(caption))
                h();
        });
        addAction(a); // shortcuts work even for commands only on a tool bar
        actions_.insert(caption, a);
    }
    if (menu)
        menu->addAction(a);
    return a;
}

void TForm1::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    addCommand(QStringLiteral("Открыть"), file);
    addCommand(QStringLiteral("Сохранить"), file);
    file->addSeparator();
    addCommand(QStringLiteral("Завершить сеанс"), file, QKeySequence(Qt::ALT | Qt::Key_X));
    addCommand(QStringLiteral("Выход"), file);

    QMenu* reports = menuBar()->addMenu(QStringLiteral("Отчёты"));
    for (const char* c : {"Акт списания", "Гарантия", "В Excel", "Печать ТН-2", "Печать ТТН-1", "Счёт фактура",
                          "Договор - счёт", "Договор поставки", "Карточка лицевого счёта", "Табель раб. времени",
                          "Платёжная ведомость", "Выгрузить в ЭСчФ", "Копия Чека", "Акт сверки"})
        addCommand(QString::fromUtf8(c), reports);

    QMenu* refs = menuBar()->addMenu(QStringLiteral("Справочники"));
    for (const char* c : {"Клиенты", "Услуги", "Пользователи", "Категории  / Склады", "Платёжки", "Расходы"})
        addCommand(QString::fromUtf8(c), refs);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Инструменты"));
    for (const char* c : {"Панель", "Проверить ошибки", "Сохранить базу (backup)", "Восстановить базу",
                          "Обновить шаблоны", "Откатить обновление программы"})
        addCommand(QString::fromUtf8(c), tools);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Справка"));
    addCommand(QStringLiteral("Руководство пользователя"), help, QKeySequence(Qt::SHIFT | Qt::Key_F1));
    for (const char* c : {"Комбинации клавиш", "Теги шаблонов", "О программе"})
        addCommand(QString::fromUtf8(c), help);

    // Keys without a menu item.
    addCommand(QStringLiteral("F1"), nullptr, QKeySequence(Qt::Key_F1));
    addCommand(QStringLiteral("F4"), nullptr, QKeySequence(Qt::Key_F4));
    addCommand(QStringLiteral("F5"), nullptr, QKeySequence(Qt::Key_F5));
    addCommand(QStringLiteral("F6"), nullptr, QKeySequence(Qt::Key_F6));
    addCommand(QStringLiteral("F7"), nullptr, QKeySequence(Qt::Key_F7));
    addCommand(QStringLiteral("Ctrl+1"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_1));
    addCommand(QStringLiteral("Ctrl+2"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_2));
}

void TForm1::buildToolBars()
{
    QToolBar* bar = addToolBar(QStringLiteral("Основная панель"));
    bar->setObjectName(QStringLiteral("mainToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(addCommand(QStringLiteral("Открыть"), nullptr));
    bar->addAction(addCommand(QStringLiteral("Сохранить"), nullptr));
    bar->addSeparator();
    for (const char* c : {"Сортировка", "Надбавка"})
        bar->addAction(addCommand(QString::fromUtf8(c), nullptr));
    bar->addAction(addCommand(QStringLiteral("Подогнать"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_Return)));
    bar->addAction(addCommand(QStringLiteral("Перерасчёт"), nullptr));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("Карта клиента (F3)"), nullptr, QKeySequence(Qt::Key_F3)));
    bar->addAction(addCommand(QStringLiteral("Ценники"), nullptr));

    QToolBar* print = addToolBar(QStringLiteral("Панель печати"));
    print->setObjectName(QStringLiteral("printToolBar"));
    print->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* registry = addCommand(QStringLiteral("Реестр розничных цен"), nullptr);
    registry->setIconText(QStringLiteral("На печать"));
    print->addAction(registry);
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
    setWindowTitle(baseCaption_ + QStringLiteral(" --> Работает пользователь: ") + userName);
}

void TForm1::clearUserCaption()
{
    setWindowTitle(baseCaption_);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    emit closing();
    event->accept();
}
