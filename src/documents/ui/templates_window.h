#pragma once

#include <QDialog>
#include <optional>

namespace Ui {
class TTemplatesForm;
}

// "Шаблоны": the invoice layout to print with when the workstation has a second one.
class TTemplatesForm : public QDialog {
    Q_OBJECT
public:
    explicit TTemplatesForm(QWidget* parent = nullptr);
    ~TTemplatesForm() override;
    // Modal: 0 for the main template, 1 for the second; nullopt when closed otherwise.
    std::optional<int> ask();
    int current() const;

private:
    Ui::TTemplatesForm* ui_;
};
