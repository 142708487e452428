#include "shell/ui/program.h"

#include "core/clock.h"
#include "core/log.h"
#include "counterparties/discount_cards.h"
#include "counterparties/ui/card_window.h"
#include "counterparties/ui/clients_window.h"
#include "shell/ui/list_window.h"
#include "core/program_folder.h"
#include "db/lookups.h"
#include "shell/settings.h"
#include "shell/ui/application.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_interaction.h"

#include <QApplication>
#include <QDate>

namespace {

// The settings values the shell works with, read from and written back to the file.
void ReadShellOptions(const Settings& s, ShellOptions& o)
{
    o.db = s.sqlSettings();
    o.autoLogin = s.boolValue(SettingKey::AutoLogin);
    o.autoLoginUser = s.text(SettingKey::AutoLoginUser);
    o.autoLoginPassword = s.text(SettingKey::AutoLoginPassword);
    o.lastRunDate = s.date(SettingKey::LastRunDate);
    o.lastWarehouseId = s.intValue(SettingKey::LastWarehouse);
    o.startWithWarehouse = s.boolValue(SettingKey::StartWithWarehouse);
    o.noVat = s.boolValue(SettingKey::NoVat);
    o.updateServer = s.text(SettingKey::UpdateServer);
}

void WriteShellOptions(const ShellOptions& o, Settings& s)
{
    s.setSqlSettings(o.db);
    s.setBool(SettingKey::AutoLogin, o.autoLogin);
    s.setText(SettingKey::AutoLoginUser, o.autoLoginUser);
    s.setText(SettingKey::AutoLoginPassword, o.autoLogin ? o.autoLoginPassword : QString());
    s.setDate(SettingKey::LastRunDate, o.lastRunDate);
}

// Windows that work on the session's connection: made at log-in, gone at its end.
struct SessionWindows {
    std::unique_ptr<ServerClock> clock;
    std::unique_ptr<TFSpis> list;
    std::unique_ptr<Tklients> clients;
    std::unique_ptr<TDCardForm> card;
};

} // namespace

int RunTorv(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torv"));
    QStringList args = app.arguments();
    const QString home = TakeHomeOption(args);
    const ProgramFolderChoice folder = ResolveProgramFolder(home, QCoreApplication::applicationDirPath());

    Settings settings;
    TorvShell shell(folder.folder, folder.portable);
    QStringList settingsWarnings;
    shell.loadOptions = [&](ShellOptions& o) {
        settingsWarnings = settings.load(folder.folder, QDate::currentDate());
        ReadShellOptions(settings, o);
    };
    shell.saveOptions = [&](const ShellOptions& o) {
        WriteShellOptions(o, settings);
        QString error;
        if (!settings.save(folder.folder, QDate::currentDate(), &error))
            AppendLog(folder.folder, shell.session().CurrentUserName, QStringLiteral("сохранение настроек"), error);
    };
    ActiveDiscountCard activeCard;
    SessionWindows windows;
    TForm1* main = shell.mainWindow();
    main->setHandler(QStringLiteral("Клиенты"), [&] {
        if (windows.clients) {
            windows.clients->show();
            windows.clients->raise();
        }
    });
    main->setHandler(QStringLiteral("Карта клиента (F3)"), [&] {
        if (windows.card)
            windows.card->choose();
    });
    shell.sessionEnding = [&] {
        windows.card.reset();
        windows.clients.reset();
        windows.list.reset();
        windows.clock.reset();
        activeCard.reset();
    };
    shell.afterLogin = [&] {
        Database& db = *shell.session().DbConnection;
        windows.clock = std::make_unique<ServerClock>(db);
        windows.list = std::make_unique<TFSpis>(main);
        windows.clients = std::make_unique<Tklients>(db, shell.session(), shell.interaction(), activeCard,
                                                     *windows.clock, windows.list.get(), main);
        windows.card = std::make_unique<TDCardForm>(db, *windows.clock, shell.interaction(), activeCard,
                                                    windows.clients.get(), main);
        if (!settingsWarnings.isEmpty()) {
            shell.interaction().information(QStringLiteral("Настройки"), settingsWarnings.join(u'\n'));
            settingsWarnings.clear();
        }
    };
    if (!shell.start())
        return 0;
    return app.exec();
}
