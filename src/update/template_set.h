#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The program's document templates, kept in "shab/" of the program folder.
struct TemplateInfo {
    QString name;
    bool updated = false;         // refreshed by "Обновить шаблоны", in this table's order
    bool onlyWhenPresent = false; // refreshed only when the workstation already has it
};

// Every template the program uses.
const QList<TemplateInfo>& ProgramTemplates();
std::optional<TemplateInfo> FindTemplate(const QString& name);
// "shab/" + name, relative to the program folder.
QString TemplatePath(const QString& name);

// One file named in the server's signed template list.
struct ListedFile {
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
};

// The template list reads one "name size sha256hex" line per file, then a last line
// "signature " + 128 hex digits: an Ed25519 signature of every byte before that line.
// nullopt when the signature does not check out or a line is malformed.
std::optional<QMap<QString, ListedFile>> ParseTemplateList(const QByteArray& list, const QByteArray& publicKey);
