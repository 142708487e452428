#pragma once

#include <QString>
#include <functional>

class Clock;
class Interaction;
class CashBookTab;
class NotesTab;
class PayrollTab;
class Settings;
class TForm1;
class Tklients;
struct Session;

// The spreadsheet reports of the main window: "В Excel" of the lists that have one,
// "Выгрузить в MsExcel" of the payroll statistics and "Акт сверки".
struct ReportCommandHooks {
    TForm1* main = nullptr;
    Interaction* ui = nullptr;
    Session* session = nullptr;
    Settings* settings = nullptr;
    QString programFolder;
    NotesTab* notes = nullptr;
    PayrollTab* payroll = nullptr;
    CashBookTab* cashBook = nullptr;
    std::function<Tklients*()> clients;   // after login
    std::function<const Clock*()> clock;  // the server's, after login
};
void InstallReportCommands(const ReportCommandHooks& hooks);
