#pragma once

#include "platform/keepresponsive.h"

#include <QString>

#include <optional>

// Copies a song file (open for reading as `source`, which stays open) to the PC: written under a temporary name in the target's folder and renamed
// over `target` only when complete, so a failed or interrupted copy leaves the file that stood
// there before (or none), never a truncated one. `keepResponsive` is called between pieces, also
// inside one large file. Returns nothing on success (with the bytes copied in `copiedBytes`), else
// the system's description of the failure.
std::optional<QString> copySongFile(int source, const QString &target, const platform::KeepResponsive &keepResponsive,
                                    qint64 *copiedBytes = nullptr);

// Writes `bytes` as the file `path`: under a temporary name in its folder, then renamed over it, so
// a file or link standing there is replaced whole and never written through. Nothing on success,
// else the system's description of the failure.
std::optional<QString> replaceFileContents(const QString &path, const QByteArray &bytes);
