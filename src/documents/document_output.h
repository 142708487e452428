#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class FileOps;
class Interaction;

// Where produced documents and reports are kept: "documents/" of the program folder.
QString DocumentsFolder(const QString& programFolder);

// "<kind>_<id>_<yyyyMMdd-HHmmss>.<ext>", kind being the template's name without its
// extension (and id left out when empty). Only letters, digits, '-' and '_' survive.
QString DocumentFileName(const QString& kind, const QString& id, const QDateTime& at, const QString& extension);

// Writes `bytes` as a new file in DocumentsFolder under a unique name (a "-2", "-3" …
// suffix when the name is taken, also by another workstation at the same second).
// The file appears whole or not at all and never replaces another file. Returns the
// full path; throws DocxError when it cannot be written.
QString WriteNewDocument(const QString& programFolder, const QString& kind, const QString& id,
                         const QDateTime& at, const QByteArray& bytes, const QString& extension = QStringLiteral("docx"));
QString WriteNewDocument(FileOps& ops, const QString& programFolder, const QString& kind, const QString& id,
                         const QDateTime& at, const QByteArray& bytes, const QString& extension);

// Hands the document to the desktop's office suite; when it cannot be opened, the
// notification of a missing word processor (the file stays where it is).
void OpenProducedDocument(Interaction& ui, const QString& path);
// The same for a produced spreadsheet (the notification names the spreadsheet program).
void OpenProducedSheet(Interaction& ui, const QString& path);
