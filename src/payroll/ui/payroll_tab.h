#pragma once

#include "payroll/pay_year.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class PayrollTab;
}

class Interaction;
class Settings;
class TForm1;
class PayGridModel;
class TimesheetModel;
class TimesheetDelegate;
class StatGridModel;
class QTableView;
class ThtmlForm;
struct Session;

// The tab "Зарплата": an employee's year of pay records and timesheet, the month summary
// of all employees and the quarterly statistics. The payroll rates of the options are
// the dated rows in force this month.
class PayrollTab : public QWidget {
    Q_OBJECT
public:
    PayrollTab(Settings& settings, Session& session, Interaction& ui, TForm1* main = nullptr, QWidget* parent = nullptr);
    ~PayrollTab() override;

    // After each log-in: the employees, this year and month, the rates in force.
    void afterLogin();
    // "Открыть": the chosen employee's year as stored.
    void open();
    // "Сохранить".
    void save();
    // "Перерасчёт": every month computed again with its own rates.
    void recalculate();
    // The month summary and the statistics of the chosen year.
    void refreshSummary();

    // The employee (0 = none), year and month (1-12) chosen.
    int employeeId() const;
    int year() const;
    int month() const;
    void chooseEmployee(int id);
    void setYear(int year);
    void setMonth(int month);
    // Shows page 0 "Расчётка", 1 "Табель", 2 "Статистика".
    void showPage(int page);

    PayYear& payYear() { return year_; }
    PayGridModel* payModel() const { return payModel_; }
    TimesheetModel* timesheetModel() const { return tabelModel_; }
    StatGridModel* statModel() const { return statModel_; }
    QTableView* payGrid() const;
    QTableView* timesheetGrid() const;
    QString summaryText(int label) const; // 0..6: ФСЗН ... К выдаче

    // Outputs of other parts of the program; a button without its hook stays disabled.
    std::function<void(int year)> exportStatistics; // "Выгрузить в MsExcel"
    std::function<void(int year)> exportPu3;        // "ПУ-3"
    void updateHooks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillEmployees();
    void pageChanged(int page);
    void yearChanged();
    void applyEdits(const QList<int>& months);
    void paste(QTableView* view);
    void loadRates();
    void rateOptionChanged(SettingKey key);
    void applyColours();
    void showHelp();

    std::unique_ptr<Ui::PayrollTab> ui_;
    Settings& settings_;
    Session& session_;
    Interaction& interaction_;
    TForm1* main_ = nullptr;
    PayYear year_;
    PayGridModel* payModel_ = nullptr;
    TimesheetModel* tabelModel_ = nullptr;
    TimesheetDelegate* tabelDelegate_ = nullptr;
    StatGridModel* statModel_ = nullptr;
    ThtmlForm* help_ = nullptr;
    int listener_ = 0;
    bool loading_ = false;      // this window is filling its controls
    bool ratesLoading_ = false; // the options are being set from the database
};
