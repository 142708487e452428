#pragma once

#include "payroll/cash_book.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class CashBookTab;
}

class Interaction;
class Settings;
class TFSpis;
struct DocumentContext;
struct Session;

// The tab "Книга кассира": one day's takings per section, returned and banked money; the
// readings, "Накопление:" and the drawer balance are computed. The work is done by the
// cash-book routines; this window gathers the typed values and shows the results.
class CashBookTab : public QWidget {
    Q_OBJECT
public:
    CashBookTab(Settings& settings, Session& session, Interaction& ui, QWidget* parent = nullptr);
    ~CashBookTab() override;

    // After each log-in: today of the server.
    void afterLogin();
    // LoadCashDay for the chosen date (also when the tab is shown).
    void loadDay();
    // "К последней записи".
    void goToLast();
    // "Сохранить", "Перерасчёт", "В Excel", "РКО".
    void save();
    void recalculate();
    void exportToExcel();
    void showCashOrders();

    QDate date() const;
    void setDate(const QDate& date);
    const CashDay& day() const { return day_; }
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text); // as typed
    void setReturned(const QString& text);
    void setBanked(const QString& text);
    QString accumulationText() const;
    QString balanceText() const;
    void paste(const QString& text);

    // Runs a document routine with the session's context (set by the program).
    std::function<void(const std::function<void(DocumentContext&)>&)> runDocument;
    // The template check of the cash order; true when the template is there.
    std::function<bool(DocumentContext&)> ensureOrderTemplate;
    // The shared list window of the session (nullptr between sessions).
    void setListWindow(TFSpis* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillGrid();
    void readInputs();
    void cellEdited(int row, int column);

    std::unique_ptr<Ui::CashBookTab> ui_;
    Settings& settings_;
    Session& session_;
    Interaction& interaction_;
    TFSpis* list_ = nullptr;
    CashDay day_;
    bool askedInitial_ = false; // the initial accumulation was asked for this loaded day
    Amount P_, R_;
    bool busy_ = false;         // the window is being filled or recomputed
};
