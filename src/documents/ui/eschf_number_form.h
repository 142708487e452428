#pragma once

#include "documents/eschf_number.h"

#include <QDialog>
#include <optional>

class Interaction;

namespace Ui {
class TESCHFnomForm;
}

// "ЭСчФ": the number and date of an incoming e-invoice. Stores nothing; the caller presets
// it, shows it and checks what it returns (waybills, expenses).
class TESCHFnomForm : public QDialog {
    Q_OBJECT
public:
    explicit TESCHFnomForm(Interaction& ui, QWidget* parent = nullptr);
    ~TESCHFnomForm() override;

    // Blanks in the text are unfilled positions.
    void setNumber(const QString& text);
    // Always 25 characters; an unfilled position reads as a blank.
    QString numberText() const;
    // The mask is satisfied: every position filled.
    bool numberComplete() const;
    void setDate(const QDate& date);
    QDate date() const;

    // Presets, shows modally; the entry on OK, nullopt when closed any other way.
    std::optional<EschfEntry> ask(const EschfEntry& preset);

    // What leaving the number field does (also called by tests).
    void numberLeft();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TESCHFnomForm* ui_;
    Interaction& interaction_;
    bool closing_ = false;
};
