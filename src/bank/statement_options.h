#pragma once

#include "bank/statement_import.h"

#include <QDate>

class Settings;

// The import's options as the workstation's settings hold them.
StatementImportOptions StatementOptionsFrom(const Settings& settings);

// The automatic import after log-in: when "АвтоЗагрузка" is ticked and the program last
// ran on another day.
bool StatementAutoLoadDue(bool optionOn, const QDate& today, const QDate& lastRunDate);

// The import from the export folder with the wait window, then the notification
// "Загружено: N выписок (платёжек)."; a failure to start or a stop on the database is
// shown as an error and logged. The report is returned for the caller to show.
StatementImportReport ImportStatementsAndNotify(Database& db, const StatementImportOptions& options, Interaction& ui,
                                                const QString& programFolder, const QString& userName);
