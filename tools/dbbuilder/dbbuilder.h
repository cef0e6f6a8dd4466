#pragma once

// Lays out iTunesDB bytes by hand, for tests that need exactly a given file (an old or a current
// layout, a wrong count, a broken chunk). It shares no code with the program's reader or writers,
// so a fault in those cannot hide in the fixture. Every chunk gets correct header and total
// lengths unless an option asks for a fault. The layout is described atop dbbuilder.cpp.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace dbbuilder {

struct BuiltSong {
    qint32 id = 0;
    // Empty texts get no string record at all, as real writers do.
    QString title, artist, album, genre, comment, filetype;
    QString location;  // as stored, e.g. ":iPod_Control:Music:F00:A.mp3"
    quint32 sizeBytes = 0;
    quint32 lengthMs = 0;
    quint32 trackNbr = 0;
    quint8 ratingByte = 0;  // 20 per star
    quint32 bitrate = 0;
    bool utf8Strings = false;  // string records with byte 24 = 2 and UTF-8 text instead of UTF-16LE
    // Further string records (type, text), written after the ones above in this order, even when
    // the text is empty. Types 14 to 16 are laid out without the 16 bytes of string header, the
    // text (UTF-8) straight after the 24-byte chunk header, as podcast URLs are stored.
    QList<std::pair<int, QString>> extraStrings;
};

struct BuiltPlaylist {
    QString title;
    QList<qint32> songIds;  // song IDs, in order; the same ID may stand twice
    int titleType = 1;      // type of the title's string record; another value puts the title in a record of that type
    bool noStrings = false; // a playlist record without any string record
    bool podcast = false;   // sets the podcast flag (byte 42)
    // Index into songIds of an item to write with the tag "mhiq" instead of "mhip"; -1 for none.
    int brokenItem = -1;
    // The type-100 (view settings) record before the title instead of after it, as gnupod writes,
    // in every layout.
    bool settingsFirst = false;
};

enum class Layout {
    Old12,   // 104-byte header, version 12; sections: songs (1), playlists (2)
    Old13,   // 104-byte header, version 13; sections: songs (1), podcasts (3), playlists (2)
    Modern,  // 244-byte header, version 0x30; sections 1, 3, 2, 4, 8, 6, 10, 5 as current writers
};

// "Old12", "Old13", "Modern": for test names and traces.
const char *layoutName(Layout layout);

// Where the type-3 (podcast) section goes.
enum class PodcastSection { ByLayout, None, BeforePlaylists, AfterPlaylists };

struct BuildOptions {
    std::optional<quint32> statedSongCount;  // the count in the song list header; default: the songs given
    bool noPlaylistSection = false;          // leave out the type-2 section
    PodcastSection podcastSection = PodcastSection::ByLayout;  // Old12: none; Old13, Modern: before
    QByteArray masterPlaylistTag = "mhyp";   // tag of the first playlist record (4 bytes)
    QString masterTitle = QStringLiteral("iPod");
    quint16 hashingScheme = 0;               // byte 0x30 of the database header
    int databaseHeaderLength = 0;            // 0: 104 for the old layouts, 244 for Modern (188 also occurs)
    int songHeaderLength = 0;                // 0: 156 for the old layouts, 584 for Modern
};

// 0-based byte offsets of what buildDatabase laid out, so tests can name positions.
struct DatabaseMap {
    QList<int> songOffsets;       // each song record
    int songListEnd = 0;          // just after the last song record: the next section header
    QList<std::pair<int, int>> sections;  // (type, offset) in file order
    QList<int> playlistOffsets;   // the type-2 section's playlists, master first
    QList<QList<int>> itemOffsets;  // per entry of playlistOffsets: its items
};

// The master playlist is made from all songs, in order, and stands first in each playlist list;
// `playlists` follow it. The type-3 section, where there is one, holds the same playlist list byte
// for byte (the faults asked for included); `map` describes the type-2 section's copy.
QByteArray buildDatabase(const QList<BuiltSong> &songs, const QList<BuiltPlaylist> &playlists, Layout layout,
                         const BuildOptions &options = {}, DatabaseMap *map = nullptr);

// An On-The-Go file (OTGPlaylistInfo): tag "mhpo", header length 20, entry size 4 at byte 8,
// entry count at byte 12, then one 32-bit song position (0-based, file order) per entry from
// byte 20.
QByteArray buildOnTheGo(const QList<quint32> &positions);

// "Play Counts" as the iPod writes it: a 0x60-byte header ("mhdp", header length, entry length
// 0x1c, entry count) and one 0x1c-byte entry per song in song-list order (plays, last played,
// bookmark, rating, an unknown word, skips, last skipped), from (plays, rating) pairs.
QByteArray buildPlayCounts(const QList<std::pair<quint32, quint32>> &playsAndRatings);

// A song with the usual fields filled from `id`: title "Song <id>", artist, album, genre,
// "MPEG audio file", location ":iPod_Control:Music:F<id % 20>:S<id>.mp3", sizes and lengths.
BuiltSong sampleSong(qint32 id);

}  // namespace dbbuilder
