#pragma once

#include "shell/ui/id_row_model.h"
#include "bank/statement_register.h"
#include "shell/settings.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;
namespace Ui {
class TVipiskiForm;
}

// The statement lines of the register, held in memory; coloured by how much is used.
class StatementListModel : public IdRowModel<TVipiskiTable, StatementRegisterColumns> {
    Q_OBJECT
public:
    using IdRowModel::IdRowModel;
    void sortBy(int column, bool ascending);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// "Платёжки": the statement lines of a year and direction. Modeless from the menu; modal
// as the picker of the manual payments, where "OK" or a double click returns the line.
class TVipiskiForm : public QDialog {
    Q_OBJECT
public:
    TVipiskiForm(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
                 QWidget* parent = nullptr);
    ~TVipiskiForm() override;

    // The picker: view 0 "Расходы" or 1 "Доходы"; the chosen line, nullopt when cancelled.
    std::optional<int> pickLine(int view);
    // Modeless from the menu.
    void showRegister();
    // Opens on a line: its view and year, sorted by number, the line selected.
    void showOnLine(int id);

    int view() const;
    void setView(int view);   // does not fill
    int year() const;
    void setYear(int year);   // does not fill
    void setPhrase(const QString& phrase);
    void fillList(int selectId = 0);
    int currentId() const;
    void selectLine(int id);
    StatementListModel* model() const { return model_; }
    Ui::TVipiskiForm* form() const { return form_.get(); }

    // Set by the program.
    std::function<std::optional<int>(int preselect)> pickClient;
    std::function<void()> importStatements;
    // Keyboard-layout switching on entering the phrase field: the desktop keeps its own.
    std::function<void()> switchToRussianLayout = [] {};

    // Context commands (public for the tests).
    void assignClient();
    void clearClient();
    void clientLines();
    void setStatus(int status);
    void changeType();
    void removeLine();
    void save();
    void add();
    void showHelp();
    void showContextMenu(const QPoint& pos);

private:
    RegisterContext ctx();
    void selected();
    void clearGroup();
    void refreshRow(int id);
    void choose();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Database& db_;
    const Session& session_;
    const Clock& clock_;
    Interaction& ui_;
    Settings& settings_;
    std::unique_ptr<Ui::TVipiskiForm> form_;
    StatementListModel* model_;
    int clientFilter_ = 0;
    qint64 unpFilter_ = 0;
    int sortColumn_ = -1;
    bool ascending_ = true;
    bool loading_ = false;
    bool picking_ = false;
    int chosen_ = 0;
};
