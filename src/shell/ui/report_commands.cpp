/*
 * Wires the main window's report commands to the document functions. Every report runs through the
 * run wrapper. The wrapper builds a DocumentContext from the session's connection, the
 * interaction, the server clock and the settings, and turns a DbError into a log line and an error
 * box. Handlers check the active tab, the chosen employee or the chosen client before running, so
 * a command given in the wrong place does nothing. The cash book and payroll tabs receive the
 * wrapper or an export callback rather than handlers of their own.
 */
#include "shell/ui/report_commands.h"

#include "core/clock.h"
#include "core/interaction.h"
#include "core/log.h"
#include "db/connection.h"
#include "core/session.h"
#include "counterparties/client_search.h"
#include "counterparties/ui/clients_window.h"
#include "documents/doc_texts.h"
#include "documents/documents.h"
#include "documents/export_list.h"
#include "documents/reconciliation.h"
#include "documents/ui/period_window.h"
#include "documents/ui/template_tags_page.h"
#include "shell/ui/help_window.h"
#include "payroll/pay_year.h"
#include "payroll/ui/payroll_tab.h"
#include "payroll/ui/cash_book_tab.h"
#include "shell/settings.h"
#include "shell/ui/main_window.h"
#include "shell/ui/notes_tab.h"

#include <QPointer>
#include <memory>

void InstallReportCommands(const ReportCommandHooks& h)
{
    // Every report needs the session's database and the server clock.
    auto run = [h](const std::function<void(DocumentContext&)>& work) {
        // The clock exists only after login. Until then, or without a database connection, a
        // report silently does nothing.
        const Clock* clock = h.clock ? h.clock() : nullptr;
        if (!clock || !h.session->DbConnection)
            return;
        // VAT is included unless the NoVat setting is on.
        DocumentContext ctx{*h.session->DbConnection, *h.ui, *clock, *h.session, h.programFolder,
                            !h.settings->boolValue(SettingKey::NoVat), true};
        // Only DbError is caught here; any other exception propagates out of the handler.
        try {
            work(ctx);
        } catch (const DbError& e) {
            AppendLog(h.programFolder, h.session->CurrentUserName, DocTexts::LogReport, e.text());
            h.ui->error(DocTexts::ErrorTitle, e.text());
        }
    };

    // One Excel command serves two tabs. The notes are exported here from the model's rows, while
    // the cash book runs its own export.
    h.main->setHandler(Command::ToExcel, [h, run] {
        if (h.main->activeTab() == TabNotes && h.notes)
            run([&](DocumentContext& ctx) {
                ExportList(ctx, ExportSpecs::Notes(), NotesExportRows(h.notes->model()->rows()));
            });
        if (h.main->activeTab() == TabCashBook && h.cashBook)
            h.cashBook->exportToExcel();
    });
    if (h.cashBook)
        h.cashBook->runDocument = run;

    if (h.payroll) {
        h.payroll->exportStatistics = [run](int year) {
            run([&](DocumentContext& ctx) {
                ExportList(ctx, ExportSpecs::PayrollStatistics(), PayrollStatisticsRows(MonthSummary(ctx.db, year)));
            });
        };
        h.payroll->updateHooks();
        // The Word documents of the payroll tab, for its chosen year, month and employee.
        h.main->setHandler(QStringLiteral("Платёжная ведомость"), [h, run] {
            if (h.main->activeTab() == TabPayroll)
                run([&](DocumentContext& ctx) { PrintPayrollStatement(ctx, h.payroll->year(), h.payroll->month()); });
        });
        h.main->setHandler(QStringLiteral("Карточка лицевого счёта"), [h, run] {
            if (h.main->activeTab() != TabPayroll)
                return;
            // An employee id of 0 means none is chosen, so the user is told to choose one instead
            // of getting a report.
            if (h.payroll->employeeId() == 0) {
                h.ui->information(DocTexts::InfoTitle, DocTexts::ChooseEmployeeFirst);
                return;
            }
            run([&](DocumentContext& ctx) { PrintAccountCard(ctx, h.payroll->employeeId(), h.payroll->year()); });
        });
    }

    // Help: the tags the document templates may hold.
    auto tagsPage = std::make_shared<QPointer<ThtmlForm>>();
    // The page pointer is shared by every copy of the lambda. The QPointer reads null once the
    // window is deleted, so the window is recreated on the next call.
    h.main->setHandler(QStringLiteral("Теги шаблонов"), [h, tagsPage] {
        if (!*tagsPage)
            *tagsPage = new ThtmlForm(h.main);
        ShowTemplateTags(**tagsPage);
    });

    h.main->setHandler(QStringLiteral("Акт сверки"), [h, run] {
        Tklients* clients = h.clients ? h.clients() : nullptr;
        if (!clients)
            return;
        // Only legal clients are offered, and cancelling the pick ends the command.
        const std::optional<ClientPick> client = clients->pick(FilterLegalClients);
        if (!client)
            return;
        run([&](DocumentContext& ctx) {
            const QDate today = ctx.clock.today();
            TFormPeriod period(h.main);
            // The quarter is zero-based: in May (month 5), (5 - 1) / 3 = 1 gives the second
            // quarter. The period is asked inside run, so cancelling prints nothing and a DbError
            // raised while printing is still reported.
            const auto choice = period.ask(today.year(), (today.month() - 1) / 3, true);
            if (!choice)
                return;
            if (choice->detailed)
                PrintDetailedAct(ctx, client->id, choice->first, choice->last);
            else
                PrintShortAct(ctx, client->id, choice->first, choice->last);
        });
    });
}
