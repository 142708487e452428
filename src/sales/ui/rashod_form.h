#pragma once

#include "shell/ui/id_row_model.h"
#include "sales/expenses.h"
#include "shell/settings.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
struct EschfEntry;
struct Session;
namespace Ui {
class TRashodForm;
}

// The expenses of a year with the keys of a header sort computed once per fill.
class ExpenseListModel : public IdRowModel<ExpenseRow, ExpenseColumnCount> {
    Q_OBJECT
public:
    using IdRowModel::IdRowModel;
    void sortBy(int column, bool ascending);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// "Расходы": bills that buy no goods. Modeless; the main window is disabled while it shows.
class TRashodForm : public QDialog {
    Q_OBJECT
public:
    TRashodForm(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
                QWidget* mainWindow = nullptr);
    ~TRashodForm() override;

    // Shows the window and refills its list.
    void showWindow();
    // RefreshExpenseList for the year shown; the row of `id` selected again when listed.
    void refreshList(int id = 0);
    // Selects the expense of `id` (the pick list in mode "rashod").
    void selectId(int id);
    int year() const;
    // "Год:" without refilling (showWindow refills).
    void setYear(int year);
    int currentId() const;
    ExpenseListModel* model() const { return model_; }
    Ui::TRashodForm* form() const { return form_.get(); }
    // The fields as they stand.
    ExpenseFields fields() const;

    // Set by the program.
    std::function<std::optional<std::pair<int, QString>>()> pickClient; // id and organization
    PayExpenseFn payExpense;                                            // the payment register's picker and link
    std::function<void(int year)> autoPay;                              // AutoPayExpenses
    ExpenseEschfAsk askEschf;                                           // the window "ЭСчФ"

    // The commands (also called by tests).
    void add();
    void apply();
    void pay();
    void cancelPayment();
    void remove();
    void editEschf();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    ExpenseContext ctx();
    void selected();
    void load(int id);
    void showContextMenu(const QPoint& pos);
    void setPayDate(const std::optional<QDate>& d);
    std::optional<QDate> payDate() const;

    Database& db_;
    const Session& session_;
    const Clock& clock_;
    Interaction& ui_;
    Settings& settings_;
    QWidget* mainWindow_;
    std::unique_ptr<Ui::TRashodForm> form_;
    ExpenseListModel* model_;
    ExpenseFields loaded_;
    bool loading_ = false;
    int sortColumn_ = -1;
    bool ascending_ = true;
};
