#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DocxDocument;

// What the program expects of one template: the tags it may hold and the table it
// fills. The routines, the lint, `torvctl check-templates` and the help window's tag
// page all read this one list.
struct TemplateContract {
    QString name;        // file in shab/
    QString title;       // the document, for people
    QStringList tags;    // every tag the document fills
    int table = 0;       // 0: no table is filled
    int dataRow = 0;     // the row copied for each line
    int band = 1;        // rows per line (a band)
    int columns = 0;     // cells the data row must have
    bool totalsRow = false; // the row after the data row receives the totals
    QString tableNote;   // columns, for people
};

const QList<TemplateContract>& TemplateContracts();
const TemplateContract* FindContract(const QString& name);

// The ways `doc` does not match `contract`; empty when it does.
QStringList LintTemplate(DocxDocument& doc, const TemplateContract& contract);

// The tag page of the help window (HTML).
QString TemplateTagsHtml();
