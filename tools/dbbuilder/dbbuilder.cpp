// The file this builder lays out (all integers 32-bit little-endian, offsets 0-based per chunk,
// bytes not named are zero):
//
//   mhbd  database header, 104 bytes (old) or 244 (current): 4 header length, 8 file length,
//         12 = 1, 16 version (12, 13 or 0x30), 20 number of sections, 24 a 64-bit database id,
//         32 = 1, 0x30 hashing scheme (16 bits, 0 = unsigned)
//   mhsd  section header, 96 bytes: 4 = 96, 8 section length, 12 type
//     type 1:  mhlt (92 bytes, 8 = song count) then per song
//              mhit (156 bytes old, 584 current): 8 record length with its string records,
//                   12 string-record count, 16 id, 20 = 1 (visible), 31 rating byte,
//                   36 size in bytes, 40 length in ms, 44 track number, 56 bit rate
//              mhod string records: 4 = 24, 8 record length, 12 type, 24 encoding (1 UTF-16LE,
//                   2 UTF-8), 28 text length in bytes, 32 = 1, text from 40
//     type 2 (and 3, same content): mhlp (92 bytes, 8 = playlist count) then per playlist
//              mhyp (108 bytes): 8 record length, 12 string-record count, 16 item count,
//                   20 master flag, 28 a 64-bit playlist id, 42 podcast flag (16 bits);
//                   then the title string record (current layout: and a 648-byte type-100
//                   view-settings record), then per item
//              mhip (76 bytes): 8 = 120 (covers its string record), 12 = 1, 24 song id,
//                   followed by a 44-byte type-100 mhod holding the item's 0-based position at 24
//     types 4, 8, 6, 10, 5 (current layout only): an empty list header each, tags mhla, mhli,
//              mhlt, mhlt, mhlp, as current writers lay out an iPod without albums or artists.

#include "tools/dbbuilder/dbbuilder.h"

#include <QtEndian>

namespace dbbuilder {

namespace {

constexpr int kSectionHeaderLength = 96;
constexpr int kListHeaderLength = 92;
constexpr int kPlaylistHeaderLength = 108;
constexpr int kItemHeaderLength = 76;
constexpr int kItemPositionRecordLength = 44;
constexpr int kViewSettingsRecordLength = 648;

// Writes a field only where the chunk has room for it, so short headers asked for by a test
// simply lose the fields behind their end.
void put32(QByteArray &bytes, int at, quint32 value)
{
    if (at + 4 <= bytes.size())
        qToLittleEndian<quint32>(value, bytes.data() + at);
}

void put16(QByteArray &bytes, int at, quint16 value)
{
    if (at + 2 <= bytes.size())
        qToLittleEndian<quint16>(value, bytes.data() + at);
}

void put8(QByteArray &bytes, int at, quint8 value)
{
    if (at < bytes.size())
        bytes[at] = static_cast<char>(value);
}

QByteArray chunk(const QByteArray &tag, int headerLength)
{
    QByteArray bytes(qMax(headerLength, 12), '\0');
    bytes.replace(0, 4, tag.left(4).leftJustified(4, ' '));
    put32(bytes, 4, static_cast<quint32>(headerLength));
    return bytes;
}

QByteArray utf16le(const QString &text)
{
    QByteArray bytes(text.size() * 2, '\0');
    for (int i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

QByteArray stringRecord(int type, const QString &text, bool utf8)
{
    if (type >= 14 && type <= 16) {
        const QByteArray raw = text.toUtf8();
        QByteArray bytes = chunk("mhod", 24);
        put32(bytes, 8, static_cast<quint32>(24 + raw.size()));
        put32(bytes, 12, static_cast<quint32>(type));
        return bytes + raw;
    }
    const QByteArray encoded = utf8 ? text.toUtf8() : utf16le(text);
    QByteArray bytes = chunk("mhod", 24);
    bytes.resize(40, '\0');
    put32(bytes, 8, static_cast<quint32>(40 + encoded.size()));
    put32(bytes, 12, static_cast<quint32>(type));
    put32(bytes, 24, utf8 ? 2 : 1);
    put32(bytes, 28, static_cast<quint32>(encoded.size()));
    put32(bytes, 32, 1);
    return bytes + encoded;
}

// The view settings every playlist carries in current files; the body is left zero.
QByteArray viewSettingsRecord()
{
    QByteArray bytes = chunk("mhod", 24);
    bytes.resize(kViewSettingsRecordLength, '\0');
    put32(bytes, 8, kViewSettingsRecordLength);
    put32(bytes, 12, 100);
    return bytes;
}

QByteArray songRecord(const BuiltSong &song, int headerLength)
{
    QList<std::pair<int, QString>> strings;
    const std::pair<int, const QString *> fields[] = {{1, &song.title},  {4, &song.artist},   {3, &song.album},
                                                      {5, &song.genre},  {6, &song.filetype}, {8, &song.comment},
                                                      {2, &song.location}};
    for (const auto &[type, text] : fields) {
        if (!text->isEmpty())
            strings.append({type, *text});
    }
    strings += song.extraStrings;

    QByteArray body;
    for (const auto &[type, text] : strings)
        body += stringRecord(type, text, song.utf8Strings);

    QByteArray header = chunk("mhit", headerLength);
    put32(header, 8, static_cast<quint32>(header.size() + body.size()));
    put32(header, 12, static_cast<quint32>(strings.size()));
    put32(header, 16, static_cast<quint32>(song.id));
    put8(header, 20, 1);
    put8(header, 31, song.ratingByte);
    put32(header, 36, song.sizeBytes);
    put32(header, 40, song.lengthMs);
    put32(header, 44, song.trackNbr);
    put32(header, 56, song.bitrate);
    return header + body;
}

struct PlaylistBytes {
    QByteArray bytes;
    QList<int> itemOffsets;  // relative to the playlist record's start
};

PlaylistBytes playlistRecord(const BuiltPlaylist &playlist, bool master, quint64 playlistId, bool modern,
                             const QByteArray &tag)
{
    QByteArray strings;
    int stringCount = 0;
    if (!playlist.noStrings) {
        if (playlist.settingsFirst) {
            strings += viewSettingsRecord();
            ++stringCount;
        }
        strings += stringRecord(playlist.titleType, playlist.title, false);
        ++stringCount;
        if (modern && !playlist.settingsFirst) {
            strings += viewSettingsRecord();
            ++stringCount;
        }
    }

    PlaylistBytes result;
    QByteArray items;
    for (int i = 0; i < playlist.songIds.size(); ++i) {
        QByteArray item = chunk(i == playlist.brokenItem ? QByteArray("mhiq") : QByteArray("mhip"), kItemHeaderLength);
        put32(item, 8, kItemHeaderLength + kItemPositionRecordLength);
        put32(item, 12, 1);
        put32(item, 24, static_cast<quint32>(playlist.songIds.at(i)));
        QByteArray position = chunk("mhod", 24);
        position.resize(kItemPositionRecordLength, '\0');
        put32(position, 8, kItemPositionRecordLength);
        put32(position, 12, 100);
        put32(position, 24, static_cast<quint32>(i));
        result.itemOffsets.append(kPlaylistHeaderLength + strings.size() + items.size());
        items += item + position;
    }

    QByteArray header = chunk(tag, kPlaylistHeaderLength);
    put32(header, 8, static_cast<quint32>(kPlaylistHeaderLength + strings.size() + items.size()));
    put32(header, 12, static_cast<quint32>(stringCount));
    put32(header, 16, static_cast<quint32>(playlist.songIds.size()));
    put8(header, 20, master ? 1 : 0);
    put32(header, 28, static_cast<quint32>(playlistId & 0xffffffffu));
    put32(header, 32, static_cast<quint32>(playlistId >> 32));
    put16(header, 42, playlist.podcast ? 1 : 0);
    result.bytes = header + strings + items;
    return result;
}

QByteArray section(int type, const QByteArray &content)
{
    QByteArray header = chunk("mhsd", kSectionHeaderLength);
    put32(header, 8, static_cast<quint32>(kSectionHeaderLength + content.size()));
    put32(header, 12, static_cast<quint32>(type));
    return header + content;
}

QByteArray listHeader(const QByteArray &tag, quint32 count)
{
    QByteArray header = chunk(tag, kListHeaderLength);
    put32(header, 8, count);
    return header;
}

}  // namespace

QByteArray buildDatabase(const QList<BuiltSong> &songs, const QList<BuiltPlaylist> &playlists, Layout layout,
                         const BuildOptions &options, DatabaseMap *map)
{
    const bool modern = layout == Layout::Modern;
    const int dbHeaderLength = options.databaseHeaderLength > 0 ? options.databaseHeaderLength : (modern ? 244 : 104);
    const int songHeaderLength = options.songHeaderLength > 0 ? options.songHeaderLength : (modern ? 584 : 156);
    DatabaseMap layoutMap;

    // Song section.
    QByteArray songList = listHeader("mhlt", options.statedSongCount.value_or(static_cast<quint32>(songs.size())));
    const int songRecordsStart = dbHeaderLength + kSectionHeaderLength;
    for (const BuiltSong &song : songs) {
        layoutMap.songOffsets.append(songRecordsStart + songList.size());
        songList += songRecord(song, songHeaderLength);
    }
    layoutMap.songListEnd = songRecordsStart + songList.size();

    // Playlist list: the master first, then the given playlists; ids are stable per position.
    BuiltPlaylist masterPlaylist;
    masterPlaylist.title = options.masterTitle;
    for (const BuiltSong &song : songs)
        masterPlaylist.songIds.append(song.id);
    QList<PlaylistBytes> records;
    records.append(playlistRecord(masterPlaylist, true, 0x1000000000000001ull, modern, options.masterPlaylistTag));
    for (int i = 0; i < playlists.size(); ++i)
        records.append(playlistRecord(playlists.at(i), false, 0x1000000000000002ull + i, modern, "mhyp"));
    QByteArray playlistList = listHeader("mhlp", static_cast<quint32>(records.size()));
    QList<int> recordOffsets;
    for (const PlaylistBytes &record : records) {
        recordOffsets.append(kSectionHeaderLength + playlistList.size());
        playlistList += record.bytes;
    }

    PodcastSection podcastSection = options.podcastSection;
    if (podcastSection == PodcastSection::ByLayout)
        podcastSection = layout == Layout::Old12 ? PodcastSection::None : PodcastSection::BeforePlaylists;

    QList<std::pair<int, QByteArray>> sections;
    sections.append({1, songList});
    if (podcastSection == PodcastSection::BeforePlaylists)
        sections.append({3, playlistList});
    if (!options.noPlaylistSection)
        sections.append({2, playlistList});
    if (podcastSection == PodcastSection::AfterPlaylists)
        sections.append({3, playlistList});
    if (modern) {
        sections.append({4, listHeader("mhla", 0)});
        sections.append({8, listHeader("mhli", 0)});
        sections.append({6, listHeader("mhlt", 0)});
        sections.append({10, listHeader("mhlt", 0)});
        sections.append({5, listHeader("mhlp", 0)});
    }

    QByteArray body;
    for (const auto &[type, content] : sections) {
        const int offset = dbHeaderLength + body.size();
        layoutMap.sections.append({type, offset});
        if (type == 2) {
            for (int i = 0; i < records.size(); ++i) {
                layoutMap.playlistOffsets.append(offset + recordOffsets.at(i));
                QList<int> items;
                for (int itemOffset : records.at(i).itemOffsets)
                    items.append(offset + recordOffsets.at(i) + itemOffset);
                layoutMap.itemOffsets.append(items);
            }
        }
        body += section(type, content);
    }

    QByteArray header = chunk("mhbd", dbHeaderLength);
    put32(header, 8, static_cast<quint32>(dbHeaderLength + body.size()));
    put32(header, 12, 1);
    put32(header, 16, modern ? 0x30 : (layout == Layout::Old12 ? 12 : 13));
    put32(header, 20, static_cast<quint32>(sections.size()));
    put32(header, 24, 0x89abcdefu);
    put32(header, 28, 0x01234567u);
    put32(header, 32, 1);
    put16(header, 0x30, options.hashingScheme);

    if (map)
        *map = layoutMap;
    return header + body;
}

QByteArray buildOnTheGo(const QList<quint32> &positions)
{
    QByteArray bytes = chunk("mhpo", 20);
    bytes.resize(20, '\0');
    put32(bytes, 8, 4);  // the size of one entry; readers that check it ignore the file without it
    put32(bytes, 12, static_cast<quint32>(positions.size()));
    for (quint32 position : positions) {
        QByteArray entry(4, '\0');
        put32(entry, 0, position);
        bytes += entry;
    }
    return bytes;
}

QByteArray buildPlayCounts(const QList<std::pair<quint32, quint32>> &playsAndRatings)
{
    QByteArray bytes(0x60, '\0');
    bytes.replace(0, 4, "mhdp");
    qToLittleEndian<quint32>(0x60, bytes.data() + 4);
    qToLittleEndian<quint32>(0x1c, bytes.data() + 8);
    qToLittleEndian<quint32>(quint32(playsAndRatings.size()), bytes.data() + 12);
    for (const auto &[plays, rating] : playsAndRatings) {
        QByteArray entry(0x1c, '\0');
        qToLittleEndian<quint32>(plays, entry.data());
        qToLittleEndian<quint32>(0x7c000000u + plays, entry.data() + 4);
        qToLittleEndian<quint32>(rating, entry.data() + 12);
        qToLittleEndian<quint32>(plays / 2, entry.data() + 20);
        bytes += entry;
    }
    return bytes;
}

BuiltSong sampleSong(qint32 id)
{
    BuiltSong song;
    song.id = id;
    song.title = QStringLiteral("Song %1").arg(id);
    song.artist = QStringLiteral("Artist %1").arg(id % 7);
    song.album = QStringLiteral("Album %1").arg(id % 5);
    song.genre = QStringLiteral("Rock");
    song.filetype = QStringLiteral("MPEG audio file");
    song.location = QStringLiteral(":iPod_Control:Music:F%1:S%2.mp3").arg(id % 20, 2, 10, QLatin1Char('0')).arg(id);
    song.sizeBytes = 3000000u + static_cast<quint32>(id) * 1000u;
    song.lengthMs = 180000u + static_cast<quint32>(id) * 1000u;
    song.trackNbr = static_cast<quint32>(id % 12 + 1);
    song.ratingByte = static_cast<quint8>((id % 6) * 20);
    song.bitrate = 128;
    return song;
}

const char *layoutName(Layout layout)
{
    switch (layout) {
    case Layout::Old12: return "Old12";
    case Layout::Old13: return "Old13";
    case Layout::Modern: return "Modern";
    }
    return "?";
}

}  // namespace dbbuilder
