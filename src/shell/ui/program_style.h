#pragma once

#include <QString>
#include <QStringList>

// The visual styles offered by "Стиль:": the toolkit's own styles that are installed
// ("Windows", "Fusion") and the colour schemes built on Fusion. The first is the default.
QStringList ProgramStyleNames();

// Whether `name` is one of ProgramStyleNames().
bool IsProgramStyle(const QString& name);

// Applies the style to the whole program. An unknown name gets the first style; the
// name actually applied is returned.
QString ApplyProgramStyle(const QString& name);
