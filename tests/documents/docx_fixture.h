#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// A small Word package built in code: `body` goes inside w:body, `header` (when not
// empty) becomes word/header1.xml's content.
QByteArray MakeDocx(const QString& body, const QString& header = {});
// The entries of a package, by name.
QMap<QString, QByteArray> UnzipAll(const QByteArray& docx);
