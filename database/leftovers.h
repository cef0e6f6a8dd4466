#pragma once

#include <QByteArray>
#include <QStringList>

class clsITunesDB;

// What an update of this program that was killed can leave behind, and its removal. Runs under the
// update lock, after the database was found as it was read, before anything is written. Only this
// program's own names are touched, and only in the folders updates write: the iTunes folder
// (staged and side files, copies in progress), the song folders F00 to F18 (copies in progress),
// the system's temporary folder (assembled databases nobody holds any more). Failures are ignored:
// the next update tries again.
void removeLeftovers(clsITunesDB &db, const QByteArray &journal);

// The journal an update keeps in its lock file, written before it touches the iPod: the song files
// it is about to create or delete, as iPod paths. Finding one, removeLeftovers also looks through
// the song folders, and deletes each journaled file that no song of the database names.
QByteArray songFileJournal(const QStringList &ipodPaths);

// Song folders an update writes: F00 to F18.
constexpr int kSongFolderCount = 19;
