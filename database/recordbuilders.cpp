/*
 * Builds the fixed-layout little-endian records that go into the database, each starting from a
 * zero-filled buffer with its four-byte tag. The four-byte tag is followed at byte 4 by the
 * record's own header length and, where present, at byte 8 by its total length. Callers that add
 * children later must patch the total length and counts at the offsets the header names.
 */
#include "database/recordbuilders.h"

#include <QtEndian>

namespace {

QByteArray record(const char tag[4], int length)
{
    QByteArray bytes(length, '\0');
    std::copy(tag, tag + 4, bytes.data());
    return bytes;
}

// Only the low 32 bits of `value` are stored, lowest byte first.
void put32(QByteArray &bytes, int offset, qint64 value)
{
    qToLittleEndian(static_cast<quint32>(value), bytes.data() + offset);
}

}  // namespace

QByteArray encodeLong(qint64 value)
{
    QByteArray bytes(4, '\0');
    put32(bytes, 0, value);
    return bytes;
}

// The type is stored as a single byte at 12, so only its low 8 bits survive.
QByteArray buildSectionHeader(qint64 contentLength, qint32 sectionType)
{
    QByteArray bytes = record("mhsd", kSectionHeaderLength);
    put32(bytes, 4, kSectionHeaderLength);
    put32(bytes, kRecordTotalLengthAt, kSectionHeaderLength + contentLength);
    bytes[12] = static_cast<char>(sectionType);
    return bytes;
}

QByteArray buildPlaylistListHeader(qint64 playlistCount)
{
    QByteArray bytes = record("mhlp", kPlaylistListHeaderLength);
    put32(bytes, 4, kPlaylistListHeaderLength);
    // This header has no total length; byte 8 holds the number of playlists instead.
    put32(bytes, 8, playlistCount);
    return bytes;
}

QByteArray buildPlaylistHeader(qint64 bodyLength, qint32 slot, qint64 itemCount, qint32 stringCount, bool master)
{
    QByteArray bytes = record("mhyp", kPlaylistHeaderLength);
    put32(bytes, 4, kPlaylistHeaderLength);
    put32(bytes, kRecordTotalLengthAt, kPlaylistHeaderLength + bodyLength);
    put32(bytes, 12, stringCount);
    put32(bytes, kPlaylistItemCountAt, itemCount);
    // Byte 20 is 1 for the master playlist and 0 for any other.
    put32(bytes, 20, master ? 1 : 0);
    put32(bytes, 32, slot);
    return bytes;
}

QByteArray buildPlaylistItem(quint32 songID)
{
    QByteArray bytes = record("mhip", kPlaylistItemLength);
    put32(bytes, 4, kPlaylistItemLength);
    // The total length counts only the item itself, so the position record appended after it stays
    // outside the item.
    put32(bytes, kRecordTotalLengthAt, kPlaylistItemLength);
    bytes[12] = 1;
    put32(bytes, kPlaylistItemSongIDAt, songID);
    return bytes;
}

QByteArray buildStringRecord(const QString &text, qint32 position, qint32 type)
{
    if (type == kPositionType) {
        QByteArray bytes = record("mhod", kPositionRecordLength);
        // The header length fits in the single byte at 4; the other three bytes stay zero.
        bytes[4] = kStringHeaderLength;
        put32(bytes, kRecordTotalLengthAt, kPositionRecordLength);
        bytes[12] = static_cast<char>(type);
        put32(bytes, kStringRecordPositionAt, position);
        return bytes;
    }
    // The text is measured in UTF-16 code units, two bytes each: "IPOD" gives 8 bytes and a
    // 48-byte record, with 8 stored at byte 28.
    const qint64 textBytes = qint64(text.size()) * 2;
    QByteArray bytes = record("mhod", static_cast<int>(kStringTextStart + textBytes));
    bytes[4] = kStringHeaderLength;
    put32(bytes, kRecordTotalLengthAt, kStringTextStart + textBytes);
    bytes[12] = static_cast<char>(type);
    put32(bytes, kStringRecordPositionAt, position);
    put32(bytes, 28, textBytes);
    char *out = bytes.data() + kStringTextStart;
    for (QChar c : text) {
        qToLittleEndian(c.unicode(), out);
        out += 2;
    }
    return bytes;
}

QByteArray buildSongHeader(qint32 stringCount, qint64 stringsLength, quint32 songID, qint64 sizeBytes,
                           qint32 lengthSeconds, qint32 trackNbr, qint32 bitrate, const SongHeaderFacts &facts)
{
    QByteArray bytes = record("mhit", kSongHeaderLength);
    put32(bytes, 4, kSongHeaderLength);
    put32(bytes, kRecordTotalLengthAt, kSongHeaderLength + stringsLength);
    // Only the low byte of the string count is stored.
    bytes[12] = static_cast<char>(stringCount);
    put32(bytes, 16, songID);
    bytes[20] = 1;
    put32(bytes, 36, sizeBytes);
    // Seconds become milliseconds in 64 bits before being cut to 32.
    put32(bytes, 40, qint64(lengthSeconds) * 1000);
    put32(bytes, 44, trackNbr);
    put32(bytes, 56, bitrate);
    put32(bytes, 24, facts.filetypeMarker);
    bytes[29] = static_cast<char>(facts.type2);
    // The sample rate as a 16.16 fixed-point number.
    put32(bytes, 60, qint64(facts.sampleRate & 0xFFFF) << 16);
    put32(bytes, 104, facts.dateAdded);
    qToLittleEndian(facts.dbid, bytes.data() + 112);
    qToLittleEndian(facts.unk126, bytes.data() + 126);
    // The same rate is stored again as a 32-bit float.
    qToLittleEndian(static_cast<float>(facts.sampleRate), bytes.data() + 136);
    qToLittleEndian(facts.unk144, bytes.data() + 144);
    return bytes;
}
