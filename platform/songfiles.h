#pragma once

#include <QString>

namespace platform {

// The file's real path: every symbolic link resolved, the last component included; empty when it
// does not exist.
QString realPathOf(const QString &path);

// Whether `path` may be deleted as a song file of an iPod whose music folder has the real path
// `realMusicFolder`: it must be a regular file itself (not a link, folder or device) and its real
// path must lie below that folder. Empty when it may; otherwise why not, as a short phrase.
QString refusalToDeleteSongFile(const QString &path, const QString &realMusicFolder);

// Whether a new song file may be written at `path`: its folder's real path lies below
// `realMusicFolder` and nothing of that name exists yet. Empty when it may.
QString refusalToWriteSongFile(const QString &path, const QString &realMusicFolder);

}  // namespace platform
