#pragma once

#include <QString>

#include <optional>

namespace platform {

// The folder that holds the running program (no trailing slash, except "/").
//
// The program may be started through the system's dynamic loader (a FAT drive mounted with
// "showexec" lets no Linux program run directly); the kernel then names the loader as the running
// executable. So the program file is taken to be the file the kernel mapped this code from, which
// is the program however it was started, and which nothing outside the process can change.
QString programFolder();

// Replaces the program's folder, for tests that play a program started elsewhere. An empty text
// restores the real one.
void setProgramFolder(const QString &folder);

// The file, listed in `maps` (the text of /proc/<pid>/maps), whose mapping holds `address`.
// std::nullopt when no file mapping holds it.
std::optional<QString> mappedFileAt(const QByteArray &maps, quintptr address);

}  // namespace platform
