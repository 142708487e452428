/*
 * Holds the fixed table of document templates and the reader for the server's signed template
 * list. FindTemplate and TemplatePath look up names and place them under shab/. ParseTemplateList
 * first splits off the trailing signature line and verifies it over every byte before that line.
 * Only then does it parse the signed lines into a map from file name to expected size and hash.
 */
#include "update/template_set.h"

#include "update/signature.h"

const QList<TemplateInfo>& ProgramTemplates()
{
    // Each entry is {name, updated, onlyWhenPresent}; the list is built on the first call and
    // returned by reference afterwards.
    static const QList<TemplateInfo> templates = {
        {QStringLiteral("dogovor.docx"), true, false},
        {QStringLiteral("dogovor2.docx"), true, false},
        {QStringLiteral("dogovor3.docx"), true, false},
        {QStringLiteral("prilojenie.docx"), true, false},
        {QStringLiteral("schet.docx"), true, false},
        {QStringLiteral("shetfactura.docx"), true, false},
        // The second invoice layout is a per-workstation choice: its presence offers it.
        {QStringLiteral("shetfactura_2.docx"), true, true},
        {QStringLiteral("tnk.docx"), true, false},
        {QStringLiteral("ttnk.docx"), true, false},
        {QStringLiteral("tovchek.docx"), true, false},
        {QStringLiteral("rko.docx"), true, false},
        {QStringLiteral("garant.docx"), true, false},
        {QStringLiteral("cena.docx"), false, false},
        {QStringLiteral("RRC.docx"), false, false},
        {QStringLiteral("kartochka1.docx"), false, false},
        {QStringLiteral("spisan.docx"), false, false},
        {QStringLiteral("aktsverki.docx"), false, false},
        {QStringLiteral("platved.docx"), false, false},
        {QStringLiteral("OsnovnSredstva.docx"), false, false},
    };
    return templates;
}

std::optional<TemplateInfo> FindTemplate(const QString& name)
{
    for (const TemplateInfo& t : ProgramTemplates()) {
        // The match is exact and case-sensitive, so "rrc.docx" would not find RRC.docx.
        if (t.name == name)
            return t;
    }
    return std::nullopt;
}

QString TemplatePath(const QString& name)
{
    // A relative path with a forward slash; callers put the program folder in front of it.
    return QStringLiteral("shab/") + name;
}

std::optional<QMap<QString, ListedFile>> ParseTemplateList(const QByteArray& list, const QByteArray& publicKey)
{
    static const QByteArray marker = "signature ";
    // The signature is either at the very start of the list or on the last line that begins with
    // the marker, so the marker appearing inside a line is not mistaken for it.
    qsizetype at = list.startsWith(marker) ? 0 : list.lastIndexOf("\n" + marker);
    if (at < 0)
        return std::nullopt;
    if (at > 0)
        ++at; // the signed part keeps its last newline
    // Example: for "a 1 <hex>\nsignature <hex>", `at` first points at the newline; stepping past
    // it keeps that newline inside signedPart.
    const QByteArray signedPart = list.left(at);
    const QByteArray signature = FixedHex(list.mid(at + marker.size()).trimmed(), 64);
    // A malformed signature comes back empty from FixedHex and fails VerifySignature's size check,
    // so it reads the same as an unsigned list.
    if (!VerifySignature(signedPart, signature, publicKey))
        return std::nullopt;

    QMap<QString, ListedFile> files;
    for (const QByteArray& raw : signedPart.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // simplified collapses runs of whitespace into one space, so the columns may be separated
        // by any spaces or tabs.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            return std::nullopt;
        bool ok = false;
        ListedFile f;
        f.size = fields.at(1).toLongLong(&ok);
        f.sha256 = FixedHex(fields.at(2), 32);
        // A non-numeric or negative size, or a bad hash, rejects the whole list and not just that
        // line.
        if (!ok || f.size < 0 || f.sha256.isEmpty())
            return std::nullopt;
        // A name listed twice keeps its last line, because insert replaces the earlier entry.
        files.insert(QString::fromUtf8(fields.at(0)), f);
    }
    return files;
}
