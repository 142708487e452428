#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// `torvctl check-templates`: every template of shab/ against its contract; exit 1 when
// one is missing or does not match.
int CtlCheckTemplates(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
// `torvctl document KIND ARGS… [--out FILE]`: renders a document from saved data.
int CtlDocument(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);
