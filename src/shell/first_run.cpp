#include "shell/first_run.h"

#include "core/interaction.h"
#include "db/creation.h"

namespace {

const QString kFirstRunQuestion = QStringLiteral(
    "Это первый запуск программы? Создать базу с пустыми данными? \nДанные для входа\nЛогин: admin\nПароль: quelb");

} // namespace

FirstRunResult FirstRunSetup(const DbSettings& current, int programBuild, const QString& programFolder, Interaction& ui)
{
    FirstRunResult result;
    result.settings = current;
    if (!ui.yesNo(QStringLiteral("ВНИМАНИЕ!!!"), kFirstRunQuestion))
        return result;
    auto a = ui.question(QStringLiteral("Введите адрес сервера базы данных MySQL"), QStringLiteral("localhost"), true);
    if (a.accepted)
        result.settings.server = a.input.trimmed();
    a = ui.question(QStringLiteral("Введите имя базы данных MySQL"), current.database, true);
    if (a.accepted)
        result.settings.database = a.input.trimmed();
    a = ui.secretQuestion(QStringLiteral("Введите пароль root базы данных MySQL"));
    if (!a.accepted)
        return result;
    CreateDatabaseRequest request;
    request.server = result.settings.server;
    request.database = result.settings.database;
    request.rootPassword = a.input;
    request.programBuild = programBuild;
    request.programFolder = programFolder;
    const CreateDatabaseResult created = CreateDatabase(request, ui);
    if (created.created) {
        result.created = true;
        result.settings = created.settings;
        result.loginName = QStringLiteral("admin");
    }
    return result;
}
