#pragma once

#include <QString>
#include <QStringList>

// Starts a program detached (no shell, arguments as a list) and does not wait.
// Throws std::runtime_error with a Russian message when it cannot be started.
void RunCommand(const QString& program, const QStringList& arguments, const QString& workingFolder = {});
