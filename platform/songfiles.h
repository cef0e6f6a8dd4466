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

// The first folder on the way from `root` down to `path` (which lies below it) that is a symbolic
// link, as a real path; empty when none is. `root` itself is the user's choice and is not judged;
// the last component of `path` is not either (callers look at the file itself).
QString linkOnTheWay(const QString &root, const QString &path);

}  // namespace platform
