#pragma once

#include "shell/line_files.h"
#include "shell/settings.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class OptionsTab;
}

class Interaction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
struct Session;

// The options tab ("Опции"): every control shows one setting and writes it back when it
// is edited; a value the setting refuses is put back and the reason shown. Leaving the
// tab writes the settings file.
class OptionsTab : public QWidget {
    Q_OBJECT
public:
    enum Page { PageMain = 0, PageSql = 1, PageStatements = 2, PageTags = 3, PageReceipt = 4 };

    OptionsTab(Settings& settings, Session& session, Interaction& ui, QWidget* parent = nullptr);
    ~OptionsTab() override;

    // What other parts of the program do when these controls are used. Each may be empty.
    std::function<void()> createDatabase;            // "Создать БАЗУ"
    std::function<void()> denominate;                // "Деноминация :)"
    std::function<void()> dropDatabase;              // "Удалить БАЗУ"
    // "Делать резервную копию базы каждый день" was ticked or cleared; returning false
    // clears it again (the tools it needs were not fetched).
    std::function<bool(bool checked)> dailyBackupChanged;
    std::function<void()> autoUpdateClicked;         // "Автоматически обновлять программу"
    std::function<void(bool checked)> autoLoginChanged; // "Авто-логин в прогамму"
    std::function<void()> showDismissedChanged;      // user pick lists to be filled again
    std::function<void()> noVatChanged;              // "Работаем БЕЗ НДС": the waybill grid's columns
    std::function<void()> importStatements;          // "Получить выписки из Клиент-Банка"
    // Applies a visual style; by default ApplyProgramStyle.
    std::function<void(const QString& style)> applyStyle;

    // The dialogs the page opens (tests put their own answers here).
    std::function<std::optional<QColor>(const QColor& current)> chooseColour;
    std::function<QString()> choosePicture;                        // a .bmp file, empty = cancelled
    std::function<QString(const QString& current)> chooseFolder;   // empty = cancelled

    // The administrator panel of page "SQL" and the database name field.
    void setAdminMode(bool admin);
    // Every control from the settings (after they were loaded); applies the style.
    void reload();
    // Writes the settings file now; false (and a notification) when it could not be written.
    bool saveSettings();
    bool hasUnsavedChanges() const { return dirty_; }

    QTabWidget* pages() const;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindField(SettingKey key, QLineEdit* edit);
    void bindCheck(SettingKey key, QCheckBox* box);
    void bindLines(LineFile file, QPlainTextEdit* memo);
    void commitField(SettingKey key, QLineEdit* edit);
    void commitCheck(SettingKey key, bool checked);
    void refill(SettingKey key);
    void fillLines(LineFile file);
    void fillStyles();
    void styleChosen(int index);
    void pickColour(SettingKey key);
    void cashSectionsEdited();
    void cashSectionsLeft();
    void choosePictureFile();
    void chooseStatementsFolder();
    void updateTagPreview();
    void updateSwatch(SettingKey key);
    bool quiet() const;

    std::unique_ptr<Ui::OptionsTab> ui_;
    Settings& settings_;
    Session& session_;
    Interaction& interaction_;
    QHash<int, QLineEdit*> fields_;
    QHash<int, QCheckBox*> checks_;
    QHash<int, QPlainTextEdit*> memos_;
    int listener_ = 0;
    bool filling_ = false;
    bool dirty_ = false;
};
