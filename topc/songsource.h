#pragma once

#include <QString>

// Opening a song file on the iPod for a copy to the PC. The database names the file; the walk from
// the iPod's root down to it follows no symbolic link, so a song whose path passes through a link
// (a Music folder, a folder or the file itself) reads nothing outside the iPod and counts as
// missing.

struct SongSource {
    SongSource(const QString &file) : path(file) {}  // NOLINT: a plain file, opened as it is
    SongSource(const QString &file, const QString &ipodRoot) : path(file), root(ipodRoot) {}

    QString path;  // the full path, as messages name it
    QString root;  // when set, `path` lies below it and is opened without following links below it
};

// A descriptor open for reading on a regular file, or -1 with errno set (ELOOP or ENOTDIR for a
// link on the way, EISDIR or EINVAL for something that is no regular file).
int openSongSource(const SongSource &source);

// Whether a failure of openSongSource means the song's file is not (really) there.
bool isMissingSourceError(int error);
