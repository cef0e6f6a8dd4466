#pragma once

// libgpod as an independent peer that writes and reads iTunesDB files, for tests, tools and
// benchmarks only. Plain structs; no glib type crosses this header.
//
// What libgpod 0.8.3 writes (itdb_write_file on a database made with itdb_new), found by
// taking its output apart byte by byte:
// - Database header "mhbd": 244 bytes; byte 12 = 1, version 0x30 at byte 16, 8 sections at 20,
//   a random 64-bit database id at 24, 1 at 32, the language "en" at 0x46 (bytes 6e 65) and a
//   64-bit persistent id at 0x48. Every other byte is zero for this unsigned database: the
//   16-bit hashing scheme at 0x30 is 0, and so are 0x58..0x6b and the value at 0x70.
// - Eight sections, each with a 96-byte "mhsd" header, in the order of their types
//   1 (songs), 3 (podcasts), 2 (playlists), 4 (albums, "mhla"), 8 (artists, "mhli"),
//   6 and 10 (empty "mhlt"), 5 (smart playlists, empty "mhlp"). Every list header is 92 bytes.
// - Song records "mhit" have 584-byte headers. Empty texts get no string record. String records
//   ("mhod") have a 24-byte header and are UTF-16LE even for non-ASCII text: byte 24 = 1,
//   byte 28 = text length in bytes, byte 32 = 1, the text from byte 40. Their order is title (1),
//   artist (4), album (3), genre (5), file type (6), comment (8), location (2).
// - libgpod numbers songs itself on every write, from 52 upwards in list order; ids set by the
//   caller are replaced (writeDatabase reports the new ones).
// - Playlists "mhyp" have 108-byte headers; the master has byte 20 = 1, the podcast playlist a
//   16-bit 1 at byte 42. Each playlist carries its title (type 1) and a 648-byte type-100 record;
//   the master also carries ten library index records (types 52 and 53). Items "mhip" have 76-byte
//   headers and a total length of 120 that covers their own 44-byte type-100 string record
//   (the 0-based position in the playlist at its byte 24).
// - The podcast playlist stands in both the type-3 and the type-2 section. In the type-3 section
//   its songs are grouped by album: each group begins with an item of song id 0, byte 17 = 1 and
//   a type-1 string record holding the album, and the item count includes these group items. In
//   the type-2 section it is a plain playlist in the order given. All other playlists are the same
//   in both sections. libgpod reads playlists from the type-3 section whenever there is one and
//   ignores the type-2 section then (checked by renaming a playlist in the type-3 copy only), so
//   its podcast playlist comes back grouped by album (readDatabase reports that order), and a
//   file whose type-3 section was copied unchanged behind a rewritten type-2 section shows the
//   old playlists through readDatabase: check playlists after such a write with our own reader.
// - OTGPlaylistInfo: libgpod reads the file only when byte 8 (the entry size) is 4; it then shows
//   the entries (0-based song positions from byte 20, count at byte 12) as an extra playlist
//   "OTG Playlist 1" behind the database's own. itdb_parse_file does so too, for the file beside
//   the database it is given; readDatabase therefore parses a copy of the database alone.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace gpodpeer {

struct PeerSong {
    quint32 id = 0;  // written: ignored, then set to the id libgpod gave; read: the file's id
    QString title, artist, album, genre, comment, filetype;
    QString ipodPath;  // colon form as stored, ":iPod_Control:Music:F00:ABCD.mp3"
    quint32 sizeBytes = 0;
    qint32 lengthMs = 0;
    qint32 trackNr = 0;
    quint32 rating = 0;  // 0..100, 20 per star
    qint32 bitrate = 0;
    quint32 playCount = 0;  // read: with the iPod's "Play Counts" added when the whole iPod is read
    // The fields the firmware picks a decoder and links songs by (read only; addFile sets
    // sampleRate from the caller, libgpod the others).
    quint32 sampleRate = 0;
    float sampleRate2 = 0;      // the same as a float
    quint64 dbid = 0;           // the 64-bit database ID
    quint32 filetypeMarker = 0; // the extension as four characters, "MP3 " = 0x4d503320
    quint32 type1 = 0, type2 = 0;
    quint32 unk126 = 0, unk144 = 0;
    qint64 timeAdded = 0;       // seconds since 1970
};

struct PeerPlaylist {
    QString name;
    bool podcast = false;
    bool master = false;
    // Before writeDatabase: 0-based indexes into PeerDatabase::songs. After a successful write,
    // and from readDatabase: song ids.
    QList<quint32> songIds;
};

struct PeerDatabase {
    QList<PeerSong> songs;           // in file order
    QList<PeerPlaylist> playlists;   // read: the master first, as libgpod lists them
};

// Writes <ipodRoot>/iPod_Control/iTunes/iTunesDB with libgpod (folders made as needed). The master
// playlist always holds every song in order; a playlist marked `master` only gives its name
// (default "iPod"). A `podcast` playlist becomes libgpod's podcast playlist. On success the songs'
// ids and the playlists' songIds are replaced by the ids libgpod gave. When onTheGoPositions is not
// empty, OTGPlaylistInfo is written beside the database (0-based song positions).
bool writeDatabase(const QString &ipodRoot, PeerDatabase &db, const QList<quint32> &onTheGoPositions,
                   QString *error);

// The same for an iPod that libgpod knows by its device files: it reads iPod_Control/Device/SysInfo
// (or SysInfoExtended) below `ipodRoot` and, for a model that needs it (an iPod Classic or nano
// 3G/4G whose FireWire GUID the files give), signs the database as the iPod demands.
bool writeDatabaseForDevice(const QString &ipodRoot, PeerDatabase &db, QString *error);

// Parses an iTunesDB with libgpod: `path` is the database file itself or an iPod root. Only the
// database's own playlists are returned, never the On-The-Go list.
std::optional<PeerDatabase> readDatabase(const QString &path, QString *error);

// Reads the whole iPod at <ipodRoot> as libgpod does for a docked iPod: the database with the iPod's
// "Play Counts" file merged in (each entry's plays added to its song's count, its rating taking the
// song's place). Songs only; the playlists are left out.
std::optional<PeerDatabase> readIPod(const QString &ipodRoot, QString *error);

// The song ids of the On-The-Go list as libgpod reads it from <ipodRoot> (its database and its
// OTGPlaylistInfo); empty when libgpod finds no such list.
std::optional<QList<quint32>> readOnTheGo(const QString &ipodRoot, QString *error);

// The database of the iPod at `ipodRoot` as libgpod reads it, changed by `change` and written by
// libgpod to <targetRoot>/iPod_Control/iTunes/iTunesDB (the same root, or another one to be moved
// into place by the caller). `change` sees the playlists' songIds as indexes into songs (as before
// writeDatabase); removeSong keeps them right. The On-The-Go list is neither read nor written.
bool rewriteDatabase(const QString &ipodRoot, const QString &targetRoot,
                     const std::function<void(PeerDatabase &)> &change, QString *error);
// Adds `file` to the iPod at `ipodRoot` as libgpod adds a file for a program that read its tags:
// a track with `song`'s tags, length, bit rate, sample rate and file type text, copied onto the
// iPod with itdb_cp_track_to_ipod, the database written anew with this one song. Read the result
// back with readDatabase.
bool addFile(const QString &ipodRoot, const QString &file, const PeerSong &song, QString *error);

// Drops songs[index] and its playlist entries, keeping the other entries' indexes right.
void removeSong(PeerDatabase &db, int index);

// A deterministic database of `songCount` songs with varied tags (non-ASCII and emoji, empty
// fields, long titles, every rating step), locations spread over F00..F19, several playlists (one
// holding a song twice, one empty) and a "Podcasts" playlist. songIds are indexes (see above).
PeerDatabase makeVariedDatabase(int songCount, quint32 seed);

}  // namespace gpodpeer
