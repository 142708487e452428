#include "documents/document_output.h"

#include "core/interaction.h"
#include "core/program_folder.h"
#include "documents/doc_texts.h"
#include "documents/docx.h"
#include "update/file_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

QString DocumentsFolder(const QString& programFolder)
{
    return ProgramFile(programFolder, QStringLiteral("documents/"));
}

namespace {
QString SafePiece(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    }
    return out;
}
} // namespace

QString DocumentFileName(const QString& kind, const QString& id, const QDateTime& at, const QString& extension)
{
    QString base = SafePiece(QFileInfo(kind).completeBaseName());
    if (base.isEmpty())
        base = QStringLiteral("document");
    const QString idPart = SafePiece(id);
    if (!idPart.isEmpty())
        base += QLatin1Char('_') + idPart;
    return base + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.') + extension;
}

QString WriteNewDocument(const QString& programFolder, const QString& kind, const QString& id, const QDateTime& at,
                         const QByteArray& bytes, const QString& extension)
{
    return WriteNewDocument(DiskFileOps(), programFolder, kind, id, at, bytes, extension);
}

QString WriteNewDocument(FileOps& ops, const QString& programFolder, const QString& kind, const QString& id,
                         const QDateTime& at, const QByteArray& bytes, const QString& extension)
{
    const QString folder = DocumentsFolder(programFolder);
    const QString name = DocumentFileName(kind, id, at, extension);
    if (!QDir().mkpath(folder))
        throw DocxError(DocTexts::CannotWrite.arg(folder + name));
    // Written whole under a hidden name, then linked to a name nobody holds.
    const QString temp = folder + QStringLiteral(".") + name + QStringLiteral(".%1.part")
                                                              .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    if (!ops.write(temp, bytes)) {
        ops.remove(temp);
        throw DocxError(DocTexts::CannotWrite.arg(folder + name));
    }
    const QString stem = name.left(name.size() - extension.size() - 1);
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate =
            folder + (n == 1 ? name : stem + QStringLiteral("-%1.").arg(n) + extension);
        if (ops.exists(candidate))
            continue;
        if (ops.keepAs(temp, candidate)) {
            ops.remove(temp);
            return candidate;
        }
        if (!ops.exists(candidate))
            break; // not a name clash: the folder refuses the file
    }
    ops.remove(temp);
    throw DocxError(DocTexts::CannotWrite.arg(folder + name));
}

void OpenProducedDocument(Interaction& ui, const QString& path)
{
    if (!ui.openDocument(path))
        ui.notify(DocTexts::ErrorTitle, DocTexts::CannotOpen);
}

void OpenProducedSheet(Interaction& ui, const QString& path)
{
    if (!ui.openDocument(path))
        ui.notify(DocTexts::ErrorTitle, DocTexts::CannotOpenExcel);
}
