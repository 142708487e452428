#pragma once

#include <memory>

class Database;
class Interaction;
class Settings;
class TForm1;
class TSerialF;
class TSkladKategoryForm;
class WarehouseTab;
struct Session;

// The warehouse windows of one logged-in session: the tab "СКЛАД (F1)" on its page of
// the main window, the categories and warehouses window and the serial numbers window.
class WarehouseWindows {
public:
    WarehouseWindows(Database& db, Session& session, Settings& settings, Interaction& ui, TForm1* main);
    ~WarehouseWindows();

    WarehouseTab* tab() const { return tab_; }
    TSkladKategoryForm* kategory() const { return kategory_.get(); }
    TSerialF* serials() const { return serials_.get(); }

private:
    TForm1* main_;
    std::unique_ptr<TSkladKategoryForm> kategory_;
    std::unique_ptr<TSerialF> serials_;
    WarehouseTab* tab_ = nullptr;
    int tabConnection_ = 0;
};
