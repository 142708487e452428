/*
 * Turns a statement import report into rows of the shared list window, and runs the import with
 * options read from the settings. ShowStatementReport writes for each file either its failure
 * reason or a summary. After the summary come a row for each bank commission that was added and a
 * row for each line not stored, with its line number, then a last row for any overall error.
 * RunStatementImport opens the window only when a list exists, the report needs attention and at
 * least one file was handled.
 */
#include "bank/ui/statement_report.h"

#include "bank/statement_options.h"
#include "bank/texts.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"

#include <QFileInfo>

void ShowStatementReport(TFSpis& list, const StatementImportReport& report)
{
    // The window is hidden while its columns, mode, title and rows are rebuilt, then shown, raised
    // and activated at the end.
    list.hide();
    list.clear();
    list.setColumns({BankText::ReportFileColumn, BankText::ReportLineColumn, BankText::ReportTextColumn});
    list.setMode(BankText::ReportMode);
    list.setWindowTitle(BankText::ReportTitle);
    for (const StatementFileReport& f : report.files) {
        const QString name = QFileInfo(f.path).fileName();
        // A file that was not imported gets one row holding its problem, with no summary,
        // commission or line rows.
        if (f.outcome != StatementFileReport::Outcome::Imported) {
            list.addRow({name, QString(), f.problem});
            continue;
        }
        list.addRow({name, QString(),
                     BankText::FileSummary(f.stored, f.duplicates, f.older, int(f.commissions.size()),
                                           int(f.notStored.size()))});
        for (const QString& c : f.commissions)
            list.addRow({name, QString(), BankText::CommissionMade(c)});
        for (const StatementLineProblem& p : f.notStored)
            list.addRow({name, QString::number(p.line), p.reason});
    }
    if (!report.error.isEmpty())
        list.addRow({QString(), QString(), report.error});
    // The panel totals come from the report's own stored() and lineProblems().
    list.setPanelText(BankText::ReportPanel(report.stored(), report.lineProblems()));
    list.show();
    list.raise();
    list.activateWindow();
}

StatementImportReport RunStatementImport(Database& db, const Settings& settings, Interaction& ui, TFSpis* list,
                                         const QString& programFolder, const QString& userName)
{
    const StatementImportReport report =
        ImportStatementsAndNotify(db, StatementOptionsFrom(settings), ui, programFolder, userName);
    // The report is returned whether or not it was shown.
    if (list && report.needsAttention() && !report.files.isEmpty())
        ShowStatementReport(*list, report);
    return report;
}
