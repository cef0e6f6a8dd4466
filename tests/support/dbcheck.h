#pragma once

// Checks of a database file that a test wants after every update: the headers' lengths and counts
// add up, the playlist sections take apart as the records say, and libgpod (an independent reader)
// sees the same songs and playlists as our reader. The file is walked here by its own lengths,
// sharing no code with the program's reader.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class clsITunesDB;

namespace dbcheck {

quint32 u32(const QByteArray &bytes, qint64 at);

struct Section {
    qint32 type = 0;
    qint64 offset = 0;
    qint64 length = 0;
};
// The sections as the database header and the section headers chain them.
QList<Section> sectionsOf(const QByteArray &db);

// Every length and count in the file's headers that is not true: the file's total length, the
// section count, each section's length, the song count against the song records, the playlist
// count against the playlist records, each playlist's length and item count. Empty when all hold.
QStringList layoutProblems(const QByteArray &db);

struct Item {
    qint64 offset = 0;
    quint32 ownLength = 0;   // byte 8 of the item: 76 alone, 120 with its position record
    quint32 songID = 0;
    qint64 position = -1;    // byte 24 of its type-100 string record; -1 without one
};

struct Playlist {
    qint64 offset = 0;
    quint32 length = 0;       // byte 8
    quint32 stringCount = 0;  // byte 12
    quint32 itemCount = 0;    // byte 16
    quint32 masterFlag = 0;   // byte 20
    quint64 playlistID = 0;   // bytes 28 to 35
    QList<QByteArray> strings;  // the string records before the first item, whole
    QList<Item> items;
};

// The playlists of a type-2 or type-3 section, in file order.
QList<Playlist> playlistsOf(const QByteArray &db, const Section &section);

// The text of an ordinary string record (UTF-16LE from byte 40, its length at byte 28).
QString stringText(const QByteArray &record);

// Where libgpod's reading of the database at `root` differs from what `db` (just read) holds:
// songs by ID, title and location, the master playlist in order, the other playlists by name and
// songs (as sets: libgpod groups podcasts by album). Empty when they agree.
QStringList peerDisagreements(clsITunesDB &db, const QString &root);

}  // namespace dbcheck
