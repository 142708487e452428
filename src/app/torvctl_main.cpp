/*
 * Entry point of the torvctl console tool. It drops the program path, takes the --home option, and
 * answers help and version before any settings are read. It then resolves the program folder and
 * passes the remaining arguments to the one Ctl handler that matches the command word. Each
 * handler writes to the shared stdout and stderr streams, and its return value becomes the process
 * exit status. Backup and restore get a BackupSettings built from the saved settings rather than
 * the bare folder.
 */
#include "bank/ctl_import.h"
#include "core/program_folder.h"
#include "db/backup.h"
#include "app/ctl_autopay.h"
#include "app/ctl_backup.h"
#include "app/ctl_cash_book.h"
#include "app/ctl_check.h"
#include "app/ctl_db.h"
#include "app/ctl_documents.h"
#include "app/ctl_einvoice.h"
#include "app/ctl_payroll.h"
#include "app/ctl_pu3.h"
#include "app/ctl_tax_books.h"
#include "app/ctl_vat_book.h"
#include "shell/settings.h"
#include "version.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

namespace {

// Usage text shown for help, for an empty command line and for an unknown command. It is a UTF-8
// byte string, turned into a QString with fromUtf8 wherever it is printed.
const char* const kUsage =
    "Использование: torvctl [--home ПАПКА] КОМАНДА\n"
    "  version                                   версия программы и номер сборки\n"
    "  create-db --server ХОСТ[:ПОРТ] --name ИМЯ создать базу (пароль root: TORV_ROOT_PASSWORD или стандартный ввод)\n"
    "  upgrade                                   обновить структуру базы до этой версии\n"
    "  backup                                    сохранить резервную копию базы за сегодня\n"
    "  restore ФАЙЛ --yes                        восстановить базу из резервной копии (пароль архива, если\n"
    "                                            не подходит сохранённый: TORV_ARCHIVE_PASSWORD)\n"
    "  payroll-rates [ИМЯ ЗНАЧЕНИЕ [--from ДАТА]] датированные ставки зарплаты: список или новая ставка\n"
    "  check-templates                           проверить шаблоны документов в shab/\n"
    "  document ВИД АРГУМЕНТЫ [--out ФАЙЛ]       документ Word по сохранённым данным\n"
    "  import-statements [--kind N] [ФАЙЛ...]    загрузить выписки Клиент-Банка (без файлов: из папки выгрузок)\n"
    "  pu3 --year ГГГГ --quarter К --out ФАЙЛ   пачка ФСЗН (ПУ-3) за квартал\n"
    "  einvoice --basket N | --order N --out ФАЙЛ [--blank-code КОД]\n"
    "                                            ЭСчФ (XML для портала) сохранённой корзины или заказа\n"
    "  cash-book export С ПО [--out ФАЙЛ] | check | rko ГОД\n"
    "                                            книга кассира: таблица за период, проверка, список РКО\n"
    "  autopay waybills|invoices|orders|expenses [--year ГГГГ]\n"
    "                                            АвтоОплата документов платёжками из выписок\n"
    "  tax-books --year ГГГГ --quarter К [--store]\n"
    "                                            КУДиР: доходы, расходы и декларация за квартал (--store: записать)\n"
    "  check [--repair]                          «Проверить ошибки»: найти (и исправить) несоответствия в складе и выписках\n"
    "  nds-book --part 1|2 --from ДАТА --to ДАТА [--only-private]\n"
    "                                            строки книги учёта сумм НДС (часть I или II) за период\n";

// Builds what backup and restore need from the settings saved in the program folder, loaded for
// today's date. The keepArchivePassword callback does not reuse the snapshot `s`: it loads the
// settings afresh, sets the backup password and saves them.
BackupSettings BackupSettingsOf(const QString& programFolder)
{
    Settings s;
    s.load(programFolder, QDate::currentDate());
    BackupSettings b;
    b.sql = s.sqlSettings();
    b.backupPassword = s.text(SettingKey::BackupPassword);
    b.programFolder = programFolder;
    b.keepArchivePassword = [programFolder](const QString& password) {
        Settings kept;
        kept.load(programFolder, QDate::currentDate());
        kept.setText(SettingKey::BackupPassword, password);
        kept.save(programFolder, QDate::currentDate());
    };
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvctl"));
    // The first argument is the program path, so removing it leaves the command and its options.
    QStringList args = app.arguments();
    args.removeFirst();
    // The --home value is taken before the command word is read, so it may come first; it is used
    // only to resolve the program folder below.
    const QString home = TakeHomeOption(args);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // No arguments at all is an error (usage on stdout, exit 2), while an explicit help request
    // succeeds with exit 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        out << QString::fromUtf8(kUsage);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    // Version is answered before the program folder is resolved, so it needs no settings and no
    // database.
    if (command == QLatin1String("version")) {
        out << "torv " << TORV_VERSION << " (ProgramBuild " << TORV_BUILD << ")\n";
        return 0;
    }
    // The folder is resolved from the --home value and the executable's directory, and every
    // command below reads its settings from it.
    const QString folder = ResolveProgramFolder(home, QCoreApplication::applicationDirPath()).folder;
    if (command == QLatin1String("create-db"))
        return CtlCreateDb(args, folder, out, err);
    if (command == QLatin1String("upgrade"))
        return CtlUpgrade(args, folder, out, err);
    if (command == QLatin1String("backup"))
        return CtlBackup(args, BackupSettingsOf(folder), out, err);
    if (command == QLatin1String("restore"))
        return CtlRestore(args, BackupSettingsOf(folder), out, err);
    if (command == QLatin1String("payroll-rates"))
        return CtlPayrollRates(args, folder, out, err);
    if (command == QLatin1String("check-templates"))
        return CtlCheckTemplates(args, folder, out, err);
    if (command == QLatin1String("document"))
        return CtlDocument(args, folder, out, err);
    if (command == QLatin1String("import-statements"))
        return CtlImportStatements(args, folder, out, err);
    if (command == QLatin1String("autopay"))
        return CtlAutoPay(args, folder, out, err);
    if (command == QLatin1String("cash-book"))
        return CtlCashBook(args, folder, out, err);
    if (command == QLatin1String("check"))
        return CtlCheck(args, folder, out, err);
    if (command == QLatin1String("pu3"))
        return CtlPu3(args, folder, out, err);
    if (command == QLatin1String("tax-books"))
        return CtlTaxBooks(args, folder, out, err);
    if (command == QLatin1String("einvoice"))
        return CtlEInvoice(args, folder, out, err);
    if (command == QLatin1String("nds-book"))
        return CtlVatBook(args, folder, out, err);
    // An unknown command gets the usage on stderr and exit 2, the status the handlers use for
    // wrong arguments.
    err << "Неизвестная команда: " << command << "\n" << QString::fromUtf8(kUsage);
    return 2;
}
