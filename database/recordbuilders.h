#pragma once

#include <QByteArray>
#include <QString>

// The records the program writes into the database. Little-endian; every byte not named is 0.
// The layouts are fixed by the iPod's file format: do not change a number here.

// Record lengths.
inline constexpr int kSectionHeaderLength = 96;
inline constexpr int kPlaylistListHeaderLength = 92;
inline constexpr int kPlaylistHeaderLength = 108;
inline constexpr int kPlaylistItemLength = 76;
inline constexpr int kStringHeaderLength = 24;
inline constexpr int kStringTextStart = 40;  // a string record's length without its text
inline constexpr int kPositionRecordLength = 44;
inline constexpr int kSongHeaderLength = 156;
inline constexpr qint32 kPositionType = 100;  // the string record that holds an item's position

// Fields that are filled in after a record is built.
inline constexpr int kRecordTotalLengthAt = 8;      // every record: its length with its children
inline constexpr int kPlaylistItemCountAt = 16;     // playlist header
inline constexpr int kPlaylistItemSongIDAt = 24;    // playlist item
inline constexpr int kStringRecordPositionAt = 24;  // string record

// A 32-bit value, lowest byte first.
QByteArray encodeLong(qint64 value);

// Section header (96 bytes); its total length is 96 + contentLength.
QByteArray buildSectionHeader(qint64 contentLength, qint32 sectionType = 2);
// Playlist list header (92 bytes) stating `playlistCount` playlists.
QByteArray buildPlaylistListHeader(qint64 playlistCount);
// Playlist header (108 bytes); the 64-bit playlist ID is `slot` << 32.
QByteArray buildPlaylistHeader(qint64 bodyLength, qint32 slot, qint64 itemCount, qint32 stringCount, bool master);
// Playlist item (76 bytes), counting only itself; its position record follows it.
QByteArray buildPlaylistItem(quint32 songID);
// String record: 40 bytes + the UTF-16LE text; type 100 (an item's position) is 44 bytes, no text.
QByteArray buildStringRecord(const QString &text, qint32 position, qint32 type);
// The fields of a new song's header beyond its tags: what the firmware picks the decoder by, when
// the song was added and the 64-bit ID that links it with the iPod's other databases.
struct SongHeaderFacts {
    quint32 filetypeMarker = 0;  // byte 24
    quint8 type2 = 0;            // byte 29
    quint32 sampleRate = 0;      // Hz: byte 60 (times 0x10000) and byte 136 (as a float)
    quint32 dateAdded = 0;       // byte 104, seconds since 1904 (the iPod's clock)
    quint64 dbid = 0;            // byte 112
    quint16 unk126 = 0;          // byte 126
    quint16 unk144 = 0;          // byte 144
};

// Song header (156 bytes).
QByteArray buildSongHeader(qint32 stringCount, qint64 stringsLength, quint32 songID, qint64 sizeBytes,
                           qint32 lengthSeconds, qint32 trackNbr, qint32 bitrate, const SongHeaderFacts &facts = {});
