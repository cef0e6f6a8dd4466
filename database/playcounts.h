#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// "Play Counts" (iPod_Control/iTunes/Play Counts) is written by the iPod: a header ("mhdp", its
// length at byte 4, the entry length at byte 8, the entry count at byte 12) and one entry per song
// of the database, in song-list order (plays, last played, bookmark, rating, ...). An entry is
// found by its song's position, so after a removal the entries must follow their songs.
enum class PlayCountsOutcome {
    Absent,         // no such file
    Unchanged,      // no removed song had an entry
    Rewritten,
    NotAsExpected,  // the file does not read as described (left as it is)
};

// The file at `path` with the entries at the `removed` song positions (ascending) dropped, the header
// kept and the count corrected, into `bytes` (Rewritten); `songCount` is the number of songs the
// database had, which the file's entries may not exceed. Throws RuntimeFailure when the file cannot
// be read.
PlayCountsOutcome playCountsAfterRemoval(const QString &path, const QList<qint32> &removed, qint32 songCount,
                                         QByteArray *bytes);
