/*
 * Reads the iTunesDB file into a clsITunesDB's tables through its friend access. read() clears the
 * tables, checks the "mhbd" header, walks the "mhsd" sections, then fills the song table from the
 * first type-1 section and the playlist table from the first type-2 section. Every chunk is
 * located through chunkAt, which bounds it by its container. A structure that cannot be followed
 * throws through fail; one that can be followed but is irregular only calls disallowUpdates, so
 * the tables stay viewable. Offsets are 0-based while reading, but the ones stored in songs,
 * playlists and the list and section end offsets are 1-based.
 */
#include "database/databasereader.h"

#include "common/format.h"
#include "common/rounding.h"
#include "platform/binaryfile.h"
#include "platform/runtimefailure.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// The smallest headers whose fields we read.
constexpr qint64 kMinDatabaseHeader = 24;  // version at 16, section count at 20
// Each minimum is the header size needed to reach the last field read from that chunk, so a
// shorter header fails in chunkAt before any field is peeked.
constexpr qint64 kMinSectionHeader = 16;   // type at 12
constexpr qint64 kMinListHeader = 12;      // count at 8
constexpr qint64 kMinSongHeader = 48;      // track number at 44
// Only headers of at least kDBIDEnd (120) bytes have their ID read; shorter ones leave
// clsSong::dbid at 0.
constexpr qint64 kDBIDAt = 112;            // a song's 64-bit database ID, in headers that reach it
constexpr qint64 kDBIDEnd = kDBIDAt + 8;
constexpr qint64 kMinPlaylistHeader = 20;  // item count at 16
constexpr qint64 kMinItemHeader = 28;      // song ID at 24
constexpr qint64 kMinStringRecord = 24;
constexpr qint64 kTextStart = 40;          // text of an ordinary string record
constexpr quint32 kUtf8Encoding = 2;
// Texts up to this size are decoded straight from the peeked window; longer ones are first copied
// out with read().
constexpr qint64 kLongestPeekedText = 64 * 1024;
// Shared texts are short and few; longer or further ones are decoded for each song.
constexpr qint64 kLongestSharedText = 256;
// Caps each cache (lengths and each shared-text table), so a database of many distinct values
// cannot grow them without bound; past the cap, values are formatted or decoded for each song.
constexpr qsizetype kMostSharedTexts = 4096;

// All multi-byte fields of the file are little-endian.
quint32 u32At(const char *bytes, int at) { return qFromLittleEndian<quint32>(bytes + at); }

// Artist, album, genre, file type and comment repeat from song to song; titles and locations do not.
bool isSharedStringType(qint32 type)
{
    return type == 3 || type == 4 || type == 5 || type == 6 || type == 8;
}

// String-record types that readSongRecord stores in a song; any other type is skipped over by its
// length.
bool isSongStringType(qint32 type)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8:
        return true;
    default:
        return false;
    }
}

QString decodeUtf16(const char *bytes, qint64 byteCount)
{
    // An odd byteCount drops its last byte: 7 bytes give 3 characters.
    QString text(static_cast<qsizetype>(byteCount / 2), Qt::Uninitialized);
    std::memcpy(text.data(), bytes, static_cast<size_t>(text.size()) * 2);
    // The bytes are little-endian UTF-16, so only a big-endian host has to swap each character
    // after the copy.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (QChar &c : text)
            c = QChar(qFromLittleEndian(c.unicode()));
    }
    return text;
}

QString makeDisplayedRating(qint16 rating)
{
    // Example: rating 3 gives "*** (3)", rating 0 gives " (0)".
    return QString(rating, QLatin1Char('*')) + QStringLiteral(" (") + QString::number(rating) + QLatin1Char(')');
}

// A rating byte gives 0 to 13 stars: each text is made once and shared by every song with it.
const QString &displayedRating(qint16 rating)
{
    static const auto texts = [] {
        std::array<QString, 14> all;
        for (qint16 r = 0; r < static_cast<qint16>(all.size()); ++r)
            all[static_cast<size_t>(r)] = makeDisplayedRating(r);
        return all;
    }();
    // The rating is the rating byte divided by 20 and rounded half to even, so 255 gives 12.75,
    // rounded to 13, the last of the 14 slots.
    return texts.at(static_cast<size_t>(rating));
}

}  // namespace

DatabaseReader::DatabaseReader(clsITunesDB &db, platform::BinaryFile &file) : m_db(db), m_file(file) {}

void DatabaseReader::read()
{
    // Every table and index is emptied first, so a re-read after an update never mixes old slots
    // with new ones; m_nextSongID is kept so IDs still only grow.
    m_db.m_songTable.clear();
    m_db.m_songIndexByID.clear();
    m_db.m_takenDBIDs.clear();
    m_db.m_takenDBIDsGathered = false;
    m_db.m_playlistTable.clear();
    m_db.m_sections.clear();
    m_db.m_songSectionOffset = m_db.m_songListOffset = m_db.m_playlistSectionOffset = -1;
    m_db.m_playlistsComplete = false;
    m_db.nbrIPodSongs = 0;
    m_db.nbrIPodPlaylists = 0;

    // The order matters: readSections starts at the header length that readHeader records.
    readHeader();
    readSections();
}

void DatabaseReader::readHeader()
{
    m_fileLength = m_file.length();
    m_db.m_dbFileLength = m_fileLength;
    // The header must be an "mhbd" of at least 24 bytes lying inside the file; otherwise the read
    // throws.
    const Chunk header = chunkAt(0, "mhbd", kMinDatabaseHeader, m_fileLength);
    m_db.m_headerLength = header.headerLength;
    m_db.m_dbVersion = static_cast<qint32>(m_file.readU32(16));
}

void DatabaseReader::readSections()
{
    qint64 offset = m_db.m_headerLength;
    // Sections are taken back to back from the end of the header; each must carry its own length,
    // which moves the walk to the next.
    while (offset < m_fileLength) {
        // Bytes that are not a section stop the walk: the sections found so far are kept, but
        // updates are refused.
        if (!m_file.hasTagAt(offset, "mhsd")) {
            m_db.disallowUpdates(QStringLiteral("Unknown data after the last section @%1").arg(offset + 1));
            break;
        }
        const Chunk chunk = chunkAt(offset, "mhsd", kMinSectionHeader, m_fileLength);
        if (chunk.lengthOrCount < chunk.headerLength || offset + chunk.lengthOrCount > m_fileLength)
            fail(offset, QStringLiteral("a section's length runs past the end of the file"));
        // The type is the word at byte 12 of the section header, guaranteed present by the 16-byte
        // minimum.
        m_db.m_sections.append({static_cast<qint32>(m_file.readU32(offset + 12)), offset, chunk.lengthOrCount});
        offset += chunk.lengthOrCount;
    }

    const auto &sections = m_db.m_sections;
    qsizetype songSection = -1;
    qsizetype playlistSection = -1;
    // Only the first section of type 1 and the first of type 2 are used; later ones of those types
    // are only listed in m_sections.
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sections[i].type == 1 && songSection < 0)
            songSection = i;
        if (sections[i].type == 2 && playlistSection < 0)
            playlistSection = i;
    }
    if (songSection < 0)
        fail(m_db.m_headerLength, QStringLiteral("the database has no song section"));

    readSongs(sections[songSection]);

    // A podcast section right behind the songs is the one the old writers moved behind the playlists.
    const bool thirdFollowsSongs = songSection + 1 < sections.size() && sections[songSection + 1].type == 3;
    if (thirdFollowsSongs)
        m_db.m_thirdSectionOffset = static_cast<qint32>(sections[songSection + 1].offset + 1);

    // Slot 0 is the built "<All Songs>" list of every song slot in order; slot 1 stays an empty
    // entry; the playlists read from the file start at slot 2.
    m_db.m_playlistTable.resize(2);
    clsPlaylist &allSongs = m_db.m_playlistTable[0];
    allSongs.Title = QStringLiteral("<All Songs>");
    allSongs.songs.reserve(m_db.nbrIPodSongs);
    for (qint32 i = 0; i < m_db.nbrIPodSongs; ++i)
        allSongs.songs.append(i);
    m_db.setPlaylistTotals(allSongs);

    if (playlistSection < 0) {
        m_db.disallowUpdates(QStringLiteral("The database has no playlist section."));
    } else {
        const DatabaseSection &section = sections[playlistSection];
        readPlaylists(section);
        // Without a podcast section right after the songs, the third-section position is just past
        // the playlist section; with no playlist section either, it is left as it was.
        if (!thirdFollowsSongs)
            m_db.m_thirdSectionOffset = static_cast<qint32>(section.offset + section.length + 1);
    }
    // IDs are never given twice in one run, so the next one only grows; past 2^32 - 1 it is 0 and
    // a free one is sought.
    const quint64 next = quint64(std::max(m_db.m_nextSongID, m_highestSongID)) + 1;
    m_db.m_nextSongID = next > std::numeric_limits<quint32>::max() ? 0 : static_cast<quint32>(next);
}

void DatabaseReader::readSongs(const DatabaseSection &section)
{
    const qint64 sectionEnd = section.offset + section.length;
    m_db.m_songSectionOffset = section.offset;
    // The song list ("mhlt") starts right behind the section header, whose length comes from the
    // section header itself.
    const qint64 listOffset = section.offset + chunkAt(section.offset, "mhsd", kMinSectionHeader, sectionEnd).headerLength;
    m_db.m_songListOffset = listOffset;
    const Chunk list = chunkAt(listOffset, "mhlt", kMinListHeader, sectionEnd);
    const qint64 stated = list.lengthOrCount;
    qint64 offset = listOffset + list.headerLength;
    // Every song record needs at least 48 bytes, so a stated count beyond room / 48 cannot be
    // true: with 960 bytes left, at most 20 songs fit.
    if (stated > (sectionEnd - offset) / kMinSongHeader)
        fail(listOffset, QStringLiteral("the song list states %1 songs, more than the file can hold").arg(stated));

    m_db.m_songTable.reserve(static_cast<size_t>(stated));
    m_db.m_songIndexByID.reserve(static_cast<qsizetype>(stated));
    qint32 slot = 0;
    // Reading stops at the stated count, at the section end or at the first chunk that is not
    // "mhit"; a short list is kept but refuses updates.
    while (slot < stated && offset < sectionEnd && m_file.hasTagAt(offset, "mhit"))
        offset = readSongRecord(offset, sectionEnd, slot++);
    m_db.nbrIPodSongs = slot;
    if (slot < stated)
        m_db.disallowUpdates(QStringLiteral("The song list ends after %1 of the %2 songs it states @%3")
                                 .arg(slot)
                                 .arg(stated)
                                 .arg(offset + 1));

    // The 1-based position just after the last song record read; a well-formed file has the next
    // section starting there.
    m_db.m_mhltListEndOffset = static_cast<qint32>(offset + 1);
    if (!m_file.hasTagAt(offset, "mhsd"))
        m_db.disallowUpdates(QStringLiteral("MHSD entry not found @ mhltListEndOffset."));
}

qint64 DatabaseReader::readSongRecord(qint64 offset, qint64 sectionEnd, qint32 slot)
{
    const Chunk chunk = chunkAt(offset, "mhit", kMinSongHeader, sectionEnd);
    const qint64 end = offset + chunk.lengthOrCount;
    // A record's total length may neither be shorter than its header nor reach past the section,
    // so the string walk below stays inside both.
    if (chunk.lengthOrCount < chunk.headerLength || end > sectionEnd)
        fail(offset, QStringLiteral("a song record's length runs past its section"));

    // The 48-byte minimum header guarantees every fixed field read below is within this peek.
    const char *fields = m_file.peek(offset, kMinSongHeader);
    // Filled in its slot of the table: no copy of the record afterwards. A failure further down
    // leaves it half read, but a failed read leaves the whole table unusable anyway.
    clsSong &song = m_db.m_songTable.emplace_back();
    song.ID = u32At(fields, 16);
    song.rating = static_cast<qint16>(roundHalfEven(static_cast<quint8>(fields[31]) / 20.0));
    song.filesize = u32At(fields, 36);
    // The stored length is in milliseconds; 2500 ms gives 2.5, rounded half to even to 2 seconds.
    song.length = static_cast<qint32>(roundHalfEven(u32At(fields, 40) / 1000.0));
    song.trackNbr = static_cast<qint32>(u32At(fields, 44));
    song.displayedRating = displayedRating(song.rating);
    auto lengthText = m_lengthTexts.constFind(song.length);
    // Songs of equal length share one formatted text; once the cache holds kMostSharedTexts
    // lengths, new lengths are formatted per song.
    if (lengthText == m_lengthTexts.constEnd() && m_lengthTexts.size() < kMostSharedTexts)
        lengthText = m_lengthTexts.insert(song.length, formatHMS(song.length));
    song.lengthMinsSecs = lengthText != m_lengthTexts.constEnd() ? lengthText.value() : formatHMS(song.length);
    song.index = slot;
    song.iTunesDBOffset = static_cast<qint32>(offset + 1);
    song.entryLength = static_cast<qint32>(chunk.lengthOrCount);
    if (song.ID > m_highestSongID)
        m_highestSongID = song.ID;
    if (chunk.headerLength >= kDBIDEnd) {
        const char *dbid = m_file.peek(offset + kDBIDAt, 8);
        song.dbid = qFromLittleEndian<quint64>(dbid);
    }

    // String records follow the header back to back up to the record's end; a foreign chunk among
    // them keeps what was read so far and refuses updates.
    for (qint64 at = offset + chunk.headerLength; at < end;) {
        if (!m_file.hasTagAt(at, "mhod")) {
            m_db.disallowUpdates(QStringLiteral("Unexpected entry among a song's strings @%1").arg(at + 1));
            break;
        }
        const StringRecord record = stringRecordAt(at, end);
        if (isSongStringType(record.type)) {
            QString text = stringText(at, record, isSharedStringType(record.type));
            switch (record.type) {
            case 1: song.Title = std::move(text); break;
            case 2:
                // Example: ":iPod_Control:Music:F03:ABCD.mp3" becomes
                // "\iPod_Control\Music\F03\ABCD.mp3".
                for (QChar &c : text) {  // every ":" of the location becomes "\\"
                    if (c == QLatin1Char(':'))
                        c = QLatin1Char('\\');
                }
                song.filename = std::move(text);
                break;
            case 3: song.Album = std::move(text); break;
            case 4: song.Artist = std::move(text); break;
            case 5: song.Genre = std::move(text); break;
            case 6: song.fileType = std::move(text); break;
            case 8: song.Comment = std::move(text); break;
            }
        }
        at += record.length;
    }

    // A repeated ID keeps the slot of its first song, so getSongIndexByID and playlist items
    // resolve to that song.
    if (!m_db.m_songIndexByID.contains(song.ID))  // a repeated ID keeps its first slot
        m_db.m_songIndexByID.insert(song.ID, slot);
    return end;
}

void DatabaseReader::readPlaylists(const DatabaseSection &section)
{
    const qint64 sectionEnd = section.offset + section.length;
    m_db.m_playlistSectionOffset = section.offset;
    const qint64 listOffset = section.offset + chunkAt(section.offset, "mhsd", kMinSectionHeader, sectionEnd).headerLength;
    const Chunk list = chunkAt(listOffset, "mhlp", kMinListHeader, sectionEnd);
    const qint64 count = list.lengthOrCount;
    qint64 offset = listOffset + list.headerLength;
    // Every playlist record needs at least 20 bytes, so a larger stated count than the room allows
    // throws.
    if (count > (sectionEnd - offset) / kMinPlaylistHeader)
        fail(listOffset, QStringLiteral("the playlist list states %1 playlists, more than the file can hold").arg(count));

    if (offset >= sectionEnd || !m_file.hasTagAt(offset, "mhyp")) {
        m_db.disallowUpdates(QStringLiteral("Global MHYP entry not found."));
        return;
    }
    // The first "mhyp" is the master playlist: only its position and length are kept, in slot 0;
    // its items are not read because slot 0 already lists every song.
    const Chunk master = chunkAt(offset, "mhyp", kMinPlaylistHeader, sectionEnd);
    if (master.lengthOrCount < master.headerLength || offset + master.lengthOrCount > sectionEnd)
        fail(offset, QStringLiteral("the master playlist's length runs past its section"));
    clsPlaylist &allSongs = m_db.m_playlistTable[0];
    allSongs.iTunesDBOffset = static_cast<qint32>(offset + 1);
    allSongs.sizeBytes = static_cast<qint32>(master.lengthOrCount);
    offset += master.lengthOrCount;

    m_db.m_playlistTable.reserve(static_cast<size_t>(count) + 1);
    // The stated count includes the master playlist, so count - 1 playlists follow, into slots 2
    // onward; m_playlistsComplete is set only when all of them were read.
    for (qint64 k = 0; k + 1 < count; ++k) {
        if (offset >= sectionEnd || !m_file.hasTagAt(offset, "mhyp")) {
            m_db.disallowUpdates(QStringLiteral("Unexpected playlist end @%1").arg(offset + 1));
            return;
        }
        offset = readPlaylist(offset, sectionEnd, static_cast<qint32>(k + 2));
    }
    m_db.m_playlistsComplete = true;
}

qint64 DatabaseReader::readPlaylist(qint64 offset, qint64 sectionEnd, qint32 slot)
{
    const Chunk chunk = chunkAt(offset, "mhyp", kMinPlaylistHeader, sectionEnd);
    const qint64 end = offset + chunk.lengthOrCount;
    if (chunk.lengthOrCount < chunk.headerLength || end > sectionEnd)
        fail(offset, QStringLiteral("a playlist's length runs past its section"));
    // The item count lies at byte 16, within the 20-byte minimum header.
    const quint32 itemCount = m_file.readU32(offset + 16);

    // Grows the table by one slot at a time, since slots are filled in order from 2.
    m_db.m_playlistTable.resize(static_cast<size_t>(slot) + 1);
    clsPlaylist &playlist = m_db.m_playlistTable[static_cast<size_t>(slot)];
    qint64 at = offset + chunk.headerLength;

    // The title is the string record of type 1 wherever it stands among the playlist's string
    // records (some writers put a type-100 record first); without one, the first record's text,
    // whatever its type; a playlist without string records shows "0".
    playlist.Title = QStringLiteral("0");
    bool titled = false;
    std::optional<std::pair<qint64, StringRecord>> firstRecord;
    // Only the string records directly after the header are scanned; the first other chunk ends
    // them and is where the items begin.
    while (at < end && m_file.hasTagAt(at, "mhod")) {
        const StringRecord record = stringRecordAt(at, end);
        if (record.type == 1 && !titled) {
            playlist.Title = stringText(at, record);
            titled = true;
        } else if (!firstRecord) {
            firstRecord = std::pair(at, record);
        }
        at += record.length;
    }
    if (!titled && firstRecord)
        playlist.Title = stringText(firstRecord->first, firstRecord->second);
    // A playlist titled "Podcasts" in any letter case keeps its whole raw record, so it can be
    // written back unchanged.
    if (playlist.Title.compare(QLatin1String("Podcasts"), Qt::CaseInsensitive) == 0) {
        playlist.useDataBuffer = true;
        playlist.dataBuffer = m_file.read(offset, chunk.lengthOrCount);
    }

    readItems(playlist, at, end, itemCount);
    m_db.setPlaylistTotals(playlist);
    return end;
}

void DatabaseReader::readItems(clsPlaylist &playlist, qint64 offset, qint64 playlistEnd, quint32 itemCount)
{
    // The count is the file's word: room for no more items than the playlist can hold.
    playlist.songs.reserve(static_cast<qsizetype>(std::min<qint64>(itemCount, (playlistEnd - offset) / kMinItemHeader)));
    for (quint32 i = 0; i < itemCount; ++i) {
        // A short item list keeps the items read so far but refuses updates.
        if (offset >= playlistEnd || !m_file.hasTagAt(offset, "mhip")) {
            m_db.disallowUpdates(QStringLiteral("Unexpected playlist end @%1").arg(offset + 1));
            return;
        }
        const Chunk item = chunkAt(offset, "mhip", kMinItemHeader, playlistEnd);
        if (item.lengthOrCount < item.headerLength || offset + item.lengthOrCount > playlistEnd)
            fail(offset, QStringLiteral("a playlist item's length runs past its playlist"));
        // The item's string-record count at byte 12 is what lets the loop below skip the records
        // that follow the item.
        const quint32 stringCount = m_file.readU32(offset + 12);
        const quint32 songID = m_file.readU32(offset + 24);
        offset += item.lengthOrCount;
        // Items written by older versions of this program do not count their string record.
        for (quint32 s = 0; s < stringCount && offset < playlistEnd && m_file.hasTagAt(offset, "mhod"); ++s)
            offset += stringRecordAt(offset, playlistEnd).length;

        // Song ID 0 names no song and is skipped, like an ID that matches no song in the table.
        if (songID > 0) {
            const qint32 index = m_db.findSongIndexByID(songID);
            if (index >= 0)  // an item that names no song is left out
                playlist.songs.append(index);
        }
    }
}

DatabaseReader::Chunk DatabaseReader::chunkAt(qint64 offset, const char tag[4], qint64 minHeaderLength, qint64 end)
{
    // The first 12 bytes (tag, header length, total length or count) must lie inside the container
    // before anything is peeked.
    if (offset < 0 || offset + 12 > end)
        fail(offset, QStringLiteral("a %1 entry runs past its container").arg(QLatin1String(tag, 4)));
    const char *bytes = m_file.peek(offset, 12);
    if (!platform::sameTag(bytes, tag))
        fail(offset, QStringLiteral("expected a %1 entry").arg(QLatin1String(tag, 4)));
    Chunk chunk;
    chunk.offset = offset;
    chunk.headerLength = u32At(bytes, 4);
    chunk.lengthOrCount = u32At(bytes, 8);
    // The header must reach the fields the caller reads and must not pass the container's end.
    if (chunk.headerLength < minHeaderLength || offset + chunk.headerLength > end)
        fail(offset, QStringLiteral("a %1 header of %2 bytes").arg(QLatin1String(tag, 4)).arg(chunk.headerLength));
    return chunk;
}

DatabaseReader::StringRecord DatabaseReader::stringRecordAt(qint64 offset, qint64 end)
{
    // A string record's header is only required to be 12 bytes here, but its total length must be
    // at least 24, which covers the type byte at 12.
    const Chunk chunk = chunkAt(offset, "mhod", 12, end);
    StringRecord record;
    record.length = chunk.lengthOrCount;
    if (record.length < kMinStringRecord || offset + record.length > end)
        fail(offset, QStringLiteral("a string record of %1 bytes").arg(record.length));
    // The type is a single byte, so any value from 0 to 255 can come back.
    record.type = static_cast<quint8>(*m_file.peek(offset + 12, 1));
    return record;
}

QString DatabaseReader::stringText(qint64 offset, const StringRecord &record, bool shared)
{
    // Types 14 to 16 carry their text right behind a 24-byte header.
    if (record.type >= 14 && record.type <= 16) {
        // The text is the rest of the record rounded down to an even byte count: a 35-byte record
        // gives 11 bytes, so 10 bytes, 5 characters.
        const qint64 count = (record.length - 24) & ~qint64(1);
        return decodeUtf16(m_file.read(offset + 24, count).constData(), count);
    }
    if (record.length < kTextStart)
        fail(offset, QStringLiteral("a string record of %1 bytes cannot hold a text").arg(record.length));
    const char *header = m_file.peek(offset + 24, 8);
    const quint32 encoding = u32At(header, 0);
    // The stated byte count is capped by the room after the 40-byte header, so a larger stated
    // count cannot read past the record.
    const qint64 count = std::min<qint64>(u32At(header, 4), record.length - kTextStart);
    if (count <= 0)
        return {};
    // Texts are read in place from the file's window; only an unusually long one is copied out.
    QByteArray copy;
    const char *bytes = nullptr;
    if (count <= kLongestPeekedText) {
        bytes = m_file.peek(offset + kTextStart, count);
    } else {
        copy = m_file.read(offset + kTextStart, count);
        bytes = copy.constData();
    }
    const bool utf8 = encoding == kUtf8Encoding;
    const auto decode = [&] { return utf8 ? QString::fromUtf8(bytes, count) : decodeUtf16(bytes, count & ~qint64(1)); };
    // Only short texts of the shared types are cached; everything else is decoded on every call.
    if (!shared || count > kLongestSharedText || record.type < 0 || record.type >= 9)
        return decode();

    // One cache per type and encoding, so equal bytes in UTF-8 and UTF-16 never share an entry;
    // the type check keeps the index below 18.
    QHash<QByteArray, QString> &known = m_sharedTexts[static_cast<size_t>(record.type * 2 + (utf8 ? 1 : 0))];
    // The lookup key wraps the file bytes without copying them; only a newly inserted entry copies
    // its key.
    const auto found = known.constFind(QByteArray::fromRawData(bytes, count));
    if (found != known.constEnd())
        return found.value();
    QString text = decode();
    if (known.size() < kMostSharedTexts)
        known.insert(QByteArray(bytes, count), text);
    return text;
}

void DatabaseReader::fail(qint64 offset, const QString &what) const
{
    // The byte number in this message is the 0-based offset, while the messages given to
    // disallowUpdates report offset + 1.
    throw platform::RuntimeFailure(platform::ErrorNumber::InvalidFileFormat,
                                   QStringLiteral("The iPod database %1 is damaged at byte %2: %3.")
                                       .arg(m_file.path())
                                       .arg(offset)
                                       .arg(what));
}
