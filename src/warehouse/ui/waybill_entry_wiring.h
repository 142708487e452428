#pragma once

#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
class Settings;
class TFSpis;
class TFSpisTTN;
class TForm1;
class WaybillEntryTab;
struct Session;

// The waybill tab of the main window for a session: placed on its page, tied to the
// register's editor hooks, the status bar and the tab's activation; the waybill of the
// last session opened when it still exists.
std::unique_ptr<WaybillEntryTab> MakeWaybillEntryTab(Database& db, const Session& session, const Clock& serverClock,
                                                     Interaction& ui, Settings& settings, TForm1* main,
                                                     TFSpisTTN& waybillRegister, TFSpis& list);

// "Подогнать" and "Сортировка" while the waybill tab is active ("Перерасчёт" is shared
// with other tabs: the program calls WaybillEntryTab::recalculate itself).
void InstallWaybillEntryCommands(TForm1* main, std::function<WaybillEntryTab*()> tab);
