#pragma once

#include "warehouse/waybill_entry.h"

#include <QWidget>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
class QTableView;
class Settings;
class TRascenkaForm;
struct Session;

namespace Ui {
class WaybillEntryTab;
}

// The tab "ТТН (ТН)": the lines of the open waybill, priced as they are typed.
class WaybillEntryTab : public QWidget {
    Q_OBJECT
public:
    WaybillEntryTab(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
                    QWidget* parent = nullptr);
    ~WaybillEntryTab() override;

    // What the tab asks of the windows around it; each may stay empty.
    std::function<void(int panel, const QString& text)> setStatusPanel;
    std::function<bool()> isActive;
    // ">>": the warehouse tab on this waybill's number and warehouse.
    std::function<void(const QString& number, int warehouseId)> showInWarehouse;
    // After a save (the warehouse list is refreshed).
    std::function<void()> afterSave;
    // Many cells that are not numbers: shown as a list of rows "row, column, text".
    std::function<void(const QList<QStringList>& rows)> showBadCells;

    // The register's hooks: open a waybill (the warehouse selector on its first item),
    // which one is open, empty the editor.
    void openWaybill(int id);
    int waybillId() const { return waybillId_; }
    void clearEditor();
    // The warehouse selector's items, from the database.
    void fillWarehouses();
    // The tab came forward.
    void activated();

    // Commands.
    void save();
    // "Подогнать"; `run` shows the pricing window and says whether "OK" closed it
    // (by default the window runs modally).
    void fit(const std::function<bool(TRascenkaForm&)>& run = {});
    void recalculate();
    void sort();
    void copySelection();
    void pasteClipboard();
    void pasteText(const QString& text);
    void clearSelection();
    void removeLine();
    void addRows();

    WaybillLinesModel* model() const { return model_; }
    QTableView* view() const;
    TRascenkaForm* fitForm() const { return fitForm_; }
    QString statedCostText() const;
    void setStatedCostText(const QString& text);
    QString captionText() const;
    // The totals group's lines, in order.
    QStringList totalsTexts() const;
    int warehouseId() const;
    // The header's "ТТН:" number and date as shown.
    QString waybillNumber() const;
    QDate waybillDate() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WaybillEntryContext context();
    void applySettings();
    void updateTotals();
    void updateStatus();
    int currentRow() const;

    Ui::WaybillEntryTab* ui_;
    Database& db_;
    const Session& session_;
    const Clock& clock_;
    Interaction& interaction_;
    Settings& settings_;
    WaybillLinesModel* model_;
    TRascenkaForm* fitForm_;
    int waybillId_ = 0;
    QString number_;
    Amount stockValue_;
    int settingsSubscription_ = 0;
};
