/*
 * Builds the import options from the workstation settings, decides whether the automatic import is
 * due, and runs the folder import followed by a notification. StatementOptionsFrom supplies the
 * options that ImportStatementsAndNotify takes, and StatementAutoLoadDue only compares dates.
 */
#include "bank/statement_options.h"

#include "bank/texts.h"
#include "core/interaction.h"
#include "core/log.h"
#include "shell/settings.h"

StatementImportOptions StatementOptionsFrom(const Settings& settings)
{
    StatementImportOptions o;
    o.folder = settings.text(SettingKey::StatementsFolder);
    // Setting indexes count from zero while kinds count from one, so ticked index 0 becomes kind 1
    // and index 2 becomes kind 3.
    for (int i = 0; i < ClientBankCount; ++i)
        if (settings.clientBank(i))
            o.kinds << i + 1;
    o.recheckDays = settings.intValue(SettingKey::StatementsRecheckDays);
    o.commissionWords = settings.lines(LineFile::CommissionWords);
    return o;
}

bool StatementAutoLoadDue(bool optionOn, const QDate& today, const QDate& lastRunDate)
{
    // An invalid lastRunDate never equals a valid today, so the first run with the option on is
    // due.
    return optionOn && today != lastRunDate;
}

StatementImportReport ImportStatementsAndNotify(Database& db, const StatementImportOptions& options, Interaction& ui,
                                                const QString& programFolder, const QString& userName)
{
    const StatementImportReport report = ImportStatements(db, options, ui);
    if (!report.error.isEmpty()) {
        AppendLog(programFolder, userName, BankText::ReportTitle, report.error);
        ui.error(BankText::ReportTitle, report.error);
    }
    // The notification comes even after an error, with the count of lines stored before the stop,
    // which may be zero.
    ui.notify(BankText::NotifyTitle, BankText::Loaded(report.stored()));
    return report;
}
