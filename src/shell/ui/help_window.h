#pragma once

#include <QDialog>

class QListWidget;
class QTextBrowser;

// "Справка": the program's own help pages, with the manual's contents beside them.
class ThtmlForm : public QDialog {
    Q_OBJECT
public:
    explicit ThtmlForm(QWidget* parent = nullptr);
    // A page made by the program (e.g. the template tags); the contents list is hidden.
    void showHtml(const QString& title, const QString& html);
    // A page of the manual in helpFolder; links between pages work. Returns false (and shows
    // nothing) when the folder has no such page.
    bool showPage(const QString& helpFolder, const QString& file);

    QString currentPage() const;

private:
    void fillContents(const QString& helpFolder);
    // Selects the shown page in the contents (also after a link was followed).
    void markCurrentPage();

    QListWidget* contents_;
    QTextBrowser* view_;
    QString folder_;
};
