#pragma once

#include "bank/statement_import.h"

class Database;
class Interaction;
class Settings;
class TFSpis;

// Fills the shared list window with the report (mode BankText::ReportMode, no action on
// a row): a row per file and a row per line not stored, and shows it.
void ShowStatementReport(TFSpis& list, const StatementImportReport& report);

// "Получить выписки из Клиент-Банка" and the automatic import at log-in: imports with the
// settings' options, notifies, and shows the report when something was not stored for a
// reason other than being there already.
StatementImportReport RunStatementImport(Database& db, const Settings& settings, Interaction& ui, TFSpis* list,
                                         const QString& programFolder, const QString& userName);
