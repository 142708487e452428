#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TMDialog;
}

// The question dialog: a message, an optional input line, "Ага" and "Не".
class TMDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMDialog(QWidget* parent = nullptr);
    ~TMDialog() override;

    void setMessage(const QString& text);
    void setInputVisible(bool visible);
    void setInputMasked(bool masked);
    void setInput(const QString& text, bool selected);
    QString input() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TMDialog> ui_;
};
