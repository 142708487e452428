#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TaxBookTab;
class TaxesPaidWindow;
}

class Database;
class Interaction;
class Settings;
struct Session;

// "Уплачено налогов": the four stored taxes of a year, the first three editable.
class TaxesPaidWindow : public QDialog {
    Q_OBJECT
public:
    // `session` names the program folder and user for the log of errors.
    TaxesPaidWindow(Database& db, Interaction& ui, const Session& session, int year, QWidget* parent = nullptr);
    ~TaxesPaidWindow() override;
    // False (and a message) when the year's taxes were never computed: nothing to show.
    bool load();
    Ui::TaxesPaidWindow* form() const { return form_.get(); }
    // OK: stores the three values; a refused value keeps the window open.
    void accept() override;

private:
    void fail(const QString& text);

    Database& db_;
    Interaction& ui_;
    const Session& session_;
    int year_;
    std::unique_ptr<Ui::TaxesPaidWindow> form_;
};

// The tab "КУДиР": the year and quarter, the computation of the book of goods and the tax
// with the declaration lines, the books' buttons and the taxes-paid window.
class TaxBookTab : public QWidget {
    Q_OBJECT
public:
    TaxBookTab(Settings& settings, Session& session, Interaction& ui, QWidget* parent = nullptr);
    ~TaxBookTab() override;

    // After each log-in: the server's year and quarter.
    void afterLogin();
    // "Учёт доходов и расходов".
    void computeBooks();
    // The taxes-paid window for the chosen year.
    void showTaxesPaid();
    void showHelp();

    int year() const;
    int quarter() const; // 1..4
    void setPeriod(int year, int quarter);
    QString text() const;
    Ui::TaxBookTab* form() const { return form_.get(); }

    // "Учёт основных средств": the fixed-assets window for the year and quarter (0-based),
    // and the card of the asset chosen. Set by the program; the button is disabled while unset.
    void setFixedAssetsAction(std::function<void(int year, int quarterIndex)> action);

private:
    void bookInDevelopment();

    std::function<void(int year, int quarterIndex)> openFixedAssets;
    Settings& settings_;
    Session& session_;
    Interaction& ui_;
    std::unique_ptr<Ui::TaxBookTab> form_;
};
