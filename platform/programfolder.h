#pragma once

#include <QString>

namespace platform {

// The folder that holds the running program (no trailing slash, except "/").
QString programFolder();

// Replaces the program's folder, for tests that play a program started elsewhere. An empty text
// restores the real one.
void setProgramFolder(const QString &folder);

}  // namespace platform
