#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

namespace Ui {
class TFormPeriod;
}

// "Период": a year, a quarter and two dates; the reconciliation act, cash orders,
// reports and tax books ask for their period here.
class TFormPeriod : public QDialog {
    Q_OBJECT
public:
    explicit TFormPeriod(QWidget* parent = nullptr);
    ~TFormPeriod() override;

    struct Choice {
        QDate first;
        QDate last;
        int year = 0;
        int quarter = 0;      // 0-based
        bool detailed = true; // "Подробный"
    };
    // Prepares the window for a caller: the year and quarter shown, the "Подробный" /
    // "Краткий" choice when `withKind`, the year fixed when `lockYear`.
    void prepare(int year, int quarter, bool withKind = false, bool lockYear = false);
    Choice choice() const;
    // Modal: the choice, or nullopt when cancelled.
    std::optional<Choice> ask(int year, int quarter, bool withKind = false, bool lockYear = false);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void applyQuarter();
    Ui::TFormPeriod* ui_;
};
