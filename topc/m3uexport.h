#pragma once

#include "platform/keepresponsive.h"

#include <QList>
#include <QString>

class clsITunesDB;

// The M3U playlist that points at song files on the iPod itself, for a player on the PC.

// The file's lines: each song's real, absolute path on the iPod (found without regard to case), in
// the order given. A song whose location would leave the iPod gets no line.
QStringList m3uLines(clsITunesDB &db, const QList<qint32> &songs, const platform::KeepResponsive &keepResponsive = {});

// Whether `path` may receive the playlist: an absolute local path (a cancelled dialog gives none).
bool isUsableM3UPath(const QString &path);

// Writes the playlist to `path` (created or replaced): UTF-8, each line ended by CR LF, no header.
// False when `path` is not usable or the file cannot be written (`error` then says why; it stays
// empty for an unusable path, which is no failure to report). `linesWritten` gets the number of
// songs the file names.
bool writeM3UPlaylist(const QString &path, clsITunesDB &db, const QList<qint32> &songs, QString *error,
                      const platform::KeepResponsive &keepResponsive = {}, qsizetype *linesWritten = nullptr);

inline const QString kM3UExportedMessage =
    QStringLiteral("Winamp-style playlist was exported successfully.\rYou can now use this playlist to play music "
                   "straight from your iPod when it is docked.");
